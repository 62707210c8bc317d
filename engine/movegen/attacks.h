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
// not take a king in: then a move leaves the king attacked only by moving the king onto an attacked
// square, by leaving a check unanswered, or by opening a line through its from-square.
struct KingGuard {
    int32_t king;
    uint64_t occupied;
    uint64_t enemyKing;
    uint64_t diagonalSliders;   // the enemy's bishops and queens
    uint64_t orthogonalSliders; // the enemy's rooks and queens
    uint64_t evasionTargets;    // a move of another piece must end here: every square when not in check
};

// The enemy pieces that attack the side to move's king, each family by its attack set from the king's
// square. On a board with one king of each colour it says what the attack test says.
inline uint64_t checkersOf(const Position& pos) {
    const uint64_t* bits = pos.pieceBits + (pos.sideToMove ^ 8);
    const int32_t k = pos.sideToMove == White ? pos.whiteKing : pos.blackKing;
    const uint64_t occupied = ~pos.pieceBits[Empty];
    return (Attacks.king[k] & bits[King]) | (Attacks.knight[k] & bits[Knight]) |
           (Attacks.pawnAttackers[(pos.sideToMove ^ 8) >> 3][k] & bits[Pawn]) |
           (diagonalAttacks(k, occupied) & (bits[Bishop] | bits[Queen])) |
           (orthogonalAttacks(k, occupied) & (bits[Rook] | bits[Queen]));
}

// The guard of a node whose king the checkers attack.
inline KingGuard kingGuard(const Position& pos, uint64_t checkers) {
    KingGuard guard;
    const uint64_t* bits = pos.pieceBits + (pos.sideToMove ^ 8);
    guard.king = pos.sideToMove == White ? pos.whiteKing : pos.blackKing;
    guard.occupied = ~pos.pieceBits[Empty];
    guard.enemyKing = bits[King];
    guard.diagonalSliders = bits[Bishop] | bits[Queen];
    guard.orthogonalSliders = bits[Rook] | bits[Queen];
    // Against two checkers only the king can move; against one, another piece must take it or, when it
    // checks along a line, step between.
    guard.evasionTargets = ~uint64_t(0);
    if (checkers != 0) {
        const int32_t c = lowestSquare(checkers);
        const int32_t d = Attacks.direction[guard.king][c];
        if (checkers & (checkers - 1)) guard.evasionTargets = 0;
        else guard.evasionTargets = d == NoDirection ? checkers : Attacks.ray[d][guard.king] ^ Attacks.ray[d][c];
    }
    return guard;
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
