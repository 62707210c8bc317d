// The attack test as it was before the fast paths: walks every line square by square.
#include "support/reference_movegen.h"

#include "board/tables.h"
#include "support/engine_tables.h"

namespace reference {

namespace {

// Walks from square along the step until a piece or the edge; returns the piece met, or Empty.
inline PieceCode lineWalk(int32_t square, Step step) {
    // A square whose edge flags include the step's mask has no neighbour that way, so nothing is
    // met. Each later square is tested for a piece before its own edge, so a piece on the last
    // square is still found.
    if (EdgeFlags[square] & step.mask) return Empty;
    int32_t t = square;
    for (;;) {
        t += step.delta;
        if (Pos.board[t] != Empty) return Pos.board[t];
        if (EdgeFlags[t] & step.mask) return Empty;
    }
}

inline int32_t distance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

} // namespace

// Returns 1 when any piece of the attacker's side reaches s, testing king, knight, diagonal
// sliders, orthogonal sliders and pawns in turn. A piece type whose count is zero is skipped
// without looking at the board.
int32_t isSquareAttacked(int32_t s, Side attacker) {
    const uint8_t edges = EdgeFlags[s];
    const int32_t* count = Pos.pieceCount;

    // With a king on s, the test only asks whether the two kings stand adjacent, comparing the
    // file (square >> 3) and rank (square & 7) of the stored king squares.
    if ((Pos.board[s] & 7) == King) {
        // A king is attacked by a king only when the two stand side by side.
        if (distance(Pos.whiteKing >> 3, Pos.blackKing >> 3) <= 1 && distance(Pos.whiteKing & 7, Pos.blackKing & 7) <= 1)
            return 1;
    } else {
        const PieceCode king = PieceCode(attacker | King);
        for (const Step& step : KingSteps)
            if ((edges & step.mask) == 0 && Pos.board[s + step.delta] == king) return 1;
    }

    if (count[attacker | Knight] != 0) {
        const PieceCode knight = PieceCode(attacker | Knight);
        for (const Step& step : KnightSteps)
            if ((edges & step.mask) == 0 && Pos.board[s + step.delta] == knight) return 1;
    }

    const PieceCode queen = PieceCode(attacker | Queen);
    // A queen counts for both the diagonal and the orthogonal walks.
    if (count[attacker | Queen] + count[attacker | Bishop] != 0) {
        const PieceCode bishop = PieceCode(attacker | Bishop);
        for (const Step& step : DiagonalSteps) {
            const PieceCode met = lineWalk(s, step);
            if (met == bishop || met == queen) return 1;
        }
    }

    if (count[attacker | Rook] + count[attacker | Queen] != 0) {
        const PieceCode rook = PieceCode(attacker | Rook);
        for (const Step& step : OrthogonalSteps) {
            const PieceCode met = lineWalk(s, step);
            if (met == rook || met == queen) return 1;
        }
    }

    if (count[attacker | Pawn] != 0) {
        const PieceCode pawn = PieceCode(attacker | Pawn);
        for (const Step& step : PawnAttackSteps[attacker >> 3])
            if ((edges & step.mask) == 0 && Pos.board[s + step.delta] == pawn) return 1;
    }
    return 0;
}

// Asks whether the attacker reaches k by way of square x. King, pawn and knight count only as the
// piece on x. Sliders are found by walking from k toward x to the first piece, which is on x or,
// when x and the squares before it are empty, beyond it. Files are square >> 3 and ranks square &
// 7.
int32_t attackThroughSquare(int32_t x, int32_t k, Side attacker) {
    const int32_t df = distance(x >> 3, k >> 3);
    const int32_t dr = distance(x & 7, k & 7);
    const int32_t* count = Pos.pieceCount;
    const PieceCode onX = Pos.board[x];

    if (df <= 1 && dr <= 1) {
        if (onX == (attacker | King)) return 1;
        if (count[attacker | Pawn] != 0 && df == 1 && dr == 1) {
            // A black pawn attacks downward, so it must stand one rank above k; a white pawn must
            // stand one rank below.
            if (attacker == Black && (x & 7) > (k & 7) && onX == (Black | Pawn)) return 1;
            if (attacker == White && (x & 7) < (k & 7) && onX == Pawn) return 1;
        }
    }

    if (count[attacker | Knight] != 0 && ((df == 1 && dr == 2) || (df == 2 && dr == 1)))
        if (onX == (attacker | Knight)) return 1;

    const PieceCode queen = PieceCode(attacker | Queen);
    if (count[attacker | Rook] + count[attacker | Queen] != 0) {
        const PieceCode rook = PieceCode(attacker | Rook);
        // Same file: the walk moves along ranks, one square per step.
        if (df == 0) {
            const PieceCode met = lineWalk(k, (x & 7) > (k & 7) ? Step{0x01, 1} : Step{0x10, -1});
            if (met == rook || met == queen) return 1;
        }
        if (dr == 0) {
            const PieceCode met = lineWalk(k, (x >> 3) > (k >> 3) ? Step{0x40, 8} : Step{0x04, -8});
            if (met == rook || met == queen) return 1;
        }
    }

    // On a diagonal, the signs of the file and rank differences pick the step. For k e4 (35) and x
    // g6 (53) both are higher, so the walk goes +9 through f5 (44) to g6.
    if (count[attacker | Bishop] + count[attacker | Queen] != 0 && df == dr) {
        const bool fileHigher = (x >> 3) > (k >> 3);
        const bool rankHigher = (x & 7) > (k & 7);
        const Step step = fileHigher ? (rankHigher ? Step{0x41, 9} : Step{0x50, 7})
                                     : (rankHigher ? Step{0x05, -7} : Step{0x14, -9});
        const PieceCode met = lineWalk(k, step);
        if (met == (attacker | Bishop) || met == queen) return 1;
    }
    return 0;
}

} // namespace reference
