// What every front end of the engine linked into the program shares: the engine's searchers, one search
// or perft at a time, the host's time plan and stop rules, and what the search knows, turned into
// reports for the protocol on top. A search's root moves are handed out to its searchers by the root
// scheduler (root_scheduler.h), so that one searcher or many give the same values. How the searchers
// run is a driver's: threads in korvane-uci (threaded_core.h), the worker's main loop in the web build.
#pragma once

#include "host/chess/board.h"
#include "host/chess/game_record.h"
#include "host/core/root_scheduler.h"
#include "host/core/skill.h"
#include "host/core/text.h"
#include "host/core/time_plan.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

struct Searcher;

namespace core {

using Clock = std::chrono::steady_clock;

// Searchers a search may run on: Threads in UCI, cores in xboard.
constexpr int MaxThreads = 256;

// Whole lines, written one by one from any thread.
class Output {
public:
    explicit Output(std::function<void(const std::string&)> write) : write_(std::move(write)) {}
    void line(const std::string& text);

private:
    std::function<void(const std::string&)> write_;
    std::mutex mutex_;
};

// One root move as the search left it: its value from the root side's view in the engine's units
// (mates near 30000), the iteration it was last searched at (0: not yet), and its line, the move first.
using RootReport = RootState;

// Where a search stands.
struct SearchStats {
    int depth = 0;          // the iteration last begun
    int selectiveDepth = 0; // the deepest ply of that iteration, quiescence included
    uint64_t nodes = 0;
    int64_t elapsedMs = 0;
};

// What a protocol asks of one search.
struct SearchLimits {
    SearchPlan plan;
    int multiPv = 1;                      // root moves reported at the end of each iteration
    std::optional<uint64_t> nodes;        // stop once this many nodes are searched, over all searchers
    std::optional<int64_t> mateMoves;     // stop once a mate in this many moves or fewer is found
    std::vector<chess::Move> searchMoves; // the root moves searched; empty: all
    bool ponder = false;                  // no time rule until ponderHit, no move until then or a stop
    Strength strength = MaxSkillLevel;    // below the full engine: a level's search and choice (skill.h)
};

struct SearchOutcome {
    // The move to play: the engine's last report if it is legal, else a legal move all the same;
    // nothing only when there is no legal move.
    std::optional<chess::Move> move;
    // The reply the move's line expects, when it has one.
    std::optional<chess::Move> ponder;
    // Ended by abandon(): the protocol plays no move.
    bool abandoned = false;
    // The move was not the engine's last report (chosen at a skill level below the full engine's, or
    // the best of the root moves searched before depth 1 reported) and has a searched line, which heads
    // the roots: the protocol shows it before the move.
    bool showLine = false;
    SearchStats stats;
    // Every root move as the search left it, in report order (see rankRootMoves).
    std::vector<RootReport> roots;
};

// What a protocol does with a search. Called on a thread that runs the search (under the core's state
// lock, one call at a time), except remark (any thread) and a searchFinished held back for a stop or
// ponderhit (the thread that sends it).
class SearchListener {
public:
    virtual ~SearchListener() = default;
    virtual void iterationStarted(const SearchStats& stats) = 0;
    virtual void currentMove(const SearchStats& stats, const chess::Move& move, int number, int count) = 0;
    // A new best root move of the iteration under way.
    virtual void bestMove(const SearchStats& stats, const RootReport& best) = 0;
    // The first multiPv root moves at the end of an iteration (or of the search), best first, when the
    // search reports more than one.
    virtual void ranking(const SearchStats& stats, const std::vector<RootReport>& best) = 0;
    // Why the host did something to the engine (an iteration not started, a stop at the hard limit), and,
    // when asked for, what each root move's search cost.
    virtual void remark(const std::string& text) = 0;
    virtual void searchFinished(const SearchOutcome& outcome) = 0;
};

// The root moves in the order they are reported: the engine's chosen move first, then those searched
// deepest, better values first, the engine's list order among equals.
std::vector<RootReport> rankRootMoves(std::vector<RootReport> roots, const std::optional<chess::Move>& chosen);

// Where work without a clock of its own (a perft's counting) may pause: the web worker reads its input
// there; korvane-uci's threads need no pauses. Defined by each driver's build.
void pauseDuringWork();

class SearchCore {
public:
    // Readies the engine linked into the program and takes its clock. Only one core may exist in a
    // process at a time.
    explicit SearchCore(Output& out);
    virtual ~SearchCore();
    SearchCore(const SearchCore&) = delete;
    SearchCore& operator=(const SearchCore&) = delete;

    // Must be set before the first search, and outlive it.
    void setListener(SearchListener* listener) { listener_ = listener; }
    Output& output() { return out_; }
    std::string engineName() const;
    std::string engineAuthor() const;

    // The searchers a search runs on, 1 to MaxThreads; new ones start with fresh history. Only when idle.
    void setThreads(int count);
    int threads() const { return int(slots_.size()); }
    // Whether the end of each iteration remarks on the nodes each root move's search took.
    void setNodeLog(bool on) { nodeLog_ = on; }

    // Whether nothing runs and no move is held back: a command that needs the engine may go ahead.
    bool idle();
    // Makes way for a command that needs the engine: a running search is stopped (still waiting for
    // depth 1) and reports its move, a held move is sent, a perft is finished. False when the driver
    // cannot wait here (the web worker while its work runs): the command must wait for the work to end.
    virtual bool makeWay() = 0;
    // Stops a running search at once without a move; the same as makeWay otherwise.
    virtual bool abandon() = 0;
    // The input has ended: a search that waits for a stop is stopped, any other work finishes.
    virtual void endOfInput() = 0;
    // The bench of `korvane bench`, when the driver offers it (hasBench), run once idle.
    virtual bool hasBench() const { return false; }
    virtual void runBench(int16_t depth) { (void)depth; }

    // Fresh searchers (fresh history counts). Only when idle.
    void resetEngine();
    // Searches the game. Only when idle.
    void startSearch(const chess::Game& game, const SearchLimits& limits);
    // Counts the legal moves below each root move, each line printed as known. Only when idle.
    void startPerft(const chess::Board& board, int depth);
    // Asks a running search to stop; it still waits for depth 1 to report unless force is set or the
    // GUI's clock runs out. A running perft is stopped at once; a held move is sent.
    void requestStop(bool force);
    // The opponent played the expected move: the time plan runs from now. False when no ponder search
    // runs.
    bool ponderHit();
    // What moves have cost of late (depth 1, unwinding after a stop), with the GUI's lag as the
    // protocol measures it from the clock it sends.
    MoveCosts moveCosts();
    void recordLag(int64_t ms);
    // The nodes the running search has searched so far over all its searchers, from any thread (as of
    // their last clock reads).
    uint64_t nodesSearched() const;

protected:
    enum class Work { None, Search, Perft };

    // A searcher of the engine's, with what the core keeps of its work.
    struct Slot {
        Slot();
        ~Slot();
        std::unique_ptr<Searcher> searcher;
        // Its searches' stop flag: set to stop the job it runs (or all, when the search stops).
        std::atomic<int32_t> stop{0};
        // The nodes of the job it runs, as of its last clock read.
        std::atomic<uint64_t> liveNodes{0};
        // The job it runs (under the state mutex).
        std::optional<RootJob> job;
        bool stoppedByCore = false;
        // The searcher's node count as its job began (its own thread only).
        uint64_t nodesAtJob = 0;
    };

    // For the drivers. The work that startSearch or startPerft set up, run on the calling thread.
    virtual void launch() = 0;
    void runWork();
    // The work set up, now marked as started.
    Work takeWork();

    // A search run step by step, for a driver whose searchers are not threads of its own: begin it;
    // then, under the state mutex, take a job for each free slot and end each job as its searcher
    // returns (a slot whose stop flag is set when its job ends has its value dropped), until the search
    // is over; then end it.
    void beginSearchWork();
    std::optional<RootJob> takeJobLocked(Slot& slot);
    void endJobLocked(Slot& slot, const RootJobResult& result);
    bool searchOverLocked() const;
    void endSearchWork();
    // What a searcher elsewhere needs: the game, the root list's moves in the engine's order, and the
    // engine's hard time limit (on its own clock, the time since the root list was ready).
    const chess::GameRecord& searchRecord() const;
    std::vector<chess::Move> rootMoves() const;
    uint32_t engineLimitMs() const;
    uint32_t engineElapsedMs() const;
    // Under the state mutex: the nodes the search may still take by its node limit, once depth 1 has
    // given a move (until then the limit waits); nothing without a limit.
    std::optional<uint64_t> nodesLeftLocked() const;

    // A perft's counts as they come, and its end: the total, or what was counted before a stop.
    struct PerftTally {
        uint64_t total = 0;
        size_t counted = 0;
    };
    void perftCounted(PerftTally& tally, const chess::Move& move, uint64_t count);
    void endPerft(const PerftTally& tally);
    const chess::Board& perftBoard() const { return perftBoard_; }
    int perftDepth() const { return perftDepth_; }
    // Runs the search's jobs until none is left, by default all on the calling thread with the first
    // searcher; a driver with threads runs every searcher's jobs (serveJobs) on a thread of its own.
    virtual void runJobs() { serveJobs(0); }
    // Takes jobs for the slot and runs them until the search has none left for anyone.
    void serveJobs(size_t slot);
    // One job on the slot's searcher, on the calling thread.
    virtual RootJobResult runJob(Slot& slot, const RootJob& job);
    // The root move a job searches.
    chess::Move jobMove(const RootJob& job) const;
    // Called as a searcher reads the clock, on its thread: its node count, and the search's node limit.
    void searchTick(Slot& slot);
    // Stops the search once its node limit is reached (and depth 1 has given a move); from any thread.
    void checkNodeLimit();
    // The slot whose job runs on the calling thread, if any.
    static Slot* currentSlot();

    // Checks the time rules and stop requests of a running search at the moment now: whether the
    // searchers are to be stopped, and whether the watchdog has passed, so that the move must go out now
    // (answerNow).
    enum class StopAction { None, Stop, StopAndAnswer };
    StopAction checkStop(Clock::time_point now);
    StopAction checkStopLocked(Clock::time_point now);
    // Gives the move at once, from what the search has reported or searched so far, without waiting
    // for the searchers to unwind; the search's own end then says nothing more. From any thread.
    void answerNow();
    // The next moment checkStop has something to decide by the clock; max() when none. Under the state
    // mutex.
    Clock::time_point nextDeadlineLocked();
    // Counts the leaves below a board for a perft, with a pause point at every move.
    uint64_t countLeaves(const chess::Board& board, int depth);
    bool perftStopped() const { return perftStop_.load(); }
    // Sends a move held back for a stop or ponderhit, on the calling thread; nothing when none is held.
    void releaseHeld();
    void markAbandoned();
    Work pendingWork();
    bool workRunning();
    bool perftRunning();
    bool searchWaitsForStop();
    // Stops every searcher's job; the search hands out no more. Under the state mutex.
    void stopSearchersLocked();

    std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    // Work set up and not yet ended; started once a driver runs it.
    bool running_ = false;
    bool started_ = false;
    std::vector<std::unique_ptr<Slot>> slots_;

private:
    struct Search;

    // What the last search expected: in the position after its move and the reply it expected, the
    // move to answer with.
    struct Expectation {
        std::string setup;
        chess::Move answer;
    };

    void runSearch();
    void runPerft();
    // Sets up the searchers for the search: the root list, the limits, the scheduler.
    void beginSearch(Search& search);
    void endSearch(Search& search);
    // Under the state mutex: what the scheduler says, turned into reports.
    void handleEvents(Search& search, const std::vector<RootEvent>& events);
    // Under the state mutex: jobs the scheduler no longer needs are stopped.
    void stopUnwantedLocked(Search& search);
    SearchStats stats(const Search& search) const;
    // Under the state mutex.
    void reportRanking(Search& search, const std::vector<RootReport>& roots, uint64_t version);
    SearchOutcome outcomeOf(Search& search, const std::vector<RootReport>& roots, bool early);
    bool mustHold(const Search& search) const;
    void sendStopLocked(Search& search);

    Output& out_;
    SearchListener* listener_ = nullptr;
    bool nodeLog_ = false;

    // The work: a search or a perft. Touched by the work's threads while it runs (under the state mutex,
    // but for the slots' own searchers), by the command thread when it has ended.
    std::unique_ptr<Search> search_;
    chess::Board perftBoard_;
    int perftDepth_ = 0;
    std::atomic<bool> perftStop_{false};
    // Nodes of the search's jobs that have ended, finished or stopped.
    std::atomic<uint64_t> nodesEnded_{0};
    std::mt19937 random_{std::random_device{}()};
    Work work_ = Work::None;
    std::optional<SearchOutcome> held_;
    std::optional<Expectation> expectation_;
    CostHistory costs_;
};

} // namespace core
