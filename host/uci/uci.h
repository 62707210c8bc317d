// korvane-uci's protocols on streams: UCI until `quit` or the end of the input, or the xboard protocol
// when the first command is `xboard`, with the engine linked into the program. Returns the process exit
// code. Only one front end may run in a process at a time, since the engine and its notifications are
// the process's.
#pragma once

#include <iosfwd>

int runUci(std::istream& in, std::ostream& out);
