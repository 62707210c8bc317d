/*
 * Defines the single engine state and searcher that every entry point shares.
 */
#include "interface/engine_state.h"

#include "search/searcher.h"

EngineStateFields EngineState;
Searcher ModuleSearcher;
