// The pawn terms depend on the two pawn bitboards alone, so they are kept for the pawn structures seen
// lately; an entry is used only when both bitboards match. A table of zeros is already right: no pawns
// score nothing.
#pragma once

#include <cstdint>

struct PawnEntry {
    uint64_t white;
    uint64_t black;
    int32_t score;
};

constexpr int32_t PawnCacheBits = 12;
constexpr int32_t PawnCacheSize = 1 << PawnCacheBits;
