// The bodies of makeMove and unmakeMove, inline for the loops that make a move at every node.
#pragma once

#include "board/bitboards.h"
#include "board/position.h"
#include "board/tables.h"

namespace make_move_detail {

// Rook squares of the castle whose flag bit is the index (1, 2, 4 or 8); the king moves like any piece.
struct CastleRook {
    int32_t from;
    int32_t to;
    PieceCode code;
};
constexpr CastleRook castleRook(uint8_t castleFlag) {
    switch (castleFlag) {
    case CastleWhiteQueenSide: return {0, 24, Rook};
    case CastleWhiteKingSide: return {56, 40, Rook};
    case CastleBlackQueenSide: return {7, 31, Black | Rook};
    default: return {63, 47, Black | Rook};
    }
}

// Exactly one castling bit: only then does a king move take a rook along (and back).
constexpr bool isSingleCastle(uint8_t castle) {
    return castle == CastleWhiteQueenSide || castle == CastleWhiteKingSide || castle == CastleBlackQueenSide ||
           castle == CastleBlackKingSide;
}

inline void removeFromDerived(Position& pos, PieceCode code, int32_t square) {
    pos.pieceCount[code] -= 1;
    pos.material -= MaterialValue[code];
    clearBit(pos.pieceBits[code], square);
}

inline void addToDerived(Position& pos, PieceCode code, int32_t square) {
    pos.pieceCount[code] += 1;
    pos.material += MaterialValue[code];
    setBit(pos.pieceBits[code], square);
}

// Moves a piece between two squares of the board and of its bitboard; counts and material are unchanged.
inline void shiftPiece(Position& pos, PieceCode code, int32_t from, int32_t to) {
    pos.board[from] = Empty;
    pos.board[to] = code;
    setBit(pos.pieceBits[Empty], from);
    clearBit(pos.pieceBits[Empty], to);
    clearBit(pos.pieceBits[code], from);
    setBit(pos.pieceBits[code], to);
}

} // namespace make_move_detail

// Both routines read everything they need from the move and the board before their first store, so
// that no load waits behind the stores to the board and the bitboards.
[[gnu::always_inline]] inline void makeMoveInline(Position& pos, const Move& move) {
    using namespace make_move_detail;
    const int32_t f = move.from;
    const int32_t t = move.to;
    const uint8_t flags = move.flags;
    const uint8_t promotion = move.promotion;
    const PieceCode captured = pos.board[t];
    // A move onto its own square (only a host's game record can hold one) leaves that square empty.
    const PieceCode m = f == t ? Empty : pos.board[f];
    PlyRecord& record = pos.plies[pos.ply];
    record.savedEpFile = pos.epFile;
    record.savedCastling = pos.castling;
    record.captured = captured;
    pos.epFile = -1;

    pos.board[t] = m;
    pos.board[f] = Empty;
    // An empty destination takes its bit out of the empty set here; its count drifts until unmakeMove.
    // For a piece that moves (from and to differ, and from held a piece), the mover's set holds from and
    // not to, once a capture has taken to out of the captured code's set; so one exclusive or moves the
    // mover's bit, and for a move to an empty square another one swaps from and to in the empty set.
    const uint64_t both = squareBit(f) | squareBit(t);
    if (f == t || m == Empty) [[unlikely]] {
        removeFromDerived(pos, captured, t);
        setBit(pos.pieceBits[Empty], f);
        clearBit(pos.pieceBits[m], f);
        setBit(pos.pieceBits[m], t);
    } else if (captured == Empty) {
        pos.pieceCount[Empty] -= 1;
        pos.pieceBits[Empty] ^= both;
        pos.pieceBits[m] ^= both;
    } else {
        removeFromDerived(pos, captured, t);
        setBit(pos.pieceBits[Empty], f);
        pos.pieceBits[m] ^= both;
    }

    // Most moves are of no special kind: one test for them, then the kinds by frequency. A mix of the
    // kind bits is none of them.
    const uint8_t kind = flags & SpecialKindMask;
    if (kind == 0) [[likely]] {
        if ((m & 7) == King) {
            const uint8_t castle = flags & CastleMask;
            if (isSingleCastle(castle)) {
                const CastleRook rook = castleRook(castle);
                shiftPiece(pos, rook.code, rook.from, rook.to);
            }
            if (pos.sideToMove == White) pos.whiteKing = t;
            else pos.blackKing = t;
        }
    } else if (kind == FlagDoublePush) {
        pos.epFile = f >> 3;
    } else if (kind == FlagPromotion) {
        removeFromDerived(pos, m, t);
        const PieceCode n = PieceCode((m & 8) | promotion);
        pos.board[t] = n;
        addToDerived(pos, n, t);
    } else if (kind == FlagEnPassant) {
        const int32_t e = (t & 0x38) | (f & 7);
        const PieceCode p = m ^ 8;
        pos.board[e] = Empty;
        removeFromDerived(pos, p, e);
        setBit(pos.pieceBits[Empty], e);
    }

    pos.castling &= CastlingMask[t] & CastlingMask[f];
    pos.sideToMove ^= 8;
    pos.ply += 1;
}

[[gnu::always_inline]] inline void unmakeMoveInline(Position& pos, const Move& move) {
    using namespace make_move_detail;
    const int32_t f = move.from;
    const int32_t t = move.to;
    const uint8_t flags = move.flags;
    pos.ply -= 1;
    const PlyRecord& record = pos.plies[pos.ply];
    const PieceCode captured = PieceCode(record.captured);
    const PieceCode m = f == t ? captured : pos.board[t];

    pos.board[f] = m;
    pos.board[t] = captured;
    // The exclusive ors of makeMove once more, for a piece that moved; anything else takes the long way.
    const uint64_t both = squareBit(f) | squareBit(t);
    if (f == t || m == Empty) [[unlikely]] {
        addToDerived(pos, captured, t);
        clearBit(pos.pieceBits[Empty], f);
        setBit(pos.pieceBits[m], f);
        clearBit(pos.pieceBits[m], t);
    } else if (captured == Empty) {
        pos.pieceCount[Empty] += 1;
        pos.pieceBits[Empty] ^= both;
        pos.pieceBits[m] ^= both;
    } else {
        addToDerived(pos, captured, t);
        clearBit(pos.pieceBits[Empty], f);
        pos.pieceBits[m] ^= both;
    }

    const uint8_t kind = flags & SpecialKindMask;
    if (kind == 0) [[likely]] {
        if ((m & 7) == King) {
            const uint8_t castle = flags & CastleMask;
            if (isSingleCastle(castle)) {
                const CastleRook rook = castleRook(castle);
                shiftPiece(pos, pos.board[rook.to], rook.to, rook.from);
            }
            if (pos.sideToMove == Black) pos.whiteKing = f;
            else pos.blackKing = f;
        }
    } else if (kind == FlagPromotion) {
        removeFromDerived(pos, m, f);
        const PieceCode n = PieceCode((m & 8) | Pawn);
        pos.board[f] = n;
        addToDerived(pos, n, f);
    } else if (kind == FlagEnPassant) {
        const int32_t e = (t & 0x38) | (f & 7);
        const PieceCode p = m ^ 8;
        pos.board[e] = p;
        addToDerived(pos, p, e);
        clearBit(pos.pieceBits[Empty], e);
    }

    pos.epFile = record.savedEpFile;
    pos.castling = record.savedCastling;
    pos.sideToMove ^= 8;
}
