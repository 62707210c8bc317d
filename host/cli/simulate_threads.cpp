// simulate-threads: how fast korvane-uci's root scheduler would search with many threads, from what one
// search said of each root move (the `info string root moves at depth D: ...` lines of `debug on`).
// Each root move's search at each depth takes, on any thread, the time its node count says; the real
// scheduler hands the moves out to N simulated searchers and takes their logged values back as each
// finishes. One thread's time is the sum of all; N threads' is when the last iteration ends.
#include "commands.h"
#include "options.h"

#include "host/core/root_scheduler.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <queue>
#include <sstream>

namespace {

struct Logged {
    uint64_t nodes = 0;
    int32_t value = 0;
};

// One search: its root moves in the engine's order, and per depth what each move's search gave.
struct LoggedSearch {
    std::vector<std::string> moves;
    std::vector<std::vector<Logged>> depths; // depths[d - 1][move]
};

// The searches of a log, each beginning with its depth 1; an iteration cut short ends its search.
std::vector<LoggedSearch> readLog(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw UsageError("cannot open " + path);
    const std::string marker = "info string root moves at depth ";
    std::vector<LoggedSearch> searches;
    bool cut = false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(marker, 0) != 0) continue;
        std::istringstream words(line.substr(marker.size()));
        int depth = 0;
        char colon = 0;
        words >> depth >> colon;
        if (depth == 1) {
            searches.emplace_back();
            cut = false;
        }
        if (searches.empty() || cut || depth != int(searches.back().depths.size()) + 1) continue;
        LoggedSearch& search = searches.back();
        std::vector<std::string> moves;
        std::vector<Logged> logged;
        std::string move, nodes, value;
        while (words >> move >> nodes >> value) {
            if (value == "-") cut = true;
            moves.push_back(move);
            logged.push_back({std::stoull(nodes), value == "-" ? 0 : std::stoi(value)});
        }
        if (cut) continue;
        if (depth == 1) search.moves = moves;
        search.depths.push_back(logged);
    }
    std::erase_if(searches, [](const LoggedSearch& search) { return search.depths.empty(); });
    return searches;
}

struct Simulated {
    uint64_t time = 0;     // in nodes
    uint64_t headPath = 0; // the moves at the head of each iteration's list, one after another
};

// The search on the threads. The move at the head of an iteration's list is its last iteration's best:
// it can only start once that iteration has ended, so those moves follow one another on any number of
// threads.
Simulated simulate(const LoggedSearch& search, int threads) {
    std::vector<chess::Move> moves;
    for (size_t m = 0; m < search.moves.size(); ++m) moves.push_back(chess::Move{uint8_t(m), uint8_t(m >> 8), 0, 0});
    core::RootScheduler scheduler(moves, {int(search.depths.size()), std::nullopt, std::nullopt}, threads);
    std::vector<core::RootEvent> events;
    scheduler.begin(events);
    using Running = std::pair<uint64_t, core::RootJob>; // when it ends
    const auto later = [](const Running& a, const Running& b) { return a.first > b.first; };
    std::priority_queue<Running, std::vector<Running>, decltype(later)> running(later);
    Simulated result;
    uint64_t now = 0;
    for (;;) {
        while (int(running.size()) < threads) {
            const std::optional<core::RootJob> job = scheduler.nextJob(0, events);
            if (!job) break;
            const uint64_t cost = search.depths[size_t(job->depth - 1)][size_t(job->move)].nodes;
            if (job->index == 0) result.headPath += cost;
            running.push({now + cost, *job});
        }
        if (running.empty()) {
            result.time = now;
            return result;
        }
        const auto [end, job] = running.top();
        running.pop();
        now = end;
        const Logged& logged = search.depths[size_t(job.depth - 1)][size_t(job.move)];
        scheduler.finish(job, {logged.value, logged.nodes, 0, {}}, 0, events);
    }
}

} // namespace

int runSimulateThreads(const std::vector<std::string>& args) {
    std::vector<std::string> logs;
    std::vector<int> threadCounts = {2, 4, 8, 16, 32, 64};
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--threads") {
            threadCounts.clear();
            std::istringstream list(optionText(args, i));
            std::string count;
            while (std::getline(list, count, ',')) threadCounts.push_back(int(parseNumber("a thread count", count, 1, 256)));
        } else {
            logs.push_back(args[i]);
        }
    }
    if (logs.empty()) throw UsageError("simulate-threads needs a log of korvane-uci's debug output");
    std::vector<LoggedSearch> searches;
    for (const std::string& log : logs)
        for (LoggedSearch& search : readLog(log)) searches.push_back(std::move(search));
    if (searches.empty()) throw UsageError("no searches with root move lines in the logs");

    uint64_t single = 0;
    for (const LoggedSearch& search : searches)
        for (const std::vector<Logged>& depth : search.depths)
            for (const Logged& logged : depth) single += logged.nodes;
    std::printf("%zu searches, %llu nodes on one thread\n", searches.size(), static_cast<unsigned long long>(single));
    // No thread count beats the heads of the lists one after another, nor the whole shared evenly.
    std::printf("threads  speedup  efficiency  bound  heads of the lists\n");
    for (const int threads : threadCounts) {
        uint64_t time = 0, heads = 0;
        for (const LoggedSearch& search : searches) {
            const Simulated simulated = simulate(search, threads);
            time += simulated.time;
            heads += simulated.headPath;
        }
        const double speedup = double(single) / double(time);
        const double bound = double(single) / double(std::max(heads, single / uint64_t(threads)));
        std::printf("%7d  %7.2f  %9.0f%%  %5.2f  %5.1f%%\n", threads, speedup, 100.0 * speedup / threads, bound,
                    100.0 * double(heads) / double(single));
    }
    return 0;
}
