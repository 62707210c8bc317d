// The web build's session: korvane-uci's UCI session (host/uci) over a search core whose work the
// worker's main loop (web_main.cpp) runs on its only thread. While the work runs, the engine's clock
// reads pause it every few milliseconds and hand the session the lines that came meanwhile.
#pragma once

#include <string>

namespace web {

enum class Next { Nothing, Work, Quit };

void startSession();

void addInput(std::string line);
void endInput();
bool hasInput();
bool inputEnded();

// Handles the next input line while no work runs: what the main loop must do next. Quit also follows
// an error no command answers; failed() then says so.
Next handleNextLine();
bool failed();
// Runs the work the last line started (a search or a perft), pausing inside it.
void runWork();
// The input has ended with no work running: a move held back for a stop goes out.
void finishInput();

// While work runs: the clock (deadlines and the node limit, at every refresh of the tick counter) and
// the input that arrived (at every pause).
void onClock();
void onPause();

} // namespace web
