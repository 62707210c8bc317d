// The root search spread over several searchers, in-process with the real engine: every root move's
// value, the best move and the best-move reports are those of a single searcher, whatever the number of
// threads; every line is legal and ends where its value comes from; a value never depends on the other
// root moves searched; and a search stopped at any moment reports no value a single searcher would not
// have given that move at that depth.
#include "eval/evaluate.h"
#include "host/core/threaded_core.h"
#include "support/test_position.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>

namespace {

using namespace std::chrono;

// A root move's value at a depth, as the tests compare them.
struct Valued {
    int32_t value = 0;
    int depth = 0;
    bool operator==(const Valued&) const = default;
};

// Keeps what a search tells: every best-move report, every ranking of the root moves, and its outcome.
class Recorder : public core::SearchListener {
public:
    void iterationStarted(const core::SearchStats&) override {}
    void currentMove(const core::SearchStats&, const chess::Move&, int, int) override {}
    void bestMove(const core::SearchStats&, const core::RootReport& best) override { reports.push_back(best); }
    void ranking(const core::SearchStats&, const std::vector<core::RootReport>& ranked) override {
        std::string text;
        for (const core::RootReport& root : ranked)
            text += chess::moveToUci(root.move) + " " + std::to_string(root.value) + "@" + std::to_string(root.depth) + " ";
        rankings.push_back(text);
    }
    void remark(const std::string&) override {}
    void searchFinished(const core::SearchOutcome& result) override { finished.deliver(result); }

    std::vector<core::RootReport> reports;
    std::vector<std::string> rankings;
    core::FinishedSearch finished;
};

class ParallelRoot : public ::testing::Test {
protected:
    struct Result {
        core::SearchOutcome outcome;
        std::vector<core::RootReport> reports;
        std::vector<std::string> rankings; // "move value@depth ..." at each iteration's end
        std::map<std::string, Valued> values; // every root move searched, by its UCI text
    };

    // Searches the position to the depth on the threads, every root move valued (MultiPV for all).
    Result search(const std::string& fen, int depth, int threads, const std::vector<std::string>& only = {},
                  std::optional<milliseconds> stopAfter = std::nullopt) {
        Recorder recorder;
        core.setListener(&recorder);
        core.setThreads(threads);
        core::SearchLimits limits;
        limits.plan.timeMode = 2;
        limits.plan.fixedDepth = int16_t(depth);
        limits.multiPv = core::MaxThreads;
        const chess::Game game = chess::playGame(fen, {});
        for (const std::string& text : only) limits.searchMoves.push_back(game.current.parseUciMove(text));
        core.startSearch(game, limits);
        if (stopAfter) {
            std::this_thread::sleep_for(*stopAfter);
            core.requestStop(true);
        }
        Result result{recorder.finished.wait(), recorder.reports, recorder.rankings, {}};
        core.makeWay();
        core.setListener(nullptr);
        for (const core::RootReport& root : result.outcome.roots)
            if (root.depth > 0) result.values[chess::moveToUci(root.move)] = {root.value, root.depth};
        return result;
    }

    core::Output output{[](const std::string&) {}};
    core::ThreadedCore core{output};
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
bool endsInRepetition(const std::vector<chess::Move>& moves) {
    const size_t n = moves.size();
    if (n < 4) return false;
    const chess::Move &m1 = moves[n - 1], &m2 = moves[n - 2], &m3 = moves[n - 3], &m4 = moves[n - 4];
    return m1.flags == 0 && m2.flags == 0 && m3.flags == 0 && m4.flags == 0 && m1.from == m3.to &&
           m1.to == m3.from && m2.from == m4.to && m2.to == m4.from;
}

// The sanitizer builds search ten to fifty times slower: a ply less keeps them quick.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int PliesLess = 1;
#else
constexpr int PliesLess = 0;
#endif

struct Case {
    const char* what;
    const char* fen;
    int fullDepth;
    int depth() const { return fullDepth - PliesLess; }
};

const Case Cases[] = {
    {"opening", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5},
    {"middlegame", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", 4},
    {"tactics", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
    {"rook endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6},
    {"fewer root moves than threads", "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1", 8},
    {"a mate ends the search at depth 4", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 6},
    {"a single legal move", "k7/8/8/8/8/8/1q6/K7 w - - 0 1", 4},
};

// The reports from depth 3 on, which a single searcher sends the moment it finds a new best: earlier
// ones wait for the end of their iteration unless half a second has passed, which depends on the
// machine.
std::vector<std::string> reportsFromDepthThree(const std::vector<core::RootReport>& reports) {
    std::vector<std::string> texts;
    for (const core::RootReport& report : reports)
        if (report.depth >= 3)
            texts.push_back(std::to_string(report.depth) + " " + chess::moveToUci(report.move) + " " +
                            std::to_string(report.value));
    return texts;
}

} // namespace

TEST_F(ParallelRoot, EveryThreadCountGivesTheSameValuesBestMoveAndReports) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        const Result one = search(c.fen, c.depth(), 1);
        ASSERT_TRUE(one.outcome.move);
        EXPECT_EQ(one.values.size(), chess::Board::fromFen(c.fen).legalMoves().size());
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const Result many = search(c.fen, c.depth(), threads);
            EXPECT_EQ(many.values, one.values);
            ASSERT_TRUE(many.outcome.move);
            EXPECT_EQ(chess::moveToUci(*many.outcome.move), chess::moveToUci(*one.outcome.move));
            EXPECT_EQ(reportsFromDepthThree(many.reports), reportsFromDepthThree(one.reports));
            // Each iteration's ranking holds that iteration's values alone, even when searchers have
            // gone ahead into the next.
            EXPECT_EQ(many.rankings, one.rankings);
        }
    }
}

// Every root move's line is legal, starts with the move, and ends where its value comes from: a mate,
// a stalemate, a repetition, or a position whose static evaluation is the value.
TEST_F(ParallelRoot, EveryLineIsLegalAndEndsWhereItsValueComesFrom) {
    for (const Case& c : Cases) {
        const Result result = search(c.fen, c.depth(), 3);
        const chess::Board start = chess::Board::fromFen(c.fen);
        for (const core::RootReport& root : result.outcome.roots) {
            SCOPED_TRACE(std::string(c.fen) + " " + chess::moveToUci(root.move));
            ASSERT_FALSE(root.line.empty());
            EXPECT_EQ(root.line.front(), root.move);
            chess::Board board = start;
            for (const chess::Move& move : root.line) {
                const std::vector<chess::Move> legal = board.legalMoves();
                ASSERT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << chess::moveToUci(move);
                board.apply(move);
            }
            if (root.value > 29900 || root.value < -29900) {
                EXPECT_TRUE(board.legalMoves().empty() && board.inCheck()) << "a mate score ends in mate";
                continue;
            }
            if (root.value == 0 && board.legalMoves().empty() && !board.inCheck()) continue;
            if (root.value == 0 && endsInRepetition(root.line)) continue;
            const int32_t end = staticEvaluation(board.fen());
            EXPECT_EQ(root.line.size() % 2 == 0 ? end : -end, root.value);
        }
    }
}

// A root value does not depend on the other root moves, nor on where or by whom it is searched: each
// move searched alone has the value it has among all.
TEST_F(ParallelRoot, EveryRootValueEqualsTheMoveSearchedAlone) {
    for (const Case& c : {Cases[1], Cases[3]}) {
        const Result all = search(c.fen, 3, 2);
        for (const auto& [move, valued] : all.values) {
            const Result alone = search(c.fen, 3, 1, {move});
            ASSERT_EQ(alone.values.size(), 1u);
            EXPECT_EQ(alone.values.at(move), valued) << c.fen << " " << move;
        }
    }
}

// Stopped at random moments, a search on several threads has reported, and kept, only values a single
// searcher gives those moves at those depths; the moves it had not searched at its last depth keep the
// depth before.
TEST_F(ParallelRoot, AStopAtAnyMomentKeepsOnlySingleSearcherValues) {
    const Case& c = Cases[1];
    const int deepest = 5 - PliesLess;
    std::vector<std::map<std::string, Valued>> reference(deepest + 1);
    for (int depth = 1; depth <= deepest; ++depth) reference[size_t(depth)] = search(c.fen, depth, 1).values;

    std::mt19937 random(20261213);
    for (int run = 0; run < 12; ++run) {
        const int threads = 2 + run % 3;
        const milliseconds delay(std::uniform_int_distribution<int>(0, 120)(random));
        SCOPED_TRACE(std::to_string(threads) + " threads, stopped after " + std::to_string(delay.count()) + " ms");
        const Result stopped = search(c.fen, deepest, threads, {}, delay);
        for (const core::RootReport& report : stopped.reports) {
            const std::string move = chess::moveToUci(report.move);
            EXPECT_EQ(report.value, reference[size_t(report.depth)].at(move).value) << "reported " << move;
        }
        for (const auto& [move, valued] : stopped.values)
            EXPECT_EQ(valued, reference[size_t(valued.depth)].at(move)) << "kept " << move;
    }
}
