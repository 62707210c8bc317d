#include "threaded_core.h"

#include "platform/morlix32.h"

namespace core {

// The worker thread runs a perft to its end or its stop without pausing.
void pauseDuringWork() {}

ThreadedCore::ThreadedCore(Output& out) : SearchCore(out) { morlixSetTickCounter(&ThreadedCore::readClock, this); }

ThreadedCore::~ThreadedCore() {
    requestStop(true);
    join();
    releaseHeld();
    morlixSetTickCounter(nullptr, nullptr);
}

namespace {

// A searcher reads the clock at every node; it really reads it, and tells the core its nodes, at one
// read in this many: a few microseconds apart.
constexpr int ReadsPerRefresh = 32;
thread_local int readsLeft = 0;
thread_local uint32_t lastTicks = 0;

} // namespace

uint32_t ThreadedCore::readClock(void* context) {
    Slot* slot = currentSlot();
    if (slot != nullptr && --readsLeft > 0) return lastTicks;
    readsLeft = ReadsPerRefresh;
    if (slot != nullptr) static_cast<ThreadedCore*>(context)->searchTick(*slot);
    const auto sinceBoot = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    lastTicks = uint32_t(uint64_t(sinceBoot.count()));
    return lastTicks;
}

void ThreadedCore::launch() {
    join();
    const bool search = pendingWork() == Work::Search;
    worker_ = std::thread(&ThreadedCore::runWork, this);
    if (search) supervisor_ = std::thread(&ThreadedCore::supervise, this);
}

void ThreadedCore::runJobs() {
    // The first searcher works on this thread, the others each on a thread of its own.
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < slots_.size(); ++i) helpers.emplace_back(&ThreadedCore::serveJobs, this, i);
    serveJobs(0);
    for (std::thread& helper : helpers) helper.join();
}

void ThreadedCore::join() {
    if (worker_.joinable()) worker_.join();
    if (supervisor_.joinable()) supervisor_.join();
}

bool ThreadedCore::makeWay() {
    // A perft is finished, not stopped: a scripted session sees every count.
    if (!perftRunning()) requestStop(false);
    join();
    releaseHeld();
    return true;
}

bool ThreadedCore::abandon() {
    markAbandoned();
    requestStop(true);
    join();
    return true;
}

void ThreadedCore::endOfInput() {
    // Nobody is left to send a stop: a search that waits for it is stopped; other work is finished.
    if (searchWaitsForStop()) requestStop(false);
    join();
    releaseHeld();
}

void ThreadedCore::supervise() {
    std::unique_lock<std::mutex> lock(stateMutex_);
    while (running_) {
        // The searchers are stopped as the decision is taken; the move at the watchdog goes out here.
        if (checkStopLocked(Clock::now()) == StopAction::StopAndAnswer) {
            lock.unlock();
            answerNow();
            lock.lock();
            continue;
        }
        const Clock::time_point next = nextDeadlineLocked();
        if (next == Clock::time_point::max()) stateChanged_.wait(lock);
        else stateChanged_.wait_until(lock, next);
    }
}

void FinishedSearch::deliver(const SearchOutcome& outcome) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_ = outcome;
    }
    delivered_.notify_all();
}

SearchOutcome FinishedSearch::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    delivered_.wait(lock, [this] { return outcome_.has_value(); });
    return *outcome_;
}

} // namespace core
