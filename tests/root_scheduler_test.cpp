// The root scheduler on its own, with values the test gives instead of searches: the order it hands out
// moves in, what it reports whatever order the values come back in, the list's order from one iteration
// to the next, and the rules that end an iteration or the search.
#include "host/core/root_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::RootEvent;
using core::RootJob;
using core::RootScheduler;

// Moves named by numbers: move m goes from square m to square m + 1.
std::vector<chess::Move> movesOf(int count) {
    std::vector<chess::Move> moves;
    for (int m = 0; m < count; ++m) moves.push_back(chess::Move{uint8_t(m), uint8_t(m + 1), 0, 0});
    return moves;
}

// The events as short words: "start 2", "current 3@1" (move 3, first in the list), "best 1=30", "end 2".
std::string describe(const std::vector<RootEvent>& events) {
    std::string text;
    for (const RootEvent& e : events) {
        if (!text.empty()) text += ", ";
        switch (e.kind) {
        case RootEvent::Kind::IterationStarted: text += "start " + std::to_string(e.depth); break;
        case RootEvent::Kind::CurrentMove: text += "current " + std::to_string(e.move) + "@" + std::to_string(e.number); break;
        case RootEvent::Kind::BestMove: text += "best " + std::to_string(e.move) + "=" + std::to_string(e.root.value); break;
        case RootEvent::Kind::IterationEnded: text += "end " + std::to_string(e.depth); break;
        }
    }
    return text;
}

// Limits by depth alone.
RootScheduler::Limits toDepth(int depth) { return {depth, std::nullopt, std::nullopt}; }

core::RootJobResult valued(int32_t value, uint64_t nodes = 100) { return {value, nodes, 0, {}}; }

struct Scheduled {
    explicit Scheduled(int moves, RootScheduler::Limits limits = {}, int searchers = 2)
        : scheduler(movesOf(moves), limits, searchers) {
        scheduler.begin(events);
    }
    RootJob take(int64_t elapsedMs = 0) {
        const std::optional<RootJob> job = scheduler.nextJob(elapsedMs, events);
        EXPECT_TRUE(job);
        return job.value_or(RootJob{});
    }
    // Takes every job the scheduler hands out now.
    std::vector<RootJob> takeAll(int64_t elapsedMs = 0) {
        std::vector<RootJob> jobs;
        while (const std::optional<RootJob> job = scheduler.nextJob(elapsedMs, events)) jobs.push_back(*job);
        return jobs;
    }
    void finish(const RootJob& job, int32_t value, int64_t elapsedMs = 0, uint64_t nodes = 100) {
        scheduler.finish(job, valued(value, nodes), elapsedMs, events);
    }
    std::string said() {
        const std::string text = describe(events);
        events.clear();
        return text;
    }
    std::vector<int> order() {
        std::vector<int> moves;
        for (const core::RootState& root : scheduler.roots()) moves.push_back(root.move.from);
        return moves;
    }

    RootScheduler scheduler;
    std::vector<RootEvent> events;
};

RootJob jobFor(const std::vector<RootJob>& jobs, int move) {
    for (const RootJob& job : jobs)
        if (job.move == move) return job;
    ADD_FAILURE() << "no job for move " << move;
    return {};
}

} // namespace

// Values come back in any order; the reports walk the list in its order, as a single searcher finds
// them: the first move, then each better one (an equal value later in the list does not replace it).
TEST(RootScheduler, ReportsFollowTheListOrderWhateverOrderValuesComeIn) {
    Scheduled run(4, toDepth(3));
    for (int depth = 1; depth <= 2; ++depth) {
        const std::vector<RootJob> jobs = run.takeAll();
        for (const RootJob& job : jobs) run.finish(job, job.move == 1 ? 30 : 0);
    }
    run.said();
    std::vector<RootJob> jobs = run.takeAll();
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].move, 1) << "the head of the list goes first";
    EXPECT_EQ(jobs[0].index, 0);
    run.finish(jobFor(jobs, 3), 30);
    run.finish(jobFor(jobs, 2), 20);
    EXPECT_EQ(run.said(), "") << "nothing before the head of the list is known";
    run.finish(jobFor(jobs, 0), 10);
    EXPECT_EQ(run.said(), "");
    run.finish(jobFor(jobs, 1), 10);
    // List order 1, 0, 2, 3: 1 (10) is the first best, 0 (10) equals it, 2 (20) and 3 (30) beat it.
    EXPECT_EQ(run.said(), "best 1=10, best 2=20, best 3=30, end 3");
    EXPECT_TRUE(run.scheduler.over());
}

// After each iteration its best moves to the head of the list; the moves before it move one place
// back, those after it keep their places.
TEST(RootScheduler, TheBestOfAnIterationMovesToTheHeadOfTheList) {
    Scheduled run(6, toDepth(2), 1);
    EXPECT_EQ(run.said(), "start 1");
    for (int i = 0; i < 6; ++i) {
        const RootJob job = run.take();
        EXPECT_EQ(job.move, i) << "a single searcher takes the list in order";
        run.finish(job, job.move == 3 ? 50 : 0);
    }
    EXPECT_EQ(run.said(), "best 3=50, end 1, start 2");
    EXPECT_EQ(run.order(), (std::vector<int>{3, 0, 1, 2, 4, 5}));
}

// Once every move of an iteration is out, a free searcher starts the next iteration, but only with a
// move that cannot be this iteration's best, and never at the head of the list; the best is searched
// at the head once the iteration is known.
TEST(RootScheduler, TheNextIterationStartsOnlyWithMovesThatCannotBeTheBest) {
    Scheduled run(4, toDepth(5));
    const std::vector<RootJob> jobs = run.takeAll();
    ASSERT_EQ(jobs.size(), 4u);
    run.finish(jobFor(jobs, 0), 10, 0, 500);
    run.finish(jobFor(jobs, 2), 40, 0, 900);
    const RootJob early0 = run.take();
    EXPECT_EQ(early0.move, 0) << "move 2 has more";
    EXPECT_EQ(early0.depth, 2);
    EXPECT_NE(early0.index, 0);
    EXPECT_FALSE(run.scheduler.nextJob(0, run.events)) << "moves 1 and 3 may still beat move 2";
    run.finish(jobFor(jobs, 1), 40, 0, 300);
    const RootJob early2 = run.take();
    EXPECT_EQ(early2.move, 2) << "move 1 has as much, earlier in the list";
    EXPECT_NE(early2.index, 0);
    EXPECT_FALSE(run.scheduler.nextJob(0, run.events)) << "move 1 may be the best";
    run.finish(early0, 8);
    run.finish(early2, 7);
    run.said();
    run.finish(jobFor(jobs, 3), 0);
    EXPECT_EQ(run.said(), "best 1=40, end 1, start 2") << "depth 2 waits for its head";
    const RootJob head = run.take();
    EXPECT_EQ(head.move, 1);
    EXPECT_EQ(head.index, 0);
    run.finish(head, 5);
    EXPECT_EQ(run.said(), "");
    run.finish(run.take(), 9);
    EXPECT_EQ(run.said(), "best 3=9, end 2, start 3") << "list 1 0 2 3 at depth 2: 1 (5), 0 (8), 2 (7), 3 (9)";
    EXPECT_EQ(run.order(), (std::vector<int>{3, 1, 0, 2}));
}

// By the engine's own clock: an iteration from depth 2 on ends once half the hard limit has passed,
// with what the list walked so far gives (moves under way are no longer wanted); no iteration begins
// after a third of the target; a mate ends the search from depth 4 on.
TEST(RootScheduler, TheRootSearchsRulesEndIterationsAndTheSearch) {
    {
        Scheduled run(3, {10, 1000, 3000});
        for (const RootJob& job : run.takeAll()) run.finish(job, job.move * 10);
        run.said();
        std::vector<RootJob> jobs = run.takeAll();
        run.finish(jobFor(jobs, 2), 50, 100);
        run.finish(jobFor(jobs, 0), 5, 501);
        EXPECT_EQ(run.said(), "best 2=50, end 2, start 3") << "the half limit cut depth 2 after its head";
        const std::vector<RootJob> unwanted = run.scheduler.takeUnwanted();
        ASSERT_EQ(unwanted.size(), 1u);
        EXPECT_EQ(unwanted[0].move, 1);
    }
    {
        Scheduled run(2, {10, {}, 300});
        for (const RootJob& job : run.takeAll()) run.finish(job, 0, 101);
        EXPECT_EQ(run.said(), "start 1, best 0=0, end 1");
        EXPECT_TRUE(run.scheduler.over());
    }
    {
        Scheduled run(2, toDepth(10));
        for (int depth = 1; depth <= 4; ++depth)
            for (const RootJob& job : run.takeAll()) run.finish(job, job.move == 0 ? 29997 : 0);
        EXPECT_TRUE(run.scheduler.over());
        EXPECT_EQ(run.scheduler.iteration(), 4);
    }
}

// A stopped job's value is lost; a stopped search hands out nothing more and keeps the values it has.
TEST(RootScheduler, AbandonedJobsKeepNothingAndAStoppedSearchHandsOutNothing) {
    Scheduled run(3, toDepth(4));
    for (const RootJob& job : run.takeAll()) run.finish(job, job.move);
    std::vector<RootJob> jobs = run.takeAll();
    run.finish(jobFor(jobs, 1), 11);
    run.scheduler.abandon(jobFor(jobs, 2));
    run.scheduler.stop();
    EXPECT_FALSE(run.scheduler.nextJob(0, run.events));
    const std::vector<core::RootState> roots = run.scheduler.roots();
    for (const core::RootState& root : roots) {
        if (root.move.from == 1) EXPECT_EQ(root.depth, 2);
        else EXPECT_EQ(root.depth, 1) << int(root.move.from);
    }
}
