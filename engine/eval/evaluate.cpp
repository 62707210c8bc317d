#include "eval/evaluate.h"

#include "board/bitboards.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/generator.h"
#include "search/searcher.h"

namespace {

constexpr int32_t DoubledPawnPenalty = 25;
constexpr int32_t IsolatedPawnPenalty = 25;
constexpr int32_t BackwardPawnPenalty = 50;

inline uint8_t whiteFile(const Position& pos, int32_t file) { return fileByte(pos.pieceBits[Pawn], file); }
inline uint8_t blackFile(const Position& pos, int32_t file) { return fileByte(pos.pieceBits[Black | Pawn], file); }

} // namespace

// Square indices past a neighbour's rank wrap onto the next file; a pawn standing on its own last rank
// (possible only on a board the host made up) would step off the table, so those lookups are folded
// back onto the board and a square past h8 holds no pawn.
int32_t isBackwardWhitePawn(const Position& pos, int32_t s) {
    const int32_t file = s >> 3;
    if (whiteFile(pos, file) & RanksAboveMask[s]) return 0;
    if (blackFile(pos, file) & RanksAboveMask[s]) return 0;
    const uint8_t levelOrBehind = RanksBelowMask[(s + 1) & 63];
    if (s > 8 && ((whiteFile(pos, file - 1) & levelOrBehind) || pos.board[s - 7] == (Black | Pawn))) return 0;
    if (s < 56 && ((whiteFile(pos, file + 1) & levelOrBehind) || (s + 9 < 64 && pos.board[s + 9] == (Black | Pawn))))
        return 0;
    return 1;
}

int32_t isBackwardBlackPawn(const Position& pos, int32_t s) {
    const int32_t file = s >> 3;
    if (blackFile(pos, file) & RanksBelowMask[s]) return 0;
    if (whiteFile(pos, file) & RanksBelowMask[s]) return 0;
    const uint8_t levelOrBehind = RanksAboveMask[(s - 1) & 63];
    if (s > 8 && ((blackFile(pos, file - 1) & levelOrBehind) || pos.board[s - 9] == Pawn)) return 0;
    if (s < 56 && ((blackFile(pos, file + 1) & levelOrBehind) || pos.board[s + 7] == Pawn)) return 0;
    return 1;
}

namespace {

constexpr uint64_t Rank1 = 0x0101010101010101ull;
constexpr uint64_t Rank8 = Rank1 << 7;
constexpr uint64_t FileH = uint64_t(0xFF) << 56;
constexpr uint64_t SquaresToB1 = 0x1FF; // squares 0 to 8: the a-file and b1

// Each set square and every square above it on its file; every square below it.
inline uint64_t fillUp(uint64_t b) {
    b |= (b << 1) & ~Rank1;
    b |= (b << 2) & ~(Rank1 * 0x03);
    return b | ((b << 4) & ~(Rank1 * 0x0F));
}
inline uint64_t fillDown(uint64_t b) {
    b |= (b >> 1) & ~Rank8;
    b |= (b >> 2) & ~(Rank1 * 0xC0);
    return b | ((b >> 4) & ~(Rank1 * 0xF0));
}
// The squares strictly above (below) a set square on its file.
inline uint64_t above(uint64_t b) { return fillUp((b << 1) & ~Rank1); }
inline uint64_t below(uint64_t b) { return fillDown((b >> 1) & ~Rank8); }

} // namespace

// The backward tests of all candidates at once, each condition of isBackwardWhitePawn and
// isBackwardBlackPawn as a set of the squares it holds for; the square arithmetic of those routines
// (the a-file test from square 9 on, the h-file test below square 56, and what a pawn on its last rank
// reads past the edge) is followed exactly, for the boards a host may make up.
int32_t pawnStructure(const Position& pos, uint64_t whitePawns, uint64_t blackPawns) {
    int32_t score = 0;
    uint64_t whiteCandidates = whitePawns;
    uint64_t blackCandidates = blackPawns;

    for (int32_t file = 0; file < 8; ++file) {
        const int32_t whiteCount = BitCount[whiteFile(pos, file)];
        const int32_t blackCount = BitCount[blackFile(pos, file)];
        if (whiteCount > 1) score -= DoubledPawnPenalty * whiteCount;
        if (blackCount > 1) score += DoubledPawnPenalty * blackCount;
        const uint64_t fileMask = uint64_t(0xFF) << (file * 8);
        if ((file == 0 || whiteFile(pos, file - 1) == 0) && (file == 7 || whiteFile(pos, file + 1) == 0)) {
            score -= IsolatedPawnPenalty * whiteCount;
            whiteCandidates &= ~fileMask;
        }
        if ((file == 0 || blackFile(pos, file - 1) == 0) && (file == 7 || blackFile(pos, file + 1) == 0)) {
            score += IsolatedPawnPenalty * blackCount;
            blackCandidates &= ~fileMask;
        }
    }

    // White: a pawn of either colour ahead on the file; a white pawn level or behind on the lower or
    // higher file (never for a pawn on the eighth rank); a black pawn diagonally in front.
    const uint64_t whiteLevelOrAhead = fillUp(whitePawns);
    const uint64_t whiteLower = (((whiteLevelOrAhead << 8) & ~Rank8) | (blackPawns << 7)) & ~SquaresToB1;
    const uint64_t whiteHigher = ((whiteLevelOrAhead >> 8) & ~Rank8) | (blackPawns >> 9);
    const uint64_t whiteBackward =
        whiteCandidates & ~(below(whitePawns) | below(blackPawns) | whiteLower | whiteHigher);
    // Black, the mirror image.
    const uint64_t blackLevelOrAhead = fillDown(blackPawns);
    const uint64_t blackLower = (((blackLevelOrAhead << 8) & ~Rank1) | (whitePawns << 9)) & ~SquaresToB1;
    const uint64_t blackHigher = ((blackLevelOrAhead >> 8) & ~Rank1) | ((whitePawns >> 7) & ~FileH);
    const uint64_t blackBackward =
        blackCandidates & ~(above(blackPawns) | above(whitePawns) | blackLower | blackHigher);

    return score - BackwardPawnPenalty * popCount(whiteBackward) + BackwardPawnPenalty * popCount(blackBackward);
}

int32_t evaluate(Searcher& searcher, int32_t base) {
    // Mobility: the side to move's list is the caller's; the other side's is counted on the same
    // position with only the side flipped, as many as the stack above the list would have taken.
    const int32_t end = searcher.MoveCount;
    const int32_t opponent = countMovesBothSides(searcher.Pos).other;
    return evaluateWithCounts(searcher, end - base, opponent < MoveStackSize - end ? opponent : MoveStackSize - end);
}
