// The generator (its unscored perft form too), the move counter, the tactical list, the attack test and
// the legality judged before a move is made against the straightforward reference routines at every
// node of many trees, and quiescence at a nearly full stack against the quiescence that writes every
// list.
#include "board/bitboards.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "interface/engine_state.h"
#include "movegen/attacks.h"
#include "movegen/generator.h"
#include "movegen/ordering.h"
#include "search/alpha_beta.h"
#include "search/search_state.h"
#include "support/move_list.h"
#include "support/reference_movegen.h"
#include "support/test_position.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Varied history entries, most of them zero so that equal scores stay common.
void fillHistory(uint32_t seed) {
    for (auto& row : HistoryTable)
        for (uint8_t& entry : row) {
            seed = seed * 1103515245u + 12345u;
            entry = (seed >> 16) % 3 == 0 ? uint8_t(seed >> 24) : 0;
        }
}

template <typename Generate>
std::vector<Move> listAt(int32_t base, Generate generate) {
    MoveCount = base;
    generate();
    std::vector<Move> list(MoveStack + base, MoveStack + MoveCount);
    MoveCount = base;
    return list;
}

std::string describe(const std::vector<Move>& list) {
    std::string text;
    for (const Move& move : list) text += moveName(move) + "/" + std::to_string(move.flags) + "/" + std::to_string(move.score) + " ";
    return text;
}

bool sameEntries(const std::vector<Move>& a, const std::vector<Move>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Move)) == 0);
}

// The same moves in the same order, scores aside: perft's list leaves the score fields alone.
bool sameMoves(const std::vector<Move>& a, const std::vector<Move>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].from != b[i].from || a[i].to != b[i].to || a[i].flags != b[i].flags || a[i].promotion != b[i].promotion)
            return false;
    return true;
}

// The stack index of the entry the search picks first from a list written at base: the highest score,
// the first of equals; -1 for an empty list.
int32_t firstPickOf(const std::vector<Move>& list, int32_t base) {
    int32_t chosen = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (chosen < 0 || list[i].score > list[size_t(chosen - base)].score) chosen = base + int32_t(i);
    return chosen;
}

struct TreeCheck {
    std::string fen;
    int64_t nodes = 0;
    int64_t failures = 0;
    bool portableCount = false; // count with the bit-twiddling popcount even where the instruction exists
    bool judgeMoves = true;     // only on boards where the search judges moves before making them
    bool rootLegal = true;      // the side not to move at the root is not in check

    void fail(const std::string& what) {
        if (++failures <= 5) ADD_FAILURE() << fen << " ply " << Pos.ply << ": " << what;
    }

    void checkNode() {
        ++nodes;
        if (Pos.ply == 0) {
            const Side us = Pos.sideToMove;
            rootLegal = reference::isSquareAttacked(us == White ? Pos.blackKing : Pos.whiteKing, us) == 0;
        }
        const int32_t base = MoveCount;
        // Killers taken from the node's own list, so that both bonuses are given.
        const std::vector<Move> plain = listAt(base, reference::generateMoves);
        KillerMoves[Pos.ply][0] = plain.empty() ? Move{} : plain[plain.size() / 2];
        KillerMoves[Pos.ply][1] = plain.size() < 3 ? Move{} : plain[plain.size() / 3];

        const std::vector<Move> expected = listAt(base, reference::generateMoves);
        const std::vector<Move> fast = listAt(base, [] { generateMoves(ModuleSearcher); });
        if (!sameEntries(fast, expected)) fail("list\n  fast " + describe(fast) + "\n  reference " + describe(expected));
        if (ModuleSearcher.FirstPick != firstPickOf(expected, base))
            fail("first pick " + std::to_string(ModuleSearcher.FirstPick) + " of " + describe(expected));
        if (ModuleSearcher.GenSquare != 64) fail("ModuleSearcher.GenSquare left at " + std::to_string(ModuleSearcher.GenSquare));
        const std::vector<Move> perftList = listAt(base, [] { generatePerftMoves(ModuleSearcher); });
        if (!sameMoves(perftList, expected)) fail("perft list\n  fast " + describe(perftList) + "\n  reference " + describe(expected));
        if (ModuleSearcher.GenSquare != 64) fail("ModuleSearcher.GenSquare left at " + std::to_string(ModuleSearcher.GenSquare) + " by the perft list");

        std::vector<Move> tactical;
        for (const Move& move : expected)
            if (move.flags & TacticalMask) tactical.push_back(move);
        const std::vector<Move> fastTactical = listAt(base, [] { generateTacticalMoves(ModuleSearcher); });
        if (!sameEntries(fastTactical, tactical))
            fail("tactical\n  fast " + describe(fastTactical) + "\n  reference " + describe(tactical));
        if (ModuleSearcher.FirstPick != firstPickOf(tactical, base))
            fail("tactical first pick " + std::to_string(ModuleSearcher.FirstPick) + " of " + describe(tactical));

        if (countMoves(Pos) != int32_t(expected.size())) fail("count " + std::to_string(countMoves(Pos)));
        // The mobility count: the same position with only the side flipped.
        Pos.sideToMove ^= 8;
        const int32_t flipped = int32_t(listAt(base, reference::generateMoves).size());
        if (countMoves(Pos) != flipped) fail("flipped count " + std::to_string(countMoves(Pos)) + " not " + std::to_string(flipped));
        Pos.sideToMove ^= 8;

        // Near the end of the stack both drop the same moves.
        for (const int32_t room : {0, 1, 5, int32_t(expected.size()) - 1}) {
            if (room < 0) continue;
            const int32_t high = MoveStackSize - room;
            const std::vector<Move> reference = listAt(high, reference::generateMoves);
            if (!sameEntries(listAt(high, [] { generateMoves(ModuleSearcher); }), reference)) fail("list with room for " + std::to_string(room));
            if (!sameMoves(listAt(high, [] { generatePerftMoves(ModuleSearcher); }), reference))
                fail("perft list with room for " + std::to_string(room));
        }
        MoveCount = base;

        for (int32_t s = 0; s < 64; ++s)
            for (const Side side : {White, Black})
                if (isSquareAttacked(Pos, s, side) != reference::isSquareAttacked(s, side))
                    fail("attack on " + squareName(s) + " by side " + std::to_string(side));
        if (judgeMoves) {
            checkVerdicts(expected);
            checkCheckers();
        }

        // The quick check test through every square, towards either king and a corner.
        for (const int32_t king : {int32_t(Pos.whiteKing), int32_t(Pos.blackKing), 0})
            for (int32_t x = 0; x < 64; ++x)
                for (const Side side : {White, Black})
                    if (attackThroughSquare(Pos, x, king, side) != reference::attackThroughSquare(x, king, side))
                        fail("attack through " + squareName(x) + " on " + squareName(king));
    }

    // Each move judged before it is made against the attack test once it is made.
    void checkVerdicts(const std::vector<Move>& list) {
        const Side us = Pos.sideToMove;
        const uint64_t checkers = checkersOf(Pos);
        const bool checked = checkers != 0;
        const KingGuard guard = kingGuard(Pos, checkers);
        for (const Move& move : list) {
            const Verdict verdict = judgeMove(Pos, guard, move);
            if (verdict == Verdict::Unknown) {
                if ((move.flags & FullCheckTestMask) == 0) fail("no verdict on " + moveName(move));
                continue;
            }
            Move made = move;
            makeMove(Pos, made);
            const bool attacked = reference::isSquareAttacked(us == White ? Pos.whiteKing : Pos.blackKing, us ^ 8) != 0;
            unmakeMove(Pos, made);
            if (attacked != (verdict == Verdict::Illegal))
                fail(moveName(move) + (attacked ? " leaves the king attacked" : " leaves the king safe") +
                     (checked ? " (in check)" : ""));
        }
    }

    // Below a legal root every position the walk reaches is legal: there the king's attackers say what
    // the quick check test and the attack test say.
    void checkCheckers() {
        if (!rootLegal) return;
        const Side us = Pos.sideToMove;
        const int32_t king = us == White ? Pos.whiteKing : Pos.blackKing;
        const bool checked = reference::isSquareAttacked(king, us ^ 8) != 0;
        if ((checkersOf(Pos) != 0) != checked) fail(checked ? "the check is missed" : "a check is seen");
        if ((kingInCheck(ModuleSearcher, king, us ^ 8) != 0) != checked) fail("the quick check test differs");
    }

    // Every node of the legal tree to the depth, lists kept on the move stack as the search keeps them.
    void walk(int32_t depth) {
        checkNode();
        if (depth == 0 || failures > 0) return;
        const int32_t base = MoveCount;
        reference::generateMoves();
        const int32_t end = MoveCount;
        for (int32_t i = base; i < end; ++i) {
            Pos.plies[Pos.ply].moveIndex = i;
            makeMove(Pos, MoveStack[i]);
            const int32_t moverKing = Pos.sideToMove == White ? Pos.blackKing : Pos.whiteKing;
            if (!reference::isSquareAttacked(moverKing, Pos.sideToMove)) walk(depth - 1);
            unmakeMove(Pos, MoveStack[i]);
        }
        MoveCount = base;
    }

    void run(const std::string& position, int32_t depth, uint32_t seed) {
        fen = position;
        loadFen(fen);
        if (portableCount) UsePopCountInstruction = false;
        reference::installGenerators();
        fillHistory(seed);
        walk(depth);
    }
};

std::vector<std::string> suitePositions() {
    std::vector<std::string> fens;
    std::ifstream file(PERFT_SUITE_PATH);
    std::string line;
    while (std::getline(file, line))
        if (line.find(';') != std::string::npos) fens.push_back(line.substr(0, line.find(';')));
    return fens;
}

// Each to a depth that keeps the tree to some ten thousand nodes.
const struct {
    const char* fen;
    int32_t depth;
} SpecialPositions[] = {
    // en passant on either side, with pins and a double push to come
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 2},
    {"4k3/8/8/8/pPp5/8/8/4K3 b - b3 0 1", 3},
    {"8/8/3p4/KPp4r/1R3p1k/8/4P1P1/8 w - c6 0 2", 3},
    // castling rights with attacked and blocked squares
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},
    {"r3k2r/8/8/8/4b3/8/8/R3K2R w KQkq - 0 1", 3},
    {"rn2k2r/8/8/8/8/8/8/R3K1NR b KQkq - 0 1", 3},
    // promotions, quiet and capturing, for both sides
    {"n1n1k3/PPPP4/8/8/8/8/ppp5/4K1N1 w - - 0 1", 3},
    {"4k3/8/8/8/8/8/1p1p4/R1N1K3 b - - 0 1", 3},
    // bench middlegames and endgames
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2},
    {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 2},
    {"8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1", 3},
};

} // namespace

TEST(FastPaths, MatchTheReferenceAtEveryNodeOfTheSuiteTrees) {
    const std::vector<std::string> fens = suitePositions();
    ASSERT_GT(fens.size(), 100u) << "perft suite not found at " << PERFT_SUITE_PATH;
    uint32_t seed = 1;
    for (const bool portable : {false, true})
        for (const std::string& fen : fens) {
            TreeCheck check;
            check.portableCount = portable;
            check.run(fen, 2, seed++);
            EXPECT_EQ(check.failures, 0) << fen << (portable ? " (portable count)" : "");
        }
}

TEST(FastPaths, MatchTheReferenceInSpecialPositions) {
    uint32_t seed = 100;
    for (const auto& position : SpecialPositions) {
        TreeCheck check;
        check.run(position.fen, position.depth, seed++);
        EXPECT_EQ(check.failures, 0) << position.fen;
    }
}

// Boards a host may make up: codes 7, 8 and 15 on the board, pawns on their last rank, two kings of a
// colour, no king at all.
TEST(FastPaths, MatchTheReferenceOnMadeUpBoards) {
    const struct {
        const char* fen;
        int32_t square;
        PieceCode code;
    } boards[] = {
        {"4k3/8/8/3p4/8/8/8/R3K2R w KQ - 0 1", 27, 7},
        {"4k3/8/8/3p4/8/8/8/R3K2R b KQ - 0 1", 27, 8},
        {"r3k2r/8/8/8/3Q4/8/8/4K3 w kq - 0 1", 28, 15},
        {"P3k3/8/8/8/8/8/8/p3K3 w - - 0 1", 0, 0},
        {"P3k3/8/8/8/8/8/8/p3K3 b - - 0 1", 0, 0},
        {"4k3/8/8/8/8/2K5/8/4K2R w K - 0 1", 0, 0},
        {"8/8/8/3q4/8/8/8/R6R w - - 0 1", 0, 0},
    };
    for (const auto& b : boards) {
        TreeCheck check;
        check.fen = b.fen;
        check.judgeMoves = false;
        loadFen(b.fen);
        if (b.code != 0) {
            Pos.board[b.square] = b.code;
            rebuildPosition(Pos);
        }
        reference::installGenerators();
        fillHistory(7);
        check.walk(2);
        EXPECT_EQ(check.failures, 0) << b.fen;
    }
}

namespace {

// Quiescence as it was before the fast paths: every list written in full.
int32_t referenceQuiesce(int32_t alpha, int32_t beta) {
    ModuleSearcher.SearchNodes += 1;
    const Side us = Pos.sideToMove;
    if (isSquareAttacked(Pos, us == White ? Pos.blackKing : Pos.whiteKing, us)) return MateValue - Pos.ply;
    const bool checked = kingInCheck(ModuleSearcher, us == White ? Pos.whiteKing : Pos.blackKing, us ^ 8) != 0;
    const int32_t base = MoveCount;
    reference::generateMoves();
    const int32_t end = MoveCount;
    int32_t best = Pos.ply - (MateValue - 1);
    if (!checked) {
        best = evaluate(ModuleSearcher, base);
        if (best > alpha) {
            if (best >= beta) {
                MoveCount = base;
                return best;
            }
            alpha = best;
        }
    }
    if (Pos.ply <= MaxSearchPly) {
        for (;;) {
            int32_t chosen = -1;
            int32_t bestScore = SearchedMark;
            for (int32_t i = base; i < end; ++i)
                if ((checked || (MoveStack[i].flags & TacticalMask)) && MoveStack[i].score > bestScore)
                    bestScore = MoveStack[i].score, chosen = i;
            if (chosen < 0) break;
            Move& entry = MoveStack[chosen];
            entry.score = SearchedMark;
            Pos.plies[Pos.ply].moveIndex = chosen;
            makeMove(Pos, entry);
            const int32_t v = -referenceQuiesce(-beta, -alpha);
            unmakeMove(Pos, entry);
            if (v > best) {
                best = v;
                if (v >= beta) {
                    if (checked) recordCutoff(ModuleSearcher, entry);
                    break;
                }
                if (v > alpha) alpha = v;
            }
        }
    }
    MoveCount = base;
    return best;
}

// Alpha-beta as it was before moves were judged before being made: every move made, and refuted by its
// child's attack test.
int32_t referenceAlphaBeta(int32_t alpha, int32_t beta, int32_t depth) {
    ModuleSearcher.SearchNodes += 1;
    const Side us = Pos.sideToMove;
    if (isSquareAttacked(Pos, us == White ? Pos.blackKing : Pos.whiteKing, us)) return MateValue - Pos.ply;
    if (isRepetition(ModuleSearcher)) return 0;
    const int32_t base = MoveCount;
    generateMoves(ModuleSearcher);
    const int32_t end = MoveCount;
    const int32_t mated = Pos.ply - (MateValue - 1);
    int32_t best = mated;
    for (;;) {
        int32_t chosen = -1;
        int32_t bestScore = SearchedMark;
        for (int32_t i = base; i < end; ++i)
            if (MoveStack[i].score > bestScore) bestScore = MoveStack[i].score, chosen = i;
        if (chosen < 0) break;
        Move& entry = MoveStack[chosen];
        entry.score = SearchedMark;
        Pos.plies[Pos.ply].moveIndex = chosen;
        makeMove(Pos, entry);
        const int32_t v = depth > 1 ? -referenceAlphaBeta(-beta, -alpha, depth - 1) : -referenceQuiesce(-beta, -alpha);
        unmakeMove(Pos, entry);
        if (v > best) {
            best = v;
            if (v >= beta) {
                recordCutoff(ModuleSearcher, entry);
                break;
            }
            if (v > alpha) alpha = v;
        }
    }
    MoveCount = base;
    if (best == mated) return kingInCheck(ModuleSearcher, us == White ? Pos.whiteKing : Pos.blackKing, us ^ 8) ? best : 0;
    return best;
}

struct SearchResult {
    int32_t value;
    uint64_t nodes;
    std::vector<uint8_t> tables;
};

// Searches the position with the stack taken up to base, varied history and no stop.
template <typename Search>
SearchResult runSearch(const char* fen, int32_t base, Search search) {
    loadFen(fen);
    reference::installGenerators();
    fillHistory(3);
    storeFlag(EngineState.stopRequested, 0);
    ModuleSearcher.searchStart = 0;
    ModuleSearcher.searchTimeLimit = 0xFFFFFFFFu;
    MoveCount = base;
    const uint64_t before = ModuleSearcher.SearchNodes;
    SearchResult result{search(), 0, {}};
    result.nodes = ModuleSearcher.SearchNodes - before;
    const uint8_t* history = &HistoryTable[0][0];
    const uint8_t* killers = reinterpret_cast<const uint8_t*>(KillerMoves);
    result.tables.assign(history, history + sizeof HistoryTable);
    result.tables.insert(result.tables.end(), killers, killers + sizeof KillerMoves);
    return result;
}

} // namespace

// Outside check quiescence writes only its tactical moves; the stack above them must still be taken as
// the whole list would have taken it, and a list that would not have fitted must drop the same moves.
TEST(FastPaths, QuiescenceAtANearlyFullStackMatchesTheWholeListSearch) {
    const char* const fens[] = {
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n1k3/PPPP4/8/8/8/8/ppp5/4K1N1 w - - 0 1",
    };
    for (const char* fen : fens)
        for (const int32_t room : {4000, 300, 120, 60, 41, 20, 3, 0}) {
            const SearchResult fast =
                runSearch(fen, MoveStackSize - room, [] { return quiesce(ModuleSearcher, -MateValue, MateValue); });
            const SearchResult plain = runSearch(fen, MoveStackSize - room, [] { return referenceQuiesce(-MateValue, MateValue); });
            EXPECT_EQ(fast.value, plain.value) << fen << " room " << room;
            EXPECT_EQ(fast.nodes, plain.nodes) << fen << " room " << room;
            EXPECT_TRUE(fast.tables == plain.tables) << fen << " room " << room;
        }
}

// Below a legal position with one king of each colour the nodes judge moves before making them; on
// other boards they make every move and test it. Both must give the search that makes every
// move: the same value, nodes, history and killers.
TEST(FastPaths, AlphaBetaMatchesTheSearchThatMakesEveryMove) {
    const struct {
        const char* fen;
        int32_t depth;
        const char* firstMove; // made at ply 0 before the search, when given
    } cases[] = {
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, nullptr},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, nullptr},
        {"r5k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1", 4, "a8a1"},
        // two white kings, the one on c3 next to a rook's lines; black in check with white to move,
        // searched from the position after a white move that the quick check test looks past
        {"4k3/8/8/1r6/8/2K5/8/4K2R w K - 0 1", 3, nullptr},
        {"4k3/7p/8/8/8/8/3P1P2/4RK2 w - - 0 1", 3, "f1g1"},
    };
    for (const auto& c : cases) {
        const auto setUp = [&c] {
            if (c.firstMove == nullptr) return;
            const int32_t base = MoveCount;
            generateMoves(ModuleSearcher);
            for (int32_t i = base; i < MoveCount; ++i)
                if (moveName(MoveStack[i]) == c.firstMove) {
                    Pos.plies[0].moveIndex = i;
                    makeMove(Pos, MoveStack[i]);
                    return;
                }
            ADD_FAILURE() << c.firstMove << " not found";
        };
        const SearchResult fast = runSearch(c.fen, 0, [&] {
            setUp();
            return alphaBeta(ModuleSearcher, -MateValue, MateValue, c.depth);
        });
        const SearchResult plain = runSearch(c.fen, 0, [&] {
            setUp();
            return referenceAlphaBeta(-MateValue, MateValue, c.depth);
        });
        EXPECT_EQ(fast.value, plain.value) << c.fen;
        EXPECT_EQ(fast.nodes, plain.nodes) << c.fen;
        EXPECT_TRUE(fast.tables == plain.tables) << c.fen;
    }
}

// Every occupancy of every square's lines, with the squares off them filled at random, gives the
// squares a walk along the lines reaches.
TEST(FastPaths, SliderTablesMatchTheWalkForEveryOccupancy) {
    initTables();
    uint64_t noise = 0x2545F4914F6CDD1Dull;
    for (int32_t s = 0; s < 64; ++s)
        for (const bool diagonal : {true, false}) {
            const Step* steps = diagonal ? DiagonalSteps : OrthogonalSteps;
            const uint64_t lines = diagonal ? Attacks.diagonal[s] : Attacks.orthogonal[s];
            uint64_t occupancy = 0;
            do {
                noise ^= noise << 13, noise ^= noise >> 7, noise ^= noise << 17;
                const uint64_t occupied = occupancy | (noise & ~lines);
                uint64_t expected = 0;
                for (int32_t d = 0; d < 4; ++d) {
                    if (EdgeFlags[s] & steps[d].mask) continue;
                    for (int32_t t = s + steps[d].delta;; t += steps[d].delta) {
                        expected |= squareBit(t);
                        if ((occupied & squareBit(t)) || (EdgeFlags[t] & steps[d].mask)) break;
                    }
                }
                const uint64_t found = diagonal ? diagonalAttacks(s, occupied) : orthogonalAttacks(s, occupied);
                ASSERT_EQ(found, expected) << squareName(s) << (diagonal ? " diagonals" : " lines") << " occupied " << occupied;
                occupancy = (occupancy - lines) & lines;
            } while (occupancy != 0);
        }
}

namespace {

// The pawn terms by a loop over the files and the backward test of each remaining pawn.
int32_t referencePawnTerms() {
    int32_t score = 0;
    uint64_t white = Pos.pieceBits[Pawn], black = Pos.pieceBits[Black | Pawn];
    const auto fileOf = [](uint64_t pawns, int32_t f) { return f < 0 || f > 7 ? 0 : int32_t(fileByte(pawns, f)); };
    for (int32_t f = 0; f < 8; ++f) {
        const int32_t w = BitCount[fileOf(Pos.pieceBits[Pawn], f)], b = BitCount[fileOf(Pos.pieceBits[Black | Pawn], f)];
        if (w > 1) score -= 25 * w;
        if (b > 1) score += 25 * b;
        if (fileOf(Pos.pieceBits[Pawn], f - 1) == 0 && fileOf(Pos.pieceBits[Pawn], f + 1) == 0) {
            score -= 25 * w;
            white &= ~(uint64_t(0xFF) << (8 * f));
        }
        if (fileOf(Pos.pieceBits[Black | Pawn], f - 1) == 0 && fileOf(Pos.pieceBits[Black | Pawn], f + 1) == 0) {
            score += 25 * b;
            black &= ~(uint64_t(0xFF) << (8 * f));
        }
    }
    for (int32_t s = 0; s < 64; ++s) {
        if ((white & squareBit(s)) && isBackwardWhitePawn(Pos, s)) score -= 50;
        if ((black & squareBit(s)) && isBackwardBlackPawn(Pos, s)) score += 50;
    }
    return score;
}

} // namespace

// Random pawn placements, sparse and dense, pawns on the first and last ranks included.
TEST(FastPaths, PawnTermsMatchThePerPawnTests) {
    initialiseEngineTables();
    uint64_t v = 0x243F6A8885A308D3ull;
    const auto next = [&v] { return v ^= v << 13, v ^= v >> 7, v ^= v << 17; };
    for (int32_t i = 0; i < 20000; ++i) {
        const uint64_t density = next() % 4 + 1;
        uint64_t white = next(), black = next() & ~white;
        for (uint64_t k = 1; k < density; ++k) white &= next(), black &= next();
        std::memset(Pos.board, 0, sizeof Pos.board);
        for (int32_t s = 0; s < 64; ++s)
            Pos.board[s] = (white & squareBit(s)) ? Pawn : (black & squareBit(s)) ? PieceCode(Black | Pawn) : Empty;
        rebuildPosition(Pos);
        ASSERT_EQ(pawnStructure(Pos, Pos.pieceBits[Pawn], Pos.pieceBits[Black | Pawn]), referencePawnTerms())
            << "white " << white << " black " << black;
    }
}

// The 32-bit build counts with the half-word routine, which no other test here reaches.
TEST(FastPaths, PopulationCountsAgree) {
    uint64_t v = 0x9E3779B97F4A7C15ull;
    for (int32_t i = 0; i < 1000; ++i) {
        v ^= v << 13, v ^= v >> 7, v ^= v << 17;
        const uint64_t value = i < 2 ? (i == 0 ? 0 : ~uint64_t(0)) : v & (v >> (i % 64));
        const int32_t expected = std::popcount(value);
        ASSERT_EQ(popCount(value), expected) << value;
        ASSERT_EQ(popCount32(uint32_t(value)) + popCount32(uint32_t(value >> 32)), expected) << value;
        if (processorHasPopCount()) {
            ASSERT_EQ(popCountInstruction(value), expected) << value;
        }
    }
}
