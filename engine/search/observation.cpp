#include "search/observation.h"

int32_t SelectiveDepth;
LineMove PvTable[MaxPlies][MaxPlies];
int32_t PvLength[MaxPlies];
int32_t RootMoveTotal;
int32_t RootValues[RootSlots];
int32_t RootDepths[RootSlots];
LineMove RootLines[RootSlots][MaxPlies];
int32_t RootLineLengths[RootSlots];
uint32_t RootUpdates;
LineMove RootMoveFilter[RootSlots];
int32_t RootMoveFilterCount;

namespace {

inline bool filterNames(const Move& move) {
    for (int32_t i = 0; i < RootMoveFilterCount && i < RootSlots; ++i) {
        const LineMove& named = RootMoveFilter[i];
        if (named.from == move.from && named.to == move.to && named.promotion == move.promotion) return true;
    }
    return false;
}

} // namespace

void applyRootMoveFilter() {
    if (RootMoveFilterCount <= 0) return;
    int32_t kept = 0;
    for (int32_t j = 0; j < MoveCount; ++j)
        if (filterNames(MoveStack[j])) MoveStack[kept++] = MoveStack[j];
    MoveCount = kept;
}

void startRootObservation(int32_t n) {
    RootMoveTotal = n;
    for (int32_t j = 0; j < n && j < RootSlots; ++j) {
        RootValues[j] = 0;
        RootDepths[j] = 0;
        RootLines[j][0] = lineMove(MoveStack[j]);
        RootLineLengths[j] = 1;
    }
}

void recordRootValue(int32_t index, int32_t value, int32_t depth) {
    if (index >= RootSlots) return;
    LineMove* line = RootLines[index];
    const LineMove* below = PvTable[1];
    const int32_t end = PvLength[1];
    line[0] = lineMove(MoveStack[index]);
    for (int32_t i = 1; i < end; ++i) line[i] = below[i];
    RootLineLengths[index] = end > 1 ? end : 1;
    RootValues[index] = value;
    RootDepths[index] = depth;
    RootUpdates += 1;
}

void moveRootObservationToFront(int32_t index) {
    if (index <= 0) return;
    // An entry past the last slot (no chess position has that many moves) comes to the front unsearched.
    const bool kept = index < RootSlots;
    const int32_t from = kept ? index : RootSlots - 1;
    const int32_t value = kept ? RootValues[index] : 0;
    const int32_t depth = kept ? RootDepths[index] : 0;
    const int32_t length = kept ? RootLineLengths[index] : 1;
    LineMove line[MaxPlies];
    line[0] = lineMove(MoveStack[index]);
    for (int32_t i = 1; i < length; ++i) line[i] = RootLines[index][i];
    for (int32_t j = from; j > 0; --j) {
        RootValues[j] = RootValues[j - 1];
        RootDepths[j] = RootDepths[j - 1];
        RootLineLengths[j] = RootLineLengths[j - 1];
        for (int32_t i = 0; i < RootLineLengths[j]; ++i) RootLines[j][i] = RootLines[j - 1][i];
    }
    RootValues[0] = value;
    RootDepths[0] = depth;
    RootLineLengths[0] = length;
    for (int32_t i = 0; i < length; ++i) RootLines[0][i] = line[i];
}
