// perft: leaf counts of the legal move tree from the engine's own generator.
#include "commands.h"
#include "inprocess_engine.h"
#include "options.h"

#include "host/chess/game_record.h"
#include "host/module/notification.h"
#include "movegen/perft.h"
#include "search/searcher.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Measures from construction on the steady clock, so changes to the wall clock do not affect it;
// seconds() gives the elapsed time as a fraction.
struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// Callback for perftDivide, which gets a null context here. It copies the engine's move into host
// move bytes so that moveText prints it as the module paths print moves, then prints that root
// move's leaf count.
void printDivided(void*, const Move& move, uint64_t count) {
    const HostMoveBytes bytes{move.from, move.to, move.flags, move.promotion};
    std::printf("%s: %llu\n", moveText(bytes).c_str(), static_cast<unsigned long long>(count));
}

} // namespace

int runPerft(const std::vector<std::string>& args) {
    std::string fen(chess::InitialFen);
    std::vector<std::string> moves;
    // -1 means no depth given yet: the first argument not starting with "--" becomes the depth,
    // and any later one falls through to the unknown-argument error.
    long depth = -1;
    bool divide = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--fen") fen = optionText(args, i);
        else if (args[i] == "--divide") divide = true;
        else if (args[i] == "--moves") {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) moves.push_back(args[++i]);
        } else if (depth < 0 && args[i].rfind("--", 0) != 0) {
            // Accepted range is 0 to 20; the value stays a long and is narrowed to int32_t only at
            // the perft call.
            depth = parseNumber("the perft depth", args[i], 0, 20);
        } else throw UsageError("perft: unknown argument '" + args[i] + "'");
    }
    if (depth < 0) throw UsageError("perft needs a depth");
    // The --moves list is played from the FEN first, so the count starts from the position after
    // those moves.
    chess::GameRecord record(chess::playGame(fen, moves));
    const auto searcher = std::make_unique<Searcher>();
    loadEnginePosition(*searcher, record);
    // Started after the position is loaded, so only the tree walk is timed.
    const Timer timer;
    const uint64_t leaves = divide ? perftDivide(*searcher, int32_t(depth), printDivided, nullptr)
                                   : perft(*searcher, int32_t(depth));
    // A zero duration prints a rate of 0 rather than dividing by zero. For example, 4865609 leaves
    // in 0.500 s prints 9.7 M leaves/s.
    const double seconds = timer.seconds();
    std::printf("perft %ld: %llu leaves in %.3f s (%.1f M leaves/s)\n", depth,
                static_cast<unsigned long long>(leaves), seconds, seconds > 0 ? double(leaves) / seconds / 1e6 : 0.0);
    return 0;
}

// Runs an EPD file of "FEN ;D1 n ;D2 n ..." lines, each position to the deepest listed depth whose
// count stays within the leaf cap.
int runPerftSuite(const std::vector<std::string>& args) {
    // Default suite path comes from the KORVANE_PERFT_SUITE macro; --file replaces it.
    std::string path = KORVANE_PERFT_SUITE;
    unsigned long long maxLeaves = 500000;
    long maxDepth = 20;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--file") path = optionText(args, i);
        else if (args[i] == "--max-leaves") maxLeaves = static_cast<unsigned long long>(optionNumber(args, i, 1, 1L << 62));
        else if (args[i] == "--depth") maxDepth = optionNumber(args, i, 1, 20);
        else throw UsageError("perft-suite: unknown argument '" + args[i] + "'");
    }
    std::ifstream file(path);
    if (!file) throw UsageError("cannot open " + path);
    std::string line;
    int positions = 0, failures = 0;
    uint64_t totalLeaves = 0;
    const Timer timer;
    const auto searcher = std::make_unique<Searcher>();
    while (std::getline(file, line)) {
        // A line with no ';' has no counts and is skipped. The FEN is everything before the first
        // ';'.
        const size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) continue;
        const std::string fen = line.substr(0, semicolon);
        // The stream starts at the ';' itself, so the first field getline yields is empty; sscanf
        // fails on it and it is ignored.
        std::istringstream counts(line.substr(semicolon));
        std::string field;
        long depth = 0;
        unsigned long long expected = 0;
        while (std::getline(counts, field, ';')) {
            unsigned d = 0;
            unsigned long long n = 0;
            // Each field that parses and fits both caps replaces the previous pick, so the last
            // such field wins. With ";D1 20 ;D2 400 ;D3 8902 ;D4 197281 ;D5 4865609" and the
            // 500000 cap, depth 4 with 197281 is chosen.
            if (std::sscanf(field.c_str(), " D%u %llu", &d, &n) == 2 && long(d) <= maxDepth && n <= maxLeaves) {
                depth = long(d);
                expected = n;
            }
        }
        // A line where no field fits the caps is skipped and does not count as a position.
        if (depth == 0) continue;
        chess::GameRecord record(chess::playGame(fen, {}));
        loadEnginePosition(*searcher, record);
        const uint64_t leaves = perft(*searcher, int32_t(depth));
        totalLeaves += leaves;
        ++positions;
        if (leaves != expected) {
            ++failures;
            std::printf("FAIL %s depth %ld: %llu, expected %llu\n", fen.c_str(), depth,
                        static_cast<unsigned long long>(leaves), expected);
        }
    }
    std::printf("%d positions, %d failed, %llu leaves in %.2f s\n", positions, failures,
                static_cast<unsigned long long>(totalLeaves), timer.seconds());
    // Exits with 1 on any mismatch, and also when no position ran, for example an empty file or
    // every count over the cap.
    return failures == 0 && positions > 0 ? 0 : 1;
}
