// korvane: the project's command-line tool.
#include "commands.h"
#include "options.h"

#include "host/module/engine_module.h"
#include "host/uci/uci.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Printed to standard output in three cases: with no command (exit 2), for help (exit 0) and after
// an unknown command (exit 2).
void printUsage() {
    std::puts("usage: korvane [--module PATH] COMMAND [OPTIONS]\n"
              "  think [--fen FEN] [--moves ...] [--depth N | --clock S [--inc S] [--movestogo N] | --unlimited]\n"
              "        [--threads N]  load Korvane.eng as a host does and print its thinking (--threads: the\n"
              "                       engine linked in, on N threads)\n"
              "  info                 load Korvane.eng and print its name, author and country\n"
              "  perft N [--fen FEN] [--moves ...] [--divide]\n"
              "                       leaves of the legal move tree, from the engine's own generator\n"
              "  perft-suite [--file EPD] [--max-leaves N] [--depth N]\n"
              "                       check an EPD file of published perft counts\n"
              "  uci                  speak UCI on standard input and output (as korvane-uci does)\n"
              "  bench [--depth N]    search a fixed set of positions (each at its own depth unless --depth);\n"
              "                       the total node count signs the search\n"
              "  simulate-threads LOG... [--threads 2,4,8]\n"
              "                       the speedup of many threads, from the root moves' node counts that\n"
              "                       korvane-uci's debug on logs\n"
              "  --version            print the version");
}

// Prints the strings from three entry points under the labels name, author and country. Anything
// thrown while loading the module reaches main's handler.
int runInfo(const std::string& modulePath) {
    EngineModule module(modulePath);
    const EngineEntries& eng = module.entries();
    std::printf("name    %s\nauthor  %s\ncountry %s\n", eng.eng7(), eng.eng6(), eng.eng18());
    return 0;
}

} // namespace

// The exit code is 2 for usage problems, 1 for any other std::exception, and otherwise whatever
// the subcommand returns.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string modulePath = defaultModulePath();
    // --module is read only as the first two arguments. For example, `korvane --module x.eng think
    // --depth 3` gives module x.eng, command think and rest {--depth, 3}. A lone `--module` is not
    // consumed and falls through as an unknown command.
    if (args.size() >= 2 && args[0] == "--module") {
        modulePath = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        printUsage();
        return 2;
    }
    const std::string command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (command == "think") return runThink(modulePath, rest);
        if (command == "info") return runInfo(modulePath);
        if (command == "perft") return runPerft(rest);
        if (command == "perft-suite") return runPerftSuite(rest);
        if (command == "bench") return runBench(rest);
        if (command == "simulate-threads") return runSimulateThreads(rest);
        // The UCI session uses the linked-in front end on the process's own streams and ignores
        // modulePath.
        if (command == "uci") return runUci(std::cin, std::cout);
        if (command == "--version") {
            std::printf("korvane %s\n", KORVANE_VERSION);
            return 0;
        }
        if (command == "help" || command == "--help" || command == "-h") {
            printUsage();
            return 0;
        }
        std::fprintf(stderr, "korvane: unknown command '%s'\n", command.c_str());
        printUsage();
        return 2;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "korvane: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvane: %s\n", error.what());
        return 1;
    }
}
