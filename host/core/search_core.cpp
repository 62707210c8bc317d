#include "search_core.h"

#include "skill.h"

#include "engine/interface/entry_points.h"
#include "engine/interface/host_records.h"
#include "engine/interface/notify.h"
#include "engine/search/observation.h"
#include "engine/search/search_state.h"
#include "engine/search/searcher.h"
#include "platform/morlix32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace core {

namespace {

std::atomic<bool> coreActive{false};

int64_t millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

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

} // namespace

// One search: what it was asked, and what its notifications have told so far.
struct SearchCore::Search {
    Search(const chess::Board& position, const chess::GameRecord& game, const SearchLimits& asked)
        : board(position), legal(position.legalMoves()), record(game), limits(asked) {}

    chess::Board board;
    std::vector<chess::Move> legal;
    chess::GameRecord record;
    SearchLimits limits;
    // The move the last search expected to answer here, if the opponent played the reply it expected.
    std::optional<chess::Move> expected;
    // The go, and the start of the time plan: the go, or the ponderhit.
    Clock::time_point start;
    Clock::time_point planStart;
    std::vector<Clock::time_point> iterationStarts;

    // The search's own thread only.
    uint64_t nodesAtStart = 0;
    uint32_t rankedUpdates = 0;   // the root tables' update count when the last ranking went out
    uint32_t snapshotUpdates = 0; // and when the last snapshot was taken
    bool nodeStopSent = false;

    // Under the state mutex.
    int lastDepth = 0;
    int selectiveDepth = 0; // the deepest of the whole search
    bool reported = false;
    chess::Move best;
    // The root moves as the search thread last copied them, for an answer given while it runs.
    std::vector<RootReport> snapshot;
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

    bool pondering() const { return limits.ponder && !ponderHit; }
};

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

SearchCore::SearchCore(Output& out)
    : out_(out),
      bestRecord_(size_t(HostRecord::BestMove::MinimumLength)),
      currentRecord_(size_t(HostRecord::CurrentMove::MinimumLength)),
      depthRecord_(size_t(HostRecord::Depth::MinimumLength)),
      statusRecord_(size_t(HostRecord::Status::MinimumLength)) {
    // The engine and its notifications are the process's: a second core is a fault of the program.
    if (coreActive.exchange(true)) {
        std::fputs("korvane: a front end is already running in this process\n", stderr);
        std::abort();
    }
    installHandlers();
    Eng1(bestRecord_.data(), currentRecord_.data(), depthRecord_.data(), 0, statusRecord_.data());
}

SearchCore::~SearchCore() {
    Eng2();
    morlixSetNotificationHandler(nullptr, nullptr);
    coreActive.store(false);
}

void SearchCore::installHandlers() { morlixSetNotificationHandler(&SearchCore::onNotification, this); }

std::string SearchCore::engineName() const { return Eng7(); }
std::string SearchCore::engineAuthor() const { return Eng6(); }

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
    Eng2();
    Eng1(bestRecord_.data(), currentRecord_.data(), depthRecord_.data(), 0, statusRecord_.data());
}

void SearchCore::startSearch(const chess::Game& game, const SearchLimits& limits) {
    auto search = std::make_unique<Search>(game.current, chess::GameRecord(game), limits);
    core::SearchPlan& plan = search->limits.plan;
    // A level below the full engine searches no deeper than its cap.
    const SkillSettings skill = skillSettings(limits.skillLevel);
    if (skill.depthCap > 0 && (plan.timeMode != 2 || plan.fixedDepth > skill.depthCap)) {
        plan.timeMode = 2;
        plan.fixedDepth = int16_t(skill.depthCap);
    }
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

void SearchCore::stopEngine() { Eng3(); }

void SearchCore::runWork() {
    Work work = Work::None;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        work = work_;
        started_ = true;
    }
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
    const std::vector<chess::Move> moves = perftBoard_.legalMoves();
    uint64_t total = 0;
    size_t counted = 0;
    for (const chess::Move& move : moves) {
        chess::Board next = perftBoard_;
        next.apply(move);
        const uint64_t count = countLeaves(next, perftDepth_ - 1);
        if (perftStop_.load()) break;
        out_.line(chess::moveToUci(move) + ": " + std::to_string(count));
        total += count;
        ++counted;
    }
    if (counted < moves.size()) {
        listener_->remark("perft stopped after " + std::to_string(counted) + " of " + std::to_string(moves.size()) +
                          " moves; " + std::to_string(total) + " nodes counted");
    } else {
        out_.line("");
        out_.line("Nodes searched: " + std::to_string(total));
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        running_ = false;
    }
    stateChanged_.notify_all();
}

void SearchCore::runSearch() {
    Search& search = *search_;
    ModuleSearcher.Roots.filterCount = 0;
    for (const chess::Move& move : search.limits.searchMoves) {
        if (ModuleSearcher.Roots.filterCount >= RootSlots) break;
        ModuleSearcher.Roots.filter[ModuleSearcher.Roots.filterCount++] = LineMove{move.from, move.to, move.flags, move.promotion};
    }
    search.nodesAtStart = ModuleSearcher.SearchNodes;
    search.snapshotUpdates = ModuleSearcher.Roots.updates;
    liveNodes_.store(0, std::memory_order_relaxed);
    searching_ = true;
    Eng9(search.record.data());
    searching_ = false;
    ModuleSearcher.Roots.filterCount = 0;
    const Clock::time_point returned = Clock::now();

    std::unique_lock<std::mutex> lock(stateMutex_);
    if (search.stopSent) costs_.unwind(millisecondsBetween(*search.stopSent, returned));
    if (search.answered) {
        // The move went out at the watchdog; the search has unwound since.
        running_ = false;
        lock.unlock();
        stateChanged_.notify_all();
        return;
    }
    SearchOutcome outcome = outcomeOf(search, readRoots(), false);
    if (search.limits.multiPv > 1 && !outcome.roots.empty() && ModuleSearcher.Roots.updates != search.rankedUpdates) {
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
    // Read from the engine on its own thread; a move given at the watchdog has what the clock reads saw.
    outcome.stats.selectiveDepth = early ? search.selectiveDepth : std::max(search.selectiveDepth, int(ModuleSearcher.SelectiveDepth));
    outcome.stats.nodes = early ? liveNodes_.load(std::memory_order_relaxed) : ModuleSearcher.SearchNodes - search.nodesAtStart;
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
        if (const std::optional<size_t> pick = chooseSkillMove(outcome.roots, search.limits.skillLevel, random_)) {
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
    stats.selectiveDepth = ModuleSearcher.SelectiveDepth;
    stats.nodes = ModuleSearcher.SearchNodes - search.nodesAtStart;
    stats.elapsedMs = std::max<int64_t>(millisecondsBetween(search.start, Clock::now()), 0);
    return stats;
}

std::vector<RootReport> SearchCore::readRoots() const {
    std::vector<RootReport> roots;
    const int32_t n = std::min(ModuleSearcher.Roots.total, RootSlots);
    roots.reserve(size_t(n));
    for (int32_t j = 0; j < n; ++j) {
        RootReport root;
        root.move = hostMove(ModuleSearcher.Roots.lines[j][0]);
        root.value = ModuleSearcher.Roots.values[j];
        root.depth = ModuleSearcher.Roots.depths[j];
        for (int32_t i = 0; i < ModuleSearcher.Roots.lineLengths[j]; ++i) root.line.push_back(hostMove(ModuleSearcher.Roots.lines[j][i]));
        roots.push_back(std::move(root));
    }
    return roots;
}

void SearchCore::reportRanking(Search& search, const std::vector<RootReport>& roots) {
    const std::vector<RootReport> ranked =
        rankRootMoves(roots, search.reported ? std::optional<chess::Move>(search.best) : std::nullopt);
    const size_t shown = std::min(ranked.size(), size_t(search.limits.multiPv));
    listener_->ranking(stats(search), {ranked.begin(), ranked.begin() + long(shown)});
    search.rankedUpdates = ModuleSearcher.Roots.updates;
}

void SearchCore::sendStopLocked(Search& search) {
    if (!search.stopSent) search.stopSent = Clock::now();
    stopEngine();
}

void SearchCore::receive(int32_t code, const uint8_t* record) {
    if (!searching_ || !search_) return;
    Search& search = *search_;
    const Notification n = decodeNotification(code, 0, 0, record);
    // The reports and a move given at the watchdog go out one at a time: once the move is out, the
    // search has nothing more to say.
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (search.answered) return;
    search.selectiveDepth = std::max(search.selectiveDepth, int(ModuleSearcher.SelectiveDepth));
    if (n.code == NOTIFY_DEPTH) {
        // The iteration before has ended: its ranking goes out before the new one begins.
        if (search.limits.multiPv > 1 && n.depth > 1 && ModuleSearcher.Roots.updates != search.rankedUpdates)
            reportRanking(search, readRoots());
        const Clock::time_point now = Clock::now();
        search.iterationStarts.push_back(now);
        search.lastDepth = n.depth;
        if (!search.pondering()) {
            std::vector<int64_t> startsMs;
            for (const Clock::time_point& at : search.iterationStarts)
                startsMs.push_back(millisecondsBetween(search.planStart, at));
            if (const std::optional<std::string> why = core::stopAtIteration(search.limits.plan, startsMs)) {
                // No line for an iteration that is stopped as it begins. Eng3 is a single store, safe
                // from inside a notification: the search sees it at its next poll.
                listener_->remark(*why);
                search.hostStop = true;
                sendStopLocked(search);
                stateChanged_.notify_all();
                return;
            }
        }
        listener_->iterationStarted(stats(search));
    } else if (n.code == NOTIFY_CURRENT_MOVE) {
        const HostMoveBytes& m = n.rootMove;
        listener_->currentMove(stats(search), chess::Move{m.from, m.to, m.flags, m.promotion}, n.rootMoveNumber,
                               n.rootMoveCount);
    } else if (n.code == NOTIFY_BEST_MOVE) {
        const HostMoveBytes& m = n.line;
        search.best = chess::Move{m.from, m.to, m.flags, m.promotion};
        RootReport report{search.best, n.scoreValue, search.lastDepth, {search.best}};
        for (RootReport& root : readRoots())
            if (sameMove(root.move, search.best)) report = root;
        if (!search.reported) costs_.depthOne(millisecondsBetween(search.start, Clock::now()));
        search.reported = true;
        listener_->bestMove(stats(search), report);
        const bool mateFound = search.limits.mateMoves && n.scoreKind == 2 && n.scoreValue > 0 &&
                               n.scoreValue <= *search.limits.mateMoves;
        if (mateFound) {
            search.stopWanted = true;
            sendStopLocked(search);
        }
        stateChanged_.notify_all();
    }
}

void SearchCore::searchTick() {
    if (!searching_ || !search_) return;
    Search& search = *search_;
    liveNodes_.store(ModuleSearcher.SearchNodes - search.nodesAtStart, std::memory_order_relaxed);
    // A copy of the root moves for a move given at the watchdog, taken as their values change; a search
    // with no watchdog never needs it.
    if (search.limits.plan.lastResortMs && ModuleSearcher.Roots.updates != search.snapshotUpdates) {
        std::vector<RootReport> roots = readRoots();
        std::lock_guard<std::mutex> lock(stateMutex_);
        search.snapshot = std::move(roots);
        search.snapshotUpdates = ModuleSearcher.Roots.updates;
    }
    if (!search.limits.nodes || search.nodeStopSent) return;
    if (ModuleSearcher.SearchNodes - search.nodesAtStart < *search.limits.nodes) return;
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!search.reported) return;
    search.nodeStopSent = true;
    search.stopWanted = true;
    sendStopLocked(search);
    stateChanged_.notify_all();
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
        outcome = outcomeOf(search, search.snapshot, true);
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

int32_t SearchCore::onNotification(void* context, int32_t code, int32_t, int32_t, void* record) {
    static_cast<SearchCore*>(context)->receive(code, static_cast<const uint8_t*>(record));
    return 0;
}

} // namespace core
