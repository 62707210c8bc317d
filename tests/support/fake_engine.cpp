/*
 * Stands in for the engine's exported entry points, so a search follows a script the test sets.
 * Eng1 keeps the best-move and depth records that later notifications are written into, so it has
 * to run before Eng9. Eng9 copies the script under its mutex and lists the root moves as
 * unsearched. It then announces depth 1, stores each scripted value in order and may report the
 * best as depth 1's move. After that it loops until Eng3 sets the stop flag, then waits while
 * unwinding is held; the running flag and the started count let the test see where the search
 * thread is.
 */
#include "fake_engine.h"

#include "engine/interface/host_records.h"
#include "engine/interface/notify.h"
#include "engine/interface/platform.h"
#include "engine/search/observation.h"
#include "engine/search/search_state.h"
#include "engine/search/searcher.h"

#include <chrono>
#include <mutex>
#include <thread>

// The engine's tables that the search core reads.
Searcher ModuleSearcher;

namespace {

// Guards script, since prepare writes it on the test's thread while Eng9 copies it on the search
// thread.
std::mutex scriptMutex;
fake::Search script;
std::atomic<bool> stopFlag{false};
std::atomic<bool> holding{false};
std::atomic<bool> running{false};
std::atomic<int> started{0};
uint8_t* bestRecord = nullptr;
uint8_t* depthRecord = nullptr;

LineMove lineMove(const chess::Move& move) { return {move.from, move.to, move.flags, move.promotion}; }

void notify(int32_t code, uint8_t* record) { Func3(code, 0, 0, record); }

} // namespace

namespace fake {

void prepare(const Search& search) {
    std::lock_guard<std::mutex> lock(scriptMutex);
    script = search;
}

void holdUnwinding(bool hold) { holding.store(hold); }
bool searchRunning() { return running.load(); }
int searchesStarted() { return started.load(); }

} // namespace fake

extern "C" {

int32_t Eng1(void* best, void*, void* depth, int32_t, void*) {
    bestRecord = static_cast<uint8_t*>(best);
    depthRecord = static_cast<uint8_t*>(depth);
    return 0;
}
int32_t Eng2() { return 0; }
void Eng3() { stopFlag.store(true); }
const char* Eng6() { return "Fake Author"; }
const char* Eng7() { return "Fake"; }

int32_t Eng9(void*) {
    fake::Search search;
    {
        std::lock_guard<std::mutex> lock(scriptMutex);
        search = script;
    }
    running.store(true);
    started.fetch_add(1);
    // Cleared at each start, so only an Eng3 that arrives after this point ends the loop below.
    stopFlag.store(false);
    ModuleSearcher.Roots.total = int32_t(search.rootMoves.size());
    for (size_t j = 0; j < search.rootMoves.size(); ++j) {
        // Depth 0 marks a root move as not yet searched; only the scripted values below raise it
        // to 1.
        ModuleSearcher.Roots.depths[j] = 0;
        ModuleSearcher.Roots.values[j] = 0;
        ModuleSearcher.Roots.lines[j][0] = lineMove(search.rootMoves[j]);
        ModuleSearcher.Roots.lineLengths[j] = 1;
    }
    HostRecord::writeU16(depthRecord, HostRecord::Depth::DepthValue, 1);
    notify(NOTIFY_DEPTH, depthRecord);
    const fake::RootValue* best = nullptr;
    for (const fake::RootValue& root : search.values) {
        for (size_t j = 0; j < search.rootMoves.size(); ++j) {
            if (!(search.rootMoves[j] == root.move)) continue;
            ModuleSearcher.Roots.values[j] = root.value;
            ModuleSearcher.Roots.depths[j] = 1;
            // An empty scripted line stands for the move alone, one entry long.
            const std::vector<chess::Move>& line = root.line.empty() ? std::vector<chess::Move>{root.move} : root.line;
            for (size_t i = 0; i < line.size(); ++i) ModuleSearcher.Roots.lines[j][i] = lineMove(line[i]);
            ModuleSearcher.Roots.lineLengths[j] = int32_t(line.size());
        }
        ModuleSearcher.Roots.updates += 1;
        ModuleSearcher.SearchNodes += 1000;
        GetTickCount();
        // Strictly greater keeps the first of equal values; with a2a4 -20, a2a3 35 and b1a3 5 the
        // best is a2a3.
        if (best == nullptr || root.value > best->value) best = &root;
    }
    if (search.report && best != nullptr) {
        // The value is written as 16 bits, so a negative one goes out as its two's-complement
        // pattern.
        HostRecord::writeU16(bestRecord, HostRecord::BestMove::ScoreValue, uint16_t(best->value));
        HostRecord::writeU16(bestRecord, HostRecord::BestMove::ScoreKind, 1);
        bestRecord[HostRecord::BestMove::Line] = best->move.from;
        bestRecord[HostRecord::BestMove::Line + 1] = best->move.to;
        bestRecord[HostRecord::BestMove::Line + 2] = best->move.flags;
        bestRecord[HostRecord::BestMove::Line + 3] = best->move.promotion;
        HostRecord::writeU16(bestRecord, HostRecord::BestMove::LineLength, 1);
        notify(NOTIFY_BEST_MOVE, bestRecord);
    }
    // The clock is read as a real search reads it, a node at a time.
    while (search.runUntilStopped && !stopFlag.load()) {
        ModuleSearcher.SearchNodes += 1;
        GetTickCount();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    while (holding.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running.store(false);
    return 0;
}

} // extern "C"
