/*
 * Runs iterative deepening over the legal root moves. Each iteration searches every root entry
 * with a full window through searchRootMove and reports progress and the best move through the
 * host records. It then moves that best entry to the front, so the next, deeper iteration searches
 * it first. One tick count, set once the root list is built, times everything: half the hard limit
 * cuts an iteration short, a third of the target stops deepening, and a requested stop abandons
 * the search without a report.
 */
#include "search/root_search.h"

#include "board/make_move.h"
#include "interface/engine_state.h"
#include "interface/host_records.h"
#include "interface/host_score.h"
#include "interface/notify.h"
#include "interface/platform.h"
#include "interface/time_budget.h"
#include "movegen/attacks.h"
#include "movegen/generator.h"
#include "movegen/ordering.h"
#include "search/alpha_beta.h"
#include "search/search_state.h"
#include "search/searcher.h"

namespace {

constexpr uint32_t EarlyReportMs = 500;
// A best score past 29900 either way, within 100 of MateValue, ends deepening after the fourth
// iteration.
constexpr int32_t MateThreshold = 29900;

inline void emptySlot(Move& slot) {
    slot.from = 0;
    slot.to = 0;
    slot.flags = 0;
    slot.promotion = 0;
}

// emptySlot sets both squares to 0, and any move whose from equals its to reads as empty.
inline bool isEmptySlot(const Move& slot) { return slot.from == slot.to; }

inline void writeHostMove(uint8_t* record, int32_t offset, const Move& move) {
    record[offset] = move.from;
    record[offset + 1] = move.to;
    record[offset + 2] = move.flags;
    record[offset + 3] = move.promotion;
}

// A budget time below zero can only come from negative clock fields: it allows no time at all.
inline uint32_t nonNegative(int32_t milliseconds) { return milliseconds < 0 ? 0u : uint32_t(milliseconds); }

void announceDepth(int32_t depth) {
    uint8_t* record = EngineState.depthRecord;
    HostRecord::writeU16(record, HostRecord::Depth::DepthValue, uint16_t(depth));
    HostRecord::writeU16(record, HostRecord::Depth::DepthWord2, 0);
    notifyHost(NOTIFY_DEPTH, record);
}

void announceRootMove(const Move& move, int32_t number, int32_t count) {
    uint8_t* record = EngineState.currentMoveRecord;
    writeHostMove(record, HostRecord::CurrentMove::RootMove, move);
    HostRecord::writeU16(record, HostRecord::CurrentMove::RootMoveNumber, uint16_t(number));
    HostRecord::writeU16(record, HostRecord::CurrentMove::RootMoveCount, uint16_t(count));
    notifyHost(NOTIFY_CURRENT_MOVE, record);
}

// Moves the entry at index to the front, the entries before it one place back.
void moveToFront(Move* stack, int32_t index) {
    const Move best = stack[index];
    for (int32_t j = index; j > 0; --j) stack[j] = stack[j - 1];
    stack[0] = best;
}

} // namespace

void clearSearchTables(Searcher& searcher) {
    searcher.MoveCount = 0;
    searcher.Pos.ply = 0;
    for (auto& pair : searcher.KillerMoves) {
        emptySlot(pair[0]);
        emptySlot(pair[1]);
    }
    for (auto& slots : searcher.RootKillers)
        for (Move& slot : slots) emptySlot(slot);
}

void buildRootList(Searcher& searcher) {
    // Clearing first resets MoveCount and the ply to 0, so the generator writes the root list at
    // the bottom of the stack.
    clearSearchTables(searcher);
    generateMoves(searcher);
    filterLegalRootMoves(searcher);
}

void copyRootList(Searcher& to, const Searcher& from) {
    clearSearchTables(to);
    to.Pos = from.Pos;
    // The copied position carries the source's ply, but the root list belongs at ply 0.
    to.Pos.ply = 0;
    for (int32_t j = 0; j < from.MoveCount; ++j) to.MoveStack[j] = from.MoveStack[j];
    to.MoveCount = from.MoveCount;
}

int32_t searchRootMove(Searcher& searcher, int32_t index, int32_t depth) {
    Position& pos = searcher.Pos;
    Move& entry = searcher.MoveStack[index];
    pos.plies[0].moveIndex = index;
    makeMove(pos, entry);
    // Past the last slot the killers of ply 1 simply carry over from the previous root move.
    const bool hasSlot = index < RootKillerSlots;
    Move* killers = searcher.KillerMoves[1];
    if (hasSlot && !isEmptySlot(searcher.RootKillers[0][index])) killers[0] = searcher.RootKillers[0][index];
    if (hasSlot && !isEmptySlot(searcher.RootKillers[1][index])) killers[1] = searcher.RootKillers[1][index];
    // Depth 1 goes straight to quiescence. The child's value is from the opponent's view, hence
    // the negation on return.
    const int32_t v = depth > 1 ? alphaBeta(searcher, -MateValue, MateValue, depth - 1)
                                : quiesce(searcher, -MateValue, MateValue);
    // Saved before unmakeMove, so the same entry gets back next iteration the ply-1 killers its
    // subtree left.
    if (hasSlot) {
        searcher.RootKillers[0][index] = killers[0];
        searcher.RootKillers[1][index] = killers[1];
    }
    unmakeMove(pos, entry);
    return -v;
}

void reportBestMove(Searcher& searcher, int32_t score, const Move& move) {
    if (stopRequested(searcher)) return;
    uint8_t* record = EngineState.bestMoveRecord;
    const HostScore shown = hostScore(score);
    HostRecord::writeU16(record, HostRecord::BestMove::ScoreValue, uint16_t(shown.value));
    HostRecord::writeU16(record, HostRecord::BestMove::ScoreKind, shown.kind);
    writeHostMove(record, HostRecord::BestMove::Line, move);
    HostRecord::writeU16(record, HostRecord::BestMove::LineLength, 1);
    HostRecord::writeU32(record, HostRecord::BestMove::ElapsedSeconds,
                         roundedSeconds(GetTickCount(), EngineState.thinkStart));
    HostRecord::writeU32(record, HostRecord::BestMove::ReportWord, 65553);
    notifyHost(NOTIFY_BEST_MOVE, record);
}

void rootSearch(Searcher& searcher) {
    const int32_t iterations = depthLimit;
    const uint32_t hardLimit = nonNegative(maxTime);
    const uint32_t target = nonNegative(targetTime);

    buildRootList(searcher);
    // With no legal move, nothing is announced or reported.
    if (searcher.MoveCount == 0) return;

    // The clock starts after move generation, so generation is not charged against either limit.
    searcher.searchStart = GetTickCount();
    searcher.searchTimeLimit = hardLimit;
    const int32_t n = searcher.MoveCount;

    for (int32_t d = 1; d <= iterations; ++d) {
        int32_t bestScore = -MateValue;
        int32_t bestIndex = -1;
        bool reported = false;
        if (!stopRequested(searcher)) announceDepth(d);
        searcher.SelectiveDepth = 0;

        for (int32_t j = 0; j < n; ++j) {
            const Move& entry = searcher.MoveStack[j];
            // The current move is announced only from depth 4, or once 500 ms have passed.
            if ((d > 3 || elapsedSinceSearchStart(searcher) > EarlyReportMs) && !stopRequested(searcher))
                announceRootMove(entry, j + 1, n);

            const int32_t v = searchRootMove(searcher, j, d);
            // A stopped search's value means nothing, so the iteration ends unreported and the
            // list is left unreordered.
            if (stopRequested(searcher)) return;

            // The first move searched is the iteration's best whatever its value: on an impossible
            // board every value can lie below -MateValue, and the best must still be a real move.
            if (j == 0 || v > bestScore) {
                bestScore = v;
                bestIndex = j;
                // From depth 3, or past 500 ms, each improvement is reported at once. Otherwise a
                // single report follows the iteration.
                if (d > 2 || elapsedSinceSearchStart(searcher) > EarlyReportMs) {
                    reportBestMove(searcher, v, entry);
                    reported = true;
                }
            }
            // The first iteration always searches every entry. Later ones drop their remaining
            // entries once half the hard limit has passed, e.g. after 5000 ms of a 10000 ms limit,
            // and keep the best of those already searched.
            if (d > 1 && elapsedSinceSearchStart(searcher) > hardLimit / 2) break;
        }

        // bestIndex is valid here: n is at least 1, and the first entry always sets it.
        if (!reported) reportBestMove(searcher, bestScore, searcher.MoveStack[bestIndex]);
        if (d > 3 && (bestScore > MateThreshold || bestScore < -MateThreshold)) return;
        // No new iteration starts once a third of the target has gone, e.g. past 3000 ms of a 9000
        // ms target.
        if (elapsedSinceSearchStart(searcher) > target / 3) return;
        // Only the best entry moves; the others keep their relative order.
        moveToFront(searcher.MoveStack, bestIndex);
    }
}
