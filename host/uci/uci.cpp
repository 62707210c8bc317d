/*
 * Runs the front end on two streams. Every output line is flushed at once. The first non-blank
 * command picks xboard or UCI, and a UCI session then handles that line and each one after it
 * until quit or the end of the input.
 */
#include "uci.h"

#include "host/core/threaded_core.h"
#include "uci_session.h"
#include "host/xboard/xboard.h"

#include <istream>
#include <ostream>

int runUci(std::istream& in, std::ostream& out) {
    core::Output output([&out](const std::string& text) { out << text << '\n' << std::flush; });
    try {
        core::ThreadedCore core(output);
        // The first command chooses the protocol: xboard's, or UCI for anything else.
        std::string line;
        std::vector<std::string> first;
        while (first.empty() && std::getline(in, line)) first = core::splitTokens(line);
        if (first.empty()) return 0;
        if (first.front() == "xboard") return runXboard(core, in);
        uci::Session session(core);
        do {
            if (session.handleLine(line) == uci::Session::Result::Quit) return 0;
        } while (std::getline(in, line));
        // The input ended without quit, so the core is told before the session and core go out of
        // scope.
        core.endOfInput();
        return 0;
    } catch (const std::exception& error) {
        // Any exception from the core or the session becomes an info string line and exit code 1.
        output.line(std::string("info string ") + error.what());
        return 1;
    }
}
