// think: the engine thinks on one position, loaded as a host application loads it, and every
// notification is printed as it arrives; or, with --threads, the engine linked in searches on that
// many threads and the same lines are printed from its reports.
#include "commands.h"
#include "options.h"

#include "host/chess/game_record.h"
#include "host/core/threaded_core.h"
#include "host/module/engine_module.h"
#include "host/module/notification.h"
#include "interface/host_records.h"
#include "interface/host_score.h"
#include "interface/notify.h"
#include "platform/morlix32.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Shared with printNotification through its context pointer. depth holds the last NOTIFY_DEPTH
// value, so move and best lines can be labelled with it. best keeps the latest best-move
// notification for the final summary.
struct ThinkState {
    // Reset again just before eng9, so the elapsed time excludes loading the module and the eng1
    // call.
    Clock::time_point start = Clock::now();
    int depth = 0;
    std::optional<Notification> best;

    long elapsedMs() const {
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
};

// Kind 2 is a mate, and the sign of the value tells who mates: 2 prints "mate in 2" and -3 prints
// "mated in 3". Any other kind is shown in pawns from hundredths, so 137 prints "+1.37".
std::string scoreText(int scoreKind, int scoreValue) {
    char text[32];
    if (scoreKind == 2) {
        std::snprintf(text, sizeof text, scoreValue > 0 ? "mate in %d" : "mated in %d",
                      scoreValue > 0 ? scoreValue : -scoreValue);
    } else {
        std::snprintf(text, sizeof text, "%+.2f", scoreValue / 100.0);
    }
    return text;
}

std::string scoreText(const Notification& n) { return scoreText(n.scoreKind, n.scoreValue); }

// Converts the engine's own value with hostScore into the same kind and value pair, so the
// threaded path prints scores exactly as the module path does.
std::string scoreText(int32_t value) {
    const HostScore shown = hostScore(value);
    return scoreText(shown.kind, shown.value);
}

// The engine linked in, on several threads: its reports printed as the module's notifications are.
class ThinkPrinter : public core::SearchListener {
public:
    void iterationStarted(const core::SearchStats& stats) override { std::printf("depth %d\n", stats.depth); }
    void currentMove(const core::SearchStats& stats, const chess::Move& move, int number, int count) override {
        std::printf("  depth %d  move %d/%d %s\n", stats.depth, number, count, chess::moveToUci(move).c_str());
    }
    // The seconds are rounded to the nearest whole second: 1499 ms shows 1 s and 1500 ms shows 2
    // s. The flush makes each line appear while the search is still running.
    void bestMove(const core::SearchStats& stats, const core::RootReport& best) override {
        std::printf("  depth %d  best %s  score %s  time %lld s (%lld ms)\n", stats.depth,
                    chess::moveToUci(best.move).c_str(), scoreText(best.value).c_str(),
                    static_cast<long long>((stats.elapsedMs + 500) / 1000), static_cast<long long>(stats.elapsedMs));
        std::fflush(stdout);
    }
    void ranking(const core::SearchStats&, const std::vector<core::RootReport>&) override {}
    void remark(const std::string& text) override { std::printf("  (%s)\n", text.c_str()); }
    // Hands the outcome to finished, which thinkInProcess blocks on.
    void searchFinished(const core::SearchOutcome& result) override { finished.deliver(result); }

    core::FinishedSearch finished;
};

int thinkInProcess(const chess::Game& game, const core::SearchPlan& plan, int threads) {
    core::Output output([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    core::ThreadedCore core(output);
    ThinkPrinter printer;
    // The listener is set before the search starts, so every report reaches the printer. It is
    // cleared only after makeWay, before the local printer is destroyed.
    core.setListener(&printer);
    core.setThreads(threads);
    std::printf("%s by %s, %d threads\nposition %s\nthinking\n", core.engineName().c_str(),
                core.engineAuthor().c_str(), threads, game.current.fen().c_str());
    core::SearchLimits limits;
    limits.plan = plan;
    core.startSearch(game, limits);
    const core::SearchOutcome outcome = printer.finished.wait();
    core.makeWay();
    core.setListener(nullptr);
    // The front of roots is taken as the chosen move's report; with no roots, no bestmove line is
    // printed.
    const core::RootReport* chosen = outcome.roots.empty() ? nullptr : &outcome.roots.front();
    // If a move exists but there is no root report, or there are legal moves but no move, nothing
    // is printed.
    if (outcome.move && chosen) {
        std::printf("bestmove %s  score %s  (%lld ms, %llu nodes)\n", chess::moveToUci(*outcome.move).c_str(),
                    scoreText(chosen->value).c_str(), static_cast<long long>(outcome.stats.elapsedMs),
                    static_cast<unsigned long long>(outcome.stats.nodes));
    } else if (game.current.legalMoves().empty()) {
        std::printf("no legal move: %s\n", game.current.inCheck() ? "checkmate" : "stalemate");
    }
    return 0;
}

// Registered as the notification handler. It decodes the record bytes into a Notification, prints
// one line per code, flushes, and always returns 0.
int32_t printNotification(void* context, int32_t code, int32_t hostParam1, int32_t hostParam2, void* record) {
    auto& state = *static_cast<ThinkState*>(context);
    const Notification n = decodeNotification(code, hostParam1, hostParam2, static_cast<const uint8_t*>(record));
    switch (code) {
    case NOTIFY_START:
        std::printf("thinking\n");
        break;
    case NOTIFY_DEPTH:
        state.depth = n.depth;
        std::printf("depth %d\n", n.depth);
        break;
    case NOTIFY_CURRENT_MOVE:
        std::printf("  depth %d  move %d/%d %s\n", state.depth, n.rootMoveNumber, n.rootMoveCount,
                    moveText(n.rootMove).c_str());
        break;
    case NOTIFY_BEST_MOVE:
        // Each best-move notification overwrites the last, so the summary shows the final one.
        state.best = n;
        std::printf("  depth %d  best %s  score %s  time %u s (%ld ms)\n", state.depth, moveText(n.line).c_str(),
                    scoreText(n).c_str(), unsigned(n.elapsedSeconds), state.elapsedMs());
        break;
    default:
        std::printf("notification %d\n", code);
        break;
    }
    std::fflush(stdout);
    return 0;
}

void printUsage() {
    std::puts("usage: korvane think [--fen FEN] [--moves M1 M2 ...] [--depth N | --clock SECONDS [--inc SECONDS]\n"
              "                     [--movestogo N] | --unlimited] [--threads N]\n"
              "  Searches the position (the initial position by default) to depth 6 unless told otherwise.\n"
              "  --threads N: the engine linked in searches on N threads (1 to 256) instead of the module.");
}

} // namespace

int runThink(const std::string& modulePath, const std::vector<std::string>& args) {
    std::string fen(chess::InitialFen);
    std::vector<std::string> moves;
    // timeMode is 2 for a fixed depth, 1 for a clock and 0 for unlimited. The last of --depth,
    // --clock and --unlimited decides the mode, but depth and the clock values keep whatever was
    // given. For example, "--depth 8 --unlimited" searches in mode 0, with depth still 8.
    int16_t timeMode = 2, depth = 6, movesToGo = chess::MovesToGoNone;
    int32_t clockSeconds = 0, incrementSeconds = 0;
    // Only the presence of --threads selects the in-process engine instead of the module.
    std::optional<int> threads;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--fen") fen = optionText(args, i);
        else if (arg == "--moves") {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) moves.push_back(args[++i]);
        } else if (arg == "--depth") {
            timeMode = 2;
            depth = int16_t(optionNumber(args, i, 0, 63));
        } else if (arg == "--clock") {
            timeMode = 1;
            clockSeconds = int32_t(optionNumber(args, i, 0, 1000000));
        } else if (arg == "--inc") {
            incrementSeconds = int32_t(optionNumber(args, i, 0, 100000));
        } else if (arg == "--movestogo") {
            movesToGo = int16_t(optionNumber(args, i, 1, 1000));
        } else if (arg == "--unlimited") {
            timeMode = 0;
        } else if (arg == "--threads") {
            threads = int(optionNumber(args, i, 1, core::MaxThreads));
        } else if (arg == "--help") {
            // --help prints the usage and returns at once; arguments after it are not checked.
            printUsage();
            return 0;
        } else {
            throw UsageError("think: unknown argument '" + arg + "'");
        }
    }

    // The moves are played once, and both paths search the resulting game.
    const chess::Game game = chess::playGame(fen, moves);
    if (threads) {
        core::SearchPlan plan;
        plan.timeMode = timeMode;
        plan.fixedDepth = depth;
        plan.remainingSeconds = clockSeconds;
        plan.incrementSeconds = incrementSeconds;
        plan.movesToGo = movesToGo;
        return thinkInProcess(game, plan, *threads);
    }
    // The module receives the time settings inside the game record, while the threaded path
    // receives them through a SearchPlan.
    chess::GameRecord record(game);
    record.setTimeMode(timeMode);
    record.setFixedDepth(depth);
    record.setRemainingSeconds(clockSeconds);
    record.setIncrementSeconds(incrementSeconds);
    record.setMovesToGo(movesToGo);

    EngineModule module(modulePath);
    const EngineEntries& eng = module.entries();
    // Each buffer is sized to its record's minimum length and handed to eng1. All of them stay
    // alive until this function returns, after eng2.
    std::vector<uint8_t> best(HostRecord::BestMove::MinimumLength), current(HostRecord::CurrentMove::MinimumLength),
        depthRecord(HostRecord::Depth::MinimumLength), status(HostRecord::Status::MinimumLength);

    std::printf("%s %s by %s\nposition %s\n", eng.eng7(), eng.eng18(), eng.eng6(), game.current.fen().c_str());
    ThinkState state;
    // The handler is installed before eng1 and eng9, so notifications raised during them reach
    // printNotification. It is removed after eng2, because state is a local.
    morlixSetNotificationHandler(printNotification, &state);
    eng.eng1(best.data(), current.data(), depthRecord.data(), 0, status.data());
    state.start = Clock::now();
    eng.eng9(record.data());
    // The elapsed time covers only the eng9 call.
    const long elapsed = state.elapsedMs();
    eng.eng2();
    morlixSetNotificationHandler(nullptr, nullptr);

    if (state.best) {
        std::printf("bestmove %s  score %s  (%ld ms)\n", moveText(state.best->line).c_str(),
                    scoreText(*state.best).c_str(), elapsed);
    } else if (game.current.legalMoves().empty()) {
        std::printf("no legal move: %s\n", game.current.inCheck() ? "checkmate" : "stalemate");
    } else {
        // Reached when thinking produced no best move even though legal moves exist.
        std::printf("no best move reported (depth %d)\n", int(depth));
    }
    return 0;
}
