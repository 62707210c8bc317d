// One searcher: everything a search reads and writes, apart from the constant tables. The module keeps
// one (ModuleSearcher); a program that links the engine in may keep several, one per thread, each
// searching on its own. Every routine that touches the position, the move stack or the ordering
// memory is handed the searcher it works on.
#pragma once

#include "board/position.h"
#include "eval/pawn_cache.h"
#include "search/observation.h"

#include <atomic>
#include <cstdint>

constexpr int32_t RootKillerSlots = 256;

struct Searcher {
    Position Pos;
    // Every ply's move list sits on this stack directly above its parent's.
    Move MoveStack[MoveStackSize];
    int32_t MoveCount;

    // The move-ordering memory: cutoff counts per from/to pair, kept for the searcher's life, and two
    // killer moves per ply (slot 0 the newest; a slot with from == to is empty), emptied before each
    // search.
    uint8_t HistoryTable[64][64];
    Move KillerMoves[MaxPlies][2];
    // The ply-1 killer pair as it stood after each root position was last searched.
    Move RootKillers[2][RootKillerSlots];

    // The index of the entry with the highest score, the first of equals, in the scored list a generator
    // wrote last (generateMoves, generateTacticalMoves); -1 when that list is empty.
    int32_t FirstPick;

    // The from-square of the piece the routines of GeneratorTable generate (64 between lists).
    int32_t GenSquare;

    // Whether the nodes judge each move's legality before making it (movegen/attacks.h, KingGuard): set
    // where a search below the root begins, for the board it begins on.
    bool JudgeBeforeMaking;

    // The pawn terms of the pawn structures seen lately.
    PawnEntry PawnCache[PawnCacheSize];

    // The hard time limit: tick count once the root list is ready, and milliseconds from then.
    uint32_t searchStart;
    uint32_t searchTimeLimit;
    // The stop flag the nodes poll and set on time-out; shared with the thread that may ask for a stop.
    std::atomic<int32_t>* stopRequested;
    // Nodes visited since the searcher was set up; read by the bench, not by the module's host.
    uint64_t SearchNodes;

    // What the search knows beyond what it tells the host (search/observation.h): the deepest ply
    // reached, and the triangular line table. The line below the node at ply p is PvTable[p][p] up to,
    // not including, PvTable[p][PvLength[p]]: a node empties its line on entry, and a move that raises
    // alpha inside the window becomes its head, followed by its child's line.
    int32_t SelectiveDepth;
    LineMove PvTable[MaxPlies][MaxPlies];
    int32_t PvLength[MaxPlies];
};

// The module's one searcher, whose stop flag is the module's.
extern Searcher ModuleSearcher;

inline bool stopRequested(const Searcher& s) { return s.stopRequested->load(std::memory_order_relaxed) != 0; }
inline void requestStop(Searcher& s) { s.stopRequested->store(1, std::memory_order_relaxed); }
