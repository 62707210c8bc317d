// The web build's entry points and its host library. One WebAssembly module serves two kinds of worker:
// the coordinating worker runs the UCI session (web_session.cpp) and is called for every line, every
// searcher's message and the clock's tick; each searcher worker searches the root moves it is given
// (web_searcher.cpp). Nothing ever waits or pauses inside the module: a search that is no longer wanted
// ends with its worker.
#include "web_session.h"

#include "platform/morlix32.h"

#include <emscripten.h>

namespace {

MorlixNotificationHandler notificationHandler = nullptr;
void* notificationContext = nullptr;
MorlixTickCounter tickCounter = nullptr;
void* tickContext = nullptr;

} // namespace

extern "C" {

void morlixSetNotificationHandler(MorlixNotificationHandler handler, void* context) {
    notificationContext = context;
    notificationHandler = handler;
}

int32_t Func3(int32_t code, int32_t hostParam1, int32_t hostParam2, void* record) {
    if (notificationHandler == nullptr) return 0;
    return notificationHandler(notificationContext, code, hostParam1, hostParam2, record);
}

void morlixSetTickCounter(MorlixTickCounter counter, void* context) {
    tickContext = context;
    tickCounter = counter;
}

uint32_t webSearcherTicks();

// The engine reads it at every node: in a searcher worker it also tells the coordinator its progress.
uint32_t GetTickCount(void) {
    if (tickCounter != nullptr) return tickCounter(tickContext);
    return webSearcherTicks();
}

// The coordinating worker's side.
EMSCRIPTEN_KEEPALIVE void korvaneStart() { web::startSession(); }
EMSCRIPTEN_KEEPALIVE void korvaneLine(const char* line) { web::addInput(line); }
EMSCRIPTEN_KEEPALIVE void korvaneEndInput() { web::endInput(); }
EMSCRIPTEN_KEEPALIVE void korvaneTick() { web::tick(); }
EMSCRIPTEN_KEEPALIVE void korvaneJobProgress(int slot, uint32_t seq, double nodes) {
    web::jobProgress(slot, seq, uint64_t(nodes));
}
EMSCRIPTEN_KEEPALIVE void korvaneJobDone(int slot, uint32_t seq, int32_t value, double nodes, int selectiveDepth,
                                         const uint8_t* line, int lineMoves, int stopped) {
    web::jobDone(slot, seq, value, uint64_t(nodes), selectiveDepth, line, lineMoves, stopped != 0);
}
EMSCRIPTEN_KEEPALIVE void korvanePerftCount(int slot, uint32_t seq, int moveIndex, double count) {
    web::perftCount(slot, seq, moveIndex, uint64_t(count));
}
EMSCRIPTEN_KEEPALIVE void korvanePerftDone(int slot, uint32_t seq) { web::perftDone(slot, seq); }
}
