/*
 * Recomputes every derived field from the board bytes alone, so it must run after the board is
 * written outside makeMove. Empty squares fill entry 0; a missing king leaves square 0; with two,
 * the last found wins.
 */
#include "board/position.h"

#include "board/tables.h"

void rebuildPosition(Position& pos) {
    pos.whiteKing = 0;
    pos.blackKing = 0;
    for (int32_t s = 0; s < 64; ++s) {
        if (pos.board[s] == King) pos.whiteKing = s;
        if (pos.board[s] == (Black | King)) pos.blackKing = s;
    }
    for (int32_t c = 0; c < 16; ++c) {
        pos.pieceBits[c] = 0;
        pos.pieceCount[c] = 0;
    }
    pos.material = 0;
    for (int32_t s = 0; s < 64; ++s) {
        const PieceCode c = pos.board[s];
        setBit(pos.pieceBits[c], s);
        pos.pieceCount[c] += 1;
        pos.material += MaterialValue[c];
    }
    pos.ply = 0;
}
