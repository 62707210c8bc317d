/*
 * Scripted root jobs for the threaded core: each reads a copy of the test's script, then either
 * ends at once with a named or default value, or polls until its slot is stopped and waits while
 * the test holds unwinding. The mutex guards the script and the hold flag; jobsRunning_ counts
 * jobs inside runJob, held ones included.
 */
#include "scripted_core.h"

#include "engine/interface/platform.h"

#include <chrono>
#include <thread>

namespace scripted {

void Core::prepare(const Script& script) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = script;
}

void Core::holdUnwinding(bool hold) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = hold;
    }
    // Notified after the lock is dropped; each waiting job rechecks holding_ under the lock.
    released_.notify_all();
}

core::RootJobResult Core::runJob(Slot& slot, const core::RootJob& job) {
    jobsRunning_.fetch_add(1);
    if (job.depth == 1 && job.index == 0) searchesStarted_.fetch_add(1);
    Script script;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        script = script_;
    }
    core::RootJobResult result;
    result.nodes = 1000;
    const chess::Move move = jobMove(job);
    const RootValue* named = nullptr;
    for (const RootValue& value : script.values)
        if (value.move == move) named = &value;
    // Depth 1 ends for a named move or with finishDepthOne; deeper depths end only when
    // runUntilStopped is off.
    const bool ends = job.depth == 1 ? named != nullptr || script.finishDepthOne : !script.runUntilStopped;
    if (ends) {
        result.value = named ? named->value : -100;
        result.line = named && !named->line.empty() ? named->line : std::vector<chess::Move>{move};
    } else {
        // Searching, a node at a time, until stopped; then unwinding as slowly as the test says.
        while (slot.stop.load() == 0) {
            GetTickCount();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [this] { return !holding_; });
    }
    jobsRunning_.fetch_sub(1);
    return result;
}

} // namespace scripted
