// The UCI front end's own rules: reading `go`, turning the GUI's clock into the record's fields and the
// host's time limits, when to stop at the start of an iteration, the info lines, and the choice of a
// move below full strength.
#include "host/core/search_core.h"
#include "host/core/skill.h"
#include "host/uci/uci_protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

using namespace uci;
using namespace core;

namespace {

std::vector<std::string> words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

} // namespace

TEST(UciGo, ClockAndLimitsBecomeRecordFieldsAndTimeLimits) {
    constexpr int64_t None = -1;
    constexpr ClockRule Host = ClockRule::Host, Engine = ClockRule::Engine;
    // A capped clock with 50 ms of overhead: 200 ms in reserve, a thirtieth of the rest less the
    // overhead, a tenth of the clock less the overhead, and the watchdog at half the clock above twice
    // the overhead.
    constexpr int64_t HugeSoft = (MaxPlanMs - 200) / 30 - 50, HugeHard = MaxPlanMs / 10 - 50;
    constexpr int64_t HugeWatch = (MaxPlanMs - 100) / 2;
    struct Case {
        const char* go;
        bool black;
        int64_t overhead;
        ClockRule rule;
        int16_t timeMode;
        int32_t remaining;
        int32_t increment;
        int16_t movesToGo;
        int16_t depth;
        int64_t soft, hard, lastResort; // None: no such limit
        bool untilStop;
    };
    const Case cases[] = {
        // The host's rule: the engine runs without a limit. A reserve stays in hand (four overheads, and
        // twenty increments up to 200 ms); of the rest a thirtieth and most of the increment less the
        // overhead, at most four times that, half the rest, and a tenth of the clock and the increment
        // less the overhead; below the reserve what the increment brings back. The watchdog answers at
        // half the clock above twice the overhead.
        {"wtime 10000 btime 10000 winc 100 binc 100", false, 50, Host, 0, 0, 0, 32767, 0, 351, 1050, 4950, false},
        {"wtime 800 btime 800 winc 100 binc 100", false, 50, Host, 0, 0, 0, 32767, 0, 45, 130, 350, false},
        {"wtime 60000", false, 50, Host, 0, 0, 0, 32767, 0, 1943, 5950, 29950, false},
        {"wtime 60000 btime 2000 winc 0 binc 20", true, 50, Host, 0, 0, 0, 32767, 0, 25, 100, 950, false},
        {"wtime 1000 winc 100000000", false, 50, Host, 0, 0, 0, 32767, 0, 950, 950, 950, false},
        {"wtime 1000 winc 10", false, 10, Host, 0, 0, 0, 32767, 0, 23, 92, 490, false},
        {"wtime 100 winc 10", false, 10, Host, 0, 0, 0, 32767, 0, 0, 1, 40, false},
        // Moves to go share the clock above the reserve, one share kept back.
        {"wtime 300000 movestogo 40", false, 50, Host, 0, 0, 0, 32767, 0, 7312, 29248, 149950, false},
        {"wtime 600000 btime 600000 movestogo 40", false, 0, Host, 0, 0, 0, 32767, 0, 14634, 58536, 300000, false},
        {"wtime 3000 movestogo 1", false, 50, Host, 0, 0, 0, 32767, 0, 1400, 2100, 2100, false},
        {"wtime 3000 movestogo 0", false, 50, Host, 0, 0, 0, 32767, 0, 43, 172, 1450, false},
        // A clock below the overhead, or none at all: stop as soon as depth 1 reports, and if it does not,
        // answer when a quarter of the clock is gone.
        {"wtime 30 winc 100", false, 50, Host, 0, 0, 0, 32767, 0, 1, 1, 7, false},
        {"wtime -200 btime -200", false, 50, Host, 0, 0, 0, 32767, 0, 0, 1, 1, false},
        // Huge clocks, beyond 64 bits too, are plenty of time.
        {"wtime 9223372036854775807 btime 9223372036854775807", false, 50, Host, 0, 0, 0, 32767, 0, HugeSoft, HugeHard,
         HugeWatch, false},
        {"wtime 99999999999999999999", false, 50, Host, 0, 0, 0, 32767, 0, HugeSoft, HugeHard, HugeWatch, false},
        {"wtime 10000000000000", false, 50, Host, 0, 0, 0, 32767, 0, HugeSoft, HugeHard, HugeWatch, false},
        // The engine's rule: whole seconds in the record, and the watchdog on the real clock.
        {"wtime 60000 btime 1000 winc 2000 binc 0", false, 50, Engine, 1, 59, 2, 32767, 0, None, 29950, 29950, false},
        {"wtime 60000 btime 10500 winc 0 binc 1999", true, 50, Engine, 1, 10, 1, 32767, 0, None, 5200, 5200, false},
        {"wtime 1049 btime 1049", false, 50, Engine, 1, 0, 0, 32767, 0, None, 474, 474, false},
        {"wtime 600000 btime 600000 movestogo 40", false, 0, Engine, 1, 600, 0, 40, 0, None, 300000, 300000, false},
        // Under a second left: the increment rule, which keeps the engine's 0.1 s floor.
        {"wtime 800 movestogo 5", false, 50, Engine, 1, 0, 0, 32767, 0, None, 350, 350, false},
        {"wtime 30 winc 100", false, 50, Engine, 1, 0, 0, 32767, 0, None, 7, 7, false},
        {"wtime 9223372036854775807", false, 50, Engine, 1, 604800, 0, 32767, 0, None, HugeWatch, HugeWatch, false},
        // The other limits, the same under both rules.
        {"depth 5", false, 50, Host, 2, 0, 0, 32767, 5, None, None, None, false},
        {"depth 100", false, 50, Engine, 2, 0, 0, 32767, 63, None, None, None, false},
        {"depth 0", false, 50, Host, 2, 0, 0, 32767, 1, None, None, None, false},
        {"depth 5 wtime 10000", false, 50, Host, 2, 0, 0, 32767, 5, None, 4950, 4950, false},
        {"movetime 300", false, 50, Host, 0, 0, 0, 32767, 0, None, 250, None, false},
        {"movetime 20", false, 50, Engine, 0, 0, 0, 32767, 0, None, 1, None, false},
        {"movetime -9223372036854775808", false, 50, Host, 0, 0, 0, 32767, 0, None, 1, None, false},
        {"movetime 9223372036854", false, 50, Host, 0, 0, 0, 32767, 0, None, MaxPlanMs - 50, None, false},
        {"movetime 5000 wtime 2000", false, 50, Host, 0, 0, 0, 32767, 0, None, 950, 950, false},
        {"infinite", false, 50, Host, 0, 0, 0, 32767, 0, None, None, None, true},
        {"infinite wtime 2000", false, 50, Engine, 0, 0, 0, 32767, 0, None, None, None, true},
        {"", false, 50, Host, 0, 0, 0, 32767, 0, None, None, None, true},
        // Only the other side's clock: nothing to play by.
        {"btime 2000", false, 50, Host, 0, 0, 0, 32767, 0, None, None, None, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const SearchPlan plan = planSearch(parseGo(words(c.go), 0, warnings), c.black, c.overhead, c.rule);
        SCOPED_TRACE(std::string("go ") + c.go + (c.rule == Host ? " (host rule)" : " (engine rule)"));
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(plan.timeMode, c.timeMode);
        EXPECT_EQ(plan.remainingSeconds, c.remaining);
        EXPECT_EQ(plan.incrementSeconds, c.increment);
        EXPECT_EQ(plan.movesToGo, c.movesToGo);
        EXPECT_EQ(plan.fixedDepth, c.depth);
        EXPECT_EQ(plan.softMs.value_or(None), c.soft);
        EXPECT_EQ(plan.hardMs.value_or(None), c.hard);
        EXPECT_EQ(plan.lastResortMs.value_or(None), c.lastResort);
        EXPECT_EQ(plan.untilStop, c.untilStop);
    }
}

TEST(UciGo, IterationsBegunLateOrTooLongAreStopped) {
    SearchPlan clock;
    clock.softMs = 400;
    clock.hardMs = 1600;
    SearchPlan moveTime;
    moveTime.hardMs = 250;
    struct Case {
        const SearchPlan& plan;
        std::vector<int64_t> starts;
        bool stop;
    };
    const Case cases[] = {
        {clock, {0}, false},
        {clock, {420}, false}, // depth 1 always runs
        {clock, {0, 3}, false},
        {clock, {0, 420}, true},
        {clock, {0, 10, 60, 300}, false},  // grew 4 times: 300 + 4 * 240 is within 1600
        {clock, {0, 10, 80, 390}, true},   // 390 + 4 * 310 is not
        {clock, {0, 200, 250, 300}, false}, // at least doubling: 300 + 2 * 50
        {clock, {0, 100, 110, 390}, true},  // grew 28 times, counted as 10
        {moveTime, {0, 300}, false},        // no soft limit: only the hard limit stops it
        {moveTime, {0, 5, 100, 200}, false},
    };
    for (const Case& c : cases) {
        std::ostringstream starts;
        for (const int64_t t : c.starts) starts << ' ' << t;
        EXPECT_EQ(stopAtIteration(c.plan, c.starts).has_value(), c.stop) << "iterations began at" << starts.str();
    }
}

TEST(UciGo, AnIncrementLeftOutIsSeenInTheClock) {
    constexpr int64_t None = -1;
    struct Move {
        int ply;
        int64_t clock, spent;
        int64_t seen;
    };
    // One side's moves: what it had, what the move took, and the increment the history sees before it.
    const Move moves[] = {
        {0, 10000, 300, None}, {2, 9780, 200, 80},  {4, 9690, 100, 80}, {6, 9690, 0, 80},
        {8, 9790, 0, 100}, // the smallest of the last three gains: 110, 100, 100
        {11, 5000, 0, None}, // not two plies on: another game or position
        {13, 5100, 0, 100},  {15, 4000, 0, 0}, // a clock that lost time counts as no increment
    };
    ClockHistory history;
    for (const Move& move : moves) {
        EXPECT_EQ(history.observe(move.ply, move.clock).value_or(None), move.seen) << "at ply " << move.ply;
        history.spent(move.spent);
    }
    history.reset();
    EXPECT_FALSE(history.observe(17, 4000));
}

TEST(UciGo, BadParametersAreReportedAndSkippedOrHeldAtTheirLeastSoundValue) {
    struct Case {
        const char* go;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"frobnicate depth 3", {"go: unknown token 'frobnicate' ignored"}},
        {"wtime soon depth 3", {"go wtime: 'soon' is not a number"}},
        {"movetime depth 3", {"go movetime needs a number"}},
        {"nodes 0 depth 3", {"go nodes 0: not a count of nodes; stopping once depth 1 has given a move"}},
        {"mate -2 depth 3", {"go mate -2: not a number of moves; ignored"}},
        {"nodes lots depth 3", {"go nodes: 'lots' is not a number"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const GoParameters go = parseGo(words(c.go), 0, warnings);
        EXPECT_EQ(warnings, c.warnings) << c.go;
        EXPECT_EQ(go.depth.value_or(-1), 3) << c.go;
        EXPECT_FALSE(go.whiteTime || go.moveTime || go.mate) << c.go;
    }
    std::vector<std::string> warnings;
    EXPECT_EQ(parseGo(words("nodes 0"), 0, warnings).nodes.value_or(0), 1);
    EXPECT_EQ(parseGo(words("go perft 4"), 1, warnings).perft.value_or(0), 4);
}

TEST(UciGo, SearchLimitsAndTheRootMovesToSearch) {
    std::vector<std::string> warnings;
    const GoParameters go = parseGo(words("searchmoves e2e4 xyz d2d4 nodes 5000 mate 3 ponder wtime 100"), 0, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(go.searchMoves, (std::vector<std::string>{"e2e4", "xyz", "d2d4"}));
    EXPECT_EQ(go.nodes.value_or(0), 5000);
    EXPECT_EQ(go.mate.value_or(0), 3);
    EXPECT_TRUE(go.ponder);
    EXPECT_EQ(go.whiteTime.value_or(0), 100);
    // A node count or a mate distance is a limit of its own: the search does not wait for stop.
    for (const char* limit : {"nodes 100", "mate 2"})
        EXPECT_FALSE(planSearch(parseGo(words(limit), 0, warnings), false, 50).untilStop) << limit;
    EXPECT_TRUE(planSearch(parseGo(words("searchmoves e2e4"), 0, warnings), false, 50).untilStop);
}

TEST(UciInfo, LinesCarryEverythingGuisShow) {
    const chess::Board board = chess::Board::fromFen("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    const chess::Move promotion = board.parseUciMove("e7e8n");
    LineInfo info{5, 9, 2, -35, 123456, 1234, {promotion}};
    EXPECT_EQ(lineInfo(info), "info depth 5 seldepth 9 multipv 2 score cp -35 nodes 123456 nps 100045 time 1234 pv e7e8n");
    info.value = -29995; // mated by the opponent's second move
    info.elapsedMs = 0;
    EXPECT_EQ(lineInfo(info), "info depth 5 seldepth 9 multipv 2 score mate -2 nodes 123456 nps 123456000 time 0 pv e7e8n");
    EXPECT_EQ(scoreText(29998), "mate 1");
    EXPECT_EQ(scoreText(29900), "cp 29900");
    EXPECT_EQ(scoreText(29901), "mate 49");
    EXPECT_EQ(nodesPerSecond(~uint64_t(0), 1000), ~uint64_t(0)); // no overflow on the way
}

// Below the full engine a level picks among the root moves searched as deep as the best and within its
// margin, the best the likeliest; the full engine always plays its best.
TEST(SkillLevel, ChoosesAmongTheNearBestMovesOfTheDeepestIteration) {
    using core::RootReport;
    const auto root = [](uint8_t to, int32_t value, int depth) { return RootReport{{12, to, 0, 0}, value, depth, {}}; };
    const std::vector<RootReport> roots = {root(13, 50, 3), root(14, 40, 3), root(15, -300, 3), root(11, 200, 2)};
    std::mt19937 random(7);
    EXPECT_FALSE(core::chooseSkillMove(roots, core::MaxSkillLevel, random));
    // Every limited level whose margin takes in the move 10 worse and not the one 350 worse: the move from
    // the shallower iteration never comes, however good its value.
    for (int level = core::MinSkillLevel; level < core::MaxSkillLevel; ++level) {
        const int32_t margin = core::skillSettings(level).marginCp;
        if (margin < 10 || margin >= 350) continue;
        std::map<size_t, int> picks;
        for (int i = 0; i < 2000; ++i) ++picks[core::chooseSkillMove(roots, level, random).value_or(0)];
        EXPECT_EQ(picks.size(), 2u) << level;
        EXPECT_GT(picks[0], picks[1]) << level;
        EXPECT_GT(picks[1], 0) << level;
    }
}

// The levels are points on one curve: a higher level searches at least as deep and as many nodes as the
// one below, picks among no wider a margin, and is rated higher; only the full engine has no limit.
TEST(SkillLevel, EachLevelSearchesNoLessAndChoosesNoWiderThanTheOneBelow) {
    // A limit of 0 is none: the most there is.
    const auto atLeast = [](uint64_t higher, uint64_t lower) { return higher == 0 || (lower != 0 && higher >= lower); };
    for (int level = core::MinSkillLevel; level < core::MaxSkillLevel; ++level) {
        const core::SkillSettings settings = core::skillSettings(level);
        const core::SkillSettings next = core::skillSettings(level + 1);
        EXPECT_TRUE((settings.depthCap > 0 || settings.nodes > 0) && settings.marginCp > 0) << level;
        // Node budgets begin above the levels capped at one move deep: a budget is spent only once depth
        // 1 has given a move (for the weakest budget, almost always after the whole of depth 1).
        const bool budgetAfterDepthOne = settings.depthCap == 1 && settings.nodes == 0 && next.nodes > 0;
        EXPECT_TRUE(atLeast(uint64_t(next.depthCap), uint64_t(settings.depthCap))) << level;
        EXPECT_TRUE(budgetAfterDepthOne || atLeast(next.nodes, settings.nodes)) << level;
        EXPECT_LE(next.marginCp, settings.marginCp) << level;
        EXPECT_LT(settings.rating, next.rating) << level;
    }
    const core::SkillSettings full = core::skillSettings(core::MaxSkillLevel);
    EXPECT_TRUE(full.depthCap == 0 && full.nodes == 0 && full.marginCp == 0);
    EXPECT_EQ(core::lowestRating(), core::skillSettings(core::MinSkillLevel).rating);
    EXPECT_EQ(core::highestRating(), full.rating);
}

// Skill Level, UCI_LimitStrength and UCI_Elo together: a rating limits only with UCI_LimitStrength, lies
// on the curve between the levels around it, and the weaker of the two limits plays.
TEST(SkillLevel, StrengthFromTheOptions) {
    const int Max = core::MaxSkillLevel;
    const auto rating = [](int level) { return core::skillSettings(level).rating; };
    const int between = (rating(3) + rating(4)) / 2;
    const double betweenAt = 3 + double(between - rating(3)) / (rating(4) - rating(3));
    struct Case {
        int skillLevel;
        bool limitStrength;
        int elo;
        double strength;
    };
    const Case cases[] = {
        {Max, false, rating(1), Max},                // the rating alone does not limit
        {Max, true, rating(1), 1},                   // the weakest level's rating
        {Max, true, rating(1) - 500, 1},             // below the curve: its weakest end
        {Max, true, core::highestRating(), Max},     // the full engine's rating
        {Max, true, core::highestRating() + 500, Max},
        {Max, true, rating(5), 5},
        {Max, true, between, betweenAt},             // between two levels, in proportion
        {2, false, core::highestRating(), 2},        // Skill Level limits on its own
        {2, true, rating(6), 2},                     // the weaker of the two
        {8, true, rating(6), 6},
        {0, false, 0, 1},                            // levels out of range are held to the curve
        {Max + 3, false, 0, Max},
    };
    for (const Case& c : cases) {
        const double strength = core::playingStrength(c.skillLevel, c.limitStrength, c.elo);
        EXPECT_NEAR(strength, c.strength, 1e-9) << c.skillLevel << " " << c.limitStrength << " " << c.elo;
        // A limited strength searches on one thread, whatever Threads says, so that node budgets buy the
        // same moves everywhere.
        EXPECT_EQ(core::searchThreads(strength, 4), core::fullStrength(strength) ? 4 : 1);
    }
}

// A strength between two levels plays each move at one of them, the nearer the likelier.
TEST(SkillLevel, AStrengthBetweenTwoLevelsPlaysAtOneOfThem) {
    std::mt19937 random(11);
    std::map<int, int> played;
    for (int i = 0; i < 4000; ++i) ++played[core::levelToPlay(6.25, random)];
    EXPECT_EQ(played.size(), 2u);
    EXPECT_NEAR(played[7] / 4000.0, 0.25, 0.03);
    for (const int level : {core::MinSkillLevel, 6, core::MaxSkillLevel}) EXPECT_EQ(core::levelToPlay(level, random), level);
}

namespace {

// A machine for the time plan: how long depth 1 takes (mostly well under a millisecond, now and then a
// tactical position of a tenth of a second, rarely over half a second), how much each iteration grows
// over the one before, what the GUI's clock loses beyond the search (a few milliseconds, spikes of
// tens of milliseconds on a loaded machine), and how long a stopped search takes to unwind. Drawn from
// a fixed sequence, so the test is the same on every machine.
class SimulatedMachine {
public:
    explicit SimulatedMachine(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double depthOneMs() {
        const double x = uniform(0, 1);
        if (x < 0.5) return 0.3;
        if (x < 0.9) return uniform(0.3, 4);
        if (x < 0.99) return uniform(4, 60);
        if (x < 0.998) return uniform(60, 120);
        return uniform(300, 700);
    }
    double growth() { return uniform(3, 6); }
    double lagMs() { return uniform(0, 1) < 0.95 ? uniform(0.5, 3) : uniform(10, 40); }
    double unwindMs() { return uniform(0, 1) < 0.95 ? uniform(0, 1) : uniform(5, 25); }

private:
    double uniform(double low, double high) {
        state_ ^= state_ << 13, state_ ^= state_ >> 7, state_ ^= state_ << 17;
        return low + (high - low) * double(state_ >> 11) / double(uint64_t(1) << 53);
    }
    uint64_t state_;
};

struct GameResult {
    bool flagged = false;
    int64_t lowestClockMs = 0;
    int unsearchedMoves = 0;
};

// One side's moves of a game by the clock, under the host's rules: an iteration is begun only if
// stopAtIteration lets it, a search that has reported is stopped at the hard limit, and at the
// watchdog the move goes out at once, searched or not. The clock loses each move's time and the GUI's
// lag, and the unwinding of a stopped search delays the next move's start.
GameResult playByTheClock(uint64_t seed, int64_t clockMs, int64_t incrementMs, int moves) {
    SimulatedMachine machine(seed);
    CostHistory costs;
    ClockHistory clocks;
    GameResult result{false, clockMs, 0};
    double clock = double(clockMs), pendingUnwind = 0;
    for (int move = 0; move < moves; ++move) {
        const int64_t shown = int64_t(clock);
        clocks.observe(2 * move, shown);
        if (clocks.lastGain()) costs.lag(incrementMs - *clocks.lastGain());
        std::vector<std::string> warnings;
        const GoParameters go = parseGo(words("wtime " + std::to_string(shown) + " winc " + std::to_string(incrementMs)), 0, warnings);
        const SearchPlan plan = planSearch(go, false, DefaultMoveOverheadMs, ClockRule::Host, costs.costs());
        const double depthOne = machine.depthOneMs(), growth = machine.growth();
        double spent = 0, iteration = depthOne;
        std::vector<int64_t> starts = {0};
        bool reported = false, stopped = false;
        for (;;) {
            const double end = spent + iteration;
            if (!reported && end > double(*plan.lastResortMs)) {
                spent = double(*plan.lastResortMs); // the watchdog's answer, unsearched
                ++result.unsearchedMoves;
                stopped = true;
                break;
            }
            if (reported && end > double(*plan.hardMs)) {
                spent = std::max(spent, double(*plan.hardMs));
                stopped = true;
                break;
            }
            spent = end;
            if (!reported) costs.depthOne(int64_t(spent));
            reported = true;
            starts.push_back(int64_t(spent));
            if (stopAtIteration(plan, starts)) break;
            iteration *= growth;
        }
        clocks.spent(int64_t(spent));
        clock -= spent + machine.lagMs() + pendingUnwind;
        pendingUnwind = stopped ? machine.unwindMs() : 0;
        if (stopped) costs.unwind(int64_t(pendingUnwind));
        result.lowestClockMs = std::min(result.lowestClockMs, int64_t(clock));
        if (clock <= 0) {
            result.flagged = true;
            return result;
        }
        clock += double(incrementMs);
    }
    return result;
}

} // namespace

// At 1 s + 10 ms a move, and at other controls, the clock settles above the reserve instead of draining,
// however slow depth 1 or the machine are at times; sudden death at a minute lasts a long game.
TEST(UciTimePlan, TheClockNeverRunsOutAndSettlesAboveZero) {
    struct Control {
        int64_t clockMs, incrementMs;
        int moves;
    };
    for (const Control control : {Control{1000, 10, 200}, Control{2000, 20, 200}, Control{10000, 100, 200},
                                  Control{60000, 0, 120}}) {
        int unsearched = 0, flagged = 0;
        int64_t lowest = control.clockMs;
        for (uint64_t game = 1; game <= 200; ++game) {
            const GameResult result = playByTheClock(game, control.clockMs, control.incrementMs, control.moves);
            flagged += result.flagged;
            unsearched += result.unsearchedMoves;
            lowest = std::min(lowest, result.lowestClockMs);
        }
        SCOPED_TRACE(std::to_string(control.clockMs) + "+" + std::to_string(control.incrementMs));
        EXPECT_EQ(flagged, 0);
        EXPECT_GT(lowest, 0);
        // Moves answered before depth 1 reported: the rare depth 1 slower than the clock allows.
        EXPECT_LT(unsearched, 200 * control.moves / 100) << "moves without a searched line";
    }
}

// What moves have cost raises the overhead and the reserve.
TEST(UciTimePlan, RecentCostsRaiseTheOverheadAndTheReserve) {
    std::vector<std::string> warnings;
    const GoParameters go = parseGo(words("wtime 5000 winc 50"), 0, warnings);
    const SearchPlan plain = planSearch(go, false, 10, ClockRule::Host, {});
    const SearchPlan laggy = planSearch(go, false, 10, ClockRule::Host, {0, 0, 40});
    const SearchPlan slowStop = planSearch(go, false, 10, ClockRule::Host, {0, 40, 0});
    const SearchPlan slowDepthOne = planSearch(go, false, 10, ClockRule::Host, {900, 0, 0});
    EXPECT_LT(*laggy.softMs, *plain.softMs);
    EXPECT_LT(*laggy.lastResortMs, *plain.lastResortMs);
    EXPECT_EQ(*slowStop.softMs, *laggy.softMs);
    EXPECT_LT(*slowDepthOne.softMs, *plain.softMs); // 1800 ms in reserve instead of 200
    CostHistory history;
    history.lag(30);
    history.lag(5);
    for (int i = 0; i < 31; ++i) history.lag(1);
    EXPECT_EQ(history.costs().lagMs, 5); // the 30 is 33 moves old
}
