// Scripted UCI sessions through the real korvane-uci program, checked the way match tools check an
// engine: every go gets exactly one bestmove, legal in the position searched (0000 only when there is
// no legal move) and among the searchmoves when there are some; every pv is a legal line there and the
// last first line starts with the bestmove; the ponder move is legal after it; no mate score of 0;
// isready and stop are answered promptly, and the program exits cleanly.
#include "host/chess/game_record.h"
#include "host/core/skill.h"
#include "support/child_process.h"
#include "support/session_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using std::chrono::milliseconds;

// One scripted action. The kind decides how play() reads the other two fields. For Send, text is
// the command line. For Expect, text is a pattern and limitMs the total wait. For Pause, limitMs
// is the sleep. For ExpectExit, text is an optional pattern and limitMs bounds each read and the
// final wait for the exit.
struct Step {
    enum Kind { Send, Expect, Pause, ExpectExit } kind;
    std::string text;
    // Stays 0 for send steps, which play() never reads it for.
    int limitMs = 0;
};

// A Send step. The referee sees the line just before the program does.
Step send(std::string line) { return {Step::Send, std::move(line)}; }
// Reads lines until one matches the pattern (see matchesPattern).
Step expect(std::string pattern, int limitMs = 10000) { return {Step::Expect, std::move(pattern), limitMs}; }
// A Pause step with empty text. timed() counts any script holding one as timing-dependent.
Step pause(int ms) { return {Step::Pause, "", ms}; }
// Closes the input and expects a clean exit, with a line matching the pattern on the way if one is given.
Step expectExit(int limitMs, std::string pattern = "") { return {Step::ExpectExit, std::move(pattern), limitMs}; }

// Follows the commands sent with the host's own board and checks every line the engine prints.
class Referee {
public:
    // Replays each command on the referee's own board, so that every later bestmove and pv is
    // checked against the position that was in force when its go was sent. play() calls this
    // before the line reaches the program, so the snapshot exists before any reply can be read.
    void sent(const std::string& line) {
        const std::vector<std::string> tokens = words(line);
        if (tokens.empty()) return;
        // Rebuilds the position only from a command the referee itself can play through. Any early
        // return or caught exception leaves current_ as it was.
        if (tokens[0] == "position") {
            // The front end keeps the previous position when a command is refused; so does the referee.
            std::string fen;
            // i walks the tokens after "position".
            size_t i = 1;
            if (i < tokens.size() && tokens[i] == "startpos") {
                fen = chess::InitialFen;
                ++i;
            } else if (i < tokens.size() && tokens[i] == "fen") {
                // start marks the first FEN field. The fields up to "moves", or to the end, are
                // joined with a trailing space each.
                const size_t start = ++i;
                while (i < tokens.size() && tokens[i] != "moves") ++i;
                for (size_t k = start; k < i; ++k) fen += tokens[k] + " ";
            } else {
                // Neither startpos nor fen: the command is ignored, and the board stays as before.
                return;
            }
            // Something other than "moves" after the position, as in "position startpos e2e4",
            // makes the whole command ignored.
            if (i < tokens.size() && tokens[i] != "moves") return;
            // The moves are everything after "moves". min(i + 1, size) gives an empty list when
            // there is no "moves" token. If playGame throws on a bad FEN or an illegal move,
            // current_ keeps the earlier board. After "position startpos moves e2e4", a following
            // "position startpos moves e2e4 e2e4" leaves the board after e2e4.
            try {
                current_ = chess::playGame(fen, {tokens.begin() + long(std::min(i + 1, tokens.size())), tokens.end()})
                               .current;
            } catch (const std::exception&) {
            }
        } else if (tokens[0] == "go" && std::find(tokens.begin(), tokens.end(), "perft") == tokens.end()) {
            // The search takes its own copy of the board, so position commands sent while it runs
            // do not change what its lines are checked against.
            Search search{current_, {}};
            // Any of these tokens ends the searchmoves list.
            static const std::set<std::string> Keywords = {"wtime", "btime", "winc", "binc", "movestogo",
                                                           "depth", "nodes", "mate", "movetime", "perft",
                                                           "infinite", "ponder"};
            auto at = std::find(tokens.begin(), tokens.end(), "searchmoves");
            // Without "searchmoves", at stays at end and the loop does not run. Otherwise it
            // starts after the keyword. For "go depth 2 searchmoves e2e4 e2e5 xyz d2d4" from the
            // start, e2e4 and d2d4 are kept, and e2e5 and xyz are dropped by the catch.
            for (at += at == tokens.end() ? 0 : 1; at < tokens.end() && !Keywords.count(*at); ++at) {
                try {
                    // Stores each move in the form moveToUci prints, after the board has parsed
                    // it. A move that does not parse is left out.
                    search.allowed.insert(chess::moveToUci(current_.parseUciMove(*at)));
                } catch (const std::exception&) {
                }
            }
            // Searches wait in order. Each bestmove answers the oldest one still open.
            searches_.push_back(search);
        } else if (tokens[0] == "ucinewgame") {
            // ucinewgame resets the referee to a default-constructed Board.
            current_ = chess::Board();
        }
    }

    // Checks each printed line against the oldest open search and records faults instead of
    // failing at once.
    void received(const std::string& line) {
        // Every line is kept, ignored ones too, for printing on failure and for the comparison
        // between builds.
        transcript_ += line + "\n";
        const std::vector<std::string> tokens = words(line);
        if (tokens.empty()) return;
        // Looked for in any line, not only in info strings.
        if (line.find("is not legal here") != std::string::npos) fault("the engine's move was refused: " + line);
        if (tokens[0] == "bestmove") {
            // fault returns void, so `return fault(...)` records the fault and leaves in one step.
            if (searches_.empty()) return fault("bestmove without a go: " + line);
            // The oldest open search is the one this bestmove answers. It is removed whatever the
            // checks find.
            const Search search = searches_.front();
            searches_.pop_front();
            const std::string move = tokens.size() > 1 ? tokens[1] : "";
            // With no legal move, only 0000 is accepted and nothing else is checked.
            if (search.board.legalMoves().empty()) {
                if (move != "0000") fault("bestmove " + move + " where there is no legal move");
            } else {
                // The bestmove alone is checked as a one-move line: legal, and among the
                // searchmoves if any were kept.
                checkLine(search, {tokens.begin() + 1, tokens.begin() + 2}, line);
                // lastPv_ is empty when the search printed no first-line pv. In that case the
                // comparison is skipped.
                if (!lastPv_.empty() && lastPv_ != move) fault("last pv " + lastPv_ + " but " + line);
                // A four-token "bestmove m ponder p" line is checked as the two-move line m p from
                // the searched position.
                if (tokens.size() == 4 && tokens[2] == "ponder") checkLine(search, {tokens[1], tokens[3]}, line);
                else if (tokens.size() != 2) fault("not a bestmove line: " + line);
            }
            // Cleared so that the next search starts with no pv of its own.
            lastPv_.clear();
            return;
        }
        // Only info lines are checked further.
        if (tokens[0] != "info") return;
        const auto pv = std::find(tokens.begin(), tokens.end(), "pv");
        // Needs "pv" with at least one move after it. A bare "pv" at the end is passed over.
        if (pv != tokens.end() && pv + 1 != tokens.end()) {
            if (searches_.empty()) return fault("pv outside a search: " + line);
            // A pv always belongs to the oldest open search, the one whose bestmove comes next.
            checkLine(searches_.front(), {pv + 1, tokens.end()}, line);
            // The first line, the best move; the other lines of a MultiPV report come after it.
            const auto multiPv = std::find(tokens.begin(), tokens.end(), "multipv");
            if (multiPv == tokens.end() || (multiPv + 1 != tokens.end() && *(multiPv + 1) == "1")) lastPv_ = *(pv + 1);
        }
        const auto mate = std::find(tokens.begin(), tokens.end(), "mate");
        // "mate" at the end of the line, or followed by 0, is a fault. A mate score must name a
        // move count.
        if (mate != tokens.end() && (mate + 1 == tokens.end() || *(mate + 1) == "0")) fault("bad mate score: " + line);
    }

    // The number of go commands still waiting for a bestmove when asked.
    size_t unanswered() const { return searches_.size(); }
    const std::string& transcript() const { return transcript_; }
    const std::vector<std::string>& faults() const { return faults_; }

private:
    // Records a fault. play() turns each one into a test failure after the run.
    void fault(const std::string& text) { faults_.push_back(text); }
    // One go as the referee sees it: its position and its searchmoves.
    struct Search {
        chess::Board board;
        std::set<std::string> allowed; // the legal searchmoves; empty: every move
    };

    // The moves are a legal line from the searched position, starting with an allowed move.
    void checkLine(const Search& search, const std::vector<std::string>& moves, const std::string& line) {
        // Only the first move is held to the searchmoves. The rest of a pv may be any legal
        // continuation.
        if (!search.allowed.empty() && !search.allowed.count(moves.front()))
            fault(moves.front() + " is not among the searchmoves: " + line);
        // The line is played on a copy, so the search's board stays as searched for the next line.
        chess::Board board = search.board;
        try {
            // The first move that fails to parse or apply ends the check with one fault. Later
            // moves are not tried.
            for (const std::string& move : moves) board.apply(board.parseUciMove(move));
        } catch (const std::exception& error) {
            fault(std::string(error.what()) + " in: " + line);
        }
    }

    // The board that the next go will be checked against.
    chess::Board current_;
    // Open searches, oldest first.
    std::deque<Search> searches_;
    // The first move of the latest first-line pv of the current search.
    std::string lastPv_;
    // Everything received, one line each with a newline.
    std::string transcript_;
    std::vector<std::string> faults_;
};

// A named session. The name is used in traces, failure messages and, through the generator below,
// the test name.
struct Script {
    std::string name;
    std::vector<Step> steps;
};

// Lets gtest print a parameter by its script name.
void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

// Whether a script's output depends on timing: it pauses, searches by the clock or until stop, or
// sends a command (the closing quit too) before the bestmove of the search it started has been read.
bool timed(const Script& script) {
    // searching is true from a depth-limited go until an Expect step whose pattern starts with
    // ^bestmove.
    bool searching = false;
    for (const Step& step : script.steps) {
        const std::vector<std::string> tokens = words(step.text);
        const auto has = [&](const char* word) {
            return std::find(tokens.begin(), tokens.end(), word) != tokens.end();
        };
        // A pause, or any command sent while a search is still unanswered, makes the output depend
        // on timing.
        if (step.kind == Step::Pause || (step.kind == Step::Send && searching)) return true;
        // perft is left out: it is not a search answered by bestmove.
        if (step.kind == Step::Send && !tokens.empty() && tokens[0] == "go" && !has("perft")) {
            // Any go without depth, such as by the clock, nodes, mate, movetime or infinite,
            // counts as timed.
            if (!has("depth")) return true;
            searching = true;
        }
        // rfind with position 0 is a prefix test on the pattern text.
        if (step.kind == Step::Expect && step.text.rfind("^bestmove", 0) == 0) searching = false;
        // An ExpectExit step ends the scan as untimed, even after a go whose bestmove was never
        // expected. For "end of input after a finite search" the result is false.
        if (step.kind == Step::ExpectExit) return false;
    }
    // A script that ends with a search still open is timed, because play() then sends quit before
    // reading its bestmove.
    return searching;
}

// The transcript with the times and speeds of info lines replaced by T, the parts that differ between
// runs.
std::string withoutTimes(const std::string& transcript) {
    // Works line by line on the transcript and returns the rewritten text.
    std::istringstream lines(transcript);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> tokens = words(line);
        // Only info lines other than "info string" have their values replaced. Text the program
        // writes in a string is compared as it stands.
        if (!tokens.empty() && tokens[0] == "info" && (tokens.size() < 2 || tokens[1] != "string"))
            for (size_t i = 1; i + 1 < tokens.size(); ++i)
                if ((tokens[i] == "time" || tokens[i] == "nps") &&
                    tokens[i + 1].find_first_not_of("0123456789") == std::string::npos)
                    tokens[++i] = "T";
        // Tokens are rejoined with one space between them, so spacing between tokens is not
        // compared.
        for (size_t i = 0; i < tokens.size(); ++i) result += (i > 0 ? " " : "") + tokens[i];
        result.push_back('\n');
    }
    return result;
}

// Runs the script and returns everything the program printed.
std::string play(const Script& script, const std::vector<std::string>& program) {
    // Adds the script name to every failure reported in this call.
    SCOPED_TRACE(script.name);
    // Starts the program with the given command words. Every step below talks to this one process.
    ChildProcess engine(program);
    Referee referee;
    bool exited = false;
    for (const Step& step : script.steps) {
        switch (step.kind) {
        case Step::Send:
            // The referee sees the command first, so a search it opens is queued before any reply
            // is read.
            referee.sent(step.text);
            engine.send(step.text);
            break;
        case Step::Pause: std::this_thread::sleep_for(milliseconds(step.limitMs)); break;
        case Step::Expect: {
            // One deadline covers the whole wait for a matching line, not each line read.
            const auto deadline = std::chrono::steady_clock::now() + milliseconds(step.limitMs);
            bool found = false;
            while (!found) {
                // The time left is clamped at zero, so a late loop still makes one read with no
                // wait.
                const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
                const std::optional<std::string> line = engine.readLine(std::max(left, milliseconds(0)));
                // No line, either from the deadline or from the end of output, ends the wait
                // unmatched.
                if (!line) break;
                // Lines before the match still go to the referee, so nothing printed escapes the
                // checks.
                referee.received(*line);
                found = matchesPattern(*line, step.text);
            }
            if (!found) ADD_FAILURE() << "no line matching '" << step.text << "' within " << step.limitMs << " ms";
            break;
        }
        case Step::ExpectExit: {
            // Closing the input is the end of input the exit scripts test. Every line still
            // printed is read and checked.
            engine.closeInput();
            // With no pattern given, the step counts as matched from the start.
            bool found = step.text.empty();
            // Each read waits up to limitMs. The loop ends at the first read that returns no line.
            while (const std::optional<std::string> line = engine.readLine(milliseconds(step.limitMs))) {
                referee.received(*line);
                found = found || matchesPattern(*line, step.text);
            }
            if (!found) ADD_FAILURE() << "no line matching '" << step.text << "' before the exit";
            // A program that has not exited in time gets -1, which fails the check just like a
            // nonzero status.
            const std::optional<int> status = engine.wait(milliseconds(step.limitMs));
            EXPECT_EQ(status.value_or(-1), 0) << "exit within " << step.limitMs << " ms";
            // Records that the program already ended, so the quit below is not sent.
            exited = true;
            break;
        }
        }
    }
    // Every script without an exit step ends with quit. The rest of the output is read, so
    // bestmoves of searches still running are checked too.
    if (!exited) {
        engine.send("quit");
        engine.closeInput();
        while (const std::optional<std::string> line = engine.readLine(milliseconds(10000))) referee.received(*line);
        EXPECT_EQ(engine.wait(milliseconds(10000)).value_or(-1), 0);
    }
    // Counted only after all output has been read. A go never answered shows here.
    EXPECT_EQ(referee.unanswered(), 0u) << "go commands without a bestmove";
    for (const std::string& fault : referee.faults()) ADD_FAILURE() << fault;
    // HasFailure covers the whole test so far, so the transcript is printed after a failure from
    // any earlier step as well.
    if (testing::Test::HasFailure()) std::cerr << "transcript of " << script.name << ":\n" << referee.transcript();
    // The transcript is returned even after failures. The caller decides whether to compare it.
    return referee.transcript();
}

// A game of many plies: the knights go out and back.
std::string longGame(int plies) {
    // The four-move cycle brings both knights home every four plies. longGame(5) gives "position
    // startpos moves g1f3 g8f6 f3g1 f6g8 g1f3".
    const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string moves = "position startpos moves";
    for (int i = 0; i < plies; ++i) moves += std::string(" ") + shuffle[i % 4];
    return moves;
}

} // namespace

// The full engine's level, which every level below it is weaker than.
const std::string Levels = std::to_string(core::MaxSkillLevel);

// A middlegame with captures and threats for both sides, searched by the clock at every level: the
// referee checks each move is legal and follows the line shown for it, the line of a move searched.
std::vector<Step> everyLevel() {
    // One position is set once. Every level then searches it in turn, without a new position
    // between.
    std::vector<Step> steps = {
        send("position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8")};
    // Both ends of the level range are included.
    for (int level = core::MinSkillLevel; level <= core::MaxSkillLevel; ++level) {
        steps.push_back(send("setoption name Skill Level value " + std::to_string(level)));
        // Two seconds on each clock, with 5000 ms allowed for the bestmove.
        steps.push_back(send("go wtime 2000 btime 2000"));
        steps.push_back(expect("^bestmove ", 5000));
    }
    return steps;
}

// Every session the parameterized test runs. Each script's name becomes its test name through the
// generator below.
std::vector<Script> scripts() {
    return {
        {"handshake",
         {send("uci"), expect("^id name Korvane " KORVANE_VERSION "$"), expect("^id author Edrin Vaskolt$"),
          expect("^option name Move Overhead type spin default * min 0 max *$"),
          expect("^option name Clock type combo default Host var Host var Engine$"),
          expect("^option name MultiPV type spin default 1 min 1 max 256$"),
          expect("^option name Ponder type check default false$"),
          expect("^option name Threads type spin default 1 min 1 max 256$"),
          expect("^option name Skill Level type spin default " + Levels + " min 1 max " + Levels + "$"),
          expect("^option name UCI_LimitStrength type check default false$"),
          expect("^option name UCI_Elo type spin default * min * max *$"), expect("^uciok$"),
          send("isready"), expect("^readyok$")}},
        {"search from the start and after moves",
         {send("position startpos"), send("go depth 3"), expect("^bestmove "),
          send("position startpos moves e2e4 e7e5 g1f3"), send("go depth 3"), expect("^bestmove ")}},
        {"castling both ways in the moves, then a search",
         {send("position fen r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1 moves e1g1 e8c8"),
          send("go depth 3"), expect("^bestmove ")}},
        {"en passant in the moves, then a search",
         {send("position startpos moves e2e4 g8f6 e4e5 d7d5 e5d6"), send("go depth 3"), expect("^bestmove "),
          send("position fen 4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1"), send("go depth 3"), expect("^bestmove ")}},
        {"promotion found and promotion in the moves",
         {send("position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1"), send("go depth 3"), expect("^bestmove a7a8q"),
          send("position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n h7g6"), send("go depth 3"),
          expect("^bestmove ")}},
        {"mate scores carry the right sign",
         {send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), send("go depth 4"),
          expect("score mate 1 *pv a1a8$"), expect("^bestmove a1a8$"),
          send("position fen k7/8/1K6/8/8/8/8/7R b - - 0 1"), send("go depth 4"), expect("score mate -1 "),
          expect("^bestmove a8b8")}},
        {"no legal move: checkmate and stalemate",
         {send("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), send("go depth 3"), expect("^bestmove 0000$"),
          send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"), send("go wtime 1000 btime 1000"),
          expect("^bestmove 0000$")}},
        {"bad FEN and bad moves leave the position as it was",
         {send("position startpos moves e2e4"),
          send("position fen 8/8/8/8/8/8/8/8 w - -"), expect("^info string FEN board: white has 0 kings"),
          send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1"),
          expect("^info string FEN en passant: e3 with white to move"),
          send("position fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1"), expect("^info string FEN castling: 'K' but no white rook"),
          send("position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"), expect("^info string FEN: black is in check"),
          send("position startpos moves e2e4 e2e4"), expect("^info string move 2 'e2e4' is not legal"),
          send("position startpos moves e2e4 e7e8q"), expect("^info string move 2 'e7e8q'"),
          send("position startpos moves e2e4 xyz"), expect("^info string move 2 'xyz' is not a move"),
          send("position"), expect("^info string position: expected 'startpos' or 'fen'"),
          send("position startpos e2e4"), expect("^info string position: unexpected 'e2e4'"),
          // Still the position after e2e4: the bestmove must be black's.
          send("go depth 2"), expect("^bestmove "),
          send("position startpos moves"), send("go depth 1"), expect("^bestmove ")}},
        {"unknown commands, options and go parameters",
         {send("xyzzy plugh isready"), expect("^info string unknown command 'xyzzy'"),
          expect("^info string unknown command 'plugh'"), expect("^readyok$"),
          send("setoption name Hash value 16"), expect("^info string unknown option 'Hash'"),
          send("setoption name Move Overhead value -5"), expect("^info string Move Overhead: '-5'"),
          send("setoption name move overhead value 100"), send("setoption name Clock value Fast"),
          expect("^info string Clock: 'Fast' is neither Host nor Engine"), send("debug on"), send("isready"),
          expect("^readyok$"),
          send("position startpos"), send("go depth 2 frobnicate"), expect("^info string go: unknown token 'frobnicate'"),
          expect("^bestmove ")}},
        {"bad values of MultiPV, searchmoves, nodes, mate and ponderhit",
         {send("setoption name MultiPV value 0"), expect("^info string MultiPV: 0 is not from 1 to 256; using 1$"),
          send("setoption name MultiPV value many"), expect("^info string MultiPV: 'many' is not a number; keeping 1$"),
          send("setoption name MultiPV value 300"), expect("^info string MultiPV: 300 is not from 1 to 256; using 256$"),
          send("position fen 7k/8/8/8/8/8/8/K1r5 w - - 0 1"), send("go depth 2"),
          expect("^info string MultiPV 256: only 2 moves to search; showing 2$"), expect("^bestmove "),
          send("setoption name MultiPV value 1"), send("position startpos"),
          send("go depth 2 searchmoves e2e4 e2e5 xyz d2d4"),
          expect("^info string go searchmoves: 'e2e5' is not a legal move here; left out$"),
          expect("^info string go searchmoves: 'xyz' is not a legal move here; left out$"), expect("^bestmove "),
          send("go depth 1 searchmoves e7e5"), expect("^info string go searchmoves: no legal move named; searching all"),
          expect("^bestmove "), send("go nodes 0"), expect("^info string go nodes 0: not a count of nodes"),
          expect("^bestmove "), send("go mate 0 depth 1"), expect("^info string go mate 0: not a number of moves"),
          expect("^bestmove "), send("ponderhit"), expect("^info string ponderhit without a ponder search; ignored$"),
          send("setoption name Ponder value maybe"),
          expect("^info string Ponder: 'maybe' is neither true nor false; keeping false$"),
          send("setoption name Threads value 0"), expect("^info string Threads: 0 is not from 1 to 256; using 1$"),
          send("setoption name Threads value all"), expect("^info string Threads: 'all' is not a number; keeping 1$"),
          send("setoption name Threads value 1000"),
          expect("^info string Threads: 1000 is not from 1 to 256; using 256$"),
          send("setoption name Threads value 1"), send("isready"), expect("^readyok$")}},
        // Which strength played shows in each search's last line: depth 3 for the full engine, depth 1 for
        // level 1.
        {"playing strength: Skill Level, UCI_LimitStrength and UCI_Elo",
         {send("setoption name UCI_Elo value -9999"), expect("^info string UCI_Elo: -9999 is not from * to *; using *$"),
          send("position startpos moves e2e4"), send("go depth 3"), expect("^info depth 3 seldepth * nodes "),
          send("setoption name UCI_LimitStrength value true"), send("go depth 3"),
          expect("^info depth 1 seldepth * nodes "), send("setoption name UCI_Elo value 99999"),
          expect("^info string UCI_Elo: 99999 is not from * to *; using *$"), send("go depth 3"),
          expect("^info depth 3 seldepth * nodes "),
          // Skill Level limits as well, with UCI_LimitStrength or without.
          send("setoption name Skill Level value 1"), send("go depth 3"), expect("^info depth 1 seldepth * nodes "),
          send("setoption name UCI_LimitStrength value false"), send("go depth 3"),
          expect("^info depth 1 seldepth * nodes "),
          send("setoption name Skill Level value 0"), expect("^info string Skill Level: 0 is not from 1 to " + Levels + "; using 1$"),
          send("setoption name Skill Level value weak"),
          expect("^info string Skill Level: 'weak' is not a number; keeping 1$"),
          send("setoption name UCI_LimitStrength value maybe"),
          expect("^info string UCI_LimitStrength: 'maybe' is neither true nor false; keeping false$"),
          send("setoption name UCI_Elo value strong"), expect("^info string UCI_Elo: 'strong' is not a number; keeping "),
          // A limited strength by the clock, on three threads: it searches on one.
          send("setoption name Threads value 3"), send("setoption name Skill Level value " + std::to_string(core::MaxSkillLevel - 1)),
          send("go wtime 3000 btime 3000"), expect("^bestmove ", 5000), send("setoption name Skill Level value " + Levels),
          send("go depth 3"), expect("^info depth 3 seldepth * nodes "), expect("^bestmove ")}},
        {"every level plays a legal move it searched", everyLevel()},
        {"Threads 3: ranked lines, node and mate limits, a stop and ponder on three threads",
         {send("setoption name Threads value 3"), send("setoption name MultiPV value 3"), send("position startpos"),
          send("go depth 4"), expect("^info depth 4 seldepth * multipv 1 score cp * pv "),
          expect("^info depth 4 seldepth * multipv 2 score cp * pv "),
          expect("^info depth 4 seldepth * multipv 3 score cp * pv "), expect("^bestmove * ponder "),
          send("setoption name MultiPV value 1"), send("go nodes 20000"), expect("^bestmove "),
          send("position fen 1B1Q1R2/8/qNrn3p/2p1rp2/Rn3k1K/8/5P2/bbN4B w - - 0 1"), send("go mate 2"),
          expect("^info depth * score mate 2 "), expect("^bestmove d8f6"), send("position startpos moves e2e4"),
          send("go infinite"), send("stop"), expect("^bestmove "), send("setoption name Ponder value true"),
          send("go ponder wtime 2000 btime 2000"), send("ponderhit"), expect("^bestmove "),
          send("setoption name Threads value 1"), send("isready"), expect("^readyok$")}},
        {"MultiPV 3: the best three root moves after each iteration",
         {send("setoption name MultiPV value 3"), send("position startpos"), send("go depth 4"),
          expect("^info depth 4 seldepth * multipv 1 score cp * nodes * nps * time * pv "),
          expect("^info depth 4 seldepth * multipv 2 score cp * nodes * nps * time * pv "),
          expect("^info depth 4 seldepth * multipv 3 score cp * nodes * nps * time * pv "),
          expect("^info depth 4 seldepth * nodes * nps * time *"), expect("^bestmove * ponder ")}},
        {"searchmoves: only those root moves",
         {send("position startpos moves e2e4"), send("go depth 3 searchmoves a7a6 h7h5"), expect("^bestmove "),
          send("setoption name MultiPV value 5"), send("go depth 3 searchmoves g8f6 b8c6"),
          expect("^info string MultiPV 5: only 2 moves to search; showing 2$"), expect("^bestmove ")}},
        {"go mate: a mate in two found and played",
         {send("position fen 1B1Q1R2/8/qNrn3p/2p1rp2/Rn3k1K/8/5P2/bbN4B w - - 0 1"), send("go mate 2"),
          expect("^info depth * score mate 2 "), expect("^bestmove d8f6")}},
        {"ponder: ponderhit, stop, a miss, and a search that ends before the ponderhit",
         {send("setoption name Ponder value true"), send("position startpos moves e2e4 e7e5"),
          send("go ponder wtime 3000 btime 3000 winc 100 binc 100"), pause(200), send("ponderhit"),
          expect("^bestmove ", 5000), send("position startpos moves e2e4 e7e5 g1f3 b8c6"),
          send("go ponder wtime 3000 btime 3000"), pause(100), send("stop"), expect("^bestmove ", 2000),
          // The miss: the GUI stops the ponder search and searches the position that came instead.
          send("position startpos moves e2e4 e7e5 g1f3 g8f6"), send("go wtime 3000 btime 3000"),
          expect("^bestmove ", 5000),
          // A ponder search that ends by itself holds its move until the ponderhit.
          send("go ponder depth 2"), pause(300), send("isready"), expect("^readyok$"), send("ponderhit"),
          expect("^bestmove "), send("go infinite"), pause(100), send("ponderhit"),
          expect("^info string ponderhit without a ponder search"), send("stop"), expect("^bestmove ")}},
        {"stop during go infinite",
         {send("position startpos"), send("go infinite"), pause(300), send("stop"), expect("^bestmove ", 2000)}},
        {"stop at once after go infinite, and the next go without waiting",
         {send("position startpos"), send("go infinite"), send("stop"), expect("^bestmove ", 2000),
          send("go infinite"), pause(100), send("stop"), send("position startpos moves d2d4"), send("go depth 2"),
          expect("^bestmove ", 2000), expect("^bestmove ", 5000)}},
        {"isready while thinking",
         {send("position startpos"), send("go infinite"), pause(200), send("isready"), expect("^readyok$", 1000),
          send("stop"), expect("^bestmove ", 2000), send("isready"), expect("^readyok$", 1000)}},
        {"quit while thinking", {send("position startpos"), send("go infinite"), pause(200), send("quit"),
                                 expectExit(3000)}},
        {"go movetime 300", {send("position startpos"), send("go movetime 300"), expect("^bestmove ", 3000)}},
        {"by the clock, also with very little left",
         {send("position startpos"), send("go wtime 2000 btime 2000 winc 0 binc 0"), expect("^info depth 1 time "),
          expect("^bestmove ", 5000),
          send("position startpos moves e2e4"), send("go wtime 100 btime 60 winc 0 binc 0"),
          expect("^bestmove ", 2000),
          send("position startpos moves e2e4 e7e5"), send("go wtime 3000 btime 3000 movestogo 1"),
          expect("^bestmove ", 5000)}},
        {"by the clock under the engine's own rule",
         {send("setoption name Clock value Engine"), send("position startpos"),
          send("go wtime 2000 btime 2000 winc 0 binc 0"), expect("^bestmove ", 5000),
          send("go wtime 60 btime 60"), expect("^bestmove ", 2000)}},
        {"a single legal move is played at once",
         {send("position fen 1r5k/8/8/8/8/8/8/K7 w - - 0 1"), send("go wtime 100000 btime 100000"),
          expect("^info string only one legal move"), expect("^info depth 1 seldepth * multipv 1 score * pv a1a2"),
          expect("^bestmove a1a2", 2000)}},
        // A clock that overflowed the host's arithmetic was taken for no time at all and answered at once.
        {"huge and negative times",
         {send("position startpos"), send("go movetime -9223372036854775808"), expect("^bestmove "),
          send("go wtime 9223372036854775807 btime 9223372036854775807"), pause(300), send("isready"),
          expect("^readyok$"), send("stop"), expect("^bestmove "),
          send("go movetime 9223372036854"), pause(300), send("isready"), expect("^readyok$"), send("stop"),
          expect("^bestmove "),
          send("go wtime 10000000000000"), pause(300), send("isready"), expect("^readyok$"), send("stop"),
          expect("^bestmove ")}},
        // Every go is answered: a search still running is stopped and answers first.
        {"go, position and ucinewgame during a search",
         {send("position startpos"), send("go infinite"), send("go depth 2"), expect("^bestmove "),
          expect("^bestmove "), send("go infinite"), send("position startpos moves e2e4"), send("go depth 2"),
          expect("^bestmove "), expect("^bestmove "), send("go infinite"), send("ucinewgame"),
          send("position startpos"), send("go infinite"), send("go perft 1"), expect("^Nodes searched: 20$"),
          send("go depth 1"), send("go depth 1"), send("go depth 1"), send("go depth 1"), send("go depth 1"),
          send("go depth 1"), send("go depth 1"), send("go depth 1"), send("isready"), expect("^readyok$")}},
        {"isready, stop and quit during a long perft",
         {send("position startpos"), send("go perft 64"), send("isready"), expect("^readyok$", 2000), send("stop"),
          expect("^info string perft stopped after ", 2000), send("go perft 1"), expect("^Nodes searched: 20$"),
          send("go perft 64"), pause(100), send("quit"), expectExit(3000)}},
        {"a new game, then go straight after the bestmove",
         {send("ucinewgame"), send("isready"), expect("^readyok$"), send("position startpos"), send("go depth 2"),
          expect("^bestmove "), send("go depth 2"), expect("^bestmove ")}},
        {"a game of thousands of plies", {send(longGame(3000)), send("go depth 3"), expect("^bestmove ")}},
        {"perft", {send("position startpos"), send("go perft 3"), expect("^e2e4: 600$"), expect("^Nodes searched: 8902$"),
                   send("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
                   send("go perft 2"), expect("^Nodes searched: 2039$")}},
        {"CRLF line ends",
         {send("uci\r"), expect("^uciok$"), send("position startpos moves e2e4\r"), send("go depth 3\r"),
          expect("^bestmove ")}},
        {"end of input after a finite search", {send("position startpos"), send("go depth 3"), expectExit(10000)}},
        {"end of input during go infinite", {send("position startpos"), send("go infinite"), expectExit(3000)}},
        {"end of input lets a perft finish, after go infinite too",
         {send("position startpos"), send("go infinite"), send("stop"), expect("^bestmove "), send("go perft 4"),
          expectExit(20000, "^Nodes searched: 197281$")}},
    };
}

// The fixture for the parameterized test. Each Script is one test.
class UciSession : public testing::TestWithParam<Script> {};

// Another build of the front end (korvane-uci.exe under Wine) must also print what korvane-uci prints,
// line for line, wherever timing does not enter.
TEST_P(UciSession, Script) {
    // The command that starts the build under test. It can differ from the reference path alone.
    const std::vector<std::string> program = programUnderTest(KORVANE_UCI_PATH);
    const std::string transcript = play(GetParam(), program);
    // The second run is skipped when the build under test is the reference itself, when the
    // script's output depends on timing, or when the first run already failed.
    if (program == std::vector<std::string>{KORVANE_UCI_PATH} || timed(GetParam()) || testing::Test::HasFailure())
        return;
    // The reference program plays the same script, with the referee checking it as well.
    const std::string reference = play(GetParam(), {KORVANE_UCI_PATH});
    // Time and nps values are masked on both sides. All other output must match line for line.
    EXPECT_EQ(withoutTimes(transcript), withoutTimes(reference)) << "compared with " << KORVANE_UCI_PATH;
}

// Makes gtest names from the script names: each run of other characters is dropped, and the next
// letter or digit is upper-cased. "stop during go infinite" becomes StopDuringGoInfinite, and "go
// movetime 300" becomes GoMovetime300.
INSTANTIATE_TEST_SUITE_P(Scripts, UciSession, testing::ValuesIn(scripts()),
                         [](const testing::TestParamInfo<Script>& param) {
                             std::string name;
                             bool upper = true;
                             for (const char c : param.param.name) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     // toupper leaves digits as they are, so a name part may start
                                     // with a digit.
                                     name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
                                     upper = false;
                                 } else {
                                     upper = true;
                                 }
                             }
                             return name;
                         });

namespace {

// A session with the program: commands in, the lines of each search out.
class Engine {
public:
    // Starts the build under test for a test that reads lines itself, without the referee.
    Engine() : process_(programUnderTest(KORVANE_UCI_PATH)) {}
    // Ends the session with quit and reads out all remaining output. The test then expects exit
    // status 0 within ten seconds, a timeout counting as -1.
    ~Engine() {
        process_.send("quit");
        process_.closeInput();
        while (process_.readLine(milliseconds(10000))) {
        }
        EXPECT_EQ(process_.wait(milliseconds(10000)).value_or(-1), 0);
    }
    void send(const std::string& line) { process_.send(line); }
    // The lines up to and including the next bestmove.
    std::vector<std::string> search(const std::string& go, int limitMs = 30000) {
        send(go);
        std::vector<std::string> lines;
        while (const std::optional<std::string> line = process_.readLine(milliseconds(limitMs))) {
            lines.push_back(*line);
            // The bestmove line is included as the last element.
            if (line->rfind("bestmove ", 0) == 0) return lines;
        }
        // Output ended or timed out first. The lines read so far are returned, so callers must not
        // assume a bestmove is last.
        ADD_FAILURE() << "no bestmove for " << go;
        return lines;
    }

private:
    ChildProcess process_;
};

// The number after a field's name in an info line, if the line has the field.
std::optional<int64_t> field(const std::string& line, const std::string& name) {
    // Looks up the first token equal to the name.
    const std::vector<std::string> tokens = words(line);
    const auto at = std::find(tokens.begin(), tokens.end(), name);
    // A name that is missing, or last on the line, has no value.
    if (at == tokens.end() || at + 1 == tokens.end()) return std::nullopt;
    // std::stoll throws when the next token does not start with a number.
    return std::stoll(*(at + 1));
}

// Whether every reply to the move can be mated at once.
bool matesInTwo(const chess::Board& board, const chess::Move& move) {
    // The move is played once, and every reply is then tried from that board.
    chess::Board afterMove = board;
    afterMove.apply(move);
    const std::vector<chess::Move> replies = afterMove.legalMoves();
    // With no reply, the move itself is mate when the side to move is in check. Stalemate gives
    // false.
    if (replies.empty()) return afterMove.inCheck();
    for (const chess::Move& reply : replies) {
        chess::Board afterReply = afterMove;
        afterReply.apply(reply);
        // A reply is answered when any finishing move leaves the opponent in check with no legal
        // move.
        bool mates = false;
        for (const chess::Move& finish : afterReply.legalMoves()) {
            chess::Board end = afterReply;
            end.apply(finish);
            mates = mates || (end.inCheck() && end.legalMoves().empty());
        }
        // One reply with no mating answer is enough for false.
        if (!mates) return false;
    }
    return true;
}

} // namespace

// go nodes: the search stops as soon as the count is reached (depth 1 having reported), with only the
// unwinding of the search beyond it.
TEST(UciLimits, GoNodesStopsCloseToTheCount) {
    // One session serves all three limits, and the position stays the same for each.
    Engine engine;
    engine.send("position startpos moves e2e4 e7e5 g1f3");
    // Each limit runs as its own go from the same position.
    for (const int64_t limit : {3000, 40000, 250000}) {
        const std::vector<std::string> lines = engine.search("go nodes " + std::to_string(limit));
        ASSERT_GE(lines.size(), 2u);
        // The line before the bestmove is the last info line, the one holding the final node
        // count.
        const std::optional<int64_t> nodes = field(lines[lines.size() - 2], "nodes");
        ASSERT_TRUE(nodes) << lines[lines.size() - 2];
        EXPECT_GE(*nodes, limit);
        // The count may go past the limit by at most 1000. For 3000 it must lie from 3000 to 4000.
        EXPECT_LE(*nodes, limit + 1000) << "nodes " << limit;
    }
}

// go mate 2 ends with a move that mates in two, whatever the reply.
TEST(UciLimits, GoMateTwoPlaysAMateInTwo) {
    const char* const positions[] = {
        "1B6/2R2PN1/8/7P/2p1pk2/2Q1pN1P/8/1B5K w - - 0 1",
        "1K2krb1/1P1RP2p/7P/1n2N3/B3Q3/8/8/8 w - - 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    };
    // One session for every position. Each position command replaces the previous one.
    Engine engine;
    for (const char* fen : positions) {
        engine.send(std::string("position fen ") + fen);
        const std::vector<std::string> lines = engine.search("go mate 2");
        const std::vector<std::string> last = words(lines.back());
        // Requires a bestmove token of four characters. Anything else fails here before it is
        // parsed.
        ASSERT_EQ(last.size() >= 2 ? last[1].size() : 0, 4u) << lines.back();
        const chess::Board board = chess::Board::fromFen(fen);
        // The move is checked on a board built from the same FEN, independently of the engine.
        EXPECT_TRUE(matesInTwo(board, board.parseUciMove(last[1]))) << fen << ": " << lines.back();
    }
}

// The values MultiPV shows do not depend on which other root moves are searched: each equals the
// move's value searched alone with searchmoves.
TEST(UciLimits, MultiPvValuesEqualEachMoveSearchedAlone) {
    // A position after three plies, searched with every root move shown.
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    Engine engine;
    // 256 is the highest MultiPV the option accepts, which leaves room for every root move.
    engine.send("setoption name MultiPV value 256");
    engine.send(std::string("position fen ") + fen);
    std::map<std::string, std::string> all;
    for (const std::string& line : engine.search("go depth 3"))
        if (field(line, "multipv") && field(line, "depth") == 3) {
            const std::vector<std::string> tokens = words(line);
            const auto score = std::find(tokens.begin(), tokens.end(), "score");
            const auto pv = std::find(tokens.begin(), tokens.end(), "pv");
            // The key is the first pv move. The value is the score kind and number, such as "cp
            // 35" or "mate 2".
            all[*(pv + 1)] = *(score + 1) + " " + *(score + 2);
        }
    // Every legal root move must have its own line at depth 3.
    EXPECT_EQ(all.size(), chess::Board::fromFen(fen).legalMoves().size());
    // Back to one line, so each single-move search prints one multipv line per iteration.
    engine.send("setoption name MultiPV value 1");
    for (const auto& [move, score] : all) {
        std::string alone;
        for (const std::string& line : engine.search("go depth 3 searchmoves " + move))
            if (field(line, "multipv")) alone = line.substr(line.find(" score ") + 7, score.size());
        // Each move's value alone must equal the value it had among all moves.
        EXPECT_EQ(alone, score) << move;
    }
}
