/*
 * Small text helpers for the protocol front ends: splitting a command line into words,
 * lowercasing, rejoining words, writing moves as text and computing a node rate.
 */
#include "text.h"

#include <algorithm>
#include <cctype>

namespace core {

// For example, 2500 nodes in 1000 ms gives 2*1000 + 500*1000/1000 = 2500; an elapsed time of zero
// or less counts as 1 ms.
uint64_t nodesPerSecond(uint64_t nodes, int64_t elapsedMs) {
    const uint64_t ms = uint64_t(std::max<int64_t>(elapsedMs, 1));
    // Split so that a huge count cannot overflow the product.
    return nodes / ms * 1000 + nodes % ms * 1000 / ms;
}

void appendMoves(std::string& text, const std::vector<chess::Move>& moves) {
    for (const chess::Move& move : moves) {
        text += ' ';
        text += chess::moveToUci(move);
    }
}

std::vector<std::string> splitTokens(const std::string& line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Skips the empty word that white space at the end of the line would leave.
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

std::string lowercase(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string joinTokens(const std::vector<std::string>& tokens, size_t first, size_t last) {
    std::string text;
    // Empty when first >= last; last must not exceed the number of words.
    for (size_t i = first; i < last; ++i) text += (i > first ? " " : "") + tokens[i];
    return text;
}

} // namespace core
