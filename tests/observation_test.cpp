// What the search keeps beside its reports: every root move's value and line, and the selective depth,
// read in-process after Eng9 as korvane-uci reads them.
#include "eval/evaluate.h"
#include "host/chess/game_record.h"
#include "host/test_host/test_host.h"
#include "interface/notify.h"
#include "interface/entry_points.h"
#include "interface/host_records.h"
#include "search/observation.h"
#include "support/test_position.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct RootResult {
    std::string move;
    int32_t value = 0;
    int32_t depth = 0;
    std::vector<std::string> line;
};

std::string moveText(const LineMove& move) {
    return chess::moveToUci(chess::Move{move.from, move.to, move.flags, move.promotion});
}

class Observation : public ::testing::Test {
protected:
    void SetUp() override {
        Eng2();
        ASSERT_EQ(Eng1(best_.data(), current_.data(), depth_.data(), 0, nullptr), 0);
    }
    void TearDown() override {
        ModuleSearcher.Roots.filterCount = 0;
        Eng2();
    }

    // Searches the position to the depth, limited to the named root moves when there are any, and gives
    // every root move's value, depth and line.
    std::vector<RootResult> search(const std::string& fen, int16_t depth, const std::vector<std::string>& only = {}) {
        const chess::Board board = chess::Board::fromFen(fen);
        ModuleSearcher.Roots.filterCount = int32_t(only.size());
        for (size_t i = 0; i < only.size(); ++i) {
            const chess::Move move = board.parseUciMove(only[i]);
            ModuleSearcher.Roots.filter[i] = LineMove{move.from, move.to, move.flags, move.promotion};
        }
        chess::GameRecord record(chess::playGame(fen, {}));
        record.setTimeMode(2);
        record.setFixedDepth(depth);
        Eng9(record.data());
        const int32_t rootMoves = only.empty() ? int32_t(board.legalMoves().size()) : int32_t(only.size());
        ModuleSearcher.Roots.filterCount = 0;
        std::vector<RootResult> results;
        for (int32_t j = 0; j < rootMoves; ++j) {
            RootResult result{moveText(ModuleSearcher.Roots.lines[j][0]), ModuleSearcher.Roots.values[j], ModuleSearcher.Roots.depths[j], {}};
            for (int32_t i = 0; i < ModuleSearcher.Roots.lineLengths[j]; ++i) result.line.push_back(moveText(ModuleSearcher.Roots.lines[j][i]));
            results.push_back(result);
        }
        return results;
    }

    std::vector<uint8_t> best_ = std::vector<uint8_t>(HostRecord::BestMove::MinimumLength);
    std::vector<uint8_t> current_ = std::vector<uint8_t>(64);
    std::vector<uint8_t> depth_ = std::vector<uint8_t>(64);
};

// The static evaluation, for the side to move, of the position a FEN gives.
int32_t staticEvaluation(const std::string& fen) {
    loadFen(fen);
    const int32_t base = MoveCount;
    generateMoves(ModuleSearcher);
    const int32_t value = evaluate(ModuleSearcher, base);
    MoveCount = base;
    return value;
}

// Each side moved a piece back by a plain move over the last four plies.
bool endsInRepetition(const chess::Board& start, const std::vector<std::string>& line) {
    if (line.size() < 4) return false;
    chess::Board board = start;
    std::vector<chess::Move> moves;
    for (const std::string& text : line) {
        moves.push_back(board.parseUciMove(text));
        board.apply(moves.back());
    }
    const size_t n = moves.size();
    const chess::Move &m1 = moves[n - 1], &m2 = moves[n - 2], &m3 = moves[n - 3], &m4 = moves[n - 4];
    return m1.flags == 0 && m2.flags == 0 && m3.flags == 0 && m4.flags == 0 && m1.from == m3.to &&
           m1.to == m3.from && m2.from == m4.to && m2.to == m4.from;
}

// Openings, tactics, endgames and a mate, each to the deepest depth that keeps the test quick.
struct Case {
    const char* fen;
    int16_t maxDepth;
};
const Case Cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 4},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
    {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 4},
    {"r5k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1", 5},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5},
    {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 4}, // a mate found at depth 4 ends the search
};

} // namespace

// A root value does not depend on the order the root moves are searched in, nor on which others are
// searched: the value of every move of a whole search equals its value searched alone.
TEST_F(Observation, EveryRootValueEqualsTheMoveSearchedAlone) {
    size_t compared = 0;
    for (const Case& c : Cases)
        for (int16_t depth = 1; depth <= c.maxDepth; ++depth) {
            const char* fen = c.fen;
            const std::vector<RootResult> all = search(fen, depth);
            for (const RootResult& whole : all) {
                EXPECT_EQ(whole.depth, depth) << fen << " " << whole.move;
                const std::vector<RootResult> alone = search(fen, depth, {whole.move});
                ASSERT_EQ(alone.size(), 1u);
                EXPECT_EQ(alone[0].move, whole.move);
                EXPECT_EQ(alone[0].value, whole.value) << fen << " depth " << depth << " " << whole.move;
                ++compared;
            }
        }
    std::printf("root values compared: %zu\n", compared);
}

// Every root move's line is legal, starts with the move, and ends where its value comes from: a mate,
// a stalemate, a repetition, or a position whose static evaluation is the value.
TEST_F(Observation, EveryLineIsLegalAndEndsWhereItsValueComesFrom) {
    for (const Case& c : Cases)
        for (int16_t depth = 1; depth <= c.maxDepth; ++depth) {
            const char* fen = c.fen;
            const std::vector<RootResult> all = search(fen, depth);
            EXPECT_GE(ModuleSearcher.SelectiveDepth, depth) << fen;
            const chess::Board start = chess::Board::fromFen(fen);
            for (const RootResult& root : all) {
                SCOPED_TRACE(std::string(fen) + " depth " + std::to_string(depth) + " " + root.move);
                ASSERT_FALSE(root.line.empty());
                EXPECT_EQ(root.line.front(), root.move);
                chess::Board board = start;
                for (const std::string& text : root.line) ASSERT_NO_THROW(board.apply(board.parseUciMove(text))) << text;
                if (root.value > 29900 || root.value < -29900) {
                    EXPECT_TRUE(board.legalMoves().empty() && board.inCheck()) << "a mate score ends in mate";
                    continue;
                }
                if (root.value == 0 && board.legalMoves().empty() && !board.inCheck()) continue;
                if (root.value == 0 && endsInRepetition(start, root.line)) continue;
                const int32_t end = staticEvaluation(board.fen());
                EXPECT_EQ(root.line.size() % 2 == 0 ? end : -end, root.value);
            }
        }
}

// A search stopped inside an iteration: the moves it searched at that depth carry it, the others keep
// the value and depth of the iteration before, and the stopped move's value is not taken.
TEST_F(Observation, AMoveNotSearchedBeforeAStopKeepsItsEarlierValue) {
    const char* fen = Cases[1].fen;
    std::map<std::string, int32_t> atDepth3, atDepth4;
    for (const RootResult& root : search(fen, 3)) atDepth3[root.move] = root.value;
    for (const RootResult& root : search(fen, 4)) atDepth4[root.move] = root.value;

    // The in-process engine's notifications reach the test host's Func3: stop as root move 5 of depth 4
    // is announced.
    TestHost host;
    host.onNotification = [](const Notification& n) {
        if (n.code == NOTIFY_CURRENT_MOVE && n.rootMoveNumber == 5) Eng3();
    };
    const std::vector<RootResult> stopped = search(fen, 4);
    int searchedAt4 = 0;
    for (const RootResult& root : stopped) {
        SCOPED_TRACE(root.move);
        if (root.depth == 4) {
            ++searchedAt4;
            EXPECT_EQ(root.value, atDepth4[root.move]);
        } else {
            EXPECT_EQ(root.depth, 3);
            EXPECT_EQ(root.value, atDepth3[root.move]);
        }
    }
    EXPECT_EQ(searchedAt4, 4);
}
