// The engine's tables as the tests name them: those of the module's own searcher, which the entry
// points search with and the in-process tests set up and search directly.
#pragma once

#include "board/position.h"
#include "search/searcher.h"

inline Position& Pos = ModuleSearcher.Pos;
inline Move (&MoveStack)[MoveStackSize] = ModuleSearcher.MoveStack;
inline int32_t& MoveCount = ModuleSearcher.MoveCount;
inline uint8_t (&HistoryTable)[64][64] = ModuleSearcher.HistoryTable;
inline Move (&KillerMoves)[MaxPlies][2] = ModuleSearcher.KillerMoves;
inline Move (&RootKillers)[2][RootKillerSlots] = ModuleSearcher.RootKillers;
