// The move-ordering values. The memory itself, the history counts and the killers, is a searcher's
// (search/searcher.h): history kept for the searcher's life, the killers emptied before each search.
#pragma once

#include "board/position.h"

struct Searcher;

// Piece values for ordering captures; positive for both colours.
inline constexpr int32_t OrderValue[16] = {0, 20000, 900, 300, 300, 500, 100, 0,
                                           0, 20000, 900, 300, 300, 500, 100, 0};

void clearHistoryTable(Searcher& searcher);
