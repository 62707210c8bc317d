// Attack and check tests, and the legality filter of the root list.
#pragma once

#include "board/bitboards.h"
#include "board/position.h"

struct Searcher;

// 1 if a piece of the attacker side attacks the square, else 0.
int32_t isSquareAttacked(const Position& pos, int32_t square, Side attacker);

// Whether the attacker's pieces other than its king attack the square when the occupied squares are
// those given. Each family is looked at only when its count says it is there.
inline bool attackedByPieces(const Position& pos, int32_t s, Side attacker, uint64_t occupied) {
    const uint64_t* bits = pos.pieceBits + attacker;
    const int32_t* count = pos.pieceCount + attacker;
    if (count[Knight] != 0 && (Attacks.knight[s] & bits[Knight])) return true;
    // Sliders: the first piece met along each line, found only when a slider stands on one of them.
    if (count[Queen] + count[Bishop] != 0) {
        const uint64_t diagonal = bits[Bishop] | bits[Queen];
        if ((Attacks.diagonal[s] & diagonal) && (diagonalAttacks(s, occupied) & diagonal)) return true;
    }
    if (count[Rook] + count[Queen] != 0) {
        const uint64_t orthogonal = bits[Rook] | bits[Queen];
        if ((Attacks.orthogonal[s] & orthogonal) && (orthogonalAttacks(s, occupied) & orthogonal)) return true;
    }
    return count[Pawn] != 0 && (Attacks.pawnAttackers[attacker >> 3][s] & bits[Pawn]);
}

// What a node knows of its own king before it makes a move, so that most moves can be judged without
// being made. It holds on a board with one king of each colour, in a position the side not to move could
// not take a king in, and with inCheck exact: then a move leaves the king attacked only by moving the
// king onto an attacked square, by leaving a check unanswered, or by opening a line through its from-square.
struct KingGuard {
    int32_t king;
    uint64_t occupied;
    uint64_t enemyKing;
    uint64_t diagonalSliders;   // the enemy's bishops and queens
    uint64_t orthogonalSliders; // the enemy's rooks and queens
    uint64_t evasionTargets;    // a move of another piece must end here: every square when not in check
};

inline KingGuard kingGuard(const Position& pos, bool inCheck) {
    KingGuard guard;
    const Side enemy = pos.sideToMove ^ 8;
    const uint64_t* bits = pos.pieceBits + enemy;
    guard.king = pos.sideToMove == White ? pos.whiteKing : pos.blackKing;
    guard.occupied = ~pos.pieceBits[Empty];
    guard.enemyKing = bits[King];
    guard.diagonalSliders = bits[Bishop] | bits[Queen];
    guard.orthogonalSliders = bits[Rook] | bits[Queen];
    guard.evasionTargets = ~uint64_t(0);
    if (inCheck) {
        const int32_t k = guard.king;
        const uint64_t checkers = (Attacks.king[k] & bits[King]) | (Attacks.knight[k] & bits[Knight]) |
                                  (Attacks.pawnAttackers[enemy >> 3][k] & bits[Pawn]) |
                                  (diagonalAttacks(k, guard.occupied) & guard.diagonalSliders) |
                                  (orthogonalAttacks(k, guard.occupied) & guard.orthogonalSliders);
        // Against two checkers only the king can move; against one, another piece must take it or, when
        // it checks along a line, step between.
        if (checkers != 0 && (checkers & (checkers - 1)) == 0) {
            const int32_t c = lowestSquare(checkers);
            const int32_t d = Attacks.direction[k][c];
            guard.evasionTargets = d == NoDirection ? checkers : Attacks.ray[d][k] ^ Attacks.ray[d][c];
        } else {
            guard.evasionTargets = 0;
        }
    }
    return guard;
}

// Whether the first piece on the line from the king through x is one of the attacker's sliders that
// move along it.
inline bool lineThroughChecks(int32_t k, int32_t x, const uint64_t* bits, uint64_t occupied) {
    const int32_t d = Attacks.direction[k][x];
    if (d == NoDirection) return false;
    const uint64_t sliders = bits[d < 4 ? Bishop : Rook] | bits[Queen];
    if ((Attacks.ray[d][k] & sliders) == 0) return false;
    return (sliders & squareBit(firstBlocker(d, k, occupied))) != 0;
}

// Whether the last move, not a castle nor en passant, attacks the king of the side now to move on
// kingSquare: with the piece that arrived on its to-square, or with a slider on a line through its
// from-square or to-square. Exact where the king was not attacked before the move, as in KingGuard.
inline bool lastMoveChecks(const Position& pos, int32_t k, const Move& last, Side attacker) {
    const uint64_t* bits = pos.pieceBits + attacker;
    const uint64_t near = (Attacks.king[k] & bits[King]) | (Attacks.knight[k] & bits[Knight]) |
                          (Attacks.pawnAttackers[attacker >> 3][k] & bits[Pawn]);
    if (near & squareBit(last.to)) return true;
    const uint64_t occupied = ~pos.pieceBits[Empty];
    return lineThroughChecks(k, last.to, bits, occupied) || lineThroughChecks(k, last.from, bits, occupied);
}

enum class Verdict { Illegal, Legal, Unknown };

// Whether the move would leave the mover's king attacked, as the attack test after making it would
// say; Unknown for castles and en passant, which move or take a second piece.
inline Verdict judgeMove(const Position& pos, const KingGuard& guard, const Move& move) {
    if (move.flags & FullCheckTestMask) return Verdict::Unknown;
    const int32_t from = move.from;
    const uint64_t fromBit = squareBit(from);
    const uint64_t toBit = squareBit(move.to);
    if (from == guard.king) {
        const bool attacked = (Attacks.king[move.to] & guard.enemyKing) ||
                              attackedByPieces(pos, move.to, pos.sideToMove ^ 8, guard.occupied & ~fromBit);
        return attacked ? Verdict::Illegal : Verdict::Legal;
    }
    if ((guard.evasionTargets & toBit) == 0) return Verdict::Illegal;
    const int32_t d = Attacks.direction[guard.king][from];
    if (d == NoDirection) return Verdict::Legal;
    // A piece taken on to attacks nothing any more.
    const uint64_t sliders = (d < 4 ? guard.diagonalSliders : guard.orthogonalSliders) & ~toBit;
    if ((Attacks.ray[d][guard.king] & sliders) == 0) return Verdict::Legal;
    const int32_t first = firstBlocker(d, guard.king, (guard.occupied & ~fromBit) | toBit);
    return first >= 0 && (sliders & squareBit(first)) ? Verdict::Illegal : Verdict::Legal;
}

// 1 if the attacker attacks the king square with the piece on the through-square, or along the line
// from the king square through it.
int32_t attackThroughSquare(const Position& pos, int32_t through, int32_t kingSquare, Side attacker);
// 1 if the king of the side to move, on kingSquare, is attacked; after an ordinary move only the lines
// through the two squares the move touched are examined.
int32_t kingInCheck(const Searcher& searcher, int32_t kingSquare, Side attacker);
// Removes from the root list every move that leaves the mover's king attacked, keeping the order.
void filterLegalRootMoves(Searcher& searcher);
