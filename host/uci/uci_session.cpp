/*
 * Drives one UCI game against the core. Each input line is split into tokens and read as a command
 * that sets options or the game, or asks the core to stop, search, perft or bench. The session is
 * the core's listener and turns its reports into info and bestmove lines. Commands that change the
 * game or start work call makeWay first and give Wait when it refuses. The clock history learns
 * from each go by the clock and from the time the finished search took.
 */
#include "uci_session.h"

#include <algorithm>
#include <stdexcept>

namespace uci {

namespace {

// A whole number from an option's value, or nothing.
std::optional<int64_t> optionNumber(const std::string& text) {
    // stoll skips leading spaces and takes a sign. Text left unread, such as "5x", gives nothing.
    // Empty text and numbers out of range throw and also give nothing.
    try {
        size_t used = 0;
        const int64_t value = std::stoll(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

// The game starts at the initial position with no moves, and the core reports to this session from
// now on.
Session::Session(core::SearchCore& core) : core_(core), game_(chess::playGame(chess::InitialFen, {})) {
    core_.setListener(this);
}

// Stops any running work as quit does, then detaches, so that no report reaches a destroyed
// session.
Session::~Session() {
    core_.requestStop(true);
    core_.makeWay();
    core_.setListener(nullptr);
}

Session::Result Session::handleLine(const std::string& text) {
    const std::vector<std::string> tokens = core::splitTokens(text);
    size_t at = 0;
    return handle(tokens, at);
}

// An unknown command skips only its own token, so "xyz isready" still answers readyok. Any other
// command ends the line: at is set past the tokens, so its arguments are never read as commands.
Session::Result Session::handle(const std::vector<std::string>& tokens, size_t& at) {
    for (; at < tokens.size(); ++at) {
        const std::string& command = tokens[at];
        if (command == "uci") handleUci();
        else if (command == "isready") line("readyok");
        else if (command == "setoption") handleSetOption(tokens, at + 1);
        else if (command == "stop") core_.requestStop(false);
        else if (command == "ponderhit") {
            // ponderHit's false means no ponder search was running to switch over.
            if (!core_.ponderHit()) info("ponderhit without a ponder search; ignored");
        } else if (command == "debug") {
            // In debug mode each iteration's end says what every root move's search cost.
            if (at + 1 < tokens.size()) core_.setNodeLog(core::lowercase(tokens[++at]) == "on");
        } else if (command == "register") {
        } else if (command == "quit") {
            // The running work ends at once; a search still plays its move.
            core_.requestStop(true);
            // makeWay's answer decides between Quit and Wait. On Wait, at is still on quit.
            return core_.makeWay() ? Result::Quit : Result::Wait;
        } else if (command == "ucinewgame" || command == "position" || command == "go" ||
                   (command == "bench" && core_.hasBench())) {
            // A search still running is stopped and answers with its own bestmove first, so that every
            // go is answered; a perft is finished.
            if (!core_.makeWay()) return Result::Wait;
            // Reached only once makeWay has let the core go idle, so the game and the engine are
            // not changed under a running search.
            if (command == "ucinewgame") newGame();
            else if (command == "position") handlePosition(tokens, at + 1);
            else if (command == "go") handleGo(tokens, at + 1);
            else {
                // bench's depth is the next token if it is a whole number, clamped to 0 to 30.
                // With no number it is 0.
                const int64_t depth = at + 1 < tokens.size() ? optionNumber(tokens[at + 1]).value_or(0) : 0;
                core_.runBench(int16_t(std::clamp<int64_t>(depth, 0, 30)));
            }
        } else {
            // The continue skips the end of the line below, so the next token is tried as a
            // command.
            info("unknown command '" + command + "' ignored");
            continue;
        }
        // The command took the rest of the line as its arguments.
        at = tokens.size();
        return Result::Done;
    }
    // An empty line, or one of unknown words only, is Done.
    return Result::Done;
}

// The option limits printed here come from the same constants the setters below check against.
void Session::handleUci() {
    // The program's version tells releases apart in rating lists and PGN headers.
    line("id name " + core_.engineName() + " " + KORVANE_VERSION);
    line("id author " + core_.engineAuthor());
    line("option name Move Overhead type spin default " + std::to_string(core::DefaultMoveOverheadMs) + " min 0 max " +
         std::to_string(core::MaxMoveOverheadMs));
    line("option name Clock type combo default Host var Host var Engine");
    line("option name MultiPV type spin default 1 min 1 max " + std::to_string(MaxMultiPv));
    line("option name Ponder type check default false");
    line("option name Threads type spin default 1 min 1 max " + std::to_string(core::MaxThreads));
    line("option name Skill Level type spin default " + std::to_string(core::MaxSkillLevel) + " min " +
         std::to_string(core::MinSkillLevel) + " max " + std::to_string(core::MaxSkillLevel));
    line("option name UCI_LimitStrength type check default false");
    line("option name UCI_Elo type spin default " + std::to_string(core::highestRating()) + " min " +
         std::to_string(core::lowestRating()) + " max " + std::to_string(core::highestRating()));
    line("uciok");
}

void Session::handleSetOption(const std::vector<std::string>& tokens, size_t at) {
    // setoption name <words> [value <words>]
    if (at >= tokens.size() || tokens[at] != "name") {
        info("setoption: expected 'name'");
        return;
    }
    // The name is every token between "name" and the first "value", lowercased so that options
    // match in any case. The value is everything after it, in its own case, and is empty without
    // "value". For example, "setoption name Move Overhead value 30" gives "move overhead" and
    // "30".
    const auto valueAt = std::find(tokens.begin() + long(at), tokens.end(), "value");
    const size_t valueIndex = size_t(valueAt - tokens.begin());
    const std::string name = core::lowercase(core::joinTokens(tokens, at + 1, valueIndex));
    const std::string value = valueIndex < tokens.size() ? core::joinTokens(tokens, valueIndex + 1, tokens.size()) : "";
    const std::optional<int64_t> number = optionNumber(value);
    if (name == "clock") {
        if (core::lowercase(value) == "host") clockRule_ = core::ClockRule::Host;
        else if (core::lowercase(value) == "engine") clockRule_ = core::ClockRule::Engine;
        else info("Clock: '" + value + "' is neither Host nor Engine");
    } else if (name == "move overhead") {
        // An out-of-range overhead is refused and the old one kept, where setSpin clamps instead.
        if (number && *number >= 0 && *number <= core::MaxMoveOverheadMs) moveOverheadMs_ = *number;
        else info("Move Overhead: '" + value + "' is not a number from 0 to " + std::to_string(core::MaxMoveOverheadMs));
    } else if (name == "multipv") {
        setSpin("MultiPV", value, 1, MaxMultiPv, multiPv_);
    } else if (name == "skill level") {
        setSpin("Skill Level", value, core::MinSkillLevel, core::MaxSkillLevel, skillLevel_);
    } else if (name == "uci_limitstrength") {
        setCheck("UCI_LimitStrength", value, limitStrength_);
    } else if (name == "uci_elo") {
        setSpin("UCI_Elo", value, core::lowestRating(), core::highestRating(), elo_);
    } else if (name == "threads") {
        setSpin("Threads", value, 1, core::MaxThreads, threads_);
    } else if (name == "ponder") {
        setCheck("Ponder", value, ponderOption_);
    } else {
        // The warning names the option as the GUI wrote it, not lowercased.
        info("unknown option '" + core::joinTokens(tokens, at + 1, valueIndex) + "' ignored");
    }
}

// A value that is not a number keeps the setting. A number out of range is clamped and warned
// about: MultiPV 0 with least 1 becomes 1.
void Session::setSpin(const std::string& option, const std::string& value, int least, int most, int& setting) {
    const std::optional<int64_t> number = optionNumber(value);
    if (!number) {
        info(option + ": '" + value + "' is not a number; keeping " + std::to_string(setting));
    } else if (*number < least || *number > most) {
        setting = int(std::clamp<int64_t>(*number, least, most));
        info(option + ": " + value + " is not from " + std::to_string(least) + " to " + std::to_string(most) +
             "; using " + std::to_string(setting));
    } else {
        setting = int(*number);
    }
}

// "true" and "false" match in any case. Anything else keeps the setting.
void Session::setCheck(const std::string& option, const std::string& value, bool& setting) {
    if (core::lowercase(value) == "true") setting = true;
    else if (core::lowercase(value) == "false") setting = false;
    else info(option + ": '" + value + "' is neither true nor false; keeping " + (setting ? "true" : "false"));
}

// game_ changes only when the words parse and playGame accepts them. Either failure fills error,
// keeps the old game and is reported once.
void Session::handlePosition(const std::vector<std::string>& tokens, size_t at) {
    std::string error;
    const std::optional<PositionWords> position = parsePosition(tokens, at, error);
    try {
        if (position) game_ = chess::playGame(position->fen, position->moves);
    } catch (const std::exception& problem) {
        error = problem.what();
    }
    if (!error.empty()) info(error + "; position not changed");
}

// parseUciMove's exception marks a move not legal here. A move named twice is searched once. An
// empty result means all moves, as handleGo counts it.
std::vector<chess::Move> Session::rootMovesNamed(const std::vector<std::string>& texts) {
    std::vector<chess::Move> moves;
    for (const std::string& text : texts) {
        try {
            const chess::Move move = game_.current.parseUciMove(text);
            if (std::find(moves.begin(), moves.end(), move) == moves.end()) moves.push_back(move);
        } catch (const std::exception&) {
            info("go searchmoves: '" + text + "' is not a legal move here; left out");
        }
    }
    if (moves.empty()) info("go searchmoves: no legal move named; searching all moves");
    return moves;
}

void Session::handleGo(const std::vector<std::string>& tokens, size_t at) {
    std::vector<std::string> warnings;
    const GoParameters go = parseGo(tokens, at, warnings);
    for (const std::string& warning : warnings) info(warning);
    // A perft depth is capped at 64 and the clock history is left as it is.
    if (go.perft) {
        if (*go.perft < 1) info("go perft needs a depth of at least 1");
        else core_.startPerft(game_.current, int(std::min<int64_t>(*go.perft, 64)));
        return;
    }
    const bool black = game_.current.blackToMove();
    // Warned when only the other side's clock is given and neither depth nor movetime limits the
    // search.
    if ((black ? !go.blackTime : !go.whiteTime) && (go.whiteTime || go.blackTime) && !go.depth && !go.moveTime)
        info("no time given for the side to move; searching until stop");
    const std::optional<int64_t>& clock = black ? go.blackTime : go.whiteTime;
    const bool byClock = clock && !go.infinite && !go.depth && !go.moveTime;
    GoParameters planned = go;
    if (byClock) {
        // Plies count from 0 at White's first move. Fullmove 10 with Black to move is ply 19, and
        // White at fullmove 11 is ply 20. The same side's next move is thus two plies on, as
        // observe requires.
        const int ply = (game_.current.fullmoveNumber() - 1) * 2 + (black ? 1 : 0);
        const std::optional<int64_t> seen = clockHistory_.observe(ply, *clock);
        std::optional<int64_t>& increment = black ? planned.blackIncrement : planned.whiteIncrement;
        // What the clock lost beyond the search's own time, where the increment is known.
        if (increment && clockHistory_.lastGain()) core_.recordLag(*increment - *clockHistory_.lastGain());
        // A gain seen in the clock stands in for the increment only when the GUI gave none and no
        // movestogo. Its info line appears only when the gain differs from the last one reported.
        if (!increment && !go.movesToGo && seen) {
            increment = *seen;
            if (*seen != incrementSeen_)
                info("no increment given; the clock gains " + std::to_string(*seen) + " ms a move");
            incrementSeen_ = *seen;
        }
    } else {
        // A go not by the clock breaks the history, so the next clocked move starts it again.
        clockHistory_.reset();
    }
    // searchFinished reads byClock_ to record the time spent for the next observe.
    byClock_ = byClock;

    core::SearchLimits limits;
    // planned carries any increment seen in the clock. go keeps the GUI's own words for the checks
    // below.
    limits.plan = core::planSearch(planned, black, moveOverheadMs_, clockRule_, core_.moveCosts());
    if (go.searchMoves) limits.searchMoves = rootMovesNamed(*go.searchMoves);
    const size_t legal = game_.current.legalMoves().size();
    const size_t searched = limits.searchMoves.empty() ? legal : limits.searchMoves.size();
    // Against the clock a forced move is searched to depth 1 only: well under a millisecond, and the
    // GUI still gets its info line with a score. The clock's watchdog stays.
    if (limits.plan.hardMs && !limits.plan.untilStop && !go.depth && !go.ponder && searched == 1) {
        info("only one legal move; searched to depth 1 only");
        // This is the same depth mode planSearch chooses for go depth.
        limits.plan.timeMode = 2;
        limits.plan.fixedDepth = 1;
    }
    limits.multiPv = multiPv_;
    // With no legal moves, searched is 0 and MultiPV is left as set.
    if (searched > 0 && size_t(multiPv_) > searched) {
        info("MultiPV " + std::to_string(multiPv_) + ": only " + std::to_string(searched) + " moves to search; showing " +
             std::to_string(searched));
        limits.multiPv = int(searched);
    }
    // parseGo holds nodes at 1 or more, so the unsigned cast never wraps.
    if (go.nodes) limits.nodes = uint64_t(*go.nodes);
    limits.mateMoves = go.mate;
    limits.ponder = go.ponder;
    limits.strength = core::playingStrength(skillLevel_, limitStrength_, elo_);
    // The thread count comes from the strength setting and the Threads option, and is set before
    // the search starts.
    core_.setThreads(core::searchThreads(limits.strength, threads_));
    core_.startSearch(game_, limits);
}

// Clears the clock history and the engine's history, and returns to the initial position.
void Session::newGame() {
    clockHistory_.reset();
    // A new game starts with fresh history counts.
    core_.resetEngine();
    game_ = chess::playGame(chess::InitialFen, {});
}

void Session::iterationStarted(const core::SearchStats& stats) {
    line("info depth " + std::to_string(stats.depth) + " time " + std::to_string(stats.elapsedMs));
}

void Session::currentMove(const core::SearchStats& stats, const chess::Move& move, int number, int) {
    line("info depth " + std::to_string(stats.depth) + " currmove " + chess::moveToUci(move) + " currmovenumber " +
         std::to_string(number) + " time " + std::to_string(stats.elapsedMs));
}

void Session::bestMove(const core::SearchStats& stats, const core::RootReport& best) {
    // Depth is shown as at least 1. This report is always multipv 1.
    line(lineInfo({std::max(stats.depth, 1), stats.selectiveDepth, 1, best.value, stats.nodes, stats.elapsedMs, best.line}));
}

// k counts only the moves shown, so multipv numbers stay consecutive when unsearched moves are
// skipped.
void Session::ranking(const core::SearchStats& stats, const std::vector<core::RootReport>& best) {
    int k = 0;
    for (const core::RootReport& root : best) {
        // A move never searched has no value to show.
        if (root.depth == 0) continue;
        line(lineInfo({root.depth, stats.selectiveDepth, ++k, root.value, stats.nodes, stats.elapsedMs, root.line}));
    }
}

void Session::searchFinished(const core::SearchOutcome& outcome) {
    // Read by the next go, which waits for the search first.
    const core::SearchStats& stats = outcome.stats;
    // The elapsed time becomes the spent time that the next observe subtracts from the previous
    // clock.
    if (byClock_) clockHistory_.spent(stats.elapsedMs);
    // No move to play: UCI's null move.
    if (!outcome.move) {
        line("bestmove 0000");
        return;
    }
    // A move that is not the engine's last report gets its own line, so that the GUI shows what is played.
    if (outcome.showLine && !outcome.roots.empty() && outcome.roots.front().depth > 0) {
        const core::RootReport& chosen = outcome.roots.front();
        line(lineInfo({chosen.depth, stats.selectiveDepth, 1, chosen.value, stats.nodes, stats.elapsedMs, chosen.line}));
    }
    // A closing info line with the search's totals goes before bestmove. Depth shows at least 1,
    // and seldepth no less than depth.
    line("info depth " + std::to_string(std::max(stats.depth, 1)) + " seldepth " +
         std::to_string(std::max(stats.selectiveDepth, stats.depth)) + " nodes " + std::to_string(stats.nodes) +
         " nps " + std::to_string(core::nodesPerSecond(stats.nodes, stats.elapsedMs)) + " time " +
         std::to_string(stats.elapsedMs));
    // The ponder move is added only when the outcome carries one.
    line("bestmove " + chess::moveToUci(*outcome.move) +
         (outcome.ponder ? " ponder " + chess::moveToUci(*outcome.ponder) : std::string()));
}

} // namespace uci
