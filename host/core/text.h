// Reading and writing the words of a protocol's line, shared by the front ends.
#pragma once

#include "host/chess/board.h"

#include <string>
#include <vector>

namespace core {

// A command line's words, split at white space; a word's text in lower case; the words first to last
// (not included) joined by single spaces, as a FEN is given back from its words.
std::vector<std::string> splitTokens(const std::string& line);
std::string lowercase(std::string text);
std::string joinTokens(const std::vector<std::string>& tokens, size_t first, size_t last);

// Each move's coordinate text after a space.
void appendMoves(std::string& text, const std::vector<chess::Move>& moves);
// Nodes per second over the elapsed time, a millisecond at least.
uint64_t nodesPerSecond(uint64_t nodes, int64_t elapsedMs);


} // namespace core
