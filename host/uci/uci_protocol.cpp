/*
 * Turns the words of UCI's `go` and `position` into parameters, and the engine's values and lines
 * into info text, with no engine involved. parseGo walks the tokens once, filling optional slots
 * and gathering warnings instead of failing. parsePosition splits the FEN from the move list.
 * scoreText and lineInfo format what a search reports, and the session prints the result.
 */
#include "uci_protocol.h"

#include "engine/interface/host_score.h"
#include "host/chess/game_record.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace uci {

namespace {

// These words end a searchmoves list, and none of them may be taken as the number after a keyword.
bool isKeyword(const std::string& token) {
    static const char* const Keywords[] = {"wtime", "btime", "winc",     "binc",     "movestogo", "depth", "nodes",
                                           "mate",  "movetime", "perft", "infinite", "ponder",    "searchmoves"};
    for (const char* keyword : Keywords)
        if (token == keyword) return true;
    return false;
}

// The whole text must be an integer: trailing characters such as "12ms" or "1.5" give nothing.
// from_chars also takes no leading '+', so "+5" gives nothing.
std::optional<int64_t> parseNumber(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An empty text passes this test, since end equals the start, and the error test below rejects
    // it.
    if (end != text.data() + text.size()) return std::nullopt;
    // Digits beyond 64 bits: the nearest value there is.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    // invalid_argument: the text has no digits to read.
    if (error != std::errc()) return std::nullopt;
    return value;
}

} // namespace

GoParameters parseGo(const std::vector<std::string>& tokens, size_t first, std::vector<std::string>& warnings) {
    GoParameters go;
    // Each token is a flag, searchmoves with its list, or a keyword that takes the next token as
    // its number. A keyword given twice keeps the later value.
    for (size_t i = first; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token == "infinite") {
            go.infinite = true;
            continue;
        }
        if (token == "ponder") {
            go.ponder = true;
            continue;
        }
        if (token == "searchmoves") {
            // Takes every token up to the next keyword, which may be none and so give an empty
            // list. For example, "searchmoves e2e4 d2d4 depth 5" gives [e2e4, d2d4]. i is left on
            // d2d4, so the loop's ++i lands on depth.
            size_t end = i + 1;
            while (end < tokens.size() && !isKeyword(tokens[end])) ++end;
            go.searchMoves.emplace(tokens.begin() + long(i + 1), tokens.begin() + long(end));
            i = end - 1;
            continue;
        }
        std::optional<int64_t>* slot = nullptr;
        if (token == "wtime") slot = &go.whiteTime;
        else if (token == "btime") slot = &go.blackTime;
        else if (token == "winc") slot = &go.whiteIncrement;
        else if (token == "binc") slot = &go.blackIncrement;
        else if (token == "movestogo") slot = &go.movesToGo;
        else if (token == "depth") slot = &go.depth;
        else if (token == "movetime") slot = &go.moveTime;
        else if (token == "perft") slot = &go.perft;
        else if (token == "nodes") slot = &go.nodes;
        else if (token == "mate") slot = &go.mate;
        if (slot == nullptr) {
            warnings.push_back("go: unknown token '" + token + "' ignored");
            continue;
        }
        // With no number after it, the keyword warns and i is not advanced, so a keyword standing
        // where the number should be is still read as a keyword next.
        if (i + 1 >= tokens.size() || isKeyword(tokens[i + 1])) {
            warnings.push_back("go " + token + " needs a number");
            continue;
        }
        const std::string& text = tokens[++i];
        std::optional<int64_t> value = parseNumber(text);
        if (!value) {
            warnings.push_back("go " + token + ": '" + text + "' is not a number");
            continue;
        }
        // Unlike mate below, a node count below 1 is kept, but held at 1.
        if (token == "nodes" && *value < 1) {
            warnings.push_back("go nodes " + text + ": not a count of nodes; stopping once depth 1 has given a move");
            *value = 1;
        }
        // A mate distance of 0 or less leaves go.mate empty.
        if (token == "mate" && *value < 1) {
            warnings.push_back("go mate " + text + ": not a number of moves; ignored");
            continue;
        }
        *slot = value;
    }
    return go;
}

// hostScore decides whether the value is a mate distance or centipawns. Its value field is printed
// as is.
std::string scoreText(int32_t value) {
    const HostScore score = hostScore(value);
    return (score.kind == ScoreKindMate ? "mate " : "cp ") + std::to_string(score.value);
}

std::string lineInfo(const LineInfo& info) {
    std::string text = "info depth " + std::to_string(info.depth);
    // seldepth is never shown below depth.
    text += " seldepth " + std::to_string(std::max(info.selectiveDepth, info.depth));
    text += " multipv " + std::to_string(info.multiPv);
    text += " score " + scoreText(info.value);
    text += " nodes " + std::to_string(info.nodes);
    // nps comes from nodesPerSecond. A negative elapsed time is shown as 0.
    text += " nps " + std::to_string(core::nodesPerSecond(info.nodes, info.elapsedMs));
    text += " time " + std::to_string(std::max<int64_t>(info.elapsedMs, 0));
    text += " pv";
    core::appendMoves(text, info.line);
    return text;
}

// The cursor i moves past startpos, or past fen and its fields, and must then be at the end or at
// "moves".
std::optional<PositionWords> parsePosition(const std::vector<std::string>& tokens, size_t first, std::string& error) {
    PositionWords words;
    size_t i = first;
    if (i < tokens.size() && tokens[i] == "startpos") {
        words.fen = chess::InitialFen;
        ++i;
    } else if (i < tokens.size() && tokens[i] == "fen") {
        // The FEN is every token up to "moves" or the end, joined again. Its form is not checked
        // here, so playGame sees any error in it.
        const size_t fenStart = ++i;
        while (i < tokens.size() && tokens[i] != "moves") ++i;
        words.fen = core::joinTokens(tokens, fenStart, i);
    } else {
        error = "position: expected 'startpos' or 'fen'";
        return std::nullopt;
    }
    // Anything other than "moves" after the position, for example "startpos e2e4", is an error,
    // and no words are returned.
    if (i < tokens.size() && tokens[i] != "moves") {
        error = "position: unexpected '" + tokens[i] + "' after the position";
        return std::nullopt;
    }
    // The min keeps the start at the end when there is no "moves". "moves" with nothing after it
    // gives an empty list.
    words.moves.assign(tokens.begin() + long(std::min(i + 1, tokens.size())), tokens.end());
    return words;
}

} // namespace uci
