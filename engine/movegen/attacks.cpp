/*
 * Decides whether a square is attacked, either by a full test or, after an ordinary move, by
 * looking only at the two squares that move touched. kingInCheck picks between the two tests from
 * the previous ply's move flags. filterLegalRootMoves makes and unmakes each root move, keeping
 * only those that leave the mover's king unattacked.
 */
#include "movegen/attacks.h"

#include "board/bitboards.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "search/searcher.h"

namespace {

// The piece met first from square along direction d (an index of RayDelta), or Empty.
inline PieceCode pieceMet(const Position& pos, int32_t square, int32_t d, uint64_t occupied) {
    const int32_t t = firstBlocker(d, square, occupied);
    return t < 0 ? Empty : pos.board[t];
}

inline int32_t distance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

} // namespace

int32_t isSquareAttacked(const Position& pos, int32_t s, Side attacker) {
    // With a king on the square, adjacency is read from the two king squares. For example, kings
    // on 32 and 41 differ by one in both file and rank, so the result is 1.
    if ((pos.board[s] & 7) == King) {
        // A king is attacked by a king only when the two stand side by side.
        if (distance(pos.whiteKing >> 3, pos.blackKing >> 3) <= 1 && distance(pos.whiteKing & 7, pos.blackKing & 7) <= 1)
            return 1;
    } else if (Attacks.king[s] & pos.pieceBits[attacker | King]) {
        return 1;
    }
    return attackedByPieces(pos, s, attacker, ~pos.pieceBits[Empty]);
}

int32_t attackThroughSquare(const Position& pos, int32_t x, int32_t k, Side attacker) {
    // Nothing below can find an attack unless x is k itself, on a line from k or a knight's jump away.
    if (((Attacks.diagonal[k] | Attacks.orthogonal[k] | Attacks.knight[k] | squareBit(k)) & squareBit(x)) == 0)
        return 0;
    // A square's file is its index shifted right by 3, and its rank is its low three bits.
    const int32_t df = distance(x >> 3, k >> 3);
    const int32_t dr = distance(x & 7, k & 7);
    const int32_t* count = pos.pieceCount;
    const PieceCode onX = pos.board[x];

    if (df <= 1 && dr <= 1) {
        if (onX == (attacker | King)) return 1;
        if (count[attacker | Pawn] != 0 && df == 1 && dr == 1) {
            // A black pawn attacks toward lower ranks, so it must stand one rank above k. For
            // example, k = 33 and x = 42 with a black pawn on 42 gives 1.
            if (attacker == Black && (x & 7) > (k & 7) && onX == (Black | Pawn)) return 1;
            if (attacker == White && (x & 7) < (k & 7) && onX == Pawn) return 1;
        }
    }

    if (count[attacker | Knight] != 0 && ((df == 1 && dr == 2) || (df == 2 && dr == 1)))
        if (onX == (attacker | Knight)) return 1;

    const PieceCode queen = PieceCode(attacker | Queen);
    const uint64_t occupied = ~pos.pieceBits[Empty];
    if (count[attacker | Rook] + count[attacker | Queen] != 0) {
        const PieceCode rook = PieceCode(attacker | Rook);
        // The walk starts at k toward x, so if x has just been vacated the first piece met lies
        // beyond it: this is how an opened line is found.
        if (df == 0) {
            const PieceCode met = pieceMet(pos, k, (x & 7) > (k & 7) ? 7 : 5, occupied);
            if (met == rook || met == queen) return 1;
        }
        if (dr == 0) {
            const PieceCode met = pieceMet(pos, k, (x >> 3) > (k >> 3) ? 6 : 4, occupied);
            if (met == rook || met == queen) return 1;
        }
    }

    if (count[attacker | Bishop] + count[attacker | Queen] != 0 && df == dr) {
        const bool fileHigher = (x >> 3) > (k >> 3);
        const bool rankHigher = (x & 7) > (k & 7);
        // The two comparisons pick one of the four diagonal ray indices that points from k toward
        // x.
        const int32_t direction = fileHigher ? (rankHigher ? 2 : 1) : (rankHigher ? 3 : 0);
        const PieceCode met = pieceMet(pos, k, direction, occupied);
        if (met == (attacker | Bishop) || met == queen) return 1;
    }
    return 0;
}

int32_t kingInCheck(const Searcher& searcher, int32_t kingSquare, Side attacker) {
    const Position& pos = searcher.Pos;
    // At ply 0 there is no previous move to narrow the test.
    if (pos.ply >= 1) {
        const Move& last = searcher.MoveStack[pos.plies[pos.ply - 1].moveIndex];
        // Castling moves a second piece and en passant empties a second square: those need the full test.
        if ((last.flags & FullCheckTestMask) == 0) {
            // The landing square may hold the checking piece, and the vacated from-square may open
            // a line from the king.
            if (attackThroughSquare(pos, last.to, kingSquare, attacker)) return 1;
            return attackThroughSquare(pos, last.from, kingSquare, attacker);
        }
    }
    return isSquareAttacked(pos, kingSquare, attacker);
}

void filterLegalRootMoves(Searcher& searcher) {
    Position& pos = searcher.Pos;
    Move* stack = searcher.MoveStack;
    int32_t kept = 0;
    for (int32_t j = 0; j < searcher.MoveCount; ++j) {
        // The index is stored at this ply because kingInCheck reads the previous ply's entry to
        // find the last move.
        pos.plies[pos.ply].moveIndex = j;
        makeMove(pos, stack[j]);
        // After makeMove the opponent is to move, so the mover's king is the other colour's and
        // the attacker is the new side to move.
        const int32_t moverKing = pos.sideToMove == White ? pos.blackKing : pos.whiteKing;
        if (!isSquareAttacked(pos, moverKing, pos.sideToMove)) {
            // kept never exceeds j, so each move is copied down onto an entry already examined and
            // the order is kept.
            if (kept != j) stack[kept] = stack[j];
            ++kept;
        }
        unmakeMove(pos, stack[j]);
    }
    searcher.MoveCount = kept;
}
