// Constants shared by the root search and the nodes below it.
#pragma once

#include <cstdint>

struct Searcher;

// Written into the score of an entry once its node has selected it; real ordering scores never fall
// this low.
constexpr int32_t SearchedMark = -2147483647;

// Nodes deeper than this make no move.
constexpr int32_t MaxSearchPly = 63;

constexpr int32_t MateValue = 30000;

// Milliseconds since the searcher's searchStart, on the wrapping 32-bit tick counter.
uint32_t elapsedSinceSearchStart(const Searcher& searcher);
