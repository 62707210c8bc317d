/*
 * Zeroes every count in a searcher's history table, which recordCutoff raises per from-to pair.
 */
#include "movegen/ordering.h"

#include "search/searcher.h"

#include <cstring>

// sizeof of the array member spans all rows, so one memset clears it.
void clearHistoryTable(Searcher& searcher) { std::memset(searcher.HistoryTable, 0, sizeof searcher.HistoryTable); }
