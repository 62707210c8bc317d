/*
 * Keeps the per-root-move observation tables in step with the root list. It narrows the list to
 * the named moves, seeds one slot per root entry, stores a searched entry's value, depth and line,
 * and reorders the slots the way the root list is reordered. Slots are indexed like the root
 * entries of MoveStack, so each routine must run while the stack holds the matching order.
 */
#include "search/observation.h"

#include "search/searcher.h"

namespace {

// Matches on from, to and promotion only, so a named move whose flags differ still counts. At most
// RootSlots names are read, whatever filterCount says.
inline bool filterNames(const RootObservation& roots, const Move& move) {
    for (int32_t i = 0; i < roots.filterCount && i < RootSlots; ++i) {
        const LineMove& named = roots.filter[i];
        if (named.from == move.from && named.to == move.to && named.promotion == move.promotion) return true;
    }
    return false;
}

} // namespace

// Compacts the root list in place, keeping generation order. If no named move matches, MoveCount
// becomes 0. A filterCount of zero or less leaves the list whole.
void applyRootMoveFilter(Searcher& searcher) {
    if (searcher.Roots.filterCount <= 0) return;
    int32_t kept = 0;
    for (int32_t j = 0; j < searcher.MoveCount; ++j)
        if (filterNames(searcher.Roots, searcher.MoveStack[j])) searcher.MoveStack[kept++] = searcher.MoveStack[j];
    searcher.MoveCount = kept;
}

void startRootObservation(Searcher& searcher, int32_t n) {
    RootObservation& roots = searcher.Roots;
    roots.total = n;
    for (int32_t j = 0; j < n && j < RootSlots; ++j) {
        roots.values[j] = 0;
        roots.depths[j] = 0;
        roots.lines[j][0] = lineMove(searcher.MoveStack[j]);
        roots.lineLengths[j] = 1;
    }
}

// The child's line starts at PvTable[1][1], so the root move goes at 0 and the entries from 1 up
// to PvLength[1] follow. A PvLength[1] of 0 or 1 leaves a one-move line.
void recordRootValue(Searcher& searcher, int32_t index, int32_t value, int32_t depth) {
    if (index >= RootSlots) return;
    RootObservation& roots = searcher.Roots;
    LineMove* line = roots.lines[index];
    const LineMove* below = searcher.PvTable[1];
    const int32_t end = searcher.PvLength[1];
    line[0] = lineMove(searcher.MoveStack[index]);
    for (int32_t i = 1; i < end; ++i) line[i] = below[i];
    roots.lineLengths[index] = end > 1 ? end : 1;
    roots.values[index] = value;
    roots.depths[index] = depth;
    roots.updates += 1;
}

// This reads MoveStack[index] for the head of the line, so it must run before the stack's own move
// to front. For index 2, slot 2 is saved, slots 1 and 0 shift to 2 and 1, and the saved slot lands
// at 0.
void moveRootObservationToFront(Searcher& searcher, int32_t index) {
    if (index <= 0) return;
    RootObservation& roots = searcher.Roots;
    // An entry past the last slot (no chess position has that many moves) comes to the front unsearched.
    const bool kept = index < RootSlots;
    const int32_t from = kept ? index : RootSlots - 1;
    const int32_t value = kept ? roots.values[index] : 0;
    const int32_t depth = kept ? roots.depths[index] : 0;
    const int32_t length = kept ? roots.lineLengths[index] : 1;
    LineMove line[MaxPlies];
    line[0] = lineMove(searcher.MoveStack[index]);
    for (int32_t i = 1; i < length; ++i) line[i] = roots.lines[index][i];
    for (int32_t j = from; j > 0; --j) {
        roots.values[j] = roots.values[j - 1];
        roots.depths[j] = roots.depths[j - 1];
        roots.lineLengths[j] = roots.lineLengths[j - 1];
        for (int32_t i = 0; i < roots.lineLengths[j]; ++i) roots.lines[j][i] = roots.lines[j - 1][i];
    }
    roots.values[0] = value;
    roots.depths[0] = depth;
    roots.lineLengths[0] = length;
    for (int32_t i = 0; i < length; ++i) roots.lines[0][i] = line[i];
}
