// What the search knows beyond what it tells the host: the deepest ply it reached, the line of moves
// that gave each value, and every root move's own value with the depth it was last searched to. The
// search writes these tables and never reads them, so they leave its tree as it is. A program that links
// the engine in reads them on the search's own thread (in a notification, or once Eng9 has returned);
// the host application, which reaches the module only through its entry points, never sees them.
#pragma once

#include "board/position.h"

#include <cstdint>

struct Searcher;

// A move in the host's four-byte form.
struct LineMove {
    uint8_t from;
    uint8_t to;
    uint8_t flags;
    uint8_t promotion;
};

// Root list positions the observation keeps; more than any chess position has legal moves.
constexpr int32_t RootSlots = 256;

// The root moves of the current search, per root list position (they move with their entries when the
// best is moved to the front): the value of the move from the root side's view, the iteration depth it
// was last searched at (0: not yet in this search), and its line, the root move first. A move abandoned
// by a stop keeps what it had.
struct RootObservation {
    int32_t total; // entries in the root list
    int32_t values[RootSlots];
    int32_t depths[RootSlots];
    LineMove lines[RootSlots][MaxPlies];
    int32_t lineLengths[RootSlots];
    // How many root values have been stored since the searcher was set up: a reader that copies the
    // table as it changes compares it with the count it last saw.
    uint32_t updates;
    // The root moves a search is limited to (from, to and promotion compared); none when the count is
    // 0. Set by a program that links the engine in, before Eng9; the host application never sets it.
    LineMove filter[RootSlots];
    int32_t filterCount;
};

// Keeps only the root list's entries that the filter names, in their order; nothing when it is empty.
void applyRootMoveFilter(Searcher& searcher);
// Starts the root tables for the n entries of a new root list: nothing searched, each line the move.
void startRootObservation(Searcher& searcher, int32_t n);
// Stores the value of the root entry at index, searched at depth, with the line below it at ply 1.
void recordRootValue(Searcher& searcher, int32_t index, int32_t value, int32_t depth);
// Moves the root tables' entry at index to the front, as the root list's entry moves.
void moveRootObservationToFront(Searcher& searcher, int32_t index);

inline LineMove lineMove(const Move& move) { return {move.from, move.to, move.flags, move.promotion}; }
