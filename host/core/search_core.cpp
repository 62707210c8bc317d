#include "search_core.h"

#include "skill.h"

#include "engine/board/tables.h"
#include "engine/interface/entry_points.h"
#include "engine/interface/host_score.h"
#include "engine/interface/import_position.h"
#include "engine/interface/platform.h"
#include "engine/interface/time_budget.h"
#include "engine/movegen/generator.h"
#include "engine/movegen/ordering.h"
#include "engine/search/root_search.h"
#include "engine/search/searcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace core {

namespace {

std::atomic<bool> coreActive{false};

// The slot whose job runs on this thread, for the clock reads of its searcher.
thread_local void* runningSlot = nullptr;

int64_t millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

chess::Move hostMove(const Move& move) { return chess::Move{move.from, move.to, move.flags, move.promotion}; }
chess::Move hostMove(const LineMove& move) { return chess::Move{move.from, move.to, move.flags, move.promotion}; }

bool sameMove(const chess::Move& a, const chess::Move& b) {
    return a.from == b.from && a.to == b.to && a.promotion == b.promotion;
}

// The position without its move counters, which do not change what is searched.
std::string setupOf(const chess::Board& board) {
    std::string fen = board.fen();
    for (int fields = 0; fields < 2; ++fields) fen.erase(fen.find_last_of(' '));
    return fen;
}

std::optional<chess::Move> legalMatch(const std::vector<chess::Move>& legal, const chess::Move& move) {
    for (const chess::Move& candidate : legal)
        if (sameMove(candidate, move)) return candidate;
    return std::nullopt;
}

// A budget time below zero can only come from negative clock fields: it allows no time at all.
uint32_t nonNegative(int32_t milliseconds) { return milliseconds < 0 ? 0u : uint32_t(milliseconds); }

} // namespace

// One search: what it was asked, and what its searchers have found so far.
struct SearchCore::Search {
    Search(const chess::Board& position, const chess::GameRecord& game, const SearchLimits& asked)
        : board(position), legal(position.legalMoves()), record(game), limits(asked) {}

    bool pondering() const { return limits.ponder && !ponderHit; }
    int64_t elapsedMs() const { return std::max<int64_t>(millisecondsBetween(start, Clock::now()), 0); }

    chess::Board board;
    std::vector<chess::Move> legal;
    chess::GameRecord record;
    SearchLimits limits;
    // The level this search plays at (skill.h).
    int level = MaxSkillLevel;
    // The move the last search expected to answer here, if the opponent played the reply it expected.
    std::optional<chess::Move> expected;
    // The go, and the start of the time plan: the go, or the ponderhit.
    Clock::time_point start;
    Clock::time_point planStart;
    std::vector<Clock::time_point> iterationStarts;
    // The root list's entries as the engine generated them, for the searchers to search at any place.
    std::vector<Move> rootEntries;
    // The engine's clock as the root list was ready, and its hard limit from then.
    uint32_t engineStart = 0;
    uint32_t engineLimitMs = 0;
    std::atomic<bool> nodeStopSent{false};

    // Under the state mutex.
    std::unique_ptr<RootScheduler> scheduler;
    uint64_t rankedVersion = 0; // the scheduler's version when the last ranking went out
    int lastDepth = 0;
    int iterationSelectiveDepth = 0; // as of the last event
    int selectiveDepth = 0;          // the deepest of the whole search
    bool reported = false;
    chess::Move best;
    bool stopWanted = false; // a stop by the protocol, the node limit or the mate limit
    bool hostStop = false;   // the time rule as an iteration begins
    bool forceStop = false;
    bool stopping = false;
    bool answerDue = false;  // the watchdog has passed: the move goes out now
    bool answered = false;   // it has gone out; the search's own end says nothing more
    bool abandoned = false;
    bool ponderHit = false;
    std::optional<Clock::time_point> stopSent;
    std::optional<Clock::time_point> answeredAt;
};

SearchCore::Slot::Slot() : searcher(std::make_unique<Searcher>()) { searcher->stopRequested = &stop; }

SearchCore::Slot::~Slot() = default;

void Output::line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    write_(text);
}

std::vector<RootReport> rankRootMoves(std::vector<RootReport> roots, const std::optional<chess::Move>& chosen) {
    std::stable_sort(roots.begin(), roots.end(), [](const RootReport& a, const RootReport& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.value > b.value;
    });
    if (chosen) {
        const auto at = std::find_if(roots.begin(), roots.end(),
                                     [&](const RootReport& root) { return sameMove(root.move, *chosen); });
        if (at != roots.end()) std::rotate(roots.begin(), at, at + 1);
    }
    return roots;
}

SearchCore::SearchCore(Output& out) : out_(out) {
    // The clock's reads and the engine's constant tables are the process's: a second core is a fault of
    // the program.
    if (coreActive.exchange(true)) {
        std::fputs("korvane: a front end is already running in this process\n", stderr);
        std::abort();
    }
    installGenerators();
    initTables();
    setThreads(1);
}

SearchCore::~SearchCore() { coreActive.store(false); }

std::string SearchCore::engineName() const { return Eng7(); }
std::string SearchCore::engineAuthor() const { return Eng6(); }

void SearchCore::setThreads(int count) {
    const size_t wanted = size_t(std::clamp(count, 1, MaxThreads));
    while (slots_.size() > wanted) slots_.pop_back();
    while (slots_.size() < wanted) slots_.push_back(std::make_unique<Slot>());
}

SearchCore::Slot* SearchCore::currentSlot() { return static_cast<Slot*>(runningSlot); }

uint64_t SearchCore::nodesSearched() const {
    uint64_t nodes = nodesEnded_.load(std::memory_order_relaxed);
    for (const std::unique_ptr<Slot>& slot : slots_) nodes += slot->liveNodes.load(std::memory_order_relaxed);
    return nodes;
}

bool SearchCore::idle() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return !running_ && !held_;
}

bool SearchCore::workRunning() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return running_;
}

bool SearchCore::perftRunning() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return running_ && work_ == Work::Perft;
}

SearchCore::Work SearchCore::pendingWork() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return running_ && !started_ ? work_ : Work::None;
}

bool SearchCore::searchWaitsForStop() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!running_ || work_ != Work::Search || search_->answered) return false;
    const SearchLimits& limits = search_->limits;
    // A search with no depth, time or node limit (go mate alone) ends only when it finds its mate, so
    // where there is none it waits for a stop too.
    const bool endless = limits.plan.timeMode == 0 && !limits.plan.hardMs && !limits.nodes;
    return limits.plan.untilStop || search_->pondering() || endless;
}

core::MoveCosts SearchCore::moveCosts() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return costs_.costs();
}

void SearchCore::recordLag(int64_t ms) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    costs_.lag(ms);
}

void SearchCore::resetEngine() {
    for (const std::unique_ptr<Slot>& slot : slots_) clearHistoryTable(*slot->searcher);
}

void SearchCore::startSearch(const chess::Game& game, const SearchLimits& limits) {
    auto search = std::make_unique<Search>(game.current, chess::GameRecord(game), limits);
    core::SearchPlan& plan = search->limits.plan;
    // A level below the full engine searches no deeper than its cap and no more than its node budget
    // (or the protocol's limits, where they are tighter).
    search->level = levelToPlay(limits.strength, random_);
    const SkillSettings skill = skillSettings(search->level);
    if (skill.depthCap > 0 && (plan.timeMode != 2 || plan.fixedDepth > skill.depthCap)) {
        plan.timeMode = 2;
        plan.fixedDepth = int16_t(skill.depthCap);
    }
    if (skill.nodes > 0 && (!search->limits.nodes || *search->limits.nodes > skill.nodes))
        search->limits.nodes = skill.nodes;
    search->record.setTimeMode(plan.timeMode);
    search->record.setRemainingSeconds(plan.remainingSeconds);
    search->record.setIncrementSeconds(plan.incrementSeconds);
    search->record.setMovesToGo(plan.movesToGo);
    search->record.setFixedDepth(plan.fixedDepth);
    search->iterationStarts.reserve(64);
    search->start = search->planStart = Clock::now();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (expectation_ && expectation_->setup == setupOf(search->board))
            search->expected = legalMatch(search->legal, expectation_->answer);
        search_ = std::move(search);
        work_ = Work::Search;
        running_ = true;
        started_ = false;
    }
    launch();
}

void SearchCore::startPerft(const chess::Board& board, int depth) {
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        perftBoard_ = board;
        perftDepth_ = depth;
        perftStop_.store(false);
        work_ = Work::Perft;
        running_ = true;
        started_ = false;
    }
    launch();
}

void SearchCore::requestStop(bool force) {
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (running_ && work_ == Work::Perft) perftStop_.store(true);
        if (running_ && work_ == Work::Search) {
            search_->stopWanted = true;
            search_->forceStop = search_->forceStop || force;
        }
    }
    stateChanged_.notify_all();
    releaseHeld();
}

bool SearchCore::ponderHit() {
    bool hit = false;
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (running_ && work_ == Work::Search && search_->pondering()) {
            search_->ponderHit = true;
            search_->planStart = Clock::now();
            hit = true;
        }
        held = held_.has_value();
    }
    stateChanged_.notify_all();
    // A ponder search that ended on its own plays its move now.
    if (held) releaseHeld();
    return hit || held;
}

void SearchCore::releaseHeld() {
    std::optional<SearchOutcome> outcome;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        outcome.swap(held_);
    }
    if (outcome) listener_->searchFinished(*outcome);
}

void SearchCore::markAbandoned() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (running_ && work_ == Work::Search) search_->abandoned = true;
    held_.reset();
}

void SearchCore::stopSearchersLocked() {
    if (search_ && search_->scheduler) search_->scheduler->stop();
    for (const std::unique_ptr<Slot>& slot : slots_) {
        if (!slot->job) continue;
        slot->stoppedByCore = true;
        slot->stop.store(1, std::memory_order_relaxed);
    }
}

SearchCore::Work SearchCore::takeWork() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    started_ = true;
    return work_;
}

void SearchCore::runWork() {
    const Work work = takeWork();
    if (work == Work::Search) runSearch();
    else if (work == Work::Perft) runPerft();
}

uint64_t SearchCore::countLeaves(const chess::Board& board, int depth) {
    if (depth <= 0) return 1;
    const std::vector<chess::Move> moves = board.legalMoves();
    if (depth == 1) return moves.size();
    uint64_t total = 0;
    for (const chess::Move& move : moves) {
        pauseDuringWork();
        if (perftStop_.load()) break;
        chess::Board next = board;
        next.apply(move);
        total += countLeaves(next, depth - 1);
    }
    return total;
}

void SearchCore::runPerft() {
    // Each move's count goes out as soon as it is known, so a stopped perft has printed what it counted.
    PerftTally tally;
    for (const chess::Move& move : perftBoard_.legalMoves()) {
        chess::Board next = perftBoard_;
        next.apply(move);
        const uint64_t count = countLeaves(next, perftDepth_ - 1);
        if (perftStop_.load()) break;
        perftCounted(tally, move, count);
    }
    endPerft(tally);
}

void SearchCore::perftCounted(PerftTally& tally, const chess::Move& move, uint64_t count) {
    out_.line(chess::moveToUci(move) + ": " + std::to_string(count));
    tally.total += count;
    tally.counted += 1;
}

void SearchCore::endPerft(const PerftTally& tally) {
    const size_t moves = perftBoard_.legalMoves().size();
    if (tally.counted < moves) {
        listener_->remark("perft stopped after " + std::to_string(tally.counted) + " of " + std::to_string(moves) +
                          " moves; " + std::to_string(tally.total) + " nodes counted");
    } else {
        out_.line("");
        out_.line("Nodes searched: " + std::to_string(tally.total));
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        running_ = false;
    }
    stateChanged_.notify_all();
}

void SearchCore::runSearch() {
    beginSearchWork();
    runJobs();
    endSearchWork();
}

void SearchCore::beginSearchWork() { beginSearch(*search_); }
void SearchCore::endSearchWork() { endSearch(*search_); }

void SearchCore::beginSearch(Search& search) {
    // The lead searcher builds the root list from the game, as the engine's own think call does; the
    // others take it from there.
    Searcher& lead = *slots_[0]->searcher;
    importPosition(lead, search.record.data());
    rebuildPosition(lead.Pos);
    buildRootList(lead);
    if (!search.limits.searchMoves.empty()) {
        int32_t kept = 0;
        for (int32_t j = 0; j < lead.MoveCount; ++j) {
            const Move& entry = lead.MoveStack[j];
            const bool named = std::any_of(search.limits.searchMoves.begin(), search.limits.searchMoves.end(),
                                           [&](const chess::Move& move) { return sameMove(move, hostMove(entry)); });
            if (named) lead.MoveStack[kept++] = entry;
        }
        lead.MoveCount = kept;
    }
    search.rootEntries.assign(lead.MoveStack, lead.MoveStack + lead.MoveCount);
    std::vector<chess::Move> moves;
    for (const Move& entry : search.rootEntries) moves.push_back(hostMove(entry));

    // The engine's own budget: its hard limit stops the nodes themselves; its other rules are the
    // scheduler's. By the host's clock rule there is none, and the host stops the search.
    const Budget budget = budgetFromRecord(search.record.data());
    RootScheduler::Limits limits;
    limits.depthLimit = budget.depthLimit;
    if (search.limits.plan.timeMode == 1) {
        limits.hardMs = nonNegative(budget.maxTime);
        limits.targetMs = nonNegative(budget.targetTime);
    }
    const uint32_t searchStart = GetTickCount();
    search.engineStart = searchStart;
    search.engineLimitMs = nonNegative(budget.maxTime);
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = *slots_[i];
        if (i > 0) copyRootList(*slot.searcher, lead);
        slot.searcher->searchStart = searchStart;
        slot.searcher->searchTimeLimit = nonNegative(budget.maxTime);
        slot.stop.store(0, std::memory_order_relaxed);
        slot.liveNodes.store(0, std::memory_order_relaxed);
        slot.job.reset();
    }
    nodesEnded_.store(0, std::memory_order_relaxed);

    std::lock_guard<std::mutex> lock(stateMutex_);
    search.scheduler = std::make_unique<RootScheduler>(std::move(moves), limits, int(slots_.size()));
    // A stop that came while the list was built ends the search before it begins.
    if (search.stopping) search.scheduler->stop();
    std::vector<RootEvent> events;
    search.scheduler->begin(events);
    handleEvents(search, events);
    stateChanged_.notify_all();
}

void SearchCore::serveJobs(size_t index) {
    Slot& slot = *slots_[index];
    runningSlot = &slot;
    std::unique_lock<std::mutex> lock(stateMutex_);
    for (;;) {
        const std::optional<RootJob> job = takeJobLocked(slot);
        if (!job) {
            // Nothing to take now: the search is over, or the next iteration waits for the last moves
            // of this one.
            if (search_->scheduler->over()) break;
            stateChanged_.wait(lock);
            continue;
        }
        lock.unlock();
        const RootJobResult result = runJob(slot, *job);
        lock.lock();
        endJobLocked(slot, result);
        stateChanged_.notify_all();
    }
    runningSlot = nullptr;
}

std::optional<RootJob> SearchCore::takeJobLocked(Slot& slot) {
    Search& search = *search_;
    std::vector<RootEvent> events;
    const std::optional<RootJob> job = search.scheduler->nextJob(search.elapsedMs(), events);
    handleEvents(search, events);
    if (job) {
        slot.job = *job;
        slot.stoppedByCore = false;
        slot.stop.store(0, std::memory_order_relaxed);
    }
    return job;
}

void SearchCore::endJobLocked(Slot& slot, const RootJobResult& result) {
    Search& search = *search_;
    RootScheduler& scheduler = *search.scheduler;
    const RootJob job = *slot.job;
    nodesEnded_.fetch_add(result.nodes, std::memory_order_relaxed);
    slot.liveNodes.store(0, std::memory_order_relaxed);
    slot.job.reset();
    if (slot.stop.load(std::memory_order_relaxed) != 0) {
        // Stopped: its value means nothing. A stop the core did not ask for is the engine's hard time
        // limit, which ends the whole search, as it does with a single searcher.
        scheduler.abandon(job);
        if (!slot.stoppedByCore) stopSearchersLocked();
    } else {
        std::vector<RootEvent> events;
        scheduler.finish(job, result, search.elapsedMs(), events);
        handleEvents(search, events);
    }
    stopUnwantedLocked(search);
}

bool SearchCore::searchOverLocked() const {
    if (!search_->scheduler->over()) return false;
    return std::none_of(slots_.begin(), slots_.end(), [](const std::unique_ptr<Slot>& slot) { return bool(slot->job); });
}

const chess::GameRecord& SearchCore::searchRecord() const { return search_->record; }
uint32_t SearchCore::engineLimitMs() const { return search_->engineLimitMs; }
uint32_t SearchCore::engineElapsedMs() const { return GetTickCount() - search_->engineStart; }

std::optional<uint64_t> SearchCore::nodesLeftLocked() const {
    const Search& search = *search_;
    if (!search.limits.nodes || !search.reported) return std::nullopt;
    const uint64_t searched = nodesSearched();
    return searched >= *search.limits.nodes ? 0 : *search.limits.nodes - searched;
}
std::vector<chess::Move> SearchCore::rootMoves() const {
    std::vector<chess::Move> moves;
    for (const Move& entry : search_->rootEntries) moves.push_back(hostMove(entry));
    return moves;
}

RootJobResult SearchCore::runJob(Slot& slot, const RootJob& job) {
    Searcher& searcher = *slot.searcher;
    // The move sits at the place it is searched at; the other entries of the list are never read.
    searcher.MoveStack[job.index] = search_->rootEntries[size_t(job.move)];
    searcher.SelectiveDepth = 0;
    const uint64_t before = searcher.SearchNodes;
    slot.nodesAtJob = before;
    RootJobResult result;
    result.value = searchRootMove(searcher, job.index, job.depth);
    result.nodes = searcher.SearchNodes - before;
    result.selectiveDepth = searcher.SelectiveDepth;
    result.line.push_back(hostMove(searcher.MoveStack[job.index]));
    for (int32_t i = 1; i < searcher.PvLength[1]; ++i) result.line.push_back(hostMove(searcher.PvTable[1][i]));
    return result;
}

chess::Move SearchCore::jobMove(const RootJob& job) const { return hostMove(search_->rootEntries[size_t(job.move)]); }

void SearchCore::searchTick(Slot& slot) {
    slot.liveNodes.store(slot.searcher->SearchNodes - slot.nodesAtJob, std::memory_order_relaxed);
    checkNodeLimit();
}

void SearchCore::checkNodeLimit() {
    Search& search = *search_;
    if (!search.limits.nodes || search.nodeStopSent.load(std::memory_order_relaxed)) return;
    if (nodesSearched() < *search.limits.nodes) return;
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!search.reported || search.nodeStopSent.load()) return;
    search.nodeStopSent.store(true);
    search.stopWanted = true;
    sendStopLocked(search);
    stateChanged_.notify_all();
}

void SearchCore::stopUnwantedLocked(Search& search) {
    for (const RootJob& unwanted : search.scheduler->takeUnwanted())
        for (const std::unique_ptr<Slot>& slot : slots_)
            if (slot->job && slot->job->move == unwanted.move && slot->job->depth == unwanted.depth) {
                slot->stoppedByCore = true;
                slot->stop.store(1, std::memory_order_relaxed);
            }
}

void SearchCore::handleEvents(Search& search, const std::vector<RootEvent>& events) {
    const RootScheduler& scheduler = *search.scheduler;
    for (const RootEvent& event : events) {
        if (search.answered || search.hostStop) return;
        search.iterationSelectiveDepth = event.selectiveDepth;
        search.selectiveDepth = std::max(search.selectiveDepth, event.selectiveDepth);
        switch (event.kind) {
        case RootEvent::Kind::IterationStarted: {
            const Clock::time_point now = Clock::now();
            search.iterationStarts.push_back(now);
            search.lastDepth = event.depth;
            if (!search.pondering()) {
                std::vector<int64_t> startsMs;
                for (const Clock::time_point& at : search.iterationStarts)
                    startsMs.push_back(millisecondsBetween(search.planStart, at));
                if (const std::optional<std::string> why = stopAtIteration(search.limits.plan, startsMs)) {
                    // No line for an iteration that is stopped as it begins.
                    listener_->remark(*why);
                    search.hostStop = true;
                    sendStopLocked(search);
                    return;
                }
            }
            listener_->iterationStarted(stats(search));
            break;
        }
        case RootEvent::Kind::CurrentMove:
            listener_->currentMove(stats(search), scheduler.move(event.move), event.number, scheduler.size());
            break;
        case RootEvent::Kind::BestMove: {
            const RootReport& report = event.root;
            search.best = report.move;
            if (!search.reported) costs_.depthOne(millisecondsBetween(search.start, Clock::now()));
            search.reported = true;
            listener_->bestMove(stats(search), report);
            const HostScore shown = hostScore(report.value);
            if (search.limits.mateMoves && shown.kind == ScoreKindMate && shown.value > 0 &&
                shown.value <= *search.limits.mateMoves) {
                search.stopWanted = true;
                sendStopLocked(search);
            }
            break;
        }
        case RootEvent::Kind::IterationEnded:
            if (search.limits.multiPv > 1) reportRanking(search, event.roots, event.version);
            if (nodeLog_) {
                // Every root move's nodes and value at this depth, in the engine's order of the moves.
                std::string text = "root moves at depth ";
                text += std::to_string(event.depth);
                text += ':';
                const std::vector<uint64_t>& nodes = scheduler.nodesAt(event.depth);
                for (size_t m = 0; m < nodes.size(); ++m) {
                    const chess::Move& move = scheduler.move(int(m));
                    const RootReport& root = *std::find_if(event.roots.begin(), event.roots.end(),
                                                           [&](const RootReport& r) { return sameMove(r.move, move); });
                    text += ' ';
                    text += chess::moveToUci(root.move);
                    text += ' ';
                    text += std::to_string(nodes[m]);
                    text += ' ';
                    text += root.depth == event.depth ? std::to_string(root.value) : "-";
                }
                listener_->remark(text);
            }
            break;
        }
    }
}

void SearchCore::endSearch(Search& search) {
    const Clock::time_point returned = Clock::now();
    std::unique_lock<std::mutex> lock(stateMutex_);
    if (search.stopSent) costs_.unwind(millisecondsBetween(*search.stopSent, returned));
    if (search.answered) {
        // The move went out at the watchdog; the searchers have unwound since.
        running_ = false;
        lock.unlock();
        stateChanged_.notify_all();
        return;
    }
    SearchOutcome outcome = outcomeOf(search, search.scheduler->roots(), false);
    if (search.limits.multiPv > 1 && !outcome.roots.empty() && search.scheduler->version() != search.rankedVersion) {
        const size_t shown = std::min(outcome.roots.size(), size_t(search.limits.multiPv));
        listener_->ranking(outcome.stats, {outcome.roots.begin(), outcome.roots.begin() + long(shown)});
    }
    const bool hold = !outcome.abandoned && mustHold(search);
    if (hold) held_ = outcome;
    running_ = false;
    lock.unlock();
    stateChanged_.notify_all();
    if (!hold) listener_->searchFinished(outcome);
}

bool SearchCore::mustHold(const Search& search) const {
    // A search that waits for a stop (or a ponderhit) and ended on its own keeps its move until then.
    return (search.limits.plan.untilStop || search.pondering()) && !search.stopWanted && !search.forceStop;
}

SearchOutcome SearchCore::outcomeOf(Search& search, const std::vector<RootReport>& roots, bool early) {
    SearchOutcome outcome;
    outcome.abandoned = search.abandoned;
    outcome.stats.depth = search.lastDepth;
    outcome.stats.selectiveDepth = std::max(search.selectiveDepth, search.scheduler ? search.scheduler->selectiveDepth() : 0);
    outcome.stats.nodes = nodesSearched();
    outcome.stats.elapsedMs = std::max<int64_t>(millisecondsBetween(search.start, Clock::now()), 0);
    if (search.legal.empty()) return outcome;

    // The move: the engine's last report; else the best of the root moves searched so far; else the
    // move the last search expected to answer the reply that came; else a legal move.
    std::string why;
    if (search.reported) outcome.move = legalMatch(search.legal, search.best);
    if (search.reported && !outcome.move)
        why = "the engine's move " + chess::moveToUci(search.best) + " is not legal here";
    if (!outcome.move) {
        const RootReport* best = nullptr;
        size_t searched = 0;
        for (const RootReport& root : roots) {
            if (root.depth == 0 || !legalMatch(search.legal, root.move)) continue;
            ++searched;
            if (best == nullptr || root.value > best->value) best = &root;
        }
        const std::string count = std::to_string(searched) + " of " + std::to_string(search.legal.size());
        if (best != nullptr) {
            outcome.move = legalMatch(search.legal, best->move);
            outcome.showLine = true;
            why = (why.empty() ? "no move reported yet" : why) + "; playing the best of the " + count +
                  " root moves searched, " + chess::moveToUci(*outcome.move);
        } else if (search.expected) {
            outcome.move = search.expected;
            why = (why.empty() ? "no move reported yet" : why) + "; playing " + chess::moveToUci(*outcome.move) +
                  ", which the last search expected after the reply that came";
        } else {
            outcome.move = search.legal.front();
            why = (why.empty() ? "the engine reported no move" : why) + "; playing " + chess::moveToUci(*outcome.move);
        }
    }
    outcome.roots = rankRootMoves(roots, outcome.move);
    if (!early) {
        if (const std::optional<size_t> pick = chooseSkillMove(outcome.roots, search.level, random_)) {
            std::rotate(outcome.roots.begin(), outcome.roots.begin() + long(*pick),
                        outcome.roots.begin() + long(*pick) + 1);
            outcome.showLine = *pick != 0;
            outcome.move = legalMatch(search.legal, outcome.roots.front().move);
        }
    }
    const bool lineFits = !outcome.roots.empty() && sameMove(outcome.roots.front().move, *outcome.move);
    if (lineFits && outcome.roots.front().line.size() > 1) {
        chess::Board after = search.board;
        after.apply(*outcome.move);
        const std::vector<chess::Move>& line = outcome.roots.front().line;
        outcome.ponder = legalMatch(after.legalMoves(), line[1]);
        // What to answer if the opponent plays the reply the line expects.
        if (outcome.ponder && line.size() > 2) {
            after.apply(*outcome.ponder);
            expectation_ = Expectation{setupOf(after), line[2]};
        }
    }
    // The depth and line the move comes from.
    if (lineFits && outcome.roots.front().depth > 0) outcome.stats.depth = outcome.roots.front().depth;
    if (!why.empty() && !outcome.abandoned) listener_->remark(why);
    return outcome;
}

SearchStats SearchCore::stats(const Search& search) const {
    SearchStats stats;
    stats.depth = search.lastDepth;
    stats.selectiveDepth = search.iterationSelectiveDepth;
    stats.nodes = nodesSearched();
    stats.elapsedMs = search.elapsedMs();
    return stats;
}

void SearchCore::reportRanking(Search& search, const std::vector<RootReport>& roots, uint64_t version) {
    const std::vector<RootReport> ranked =
        rankRootMoves(roots, search.reported ? std::optional<chess::Move>(search.best) : std::nullopt);
    const size_t shown = std::min(ranked.size(), size_t(search.limits.multiPv));
    listener_->ranking(stats(search), {ranked.begin(), ranked.begin() + long(shown)});
    search.rankedVersion = version;
}

void SearchCore::sendStopLocked(Search& search) {
    if (!search.stopSent) search.stopSent = Clock::now();
    stopSearchersLocked();
}

SearchCore::StopAction SearchCore::checkStop(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return checkStopLocked(now);
}

SearchCore::StopAction SearchCore::checkStopLocked(Clock::time_point now) {
    if (!running_ || work_ != Work::Search) return StopAction::None;
    Search& search = *search_;
    const core::SearchPlan& plan = search.limits.plan;
    const bool pondering = search.pondering();
    const auto reached = [&](const std::optional<int64_t>& ms) {
        return !pondering && ms && now >= search.planStart + std::chrono::milliseconds(*ms);
    };
    // At the watchdog the move goes out at once, with what the search knows, without waiting for the
    // engine to unwind.
    if (!search.answered && !search.abandoned && reached(plan.lastResortMs)) search.answerDue = true;
    if (!search.stopping) {
        // Stop once depth 1 has given a searched move, unless the GUI's clock is about to run out.
        const bool wanted = search.stopWanted || search.hostStop || reached(plan.hardMs);
        search.stopping = search.forceStop || (wanted && search.reported) || search.answerDue;
        if (!search.stopping) return StopAction::None;
        if (!search.stopSent) search.stopSent = now;
        stopSearchersLocked();
        // A move given at the watchdog says itself where it comes from.
        if (!search.stopWanted && !search.hostStop && !search.forceStop && !search.answerDue)
            listener_->remark("stopped at the hard limit of " + std::to_string(*plan.hardMs) + " ms");
    }
    return search.answerDue && !search.answered ? StopAction::StopAndAnswer : StopAction::Stop;
}

void SearchCore::answerNow() {
    std::optional<SearchOutcome> outcome;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!running_ || work_ != Work::Search || search_->answered || !search_->answerDue) return;
        Search& search = *search_;
        search.answered = true;
        search.answeredAt = Clock::now();
        // A depth 1 cut short took at least this long.
        if (!search.reported) costs_.depthOne(millisecondsBetween(search.start, *search.answeredAt));
        outcome = outcomeOf(search, search.scheduler ? search.scheduler->roots() : std::vector<RootReport>{}, true);
    }
    stateChanged_.notify_all();
    listener_->searchFinished(*outcome);
}

Clock::time_point SearchCore::nextDeadlineLocked() {
    if (!running_ || work_ != Work::Search || search_->pondering()) return Clock::time_point::max();
    const Search& search = *search_;
    Clock::time_point next = Clock::time_point::max();
    const Clock::time_point now = Clock::now();
    for (const std::optional<int64_t>& ms : {search.limits.plan.hardMs, search.limits.plan.lastResortMs}) {
        if (!ms) continue;
        const Clock::time_point at = search.planStart + std::chrono::milliseconds(*ms);
        if (at > now && at < next) next = at;
    }
    return next;
}

} // namespace core
