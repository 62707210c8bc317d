// A searcher worker: the engine with one searcher of its own, given a game and its root list, then one
// root move at a time to search at a depth, as the coordinating worker's core hands them out. Its clock
// is the worker's own; as it reads it, it tells the coordinator how many nodes the job has taken. It
// also counts a perft's leaves below each root move, for the coordinator's `go perft`.
#include "engine/board/tables.h"
#include "engine/interface/import_position.h"
#include "engine/interface/platform.h"
#include "engine/movegen/generator.h"
#include "engine/search/root_search.h"
#include "engine/search/searcher.h"
#include "host/chess/board.h"

#include <emscripten.h>

#include <atomic>
#include <memory>

EM_JS(void, webProgress, (double nodes), { Module['korvaneProgress'](nodes); });
EM_JS(void, webPerftCount, (int moveIndex, double count), { Module['korvanePerftCount'](moveIndex, count); });

namespace {

// How often the clock is really read, and how often at most the coordinator hears of the nodes.
constexpr int ReadsPerRefresh = 64;
constexpr double ProgressEveryMs = 50;

std::atomic<int32_t> stopFlag{0};
std::unique_ptr<Searcher> searcher;
bool working = false;
uint64_t nodesAtJob = 0;
// The nodes the job may take, by the search's node limit; negative: no limit.
double nodeBudget = -1;
int readsLeft = 0;
uint32_t cachedTicks = 0;
double lastProgress = 0;

Searcher& theSearcher() {
    if (!searcher) {
        installGenerators();
        initTables();
        searcher = std::make_unique<Searcher>();
        searcher->stopRequested = &stopFlag;
    }
    return *searcher;
}

Move entryOf(const uint8_t* bytes) { return Move{bytes[0], bytes[1], bytes[2], bytes[3], 0}; }

} // namespace

extern "C" {

uint32_t webSearcherTicks() {
    if (working && nodeBudget >= 0 && double(searcher->SearchNodes - nodesAtJob) >= nodeBudget) stopFlag.store(1);
    if (--readsLeft > 0) return cachedTicks;
    readsLeft = ReadsPerRefresh;
    const double now = emscripten_get_now();
    cachedTicks = uint32_t(uint64_t(now));
    if (working && now - lastProgress >= ProgressEveryMs) {
        lastProgress = now;
        webProgress(double(searcher->SearchNodes - nodesAtJob));
    }
    return cachedTicks;
}

// The game and its root list, in the engine's order (four bytes a move): the search's first job here.
EMSCRIPTEN_KEEPALIVE void korvaneSearcherSetUp(const uint8_t* record, const uint8_t* moves, int count) {
    Searcher& s = theSearcher();
    importPosition(s, record);
    rebuildPosition(s.Pos);
    clearSearchTables(s);
    for (int j = 0; j < count; ++j) s.MoveStack[j] = entryOf(moves + 4 * j);
    s.MoveCount = count;
}

// Searches a root move at its place in the list to the depth, with the engine's hard limit counted
// from elapsedMs ago, and at most budget nodes (none when negative). Gives its value; the rest of the
// result is read with the calls below.
EMSCRIPTEN_KEEPALIVE int32_t korvaneSearcherRun(const uint8_t* move, int index, int depth, double elapsedMs,
                                                double limitMs, double budget) {
    Searcher& s = theSearcher();
    s.MoveStack[index] = entryOf(move);
    s.SelectiveDepth = 0;
    stopFlag.store(0);
    readsLeft = 0;
    s.searchStart = GetTickCount() - uint32_t(elapsedMs);
    s.searchTimeLimit = uint32_t(limitMs);
    nodesAtJob = s.SearchNodes;
    nodeBudget = budget;
    lastProgress = emscripten_get_now();
    working = true;
    const int32_t value = searchRootMove(s, index, depth);
    working = false;
    return value;
}

EMSCRIPTEN_KEEPALIVE double korvaneSearcherNodes() { return double(theSearcher().SearchNodes - nodesAtJob); }
EMSCRIPTEN_KEEPALIVE int korvaneSearcherSelectiveDepth() { return theSearcher().SelectiveDepth; }
// Whether the job stopped on the engine's hard time limit or its node budget, its value then meaning
// nothing.
EMSCRIPTEN_KEEPALIVE int korvaneSearcherStopped() { return stopFlag.load(); }
// The line below the root move (four bytes a move) into out, which has room for 64 moves; the count.
EMSCRIPTEN_KEEPALIVE int korvaneSearcherLine(uint8_t* out) {
    const Searcher& s = theSearcher();
    int count = 0;
    for (int32_t i = 1; i < s.PvLength[1] && count < 64; ++i, ++count) {
        const LineMove& move = s.PvTable[1][i];
        out[4 * count] = move.from;
        out[4 * count + 1] = move.to;
        out[4 * count + 2] = move.flags;
        out[4 * count + 3] = move.promotion;
    }
    return count;
}

// The leaves below each legal move of the position, in the host board's order, each told as counted.
EMSCRIPTEN_KEEPALIVE void korvaneSearcherPerft(const char* fen, int depth) {
    const chess::Board board = chess::Board::fromFen(fen);
    const std::vector<chess::Move> moves = board.legalMoves();
    for (size_t i = 0; i < moves.size(); ++i) {
        chess::Board next = board;
        next.apply(moves[i]);
        webPerftCount(int(i), double(chess::perft(next, depth - 1)));
    }
}
}
