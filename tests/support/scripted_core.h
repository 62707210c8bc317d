// Test fixture: korvane-uci's core with the real engine's root list, whose searchers do what the test
// says instead of searching: give the named root moves their values at depth 1, give the other moves a
// low value or wait for a stop, wait for a stop at the deeper depths, and take as long to unwind as the
// test lets them. It lets the core's time rules be tested without depending on how fast the machine
// searches.
#pragma once

#include "host/core/threaded_core.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace scripted {

struct RootValue {
    chess::Move move;
    int32_t value;
    std::vector<chess::Move> line; // the move first; empty: the move alone
};

struct Script {
    std::vector<RootValue> values; // at depth 1 (and deeper when deeper searches end)
    bool finishDepthOne = false;   // the other moves get a low value at depth 1, instead of waiting for a stop
    bool runUntilStopped = true;   // the deeper depths wait for a stop, instead of repeating depth 1's values
};

class Core : public core::ThreadedCore {
public:
    using ThreadedCore::ThreadedCore;

    // Set before the go.
    void prepare(const Script& script);
    // Holds a stopped search until released, as an engine slow to unwind.
    void holdUnwinding(bool hold);
    bool searchRunning() const { return jobsRunning_.load() > 0; }
    int searchesStarted() const { return searchesStarted_.load(); }

private:
    core::RootJobResult runJob(Slot& slot, const core::RootJob& job) override;

    std::mutex mutex_;
    std::condition_variable released_;
    Script script_;
    bool holding_ = false;
    std::atomic<int> jobsRunning_{0};
    std::atomic<int> searchesStarted_{0};
};

} // namespace scripted
