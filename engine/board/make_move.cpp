/*
 * Out-of-line copies of makeMoveInline and unmakeMoveInline, one callable definition each.
 */
#include "board/make_move.h"

#include "board/make_move_inline.h"

void makeMove(Position& pos, const Move& move) { makeMoveInline(pos, move); }

void unmakeMove(Position& pos, const Move& move) { unmakeMoveInline(pos, move); }
