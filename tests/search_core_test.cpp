// The search core's time rules against searchers that do what the test says (support/scripted_core):
// a depth 1 that cannot finish, with values for some root moves or for none, a stop slow to unwind, and
// a ponder hit. Every check is of the order of events, or a lower bound on a time, so none depends on
// how fast or loaded the machine is.
#include "host/uci/uci_session.h"
#include "support/scripted_core.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono;

// The session's lines as they come, from any thread.
class Lines {
public:
    void add(const std::string& line) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
            all_ += line + "\n";
        }
        changed_.notify_all();
    }
    // The next line that starts with the prefix, the lines before it dropped; nothing after the limit.
    std::optional<std::string> next(const std::string& prefix, milliseconds limit = milliseconds(30000)) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto deadline = steady_clock::now() + limit;
        for (;;) {
            while (!lines_.empty()) {
                std::string line = lines_.front();
                lines_.pop_front();
                if (line.rfind(prefix, 0) == 0) return line;
            }
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && lines_.empty()) return std::nullopt;
        }
    }
    std::string all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return all_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    std::string all_;
};

class SearchCoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        core.holdUnwinding(false);
        if (HasFailure()) std::cerr << "the session said:\n" << lines.all();
    }
    chess::Move move(const std::string& fen, const std::string& text) { return chess::Board::fromFen(fen).parseUciMove(text); }

    Lines lines;
    core::Output output{[this](const std::string& line) { lines.add(line); }};
    scripted::Core core{output};
    uci::Session session{core};
};

const std::string Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Depth 1 cannot finish before the watchdog: the move goes out at once, the best of the root moves
// searched so far, while the engine is still unwinding; the next search waits for it. (The engine lists
// a2a4, a2a3 and b1a3 first from the initial position.)
TEST_F(SearchCoreTest, ADepthOneThatCannotFinishAnswersWithTheBestRootMoveSearched) {
    core.prepare({{{move(Start, "a2a4"), -20, {}}, {move(Start, "a2a3"), 35, {}}, {move(Start, "b1a3"), 5, {}}}});
    core.holdUnwinding(true);
    session.handleLine("position startpos");
    session.handleLine("go wtime 200 btime 200");
    EXPECT_EQ(lines.next("info string"), "info string no move reported yet; playing the best of the 3 of 20 root moves "
                                         "searched, a2a3");
    EXPECT_EQ(lines.next("bestmove"), "bestmove a2a3");
    EXPECT_TRUE(core.searchRunning()) << "the move waited for the engine to unwind";

    // The next go waits for the engine: it starts only once the unwinding is let go.
    const int before = core.searchesStarted();
    core.prepare({{{move(Start, "d2d4"), 10, {}}}, true, false});
    std::thread next([this] { session.handleLine("go depth 1"); });
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(core.searchesStarted(), before);
    core.holdUnwinding(false);
    next.join();
    EXPECT_EQ(lines.next("bestmove"), "bestmove d2d4");
    EXPECT_GE(core.moveCosts().unwindMs, 200) << "the unwinding counts as a cost of the next move";
}

// No root move searched at all: the move the last search expected to answer the reply that came, or,
// without one, a legal move.
TEST_F(SearchCoreTest, ADepthOneWithNoValueAnswersWithTheExpectedMoveOrALegalOne) {
    const std::string afterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
    // A finished search expects 1. e4 e5 2. Nf3.
    const chess::Board afterE4 = chess::Board::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    const std::vector<chess::Move> line = {move(Start, "e2e4"), afterE4.parseUciMove("e7e5"), move(afterE4E5, "g1f3")};
    core.prepare({{{line[0], 30, line}}, true, false});
    session.handleLine("position startpos");
    session.handleLine("go depth 3");
    EXPECT_EQ(lines.next("bestmove"), "bestmove e2e4 ponder e7e5");

    core.prepare({});
    session.handleLine("position startpos moves e2e4 e7e5");
    session.handleLine("go wtime 200 btime 200");
    EXPECT_EQ(lines.next("info string"), "info string no move reported yet; playing g1f3, which the last search "
                                         "expected after the reply that came");
    EXPECT_EQ(lines.next("bestmove"), "bestmove g1f3");

    // Another reply: nothing was expected here.
    core.prepare({});
    session.handleLine("position startpos moves e2e4 e7e5 d2d4");
    session.handleLine("go wtime 200 btime 200");
    const std::optional<std::string> remark = lines.next("info string");
    ASSERT_TRUE(remark);
    EXPECT_EQ(remark->rfind("info string the engine reported no move; playing ", 0), 0u) << *remark;
    EXPECT_TRUE(lines.next("bestmove"));
}

// A search stopped at the hard limit during depth 2 that is slow to unwind: by the clock the move still
// goes out at the watchdog, depth 1's reported one, before the engine has returned.
TEST_F(SearchCoreTest, AStopSlowToUnwindDoesNotDelayTheMove) {
    core.prepare({{{move(Start, "g1f3"), 15, {}}, {move(Start, "b1c3"), 5, {}}}, true, true});
    core.holdUnwinding(true);
    session.handleLine("position startpos");
    session.handleLine("go wtime 3000 btime 3000");
    EXPECT_EQ(lines.next("bestmove"), "bestmove g1f3");
    EXPECT_TRUE(core.searchRunning());
    core.holdUnwinding(false);
    session.handleLine("isready");
    EXPECT_TRUE(lines.next("readyok"));
}

// Pondering, no time rule applies; from the ponderhit the plan runs, so the move comes no sooner than
// the hard limit after it.
TEST_F(SearchCoreTest, APonderHitStartsTheTimePlan) {
    core.prepare({{{move(Start, "e2e4"), 20, {}}}, true, true});
    session.handleLine("position startpos");
    session.handleLine("go ponder wtime 4000 btime 4000");
    // Past the hard limit and the watchdog of a plan started at the go: still no move.
    EXPECT_FALSE(lines.next("bestmove", milliseconds(2500)));
    const auto hit = steady_clock::now();
    session.handleLine("ponderhit");
    EXPECT_EQ(lines.next("bestmove"), "bestmove e2e4");
    // 4000 ms, 200 in reserve: a thirtieth of the rest less the 10 ms overhead is 116; four times that,
    // at most a tenth of the clock less the overhead, is 390.
    EXPECT_GE(duration_cast<milliseconds>(steady_clock::now() - hit).count(), 390);
}

} // namespace
