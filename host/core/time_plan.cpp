#include "time_plan.h"

#include <algorithm>

namespace core {

namespace {

// Bounds that keep the engine's budget arithmetic (900 * I, 3000 * M, three times the target) inside
// 32 bits: a week on the clock, an hour of increment.
constexpr int64_t MaxRemainingSeconds = 7 * 24 * 3600;
constexpr int64_t MaxIncrementSeconds = 3600;
constexpr int16_t MaxMovesToGo = 32766;
constexpr int16_t MaxDepth = 63;
// The host's clock rule: how many moves a clock without a move count is spread over, and the most
// moves a move count shares the time between.
constexpr int64_t SuddenDeathMoves = 30;
constexpr int64_t MaxSharedMoves = 50;
// The most an iteration is expected to grow over the one before it.
constexpr int64_t MaxGrowth = 10;
// The watchdog answers this long before the clock less the overhead runs out.
constexpr int64_t WatchdogMarginMs = 5;
// By the clock with an increment, the host keeps this many increments in hand, at most the bound.
constexpr int64_t ReserveIncrements = 20;
constexpr int64_t MaxIncrementReserveMs = 200;

int64_t capMs(int64_t ms) { return std::clamp<int64_t>(ms, 0, MaxPlanMs); }

} // namespace

SearchPlan planSearch(const GoParameters& go, bool blackToMove, int64_t moveOverheadMs, ClockRule rule,
                      const MoveCosts& costs) {
    SearchPlan plan;
    const std::optional<int64_t>& clock = blackToMove ? go.blackTime : go.whiteTime;
    const std::optional<int64_t>& increment = blackToMove ? go.blackIncrement : go.whiteIncrement;
    // A GUI may send a negative time once the flag has fallen; count it as none left.
    const int64_t clockMs = clock ? capMs(*clock) : 0;
    const int64_t incrementMs = capMs(increment.value_or(0));
    // What a move costs beyond the search: the overhead set, or more when this machine and GUI have
    // shown more.
    const int64_t overheadMs = std::max({capMs(moveOverheadMs), capMs(costs.lagMs), capMs(costs.unwindMs)});
    const bool byClock = clock && !go.infinite;

    if (go.depth) {
        plan.timeMode = 2;
        plan.fixedDepth = int16_t(std::clamp<int64_t>(*go.depth, 1, MaxDepth));
    } else if (byClock && !go.moveTime && rule == ClockRule::Engine) {
        plan.timeMode = 1;
        // Whole seconds, rounded down after the overhead is set aside, so the engine never believes it
        // has more time than the GUI's clock shows.
        plan.remainingSeconds = int32_t(std::min(std::max<int64_t>(clockMs - overheadMs, 0) / 1000, MaxRemainingSeconds));
        plan.incrementSeconds = int32_t(std::min(incrementMs / 1000, MaxIncrementSeconds));
        if (go.movesToGo && *go.movesToGo > 0 && plan.remainingSeconds > 0)
            plan.movesToGo = int16_t(std::min<int64_t>(*go.movesToGo, MaxMovesToGo));
        // With under a second left the move-count rule would allow no time at all; the increment rule
        // gives the engine its 0.1 s floor, and the watchdog below still guards the real clock.
    }
    // Otherwise timeMode 0: the engine has no time limit of its own and the host stops it.
    plan.untilStop = go.infinite || (!go.depth && !go.moveTime && !clock && !go.nodes && !go.mate);

    if (byClock) {
        // The watchdog on the GUI's clock: the host answers then, with what the search knows, whether
        // depth 1 has reported or not. It waits for depth 1 up to half of what is left above twice the
        // overhead, never past the clock less the overhead and a safety margin; a clock below that
        // still gives depth 1 a quarter of it.
        const int64_t watchdog = std::max({std::min(clockMs - overheadMs - WatchdogMarginMs, (clockMs - 2 * overheadMs) / 2),
                                           clockMs / 4, int64_t(1)});
        plan.lastResortMs = watchdog;
        plan.hardMs = watchdog;
        if (rule == ClockRule::Host && !go.depth && !go.moveTime) {
            int64_t soft = 0;
            int64_t cap = 0;
            if (go.movesToGo && *go.movesToGo > 0) {
                // The time is shared over the moves to go, with one share kept back as a margin for the
                // last of them, and a reserve for what moves cost beyond the search.
                const int64_t reserve = std::max(4 * overheadMs, 2 * capMs(costs.depthOneMs));
                const int64_t available = std::max<int64_t>(clockMs - reserve, 0);
                const int64_t moves = std::min<int64_t>(*go.movesToGo, MaxSharedMoves);
                soft = available / (moves + 1) + incrementMs * 3 / 4;
                cap = moves == 1 ? available * 3 / 4 : available / 2;
            } else {
                // The rest of the game, as if SuddenDeathMoves moves remained, and most of the increment
                // less the overhead. A reserve stays in hand: enough for a slow depth 1 and for the
                // machine's worst delays of late, and with an increment up to ReserveIncrements of it.
                // A clock that falls settles at the reserve, where a move costs less than the increment.
                const int64_t reserve = std::max({4 * overheadMs, 2 * capMs(costs.depthOneMs),
                                                  std::min(ReserveIncrements * incrementMs, MaxIncrementReserveMs)});
                const int64_t available = std::max<int64_t>(clockMs - reserve, 0);
                soft = std::max<int64_t>(available / SuddenDeathMoves + incrementMs * 3 / 4 - overheadMs, 0);
                // No move takes more than a tenth of the clock and the increment.
                cap = std::min(available / 2, clockMs / 10 + incrementMs - overheadMs);
            }
            // Below the reserve a move may still take what the increment brings back, less the overhead.
            const int64_t floor = std::min(std::max<int64_t>(incrementMs - overheadMs, 1), std::max<int64_t>(clockMs - overheadMs, 1));
            plan.hardMs = std::max(std::min(soft * 4, cap), floor);
            plan.softMs = std::min(soft, *plan.hardMs);
            plan.lastResortMs = std::max(watchdog, *plan.hardMs);
        }
    }
    if (go.moveTime) {
        const int64_t moveTimeMs = std::max<int64_t>(capMs(*go.moveTime) - overheadMs, 1);
        plan.hardMs = plan.hardMs ? std::min(*plan.hardMs, moveTimeMs) : moveTimeMs;
    }
    return plan;
}

std::optional<std::string> stopAtIteration(const SearchPlan& plan, const std::vector<int64_t>& iterationStartsMs) {
    // Depth 1 always runs: it gives the first searched move.
    if (!plan.softMs || iterationStartsMs.size() < 2) return std::nullopt;
    const int64_t now = iterationStartsMs.back();
    const std::string depth = std::to_string(iterationStartsMs.size());
    if (now >= *plan.softMs)
        return "depth " + depth + " not searched: " + std::to_string(now) + " ms spent, soft limit " +
               std::to_string(*plan.softMs) + " ms";
    // The next iteration is expected to grow as the last one did over the one before it, and at least
    // to double.
    const size_t n = iterationStartsMs.size();
    const int64_t last = now - iterationStartsMs[n - 2];
    int64_t growth = 2;
    if (n >= 3) {
        const int64_t before = iterationStartsMs[n - 2] - iterationStartsMs[n - 3];
        growth = std::clamp<int64_t>(last / std::max<int64_t>(before, 1), 2, MaxGrowth);
    }
    if (plan.hardMs && now + growth * last > *plan.hardMs)
        return "depth " + depth + " not searched: the last depth took " + std::to_string(last) + " ms, " +
               std::to_string(growth) + " times that will not finish by the hard limit of " +
               std::to_string(*plan.hardMs) + " ms";
    return std::nullopt;
}

std::optional<int64_t> ClockHistory::observe(int ply, int64_t clockMs) {
    clockMs = capMs(clockMs);
    lastGain_.reset();
    if (known_ && ply == ply_ + 2) {
        lastGain_ = clockMs - (clockMs_ - spentMs_);
        gains_.push_back(std::max<int64_t>(*lastGain_, 0));
        if (gains_.size() > 3) gains_.erase(gains_.begin());
    } else {
        gains_.clear();
    }
    known_ = true;
    ply_ = ply;
    clockMs_ = clockMs;
    spentMs_ = 0;
    if (gains_.empty()) return std::nullopt;
    return *std::min_element(gains_.begin(), gains_.end());
}

void CostHistory::add(std::vector<int64_t>& recent, int64_t ms) {
    recent.push_back(std::max<int64_t>(ms, 0));
    if (recent.size() > Kept) recent.erase(recent.begin());
}

MoveCosts CostHistory::costs() const {
    const auto largest = [](const std::vector<int64_t>& recent) {
        return recent.empty() ? 0 : *std::max_element(recent.begin(), recent.end());
    };
    return {largest(depthOne_), largest(unwind_), largest(lag_)};
}

} // namespace core
