// The top of the search: iterative deepening over the legal root moves, with time control and the
// reports to the host.
#pragma once

#include "board/position.h"

struct Searcher;

// Empties the per-search tables: the move stack, the ply, the killers and the saved root killers.
void clearSearchTables(Searcher& searcher);
// Writes the legal root moves at the bottom of the move stack, in generation order, after emptying
// the per-search tables; MoveCount is then their number.
void buildRootList(Searcher& searcher);
// Readies a second searcher to search root entries of the first's root list: the same position and the
// same entries at the bottom of its move stack, its per-search tables emptied; its history stays its own.
void copyRootList(Searcher& to, const Searcher& from);
// Searches the root entry at index to the iteration depth with the full window, the ply-1 killers of
// its root position restored before and saved after. Gives its value from the root side's view, which
// means nothing once a stop has been requested.
int32_t searchRootMove(Searcher& searcher, int32_t index, int32_t depth);
void rootSearch(Searcher& searcher);
// Fills the best-move record and notifies the host, unless a stop has been requested.
void reportBestMove(Searcher& searcher, int32_t score, const Move& move);
