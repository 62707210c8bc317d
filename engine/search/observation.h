// What the search knows beyond what it tells the host: the deepest ply it reached and the line of moves
// that gave each value (the searcher's SelectiveDepth, PvTable and PvLength). The search writes these
// tables and never reads them, so they leave its tree as it is. A program that links the engine in
// reads them once a root move's search has returned; the host application never sees them.
#pragma once

#include "board/position.h"

#include <cstdint>

// A move in the host's four-byte form.
struct LineMove {
    uint8_t from;
    uint8_t to;
    uint8_t flags;
    uint8_t promotion;
};

inline LineMove lineMove(const Move& move) { return {move.from, move.to, move.flags, move.promotion}; }
