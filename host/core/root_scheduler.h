// The root search spread over several searchers. Every root move of every iteration is searched with the
// full window, so its value does not depend on any other move's: the moves of an iteration can be
// searched at the same time, each by whichever searcher is free, and every value is the one a single
// searcher would give. The scheduler hands out the moves, takes their values, and tells the front end
// what one searcher would have told it, in the same order: each iteration begun, each new best move as
// the root list is walked in its order, the iteration's end; and it applies the root search's rules for
// reordering the list and for ending the search.
//
// It runs no search and reads no clock: the core's driver runs the jobs it hands out, on threads or on
// other workers, and passes the elapsed time in.
#pragma once

#include "host/chess/board.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace core {

// One root move searched at one iteration depth.
struct RootJob {
    int move = 0;  // which move: its place in the root list as generated
    int index = 0; // the place in the root list it is searched at; 0 only for its iteration's first move
    int depth = 0;
};

struct RootJobResult {
    int32_t value = 0; // from the root side's view
    uint64_t nodes = 0;
    int selectiveDepth = 0;
    std::vector<chess::Move> line; // the move, then the line below it
};

// A root move as far as the search has got with it.
struct RootState {
    chess::Move move;
    int32_t value = 0;
    int depth = 0; // the deepest iteration it has a value at; 0: none yet
    std::vector<chess::Move> line;
};

// What the search tells the front end, in the order a single searcher tells it, with what was known
// when it happened.
struct RootEvent {
    enum class Kind {
        IterationStarted, // depth
        CurrentMove,      // depth, move, number (its place in the list, from 1)
        BestMove,         // depth, move, root: a new best move of the iteration
        IterationEnded,   // depth: every move has its value at this depth (or the iteration was cut short)
    };
    Kind kind;
    int depth = 0;
    int move = 0;
    int number = 0;
    RootState root;
    int selectiveDepth = 0; // the iteration's so far
    // IterationEnded: every root move in list order as the iteration left it, and the count of values
    // entered then. Searchers that went ahead may enter the next iteration's values before the front end
    // reads the event, so it reads these and not the scheduler's current state.
    std::vector<RootState> roots;
    uint64_t version = 0;
};

class RootScheduler {
public:
    struct Limits {
        int depthLimit = 63;
        // The engine's own time rules, in milliseconds, when the engine budgets the time itself: an
        // iteration at depth 2 or more ends once half the hard limit has passed, and no iteration begins
        // after a third of the target.
        std::optional<int64_t> hardMs;
        std::optional<int64_t> targetMs;
    };

    // The legal root moves in the order the engine generates them, and how many searchers take jobs.
    RootScheduler(std::vector<chess::Move> moves, const Limits& limits, int searchers = 1);

    // Begins the first iteration.
    void begin(std::vector<RootEvent>& events);
    // The next job a free searcher may take now, if any: the moves of the current iteration, the one
    // at the head of the list first, then in list order for a single searcher, and for several the
    // costliest of the last iteration first, so that the iteration does not wait long for its last
    // move; then, while the last of them are still searched, moves of the next iteration that cannot be
    // the current one's best, so that their place in the next list cannot be its head.
    std::optional<RootJob> nextJob(int64_t elapsedMs, std::vector<RootEvent>& events);
    // A job's value. Jobs of an iteration that has not begun wait for it.
    void finish(const RootJob& job, const RootJobResult& result, int64_t elapsedMs, std::vector<RootEvent>& events);
    // A job stopped before its value was known.
    void abandon(const RootJob& job);
    // No job is handed out any more.
    void stop() { over_ = true; }
    // The search is over: by the depth limit, a mate, a time rule, or stop.
    bool over() const { return over_; }
    // Jobs the scheduler no longer needs (an iteration cut short or a search ended by a rule while they
    // run): the driver stops them and abandons them.
    std::vector<RootJob> takeUnwanted();

    int iteration() const { return depth_; }
    // The deepest ply the current iteration's searches reached.
    int selectiveDepth() const { return selectiveDepth_; }
    // Every root move in the current list order, as far as the iterations begun have got.
    std::vector<RootState> roots() const;
    const RootState& state(int move) const { return states_[size_t(move)]; }
    const chess::Move& move(int move) const { return moves_[size_t(move)]; }
    int size() const { return int(moves_.size()); }
    // Counts the values entered: a reader that keeps the count it last saw knows whether roots() changed.
    uint64_t version() const { return version_; }
    // The nodes each move's search took at a depth, in generation order (0: not searched there).
    const std::vector<uint64_t>& nodesAt(int depth) const;
    uint64_t nodesFinished() const { return nodesFinished_; }

private:
    struct Slot {
        bool started = false;
        bool done = false;
        RootJobResult result;
    };

    RootEvent event(RootEvent::Kind kind, int move = 0, int number = 0) const;
    int listIndex(int move) const;
    bool cannotBeBest(int move) const;
    void enter(int move, const RootJobResult& result);
    void commit(int64_t elapsedMs, std::vector<RootEvent>& events);
    void endIteration(bool cut, int64_t elapsedMs, std::vector<RootEvent>& events);
    void unwantAll(std::vector<Slot>& slots, int depth);

    std::vector<chess::Move> moves_;
    Limits limits_;
    int searchers_;
    std::vector<int> order_; // move numbers in list order
    std::vector<RootState> states_;
    std::vector<Slot> current_, next_;
    std::vector<std::vector<uint64_t>> nodes_; // per depth, per move
    std::vector<RootJob> unwanted_;
    int depth_ = 0;
    int committed_ = 0; // list places walked in the current iteration
    int32_t bestValue_ = 0;
    int bestIndex_ = -1;
    bool reported_ = false;
    bool over_ = false;
    int selectiveDepth_ = 0;
    uint64_t nodesFinished_ = 0;
    uint64_t version_ = 0;
};

} // namespace core
