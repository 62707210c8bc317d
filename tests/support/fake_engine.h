// Test fixture: an engine with the linked-in engine's entry points and tables, whose search does what
// the test says: store values for some root moves, report a best move with its line, then end, or go on
// until stopped and then take as long to unwind as the test lets it. Linked instead of the engine, it
// lets the search core's time rules be tested without depending on how fast the machine searches.
#pragma once

#include "host/chess/board.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace fake {

struct RootValue {
    chess::Move move;
    int32_t value;
    std::vector<chess::Move> line; // the move first; empty: the move alone
};

struct Search {
    std::vector<chess::Move> rootMoves; // the root list: the position's legal moves
    std::vector<RootValue> values;      // stored at depth 1, in this order, before anything else
    bool report = false;                // then the best of them reported as depth 1's best move
    bool runUntilStopped = true;        // then wait for a stop instead of returning
};

// Set before the go; read by the fake's Eng9 on the search thread.
void prepare(const Search& search);
// Holds a stopped search until released, as an engine slow to unwind.
void holdUnwinding(bool hold);
bool searchRunning();
int searchesStarted();

} // namespace fake
