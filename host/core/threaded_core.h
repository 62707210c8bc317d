// The search core of korvane-uci: a search or a perft runs on a worker thread while the command thread
// reads on, a search's searchers each on a thread of their own, and a supervisor thread applies the time
// rules and stop requests to a running search.
#pragma once

#include "search_core.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace core {

class ThreadedCore : public SearchCore {
public:
    // Also takes the engine's clock: the node limit is checked as the searchers read it.
    explicit ThreadedCore(Output& out);
    ~ThreadedCore() override;

    bool makeWay() override;
    bool abandon() override;
    void endOfInput() override;

protected:
    void runJobs() override;

private:
    void launch() override;
    void supervise();
    void join();
    static uint32_t readClock(void* context);

    std::thread worker_;
    std::thread supervisor_;
};

// A search's outcome handed from the core's thread that ends the search to a thread that waits for it
// (a listener's searchFinished delivers it).
class FinishedSearch {
public:
    void deliver(const SearchOutcome& outcome);
    SearchOutcome wait();

private:
    std::mutex mutex_;
    std::condition_variable delivered_;
    std::optional<SearchOutcome> outcome_;
};

} // namespace core
