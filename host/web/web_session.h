// The web build's session: korvane-uci's UCI session over the shared core, on the worker's one thread,
// driven by events: each line that arrives, each result a searcher worker sends, and the clock's tick.
// The search itself runs in other workers (web_searcher.cpp), one per searcher of the core, which the
// page's side of the engine (korvane-port.js) starts, feeds and ends on this session's word. Nothing
// here ever waits: a command that needs the engine while work runs waits in the queue until the work
// has ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace web {

void startSession();
void addInput(const std::string& line);
void endInput();
// The clock's tick: the time rules and the watchdog.
void tick();
// A searcher worker's news about the job it was given (seq tells a job from the ones before it).
void jobProgress(int slot, uint32_t seq, uint64_t nodes);
void jobDone(int slot, uint32_t seq, int32_t value, uint64_t nodes, int selectiveDepth, const uint8_t* line,
             int lineMoves, bool stopped);
void perftCount(int slot, uint32_t seq, int moveIndex, uint64_t count);
void perftDone(int slot, uint32_t seq);

} // namespace web
