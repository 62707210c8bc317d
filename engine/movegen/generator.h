// The pseudo-legal move generator: appends the side to move's moves, with their ordering scores, at
// the searcher's MoveCount on its move stack.
#pragma once

#include "board/position.h"

struct Searcher;

using GeneratorRoutine = void (*)(Searcher& searcher);

// One routine per piece type (1 king ... 6 pawn); entries 0 and 7 to 15 hold a routine that does nothing.
extern GeneratorRoutine GeneratorTable[16];

void installGenerators();
void generateMoves(Searcher& searcher);
// generateMoves' list with from, to, flags and promotion of every entry, in the same order and with the
// same drops at the stack's end, but no scores: the entries' score fields are left as they were. For
// perft, which never orders moves.
void generatePerftMoves(Searcher& searcher);

// Set by installGenerators when the processor has a population count instruction; countMoves then
// uses it.
extern bool UsePopCountInstruction;

// The number of entries generateMoves would write for the side to move on an empty stack.
int32_t countMoves(const Position& pos);
// The same for the side to move (own) and for the other side on the same position with only the side
// to move flipped (other), as the evaluation's mobility counts it.
struct MoveCounts {
    int32_t own;
    int32_t other;
};
MoveCounts countMovesBothSides(const Position& pos);
// Writes only the entries of generateMoves' list that capture, promote or take en passant, in the same
// order and with the same scores; the caller makes sure the whole list would have fitted the stack.
void generateTacticalMoves(Searcher& searcher);


void genKingMoves(Searcher& searcher);
void genQueenMoves(Searcher& searcher);
void genKnightMoves(Searcher& searcher);
void genBishopMoves(Searcher& searcher);
void genRookMoves(Searcher& searcher);
void genPawnMoves(Searcher& searcher);
