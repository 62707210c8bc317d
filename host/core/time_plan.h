// The host's time plan, shared by every front end: how the limits of a search (a clock, a move time,
// a depth) become the game record's clock fields and the host's own deadlines, and what moves have
// really cost of late on this machine and with this GUI.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

constexpr int64_t DefaultMoveOverheadMs = 10;
constexpr int64_t MaxMoveOverheadMs = 5000;

// The limits of one search, as UCI's `go` gives them and xboard's clock and level commands make them.
struct GoParameters {
    std::optional<int64_t> whiteTime, blackTime, whiteIncrement, blackIncrement, movesToGo;
    std::optional<int64_t> depth, moveTime, perft, nodes, mate;
    bool infinite = false;
    bool ponder = false;
    // The words after searchmoves, up to the next keyword; the session checks them on its board.
    std::optional<std::vector<std::string>> searchMoves;
};

// Who budgets the time of a move played by the clock. Host: the front end plans in milliseconds and
// stops the engine itself, which runs without a time limit. Engine: the record carries the clock in
// whole seconds and the engine's own budget applies, as the host application does it.
enum class ClockRule { Host, Engine };

// Milliseconds are capped here before any arithmetic: about 31 years, plenty for any clock, and far
// from where sums, products and clock deadlines could overflow.
constexpr int64_t MaxPlanMs = 1000000000000;

// What the record says and when the host itself stops the search. Times are milliseconds after the
// start of the search.
struct SearchPlan {
    int16_t timeMode = 0;
    int32_t remainingSeconds = 0;
    int32_t incrementSeconds = 0;
    int16_t movesToGo = 32767;
    int16_t fixedDepth = 0;
    // An iteration that begins after this is not searched (host clock rule only).
    std::optional<int64_t> softMs;
    // The host stops the engine here, as soon as depth 1 has reported a move.
    std::optional<int64_t> hardMs;
    // The last moment on the GUI's clock: the host stops the engine here even if it has not reported a
    // move yet. None: there is no clock to lose on, so depth 1 is always waited for.
    std::optional<int64_t> lastResortMs;
    // Searches until `stop` (go infinite, or go without any limit, node count or mate distance).
    bool untilStop = false;
};

// What a move really costs on this machine and with this GUI, from the recent moves: the most a depth 1
// took, the most a stop took to unwind, and the most the GUI's clock lost per move beyond the search's
// own time (between bestmove and the clock stopping, and between the clock starting and go).
struct MoveCosts {
    int64_t depthOneMs = 0;
    int64_t unwindMs = 0;
    int64_t lagMs = 0;
};

// The largest of the last few measurements of each cost. A new game keeps them: they belong to the
// machine and the GUI, not to the game.
class CostHistory {
public:
    void depthOne(int64_t ms) { add(depthOne_, ms); }
    void unwind(int64_t ms) { add(unwind_, ms); }
    void lag(int64_t ms) { add(lag_, ms); }
    MoveCosts costs() const;

private:
    static constexpr size_t Kept = 32;
    static void add(std::vector<int64_t>& recent, int64_t ms);
    std::vector<int64_t> depthOne_, unwind_, lag_;
};

SearchPlan planSearch(const GoParameters& go, bool blackToMove, int64_t moveOverheadMs,
                      ClockRule rule = ClockRule::Host, const MoveCosts& costs = {});

// Called as an iteration begins, with the elapsed time at which each iteration of this search began
// (the new one last). Gives the reason to stop the engine now, or nothing to let the iteration run: it
// began after the soft limit, or it plainly cannot finish before the hard limit, judged by how the
// iterations so far have grown.
std::optional<std::string> stopAtIteration(const SearchPlan& plan, const std::vector<int64_t>& iterationStartsMs);

// Some GUIs leave winc/binc out (polyglot drops an increment below a second) and add it to the clock
// all the same. The host then sees it in the clock: the time left at this move less what was left after
// the last one, two plies before. The smallest of the last three such gains counts as the increment.
class ClockHistory {
public:
    // Before a move by the clock: the game's ply and the side's clock. Gives the increment seen, if the
    // last such move was two plies before by the same side; otherwise the history starts again here.
    std::optional<int64_t> observe(int ply, int64_t clockMs);
    // The time the move just observed took; 0 if never called.
    void spent(int64_t ms) { spentMs_ = ms; }
    void reset() {
        known_ = false;
        gains_.clear();
        lastGain_.reset();
    }
    // What the clock gained at the last observation, over the time the move before took (negative
    // when it lost more than the move took): an increment less what the GUI's clock lost beyond the
    // search. Nothing when the history started again there.
    std::optional<int64_t> lastGain() const { return lastGain_; }

private:
    bool known_ = false;
    std::optional<int64_t> lastGain_;
    int ply_ = 0;
    int64_t clockMs_ = 0;
    int64_t spentMs_ = 0;
    std::vector<int64_t> gains_;
};

} // namespace core
