#include "search/alpha_beta.h"

#include "board/make_move.h"
#include "board/make_move_inline.h"
#include "eval/evaluate.h"
#include "interface/platform.h"
#include "movegen/attacks.h"
#include "movegen/generator.h"
#include "movegen/ordering.h"
#include "search/observation.h"
#include "search/search_state.h"
#include "search/searcher.h"

uint32_t elapsedSinceSearchStart(const Searcher& searcher) { return GetTickCount() - searcher.searchStart; }

namespace {

// The move that led here left its own king en prise.
inline bool enemyKingAttacked(const Position& pos) {
    return isSquareAttacked(pos, pos.sideToMove == White ? pos.blackKing : pos.whiteKing, pos.sideToMove);
}

inline bool inCheck(const Searcher& searcher) {
    const Position& pos = searcher.Pos;
    return kingInCheck(searcher, pos.sideToMove == White ? pos.whiteKing : pos.blackKing, pos.sideToMove ^ 8);
}

// Compares elapsed time, not tick counts, so that the counter's wrap cannot end a search early.
inline bool deadlinePassed(const Searcher& searcher) {
    return elapsedSinceSearchStart(searcher) > searcher.searchTimeLimit;
}

// On entry to a node at the ply: it is counted, its line is empty, and the selective depth covers it.
inline void enterNode(Searcher& searcher, int32_t ply) {
    searcher.SearchNodes += 1;
    searcher.PvLength[ply] = ply;
    if (ply > searcher.SelectiveDepth) searcher.SelectiveDepth = ply;
}

// A move of the node at the current ply raised alpha: its line is the move and the child's line.
inline void extendLine(Searcher& searcher, const Move& move) {
    const int32_t ply = searcher.Pos.ply;
    LineMove* line = searcher.PvTable[ply];
    const LineMove* child = searcher.PvTable[ply + 1];
    const int32_t end = searcher.PvLength[ply + 1];
    line[ply] = lineMove(move);
    for (int32_t i = ply + 1; i < end; ++i) line[i] = child[i];
    searcher.PvLength[ply] = end;
}

// The unsearched entry with the highest ordering score, the first of equals; -1 when none is left.
// requiredFlags 0 takes every entry, otherwise only entries with one of those flag bits.
inline int32_t selectNext(const Move* stack, int32_t base, int32_t end, uint8_t requiredFlags) {
    int32_t chosen = -1;
    int32_t bestScore = SearchedMark;
    for (int32_t i = base; i < end; ++i) {
        const Move& entry = stack[i];
        if (requiredFlags != 0 && (entry.flags & requiredFlags) == 0) continue;
        if (entry.score > bestScore) {
            bestScore = entry.score;
            chosen = i;
        }
    }
    return chosen;
}

struct LoopEnd {
    int32_t cutoff; // index of the entry whose value reached beta, -1 when none did
    bool stopped;   // left because a stop was requested
};

// Lists up to this long are put in order once their first move has not cut off.
constexpr int32_t OrderedListLimit = 128;

// The unsearched entries that pass the flag filter, by descending score, equal scores in list order:
// the order in which selectNext would pick them. Returns how many there are. Most entries score 0 (a
// quiet move without history or killer): those keep their list order between the positive scores and
// the negative ones, and only the others are sorted, by insertion.
inline int32_t orderRemaining(const Move* stack, int32_t base, int32_t end, uint8_t requiredFlags, int16_t* order) {
    // Each nonzero entry sorts by one key: its score above seven bits that put a lower index first among
    // equal scores. Scores are history counts, piece values and killer bonuses, far inside 24 bits.
    // The entries scored 0 are noted by their offset from base and copied out widened, which keeps the
    // copy a plain loop: as a byte copy between the two arrays it became a call to memcpy.
    int32_t keys[OrderedListLimit];
    uint8_t zeros[OrderedListLimit];
    int32_t sorted = 0, positive = 0, zero = 0;
    for (int32_t i = base; i < end; ++i) {
        const Move& entry = stack[i];
        if (entry.score <= SearchedMark || (requiredFlags != 0 && (entry.flags & requiredFlags) == 0)) continue;
        if (entry.score == 0) {
            zeros[zero++] = uint8_t(i - base);
            continue;
        }
        positive += entry.score > 0;
        const int32_t key = entry.score * (OrderedListLimit) + (OrderedListLimit - 1 - (i - base));
        int32_t j = sorted++;
        for (; j > 0 && keys[j - 1] < key; --j) keys[j] = keys[j - 1];
        keys[j] = key;
    }
    for (int32_t k = 0; k < positive; ++k) order[k] = int16_t(base + OrderedListLimit - 1 - (keys[k] & (OrderedListLimit - 1)));
    for (int32_t k = 0; k < zero; ++k) order[positive + k] = int16_t(base + zeros[k]);
    for (int32_t k = positive; k < sorted; ++k)
        order[k + zero] = int16_t(base + OrderedListLimit - 1 - (keys[k] & (OrderedListLimit - 1)));
    return sorted + zero;
}

// The child of a move that left its own king attacked: counted and observed like every node, it
// scores a win for its side to move without being made.
inline int32_t refutedChild(Searcher& searcher, int32_t childPly) {
    enterNode(searcher, childPly);
    return MateValue - childPly;
}

// Passed as firstPick when the list's first pick is not known: it is then selected by a scan.
constexpr int32_t ScanForFirstPick = -2;

// The move loop both nodes share: select, mark, make, search the child, unmake, until a cutoff, a stop
// or the end of the list. best and alpha are the node's own and are raised in place. The first move is
// the one the generator found with the highest score (firstPick, -1 for none) or, in a list the loop
// filters, the one a scan selects, as most nodes that cut off do so there; the rest follow one ordering
// of the list.
// Each move's legality is settled here, before the child is entered: judged without making the move
// where the searcher allows it, else by the attack test once it is made. Inlined into both nodes, which
// saves passing its many arguments at every node.
template <typename SearchChild>
[[gnu::always_inline]] inline LoopEnd searchMoves(Searcher& searcher, int32_t base, int32_t end, uint8_t requiredFlags,
                                                  int32_t firstPick, uint64_t checkers, int32_t& best, int32_t& alpha,
                                                  int32_t beta, SearchChild searchChild) {
    Move* stack = searcher.MoveStack;
    Position& pos = searcher.Pos;
    const bool judge = searcher.JudgeBeforeMaking;
    KingGuard guard{};
    if (judge) guard = kingGuard(pos, checkers);
    int16_t order[OrderedListLimit];
    int32_t ordered = -1; // entries in order, -1 while selecting by scan
    int32_t next = 0;
    // The node's ply and its record stay the same across the loop: the children restore them.
    const int32_t ply = pos.ply;
    PlyRecord& record = pos.plies[ply];
    for (int32_t picks = 0;; ++picks) {
        int32_t i;
        if (ordered >= 0) {
            if (next == ordered) return {-1, false};
            i = order[next++];
        } else if (picks == 1 && end - base <= OrderedListLimit) {
            ordered = orderRemaining(stack, base, end, requiredFlags, order);
            if (ordered == 0) return {-1, false};
            i = order[next++];
        } else {
            i = picks == 0 && firstPick != ScanForFirstPick ? firstPick : selectNext(stack, base, end, requiredFlags);
            if (i < 0) return {-1, false};
        }
        Move& entry = stack[i];
        entry.score = SearchedMark;
        const Verdict verdict = judge ? judgeMove(pos, guard, entry) : Verdict::Unknown;
        int32_t v;
        if (verdict == Verdict::Illegal) {
            // No child is entered, so nothing reads the ply's move.
            v = -refutedChild(searcher, ply + 1);
        } else {
            record.moveIndex = i;
            makeMoveInline(pos, entry);
            if (verdict == Verdict::Unknown && enemyKingAttacked(pos)) v = -refutedChild(searcher, pos.ply);
            else v = searchChild();
            unmakeMoveInline(pos, entry);
        }
        if (v > best) {
            best = v;
            if (v >= beta) return {i, false};
            if (v > alpha) {
                alpha = v;
                extendLine(searcher, entry);
            }
        }
        if (stopRequested(searcher)) return {-1, true};
    }
}

inline bool sameKiller(const Move& a, const Move& b) {
    return a.from == b.from && a.to == b.to && a.promotion == b.promotion;
}

} // namespace

int32_t isRepetition(const Searcher& searcher) {
    const Position& pos = searcher.Pos;
    if (pos.ply < 4) return 0;
    const PlyRecord* plies = pos.plies + pos.ply;
    const int32_t i1 = plies[-1].moveIndex, i2 = plies[-2].moveIndex;
    const int32_t i3 = plies[-3].moveIndex, i4 = plies[-4].moveIndex;
    if (i1 == 0 || i2 == 0 || i3 == 0 || i4 == 0) return 0;
    const Move* stack = searcher.MoveStack;
    const Move &m1 = stack[i1], &m2 = stack[i2], &m3 = stack[i3], &m4 = stack[i4];
    return m1.flags == 0 && m3.flags == 0 && m1.from == m3.to && m1.to == m3.from && m2.flags == 0 &&
           m4.flags == 0 && m2.from == m4.to && m2.to == m4.from;
}

void recordCutoff(Searcher& searcher, const Move& move) {
    uint8_t& count = searcher.HistoryTable[move.from][move.to];
    count = uint8_t(count + 1);
    if (count == 0) {
        for (auto& row : searcher.HistoryTable)
            for (uint8_t& entry : row) entry = uint8_t(entry >> 1);
        count = 128;
    }
    Move* killers = searcher.KillerMoves[searcher.Pos.ply];
    if (sameKiller(killers[0], move)) return;
    killers[1] = killers[0];
    killers[0] = move;
}

namespace {

int32_t alphaBetaNode(Searcher& searcher, int32_t alpha, int32_t beta, int32_t depth);
int32_t quiesceNode(Searcher& searcher, int32_t alpha, int32_t beta);

// A node entered by a move known to leave its king safe.
inline int32_t alphaBetaChild(Searcher& searcher, int32_t alpha, int32_t beta, int32_t depth) {
    enterNode(searcher, searcher.Pos.ply);
    return alphaBetaNode(searcher, alpha, beta, depth);
}

inline int32_t quiesceChild(Searcher& searcher, int32_t alpha, int32_t beta) {
    enterNode(searcher, searcher.Pos.ply);
    return quiesceNode(searcher, alpha, beta);
}

// Moves may be judged before they are made below a legal position with one king of each colour and a
// quick check test that agrees with the full one here. Every node below is then entered by a legal move
// from a legal position, and its check is found exactly from the king's square with checkersOf.
bool canJudgeBeforeMaking(const Position& pos, bool checked) {
    const int32_t ownKing = pos.sideToMove == White ? pos.whiteKing : pos.blackKing;
    return pos.pieceCount[King] == 1 && pos.pieceCount[Black | King] == 1 &&
           checked == (isSquareAttacked(pos, ownKing, pos.sideToMove ^ 8) != 0);
}

int32_t alphaBetaNode(Searcher& searcher, int32_t alpha, int32_t beta, int32_t depth) {
    Position& pos = searcher.Pos;
    if (isRepetition(searcher)) return 0;

    const int32_t base = searcher.MoveCount;
    generateMoves(searcher);
    const int32_t end = searcher.MoveCount;
    const int32_t mated = pos.ply - (MateValue - 1);
    int32_t best = mated;

    if (pos.ply > MaxSearchPly) {
        const int32_t result = inCheck(searcher) ? best : evaluate(searcher, base);
        searcher.MoveCount = base;
        return result;
    }

    // The check is needed before the loop only to judge moves, else only when no move was legal.
    const bool judge = searcher.JudgeBeforeMaking;
    const uint64_t checkers = judge ? checkersOf(pos) : 0;
    const LoopEnd loop = searchMoves(searcher, base, end, 0, searcher.FirstPick, checkers, best, alpha, beta, [&] {
        return depth > 1 ? -alphaBetaChild(searcher, -beta, -alpha, depth - 1) : -quiesceChild(searcher, -beta, -alpha);
    });
    if (!loop.stopped) {
        if (deadlinePassed(searcher)) requestStop(searcher);
        else if (loop.cutoff >= 0) recordCutoff(searcher, searcher.MoveStack[loop.cutoff]);
    }

    searcher.MoveCount = base;
    if (stopRequested(searcher)) return 0;
    if (best == mated) return (judge ? checkers != 0 : inCheck(searcher)) ? best : 0;
    return best;
}

int32_t quiesceNode(Searcher& searcher, int32_t alpha, int32_t beta) {
    Position& pos = searcher.Pos;
    const uint64_t checkers = searcher.JudgeBeforeMaking ? checkersOf(pos) : 0;
    const bool checked = searcher.JudgeBeforeMaking ? checkers != 0 : inCheck(searcher);

    // Outside check only the tactical entries are searched: when the whole list fits the stack, only
    // those are written, once the evaluation has not cut off, and the stack is taken up to where the
    // whole list would have ended. listEnd < 0 while they are not written yet.
    const int32_t base = searcher.MoveCount;
    int32_t listEnd = -1;
    int32_t firstPick = ScanForFirstPick; // scanned for in a list the loop filters
    uint8_t requiredFlags = 0;            // only the whole list written outside check needs a filter
    int32_t best = pos.ply - (MateValue - 1);
    if (checked) {
        generateMoves(searcher);
        listEnd = searcher.MoveCount;
        firstPick = searcher.FirstPick;
    } else {
        // Both sides' moves are counted at once, for the room on the stack and for the mobility term.
        const MoveCounts counts = countMovesBothSides(pos);
        const int32_t room = MoveStackSize - base;
        if (counts.own <= room) {
            searcher.MoveCount = base + counts.own;
            const int32_t opponentRoom = room - counts.own;
            best = evaluateWithCounts(searcher, counts.own, counts.other < opponentRoom ? counts.other : opponentRoom);
        } else {
            generateMoves(searcher);
            listEnd = searcher.MoveCount;
            best = evaluate(searcher, base);
            requiredFlags = TacticalMask;
        }
    }

    if (!checked && best > alpha) {
        if (best >= beta) {
            searcher.MoveCount = base;
            return stopRequested(searcher) ? 0 : best;
        }
        alpha = best;
    }

    if (pos.ply <= MaxSearchPly) {
        if (listEnd < 0) {
            const int32_t end = searcher.MoveCount;
            searcher.MoveCount = base;
            generateTacticalMoves(searcher);
            listEnd = searcher.MoveCount;
            firstPick = searcher.FirstPick;
            searcher.MoveCount = end;
        }
        const LoopEnd loop = searchMoves(searcher, base, listEnd, requiredFlags, firstPick, checkers, best,
                                         alpha, beta, [&] { return -quiesceChild(searcher, -beta, -alpha); });
        if (!loop.stopped) {
            if (deadlinePassed(searcher)) requestStop(searcher);
            else if (checked && loop.cutoff >= 0) recordCutoff(searcher, searcher.MoveStack[loop.cutoff]);
        }
    }

    searcher.MoveCount = base;
    return stopRequested(searcher) ? 0 : best;
}

} // namespace

int32_t alphaBeta(Searcher& searcher, int32_t alpha, int32_t beta, int32_t depth) {
    enterNode(searcher, searcher.Pos.ply);
    if (enemyKingAttacked(searcher.Pos)) return MateValue - searcher.Pos.ply;
    searcher.JudgeBeforeMaking = canJudgeBeforeMaking(searcher.Pos, inCheck(searcher));
    return alphaBetaNode(searcher, alpha, beta, depth);
}

int32_t quiesce(Searcher& searcher, int32_t alpha, int32_t beta) {
    enterNode(searcher, searcher.Pos.ply);
    if (enemyKingAttacked(searcher.Pos)) return MateValue - searcher.Pos.ply;
    searcher.JudgeBeforeMaking = canJudgeBeforeMaking(searcher.Pos, inCheck(searcher));
    return quiesceNode(searcher, alpha, beta);
}
