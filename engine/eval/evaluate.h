// The static score of the position: material, pawn structure and mobility.
#pragma once

#include <cstdint>

struct Position;
struct Searcher;

// Score for the side to move. base is where the calling node's own move list begins: the caller has
// generated the side to move's moves, so the searcher's MoveCount - base is their number.
int32_t evaluate(Searcher& searcher, int32_t base);
// The same score from the two sides' move counts: own for the side to move, opponent for the other
// side, already cut to what the stack would have held.
int32_t evaluateWithCounts(Searcher& searcher, int32_t own, int32_t opponent);

// 1 if the pawn on the square is backward, else 0.
int32_t isBackwardWhitePawn(const Position& pos, int32_t square);
int32_t isBackwardBlackPawn(const Position& pos, int32_t square);
