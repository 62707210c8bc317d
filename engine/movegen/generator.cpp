#include "movegen/generator.h"

#include "board/bitboards.h"
#include "board/tables.h"
#include "movegen/attacks.h"
#include "movegen/ordering.h"
#include "search/searcher.h"

#include <bit>
#include <cstddef>
#include <cstring>

GeneratorRoutine GeneratorTable[16];
bool UsePopCountInstruction;

namespace {

constexpr int32_t QueenOrder = OrderValue[Queen];

// No piece has more than 27 moves, so a list written this far below the stack's end never reaches it.
constexpr int32_t RoomForAnyList = 64 * 28;

inline uint32_t packedKey(uint32_t from, uint32_t to, uint32_t promotion) { return from | to << 8 | promotion << 24; }

inline int32_t history(const Searcher& searcher, int32_t from, int32_t to) { return searcher.HistoryTable[from][to]; }

// The killers of the ply being generated, as packedKey of their from, to and promotion: the same three
// fields the killer bonus compares.
inline void loadKillers(Searcher& searcher) {
    const Move* killers = searcher.KillerMoves[searcher.Pos.ply];
    searcher.KillerKey0 = packedKey(killers[0].from, killers[0].to, killers[0].promotion);
    searcher.KillerKey1 = packedKey(killers[1].from, killers[1].to, killers[1].promotion);
}

// Every routine below comes in two forms: Scored writes whole entries, as the search needs them;
// without it only the first four bytes (from, to, flags, promotion) are written, for perft, which never
// reads a score. The scores are passed as callables so that the unscored form never computes them.

// Appends one entry unless the stack is full, in which case the move is dropped.
template <bool Scored, typename Score>
inline void append(Searcher& searcher, int32_t to, uint8_t flags, uint8_t promotion, Score score) {
    if (searcher.StackMayFill && searcher.MoveCount >= MoveStackSize) return;
    const uint32_t key = packedKey(uint32_t(searcher.GenSquare), uint32_t(to), promotion);
    Move& entry = searcher.MoveStack[searcher.MoveCount];
    // The key has the flags' byte free: with the flags in it, it is the entry's first four bytes.
    const uint32_t head = key | uint32_t(flags) << 16;
    static_assert(offsetof(Move, from) == 0 && offsetof(Move, to) == 1 && offsetof(Move, flags) == 2 &&
                      offsetof(Move, promotion) == 3,
                  "the entry's first four bytes are from, to, flags, promotion");
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&entry, &head, sizeof head);
    } else {
        entry.from = uint8_t(searcher.GenSquare);
        entry.to = uint8_t(to);
        entry.flags = flags;
        entry.promotion = promotion;
    }
    if constexpr (Scored) {
        int32_t value = score();
        if (key == searcher.KillerKey0) value += 2 * QueenOrder;
        else if (key == searcher.KillerKey1) value += QueenOrder;
        entry.score = value;
    }
    searcher.MoveCount += 1;
}

template <bool Scored>
inline void appendCapture(Searcher& searcher, int32_t to, PieceCode victim) {
    const int32_t from = searcher.GenSquare;
    append<Scored>(searcher, to, FlagCapture, 0, [&searcher, from, to, victim] {
        return history(searcher, from, to) + OrderValue[victim] - OrderValue[searcher.Pos.board[from]] + QueenOrder;
    });
}

template <bool Scored>
inline void appendQuiet(Searcher& searcher, int32_t to, uint8_t flags = 0) {
    const int32_t from = searcher.GenSquare;
    append<Scored>(searcher, to, flags, 0, [&searcher, from, to] { return history(searcher, from, to); });
}

// A quiet move to an empty square, or the capture of an enemy piece.
template <bool Scored>
inline void appendQuietOrCapture(Searcher& searcher, int32_t to) {
    const PieceCode victim = searcher.Pos.board[to];
    if (victim == Empty) appendQuiet<Scored>(searcher, to);
    else appendCapture<Scored>(searcher, to, victim);
}

inline bool isOwn(const Position& pos, PieceCode code) { return code != Empty && (code & 8) == pos.sideToMove; }

// Squares holding a piece code of the side: codes 1 to 7 are white's, 8 to 15 black's.
inline uint64_t sidePieces(const Position& pos, Side side) {
    const uint64_t* b = pos.pieceBits + side;
    const uint64_t all = b[1] | b[2] | b[3] | b[4] | b[5] | b[6] | b[7];
    return side == Black ? all | b[0] : all;
}

void genNothing(Searcher&) {}

struct CastleRule {
    uint8_t right;
    int32_t rookSquare;
    int32_t emptySquares[3];
    int32_t emptyCount;
    int32_t unattacked[3];
    int32_t kingTo;
};

// King side first, then queen side, for each colour.
constexpr CastleRule CastleRules[2][2] = {
    {{CastleWhiteKingSide, 56, {40, 48, 0}, 2, {48, 40, 32}, 48},
     {CastleWhiteQueenSide, 0, {8, 16, 24}, 3, {16, 24, 32}, 16}},
    {{CastleBlackKingSide, 63, {47, 55, 0}, 2, {55, 47, 39}, 55},
     {CastleBlackQueenSide, 7, {15, 23, 31}, 3, {23, 31, 39}, 23}},
};

bool castleAllowed(const Position& pos, const CastleRule& rule, PieceCode rook, Side opponent) {
    if ((pos.castling & rule.right) == 0 || pos.board[rule.rookSquare] != rook) return false;
    for (int32_t i = 0; i < rule.emptyCount; ++i)
        if (pos.board[rule.emptySquares[i]] != Empty) return false;
    for (int32_t square : rule.unattacked)
        if (isSquareAttacked(pos, square, opponent)) return false;
    return true;
}

template <bool Scored>
void tryCastle(Searcher& searcher, const CastleRule& rule, PieceCode rook, Side opponent) {
    if (castleAllowed(searcher.Pos, rule, rook, opponent)) appendQuiet<Scored>(searcher, rule.kingTo, rule.right);
}

// The number of castles the side's king on square may make.
int32_t countCastles(const Position& pos, Side side, int32_t square) {
    const int32_t colour = side >> 3;
    if ((pos.castling & (colour == 0 ? 0x03 : 0x0C)) == 0 || square != (colour == 0 ? 32 : 39)) return 0;
    const PieceCode rook = PieceCode(side | Rook);
    const Side opponent = side ^ 8;
    return int32_t(castleAllowed(pos, CastleRules[colour][0], rook, opponent)) +
           int32_t(castleAllowed(pos, CastleRules[colour][1], rook, opponent));
}

// Targets of the knight and king steps from each square, in the order of their step tables.
struct StepTargets {
    uint8_t square[64][8];
    uint8_t count[64];
    constexpr StepTargets(const Step (&steps)[8]) : square{}, count{} {
        for (int32_t s = 0; s < 64; ++s)
            for (const Step& step : steps)
                if ((edgeFlagsOf(s) & step.mask) == 0) square[s][count[s]++] = uint8_t(s + step.delta);
    }
};
constexpr StepTargets KnightTargets{KnightSteps};
constexpr StepTargets KingTargets{KingSteps};

template <bool Scored>
inline void addSteps(Searcher& searcher, const StepTargets& targets) {
    const int32_t from = searcher.GenSquare;
    const uint8_t* square = targets.square[from];
    for (int32_t i = 0, n = targets.count[from]; i < n; ++i) {
        const int32_t to = square[i];
        if (!isOwn(searcher.Pos, searcher.Pos.board[to])) appendQuietOrCapture<Scored>(searcher, to);
    }
}

struct PawnRule {
    int32_t forward;
    int32_t doublePushRank;
    int32_t promotionRank;
    int32_t lastRank; // a pawn can never stand here; one that does has no move
    int32_t captureLower;
    int32_t captureHigher;
    int32_t enPassantRank;
    int32_t enPassantTargetRank;
};

constexpr PawnRule PawnRules[2] = {
    {1, 1, 6, 7, -7, 9, 4, 5},
    {-1, 6, 1, 0, -9, 7, 3, 2},
};

template <bool Scored>
inline void promotion(Searcher& searcher, int32_t to, uint8_t pieceType, uint8_t flags) {
    const int32_t from = searcher.GenSquare;
    append<Scored>(searcher, to, flags, pieceType, [&searcher, from, to, pieceType] {
        return history(searcher, from, to) + OrderValue[searcher.Pos.board[to]] + OrderValue[pieceType] -
               OrderValue[Pawn] + QueenOrder;
    });
}

template <bool Scored>
inline void promotions(Searcher& searcher, int32_t to, uint8_t captureFlag) {
    const uint8_t flags = captureFlag | FlagPromotion;
    promotion<Scored>(searcher, to, Queen, flags);
    promotion<Scored>(searcher, to, Rook, flags);
    promotion<Scored>(searcher, to, Bishop, flags);
    promotion<Scored>(searcher, to, Knight, flags);
}

template <bool Scored>
inline void pawnCapture(Searcher& searcher, const PawnRule& rule, int32_t to, int32_t rank) {
    const PieceCode victim = searcher.Pos.board[to];
    if (victim == Empty || (victim & 8) == searcher.Pos.sideToMove) return;
    if (rank == rule.promotionRank) promotions<Scored>(searcher, to, FlagCapture);
    else appendCapture<Scored>(searcher, to, victim);
}

template <bool Scored>
inline void pawnEnPassant(Searcher& searcher, const PawnRule& rule, int32_t file, int32_t rank) {
    const int32_t e = searcher.Pos.epFile;
    if (e >= 0 && rank == rule.enPassantRank && (e == file - 1 || e == file + 1)) {
        const int32_t from = searcher.GenSquare;
        const int32_t to = e * 8 + rule.enPassantTargetRank;
        append<Scored>(searcher, to, FlagEnPassant, 0,
                       [&searcher, from, to] { return history(searcher, from, to) + QueenOrder; });
    }
}

inline void prepareList(Searcher& searcher) {
    loadKillers(searcher);
    searcher.StackMayFill = searcher.MoveCount > MoveStackSize - RoomForAnyList;
}

// The side's pieces with a generator (codes 1 to 6), in increasing square order.
inline uint64_t generatingPieces(const Position& pos, Side side) {
    const uint64_t* b = pos.pieceBits + side;
    return b[King] | b[Queen] | b[Knight] | b[Bishop] | b[Rook] | b[Pawn];
}

// Captures along each direction of the range, in the generator's order: at most one per direction,
// the first piece met.
inline void addRayCaptures(Searcher& searcher, int32_t firstRay, int32_t lastRay, uint64_t captures) {
    for (int32_t d = firstRay; d < lastRay && captures != 0; ++d) {
        const uint64_t hit = captures & Attacks.ray[d][searcher.GenSquare];
        if (hit != 0) {
            const int32_t t = lowestSquare(hit);
            appendCapture<true>(searcher, t, searcher.Pos.board[t]);
            captures ^= hit;
        }
    }
}

inline void addStepCaptures(Searcher& searcher, const StepTargets& targets, uint64_t reach, uint64_t enemy) {
    if ((reach & enemy) == 0) return;
    const int32_t from = searcher.GenSquare;
    const uint8_t* square = targets.square[from];
    for (int32_t i = 0, n = targets.count[from]; i < n; ++i) {
        const int32_t to = square[i];
        if (enemy & squareBit(to)) appendCapture<true>(searcher, to, searcher.Pos.board[to]);
    }
}

void addPawnTacticalMoves(Searcher& searcher) {
    const PawnRule& rule = PawnRules[searcher.Pos.sideToMove >> 3];
    const int32_t from = searcher.GenSquare;
    const int32_t file = from >> 3;
    const int32_t rank = from & 7;
    if (rank == rule.lastRank) return;
    if (rank == rule.promotionRank && searcher.Pos.board[from + rule.forward] == Empty)
        promotions<true>(searcher, from + rule.forward, 0);
    if (file > 0) pawnCapture<true>(searcher, rule, from + rule.captureLower, rank);
    if (file < 7) pawnCapture<true>(searcher, rule, from + rule.captureHigher, rank);
    pawnEnPassant<true>(searcher, rule, file, rank);
}

constexpr uint64_t FileA = 0xFFull;
constexpr uint64_t FileH = 0xFFull << 56;
constexpr uint64_t RankBits(int32_t rank) { return 0x0101010101010101ull << rank; }

template <bool Instruction>
inline int32_t bitCount(uint64_t v) {
    return Instruction ? popCountInstruction(v) : popCount(v);
}

// The moves genPawnMoves writes for all the side's pawns together.
template <bool Instruction, Side side>
[[gnu::always_inline]] inline int32_t countPawnMoves(const Position& pos, uint64_t empty, uint64_t enemy) {
    constexpr PawnRule rule = PawnRules[side >> 3];
    const uint64_t pawns = pos.pieceBits[side | Pawn] & ~RankBits(rule.lastRank);
    if (pawns == 0) return 0;
    uint64_t single, twice, lower, higher;
    if constexpr (side == White) {
        single = (pawns << 1) & empty;
        twice = ((single & RankBits(2)) << 1) & empty;
        lower = ((pawns & ~FileA) >> 7) & enemy;
        higher = ((pawns & ~FileH) << 9) & enemy;
    } else {
        single = (pawns >> 1) & empty;
        twice = ((single & RankBits(5)) >> 1) & empty;
        lower = ((pawns & ~FileA) >> 9) & enemy;
        higher = ((pawns & ~FileH) << 7) & enemy;
    }
    // A double push needs the square it crosses empty, so no single push lands where a double push
    // does: one count serves both.
    int32_t count = bitCount<Instruction>(single | twice) + bitCount<Instruction>(lower) + bitCount<Instruction>(higher);
    // A move to the last rank is written four times, once per promotion piece.
    constexpr uint64_t promotionTargets = RankBits(rule.promotionRank + rule.forward);
    if ((single | lower | higher) & promotionTargets)
        count += 3 * (bitCount<Instruction>(single & promotionTargets) + bitCount<Instruction>(lower & promotionTargets) +
                      bitCount<Instruction>(higher & promotionTargets));
    const int32_t e = pos.epFile;
    if (e >= 0) {
        uint64_t files = 0;
        if (e > 0) files |= FileA << (8 * (e - 1));
        if (e < 7) files |= FileA << (8 * (e + 1));
        count += bitCount<Instruction>(pawns & files & RankBits(rule.enPassantRank));
    }
    return count;
}

template <bool Scored>
inline void step(Searcher& searcher, int32_t delta) {
    const int32_t to = searcher.GenSquare + delta;
    if (isOwn(searcher.Pos, searcher.Pos.board[to])) return;
    appendQuietOrCapture<Scored>(searcher, to);
}

template <bool Scored>
inline void ray(Searcher& searcher, int32_t delta, uint8_t mask) {
    if (EdgeFlags[searcher.GenSquare] & mask) return;
    int32_t t = searcher.GenSquare;
    for (;;) {
        t += delta;
        const PieceCode target = searcher.Pos.board[t];
        if (target == Empty) {
            appendQuiet<Scored>(searcher, t);
            if (EdgeFlags[t] & mask) return;
            continue;
        }
        if ((target & 8) != searcher.Pos.sideToMove) appendCapture<Scored>(searcher, t, target);
        return;
    }
}

template <bool Scored>
inline void kingMoves(Searcher& searcher) {
    addSteps<Scored>(searcher, KingTargets);
    const Side side = searcher.Pos.sideToMove;
    const int32_t colour = side >> 3;
    if (searcher.GenSquare != (colour == 0 ? 32 : 39)) return;
    const PieceCode rook = PieceCode(side | Rook);
    const Side opponent = side ^ 8;
    tryCastle<Scored>(searcher, CastleRules[colour][0], rook, opponent);
    tryCastle<Scored>(searcher, CastleRules[colour][1], rook, opponent);
}

template <bool Scored>
inline void diagonalMoves(Searcher& searcher) {
    for (const Step& s : DiagonalSteps) ray<Scored>(searcher, s.delta, s.mask);
}

template <bool Scored>
inline void orthogonalMoves(Searcher& searcher) {
    for (const Step& s : OrthogonalSteps) ray<Scored>(searcher, s.delta, s.mask);
}

template <bool Scored>
inline void pawnMoves(Searcher& searcher) {
    const Position& pos = searcher.Pos;
    const PawnRule& rule = PawnRules[pos.sideToMove >> 3];
    const int32_t from = searcher.GenSquare;
    const int32_t file = from >> 3;
    const int32_t rank = from & 7;
    if (rank == rule.lastRank) return;

    const int32_t one = from + rule.forward;
    if (pos.board[one] == Empty) {
        if (rank == rule.doublePushRank) {
            const int32_t two = one + rule.forward;
            if (pos.board[two] == Empty) appendQuiet<Scored>(searcher, two, FlagDoublePush);
            appendQuiet<Scored>(searcher, one);
        } else if (rank == rule.promotionRank) {
            promotions<Scored>(searcher, one, 0);
        } else {
            appendQuiet<Scored>(searcher, one);
        }
    }

    if (file > 0) pawnCapture<Scored>(searcher, rule, from + rule.captureLower, rank);
    if (file < 7) pawnCapture<Scored>(searcher, rule, from + rule.captureHigher, rank);
    pawnEnPassant<Scored>(searcher, rule, file, rank);
}

} // namespace

void genKingMoves(Searcher& searcher) { kingMoves<true>(searcher); }
void genQueenMoves(Searcher& searcher) {
    diagonalMoves<true>(searcher);
    orthogonalMoves<true>(searcher);
}
void genKnightMoves(Searcher& searcher) { addSteps<true>(searcher, KnightTargets); }
void genBishopMoves(Searcher& searcher) { diagonalMoves<true>(searcher); }
void genRookMoves(Searcher& searcher) { orthogonalMoves<true>(searcher); }
void genPawnMoves(Searcher& searcher) { pawnMoves<true>(searcher); }

void installGenerators() {
    UsePopCountInstruction = processorHasPopCount();
    for (GeneratorRoutine& entry : GeneratorTable) entry = genNothing;
    GeneratorTable[King] = genKingMoves;
    GeneratorTable[Queen] = genQueenMoves;
    GeneratorTable[Knight] = genKnightMoves;
    GeneratorTable[Bishop] = genBishopMoves;
    GeneratorTable[Rook] = genRookMoves;
    GeneratorTable[Pawn] = genPawnMoves;
}

void generateMoves(Searcher& searcher) {
    // The side's pieces in increasing square order, found from their bitboards instead of a scan of
    // all 64 squares; codes 7, 8 and 15 have no generator, so leaving them out changes nothing.
    prepareList(searcher);
    forEachSquare(generatingPieces(searcher.Pos, searcher.Pos.sideToMove), [&searcher](int32_t s) {
        searcher.GenSquare = s;
        GeneratorTable[searcher.Pos.board[s] & 7](searcher);
    });
    searcher.GenSquare = 64;
}

void generatePerftMoves(Searcher& searcher) {
    prepareList(searcher);
    forEachSquare(generatingPieces(searcher.Pos, searcher.Pos.sideToMove), [&searcher](int32_t s) {
        searcher.GenSquare = s;
        switch (searcher.Pos.board[s] & 7) {
        case King: kingMoves<false>(searcher); break;
        case Queen:
            diagonalMoves<false>(searcher);
            orthogonalMoves<false>(searcher);
            break;
        case Knight: addSteps<false>(searcher, KnightTargets); break;
        case Bishop: diagonalMoves<false>(searcher); break;
        case Rook: orthogonalMoves<false>(searcher); break;
        default: pawnMoves<false>(searcher); break;
        }
    });
    searcher.GenSquare = 64;
}

namespace {

// The moves generateMoves would write for the side, on the position as it stands: castling rights and
// en-passant file as they are, whichever side is to move.
template <bool Instruction, Side side>
[[gnu::always_inline]] inline int32_t countSideMoves(const Position& pos, uint64_t occupied, uint64_t notOwn) {
    const uint64_t* bits = pos.pieceBits;
    int32_t count = countPawnMoves<Instruction, side>(pos, ~occupied, occupied & notOwn);
    forEachSquare(bits[side | Knight], [&](int32_t s) { count += bitCount<Instruction>(Attacks.knight[s] & notOwn); });
    forEachSquare(bits[side | Bishop] | bits[side | Queen],
                  [&](int32_t s) { count += bitCount<Instruction>(diagonalAttacks(s, occupied) & notOwn); });
    forEachSquare(bits[side | Rook] | bits[side | Queen],
                  [&](int32_t s) { count += bitCount<Instruction>(orthogonalAttacks(s, occupied) & notOwn); });
    forEachSquare(bits[side | King], [&](int32_t s) {
        count += bitCount<Instruction>(Attacks.king[s] & notOwn) + countCastles(pos, side, s);
    });
    return count;
}

template <bool Instruction>
MoveCounts countBothWith(const Position& pos) {
    const uint64_t occupied = ~pos.pieceBits[Empty];
    const uint64_t white = sidePieces(pos, White);
    const int32_t whiteMoves = countSideMoves<Instruction, White>(pos, occupied, ~white);
    const int32_t blackMoves = countSideMoves<Instruction, Black>(pos, occupied, ~(occupied & ~white));
    return pos.sideToMove == White ? MoveCounts{whiteMoves, blackMoves} : MoveCounts{blackMoves, whiteMoves};
}

} // namespace

// Only x86 has the instruction form; elsewhere (ARM) the portable count is the one compiled.
#if defined(__i386__) || defined(__x86_64__)
MoveCounts countMovesBothSides(const Position& pos) {
    return UsePopCountInstruction ? countBothWith<true>(pos) : countBothWith<false>(pos);
}
#else
MoveCounts countMovesBothSides(const Position& pos) { return countBothWith<false>(pos); }
#endif

int32_t countMoves(const Position& pos) { return countMovesBothSides(pos).own; }

void generateTacticalMoves(Searcher& searcher) {
    prepareList(searcher);
    const Position& pos = searcher.Pos;
    const Side side = pos.sideToMove;
    const uint64_t occupied = ~pos.pieceBits[Empty];
    const uint64_t enemy = occupied & ~sidePieces(pos, side);
    // Only the pawns that may have a tactical move: next to their last rank, able to capture, or on the
    // en-passant rank.
    const PawnRule& rule = PawnRules[side >> 3];
    uint64_t pawnCandidates = side == White ? (enemy << 7) | (enemy >> 9) : (enemy << 9) | (enemy >> 7);
    pawnCandidates |= RankBits(rule.promotionRank);
    if (pos.epFile >= 0) pawnCandidates |= RankBits(rule.enPassantRank);
    const uint64_t pawns = pos.pieceBits[side | Pawn];
    const uint64_t pieces = (generatingPieces(pos, side) & ~pawns) | (pawns & pawnCandidates);
    forEachSquare(pieces, [&](int32_t s) {
        searcher.GenSquare = s;
        switch (pos.board[s] & 7) {
        case King: addStepCaptures(searcher, KingTargets, Attacks.king[s], enemy); break;
        case Queen:
            addRayCaptures(searcher, 0, 8, (diagonalAttacks(s, occupied) | orthogonalAttacks(s, occupied)) & enemy);
            break;
        case Knight: addStepCaptures(searcher, KnightTargets, Attacks.knight[s], enemy); break;
        case Bishop: addRayCaptures(searcher, 0, 4, diagonalAttacks(s, occupied) & enemy); break;
        case Rook: addRayCaptures(searcher, 4, 8, orthogonalAttacks(s, occupied) & enemy); break;
        default: addPawnTacticalMoves(searcher); break;
        }
    });
    searcher.GenSquare = 64;
}
