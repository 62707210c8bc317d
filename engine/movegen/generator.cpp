#include "movegen/generator.h"

#include "board/bitboards.h"
#include "board/tables.h"
#include "movegen/attacks.h"
#include "movegen/ordering.h"
#include "search/search_state.h"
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

// Squares holding a piece code of the side: codes 1 to 7 are white's, 8 to 15 black's.
inline uint64_t sidePieces(const Position& pos, Side side) {
    const uint64_t* b = pos.pieceBits + side;
    const uint64_t all = b[1] | b[2] | b[3] | b[4] | b[5] | b[6] | b[7];
    return side == Black ? all | b[0] : all;
}

// The side's pieces with a generator (codes 1 to 6), in increasing square order.
inline uint64_t generatingPieces(const Position& pos, Side side) {
    const uint64_t* b = pos.pieceBits + side;
    return b[King] | b[Queen] | b[Knight] | b[Bishop] | b[Rook] | b[Pawn];
}

// Stands for the best entry of a list while none is written.
constexpr Move NoEntry{0, 0, 0, 0, SearchedMark};

// Writes one list on the searcher's move stack, from its MoveCount on. Scored writes whole entries, as
// the search needs them; without it only the first four bytes (from, to, flags, promotion), for perft,
// which never reads a score (the score's work is then dropped by the compiler). A writer lives for one
// list, so that the next free entry stays in a register until finish() stores the count.
// Its routines and the piece routines that call them are forced inline: left as calls (as the
// WebAssembly build's compiler leaves them) they take the writer by address, and every append loads and
// stores its fields in memory.
template <bool Scored>
struct ListWriter {
    const Position& pos;
    const uint8_t (&history)[64][64];
    Move* const stack;
    Move* next;
    const bool mayFill; // the list may reach the stack's end: then every append looks for room
    uint32_t killer0;   // the ply's killers as packed keys of from, to and promotion, the three fields
    uint32_t killer1;   // the killer bonus compares
    int32_t from = 64;  // the square of the piece being generated
    // The entry with the highest score so far, the first of equals: the search's first pick. Its score
    // is read back from the entry, which leaves the generator's loops one register more.
    const Move* bestEntry = &NoEntry;

    explicit ListWriter(Searcher& searcher)
        : pos(searcher.Pos), history(searcher.HistoryTable), stack(searcher.MoveStack),
          next(searcher.MoveStack + searcher.MoveCount), mayFill(searcher.MoveCount > MoveStackSize - RoomForAnyList) {
        const Move* killers = searcher.KillerMoves[pos.ply];
        killer0 = packedKey(killers[0].from, killers[0].to, killers[0].promotion);
        killer1 = packedKey(killers[1].from, killers[1].to, killers[1].promotion);
    }

    void finish(Searcher& searcher) const {
        searcher.MoveCount = int32_t(next - stack);
        if constexpr (Scored) searcher.FirstPick = bestEntry == &NoEntry ? -1 : int32_t(bestEntry - stack);
    }

    // Appends one entry unless the stack is full, in which case the move is dropped.
    [[gnu::always_inline]] void append(int32_t to, uint8_t flags, uint8_t promotion, int32_t score) {
        if (mayFill && next >= stack + MoveStackSize) return;
        const uint32_t key = packedKey(uint32_t(from), uint32_t(to), promotion);
        // The key has the flags' byte free: with the flags in it, it is the entry's first four bytes.
        const uint32_t head = key | uint32_t(flags) << 16;
        static_assert(offsetof(Move, from) == 0 && offsetof(Move, to) == 1 && offsetof(Move, flags) == 2 &&
                          offsetof(Move, promotion) == 3,
                      "the entry's first four bytes are from, to, flags, promotion");
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(next, &head, sizeof head);
        } else {
            next->from = uint8_t(from);
            next->to = uint8_t(to);
            next->flags = flags;
            next->promotion = promotion;
        }
        if constexpr (Scored) {
            const int32_t total = score + (key == killer0 ? 2 * QueenOrder : key == killer1 ? QueenOrder : 0);
            next->score = total;
            if (total > bestEntry->score) bestEntry = next;
        }
        ++next;
    }

    [[gnu::always_inline]] int32_t historyTo(int32_t to) const { return history[from][to]; }

    [[gnu::always_inline]] void quiet(int32_t to, uint8_t flags = 0) { append(to, flags, 0, historyTo(to)); }

    [[gnu::always_inline]] void capture(int32_t to, PieceCode victim) {
        append(to, FlagCapture, 0, historyTo(to) + OrderValue[victim] - OrderValue[pos.board[from]] + QueenOrder);
    }

    // A quiet move to an empty square, or the capture of an enemy piece.
    [[gnu::always_inline]] void quietOrCapture(int32_t to) {
        const PieceCode victim = pos.board[to];
        if (victim == Empty) quiet(to);
        else capture(to, victim);
    }

    void promotion(int32_t to, uint8_t pieceType, uint8_t flags) {
        append(to, flags, pieceType,
               historyTo(to) + OrderValue[pos.board[to]] + OrderValue[pieceType] - OrderValue[Pawn] + QueenOrder);
    }

    void promotions(int32_t to, uint8_t captureFlag) {
        const uint8_t flags = captureFlag | FlagPromotion;
        promotion(to, Queen, flags);
        promotion(to, Rook, flags);
        promotion(to, Bishop, flags);
        promotion(to, Knight, flags);
    }
};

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

// The number of castles the side's king on square may make.
[[gnu::always_inline]] inline int32_t countCastles(const Position& pos, Side side, int32_t square) {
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

// The moves of the king or knight on from, in the order of its steps.
template <bool Scored>
[[gnu::always_inline]] inline void stepMoves(ListWriter<Scored>& w, const StepTargets& targets) {
    const uint8_t* square = targets.square[w.from];
    for (int32_t i = 0, n = targets.count[w.from]; i < n; ++i) {
        const int32_t to = square[i];
        const PieceCode victim = w.pos.board[to];
        if (victim == Empty) w.quiet(to);
        else if ((victim & 8) != w.pos.sideToMove) w.capture(to, victim);
    }
}

template <bool Scored>
[[gnu::always_inline]] inline void kingMoves(ListWriter<Scored>& w) {
    stepMoves(w, KingTargets);
    const Side side = w.pos.sideToMove;
    const int32_t colour = side >> 3;
    if (w.from != (colour == 0 ? 32 : 39)) return;
    const PieceCode rook = PieceCode(side | Rook);
    const Side opponent = side ^ 8;
    for (const CastleRule& rule : CastleRules[colour])
        if (castleAllowed(w.pos, rule, rook, opponent)) w.quiet(rule.kingTo, rule.right);
}

// The moves of the slider on from along ray D, walked outwards: reach holds the squares its attack set
// reaches that hold no piece of its own.
template <int32_t D, bool Scored>
[[gnu::always_inline]] inline void rayMovesAlong(ListWriter<Scored>& w, uint64_t reach) {
    uint64_t targets = reach & Attacks.ray[D][w.from];
    if constexpr (RayDelta[D] > 0) {
        forEachSquare(targets, [&w](int32_t to) { w.quietOrCapture(to); });
    } else {
        while (targets != 0) {
            const int32_t to = highestSquare(targets);
            w.quietOrCapture(to);
            targets ^= squareBit(to);
        }
    }
}

// The same along the four rays from First on (the diagonals from 0, the orthogonals from 4), in order.
template <int32_t First, bool Scored>
[[gnu::always_inline]] inline void rayMoves(ListWriter<Scored>& w, uint64_t reach) {
    rayMovesAlong<First>(w, reach);
    rayMovesAlong<First + 1>(w, reach);
    rayMovesAlong<First + 2>(w, reach);
    rayMovesAlong<First + 3>(w, reach);
}

template <bool Scored>
[[gnu::always_inline]] inline void pawnCapture(ListWriter<Scored>& w, int32_t to, bool promoting) {
    const PieceCode victim = w.pos.board[to];
    if (victim == Empty || (victim & 8) == w.pos.sideToMove) return;
    if (promoting) w.promotions(to, FlagCapture);
    else w.capture(to, victim);
}

template <bool Scored>
[[gnu::always_inline]] inline void pawnEnPassant(ListWriter<Scored>& w, const PawnRule& rule, int32_t file, int32_t rank) {
    const int32_t e = w.pos.epFile;
    if (e >= 0 && rank == rule.enPassantRank && (e == file - 1 || e == file + 1)) {
        const int32_t to = e * 8 + rule.enPassantTargetRank;
        w.append(to, FlagEnPassant, 0, w.historyTo(to) + QueenOrder);
    }
}

template <bool Scored>
[[gnu::always_inline]] inline void pawnMoves(ListWriter<Scored>& w) {
    const Position& pos = w.pos;
    const PawnRule& rule = PawnRules[pos.sideToMove >> 3];
    const int32_t from = w.from;
    const int32_t file = from >> 3;
    const int32_t rank = from & 7;
    if (rank == rule.lastRank) return;

    const int32_t one = from + rule.forward;
    const bool promoting = rank == rule.promotionRank;
    if (pos.board[one] == Empty) {
        if (rank == rule.doublePushRank) {
            const int32_t two = one + rule.forward;
            if (pos.board[two] == Empty) w.quiet(two, FlagDoublePush);
            w.quiet(one);
        } else if (promoting) {
            w.promotions(one, 0);
        } else {
            w.quiet(one);
        }
    }

    if (file > 0) pawnCapture(w, from + rule.captureLower, promoting);
    if (file < 7) pawnCapture(w, from + rule.captureHigher, promoting);
    pawnEnPassant(w, rule, file, rank);
}

// Every piece's moves, in increasing square order of the pieces.
template <bool Scored>
[[gnu::always_inline]] inline void writeAllMoves(ListWriter<Scored>& w) {
    const Position& pos = w.pos;
    const Side side = pos.sideToMove;
    const uint64_t occupied = ~pos.pieceBits[Empty];
    const uint64_t notOwn = ~sidePieces(pos, side);
    forEachSquare(generatingPieces(pos, side), [&](int32_t s) {
        w.from = s;
        switch (pos.board[s] & 7) {
        case King: kingMoves(w); break;
        case Knight: stepMoves(w, KnightTargets); break;
        case Queen:
        case Bishop:
        case Rook:
            // A queen's diagonal moves come before its orthogonal ones.
            if ((pos.board[s] & 7) != Rook) rayMoves<0>(w, diagonalAttacks(s, occupied) & notOwn);
            if ((pos.board[s] & 7) != Bishop) rayMoves<4>(w, orthogonalAttacks(s, occupied) & notOwn);
            break;
        default: pawnMoves(w); break;
        }
    });
}

// One piece's moves, for the routines of GeneratorTable: the piece on GenSquare.
template <typename Generate>
inline void generatePiece(Searcher& searcher, Generate generate) {
    ListWriter<true> w(searcher);
    w.from = searcher.GenSquare;
    generate(w);
    w.finish(searcher);
}

inline uint64_t notOwnSquares(const Position& pos) { return ~sidePieces(pos, pos.sideToMove); }

// Captures of the king or knight on from, in the order of its steps: hit holds the enemy pieces it
// reaches.
[[gnu::always_inline]] inline void stepCaptures(ListWriter<true>& w, const StepTargets& targets, uint64_t hit) {
    const uint8_t* square = targets.square[w.from];
    for (int32_t i = 0, n = targets.count[w.from]; i < n; ++i) {
        const int32_t to = square[i];
        if (hit & squareBit(to)) w.capture(to, w.pos.board[to]);
    }
}

// Captures along each ray of the range, in the generator's order: at most one per ray, the first
// piece met.
[[gnu::always_inline]] inline void rayCaptures(ListWriter<true>& w, int32_t firstRay, int32_t lastRay, uint64_t captures) {
    for (int32_t d = firstRay; d < lastRay && captures != 0; ++d) {
        const uint64_t hit = captures & Attacks.ray[d][w.from];
        if (hit != 0) {
            const int32_t t = lowestSquare(hit);
            w.capture(t, w.pos.board[t]);
            captures ^= hit;
        }
    }
}

[[gnu::always_inline]] inline void pawnTacticalMoves(ListWriter<true>& w) {
    const PawnRule& rule = PawnRules[w.pos.sideToMove >> 3];
    const int32_t from = w.from;
    const int32_t file = from >> 3;
    const int32_t rank = from & 7;
    if (rank == rule.lastRank) return;
    const bool promoting = rank == rule.promotionRank;
    if (promoting && w.pos.board[from + rule.forward] == Empty) w.promotions(from + rule.forward, 0);
    if (file > 0) pawnCapture(w, from + rule.captureLower, promoting);
    if (file < 7) pawnCapture(w, from + rule.captureHigher, promoting);
    pawnEnPassant(w, rule, file, rank);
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

} // namespace

void genKingMoves(Searcher& searcher) {
    generatePiece(searcher, [](ListWriter<true>& w) { kingMoves(w); });
}
void genQueenMoves(Searcher& searcher) {
    generatePiece(searcher, [](ListWriter<true>& w) {
        const uint64_t occupied = ~w.pos.pieceBits[Empty];
        rayMoves<0>(w, diagonalAttacks(w.from, occupied) & notOwnSquares(w.pos));
        rayMoves<4>(w, orthogonalAttacks(w.from, occupied) & notOwnSquares(w.pos));
    });
}
void genKnightMoves(Searcher& searcher) {
    generatePiece(searcher, [](ListWriter<true>& w) { stepMoves(w, KnightTargets); });
}
void genBishopMoves(Searcher& searcher) {
    generatePiece(searcher, [](ListWriter<true>& w) {
        rayMoves<0>(w, diagonalAttacks(w.from, ~w.pos.pieceBits[Empty]) & notOwnSquares(w.pos));
    });
}
void genRookMoves(Searcher& searcher) {
    generatePiece(searcher, [](ListWriter<true>& w) {
        rayMoves<4>(w, orthogonalAttacks(w.from, ~w.pos.pieceBits[Empty]) & notOwnSquares(w.pos));
    });
}
void genPawnMoves(Searcher& searcher) {
    generatePiece(searcher, [](ListWriter<true>& w) { pawnMoves(w); });
}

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

// The side's pieces in increasing square order, found from their bitboards instead of a scan of all 64
// squares (codes 7, 8 and 15 have no generator, so leaving them out changes nothing), each handed to
// its piece type's routine: the same routines as GeneratorTable's, chosen by a switch so that the list's
// writer stays in registers.
void generateMoves(Searcher& searcher) {
    ListWriter<true> w(searcher);
    writeAllMoves(w);
    w.finish(searcher);
    searcher.GenSquare = 64;
}

void generatePerftMoves(Searcher& searcher) {
    ListWriter<false> w(searcher);
    writeAllMoves(w);
    w.finish(searcher);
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
[[gnu::always_inline]] inline MoveCounts countBothWith(const Position& pos) {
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
    ListWriter<true> w(searcher);
    const Position& pos = searcher.Pos;
    const Side side = pos.sideToMove;
    const uint64_t* bits = pos.pieceBits + side;
    const uint64_t occupied = ~pos.pieceBits[Empty];
    const uint64_t enemy = occupied & ~sidePieces(pos, side);
    // Most pieces have nothing to capture: the pieces that have are found kind by kind first, with the
    // enemy pieces each reaches, so that the list is written by visiting those alone.
    uint64_t reached[64];
    uint64_t capturers = 0;
    const auto note = [&](uint64_t pieces, auto reachOf) {
        forEachSquare(pieces, [&](int32_t s) {
            const uint64_t hit = reachOf(s) & enemy;
            reached[s] = hit;
            capturers |= uint64_t(hit != 0) << s;
        });
    };
    note(bits[King], [](int32_t s) { return Attacks.king[s]; });
    note(bits[Knight], [](int32_t s) { return Attacks.knight[s]; });
    note(bits[Bishop], [occupied](int32_t s) { return diagonalAttacks(s, occupied); });
    note(bits[Rook], [occupied](int32_t s) { return orthogonalAttacks(s, occupied); });
    note(bits[Queen], [occupied](int32_t s) { return diagonalAttacks(s, occupied) | orthogonalAttacks(s, occupied); });
    // The pawns that may have a tactical move: next to their last rank, able to capture, or on the
    // en-passant rank.
    const PawnRule& rule = PawnRules[side >> 3];
    uint64_t pawnCandidates = side == White ? (enemy << 7) | (enemy >> 9) : (enemy << 9) | (enemy >> 7);
    pawnCandidates |= RankBits(rule.promotionRank);
    if (pos.epFile >= 0) pawnCandidates |= RankBits(rule.enPassantRank);
    capturers |= bits[Pawn] & pawnCandidates;

    forEachSquare(capturers, [&](int32_t s) {
        w.from = s;
        switch (pos.board[s] & 7) {
        case King: stepCaptures(w, KingTargets, reached[s]); break;
        case Knight: stepCaptures(w, KnightTargets, reached[s]); break;
        case Queen: rayCaptures(w, 0, 8, reached[s]); break;
        case Bishop: rayCaptures(w, 0, 4, reached[s]); break;
        case Rook: rayCaptures(w, 4, 8, reached[s]); break;
        default: pawnTacticalMoves(w); break;
        }
    });
    w.finish(searcher);
    searcher.GenSquare = 64;
}
