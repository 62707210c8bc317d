// The engine library linked into the tool itself, for perft and bench: the same code as the module,
// with access to the node counter that the module does not show its host.
#pragma once

#include "host/chess/game_record.h"

#include <cstdint>

struct Searcher;

// Sets the searcher's position from a game record as a think call would, without searching.
void loadEnginePosition(Searcher& searcher, chess::GameRecord& record);
