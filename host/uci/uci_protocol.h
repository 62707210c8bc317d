// The parts of the UCI front end that need no engine: the words of `go` and `position`, and the text of
// the engine's values and lines.
#pragma once

#include "host/chess/board.h"
#include "host/core/text.h"
#include "host/core/time_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uci {

using core::GoParameters;

// Reads the tokens after `go`. Anything it cannot honour (unknown tokens, bad numbers, a node count or
// mate distance below 1) adds a line to warnings and is otherwise skipped, or held at its least
// sound value. Numbers beyond 64 bits saturate, so a huge clock stays a huge clock.
GoParameters parseGo(const std::vector<std::string>& tokens, size_t first, std::vector<std::string>& warnings);

// A root value as UCI gives it: `cp N`, or `mate N` in moves (negative when the engine is mated).
std::string scoreText(int32_t value);

// One line of the search with what goes with it, as GUIs and match tools read it: `info depth D
// seldepth S multipv K score ... nodes N nps N time T pv M1 M2 ...`.
struct LineInfo {
    int depth = 0;
    int selectiveDepth = 0;
    int multiPv = 1;
    int32_t value = 0;
    uint64_t nodes = 0;
    int64_t elapsedMs = 0;
    std::vector<chess::Move> line;
};
std::string lineInfo(const LineInfo& info);

// The words after `position`: startpos or fen up to `moves`, then the moves. Nothing, with what is
// wrong in error, when they are neither.
struct PositionWords {
    std::string fen;
    std::vector<std::string> moves;
};
std::optional<PositionWords> parsePosition(const std::vector<std::string>& tokens, size_t first, std::string& error);

} // namespace uci
