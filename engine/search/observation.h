// What the search knows beyond what it tells the host: the deepest ply it reached, the line of moves
// that gave each value, and every root move's own value with the depth it was last searched to. The
// search writes these tables and never reads them, so they leave its tree as it is. A program that links
// the engine in reads them on the search's own thread (in a notification, or once Eng9 has returned);
// the host application, which reaches the module only through its entry points, never sees them.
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

// Root list positions the observation keeps; more than any chess position has legal moves.
constexpr int32_t RootSlots = 256;

// The deepest ply a node of the current iteration has reached, quiescence included.
extern int32_t SelectiveDepth;

// The triangular line table: the line below the node at ply p is PvTable[p][p] up to, not including,
// PvTable[p][PvLength[p]]. A node empties its line on entry; a move that raises alpha inside the
// window becomes the head of the line, followed by its child's line.
extern LineMove PvTable[MaxPlies][MaxPlies];
extern int32_t PvLength[MaxPlies];

// The number of entries in the root list of the current search.
extern int32_t RootMoveTotal;

// Per root list position (they move with their entries when the best is moved to the front): the
// value of the move from the root side's view, the iteration depth it was last searched at (0: not
// yet in this search), and its line, the root move first. A move abandoned by a stop keeps what it had.
extern int32_t RootValues[RootSlots];
extern int32_t RootDepths[RootSlots];
extern LineMove RootLines[RootSlots][MaxPlies];
extern int32_t RootLineLengths[RootSlots];
// How many root values have been stored since the engine was loaded: a reader that copies the table
// as it changes compares it with the count it last saw.
extern uint32_t RootUpdates;

// The root moves a search is limited to (from, to and promotion compared); none when the count is 0.
// Set by a program that links the engine in, before Eng9; the host application never sets it.
extern LineMove RootMoveFilter[RootSlots];
extern int32_t RootMoveFilterCount;

// Keeps only the root list's entries that the filter names, in their order; nothing when it is empty.
void applyRootMoveFilter();
// Starts the root tables for the n entries of a new root list: nothing searched, each line the move.
void startRootObservation(int32_t n);
// Stores the value of the root entry at index, searched at depth, with the line below it at ply 1.
void recordRootValue(int32_t index, int32_t value, int32_t depth);
// Moves the root tables' entry at index to the front, as the root list's entry moves.
void moveRootObservationToFront(int32_t index);

inline LineMove lineMove(const Move& move) { return {move.from, move.to, move.flags, move.promotion}; }

// On entry to a node: its line is empty, and the selective depth covers its ply.
inline void enterNodeObservation() {
    const int32_t ply = Pos.ply;
    PvLength[ply] = ply;
    if (ply > SelectiveDepth) SelectiveDepth = ply;
}

// A move of the node at the current ply raised alpha: its line is the move and the child's line.
inline void extendLine(const Move& move) {
    const int32_t ply = Pos.ply;
    LineMove* line = PvTable[ply];
    const LineMove* child = PvTable[ply + 1];
    const int32_t end = PvLength[ply + 1];
    line[ply] = lineMove(move);
    for (int32_t i = ply + 1; i < end; ++i) line[i] = child[i];
    PvLength[ply] = end;
}
