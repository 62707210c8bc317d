// The static score of the position: material, pawn structure and mobility.
#pragma once

#include "board/bitboards.h"
#include "board/position.h"
#include "search/searcher.h"

#include <cstdint>

constexpr int32_t MobilityWeight = 10;

// Score for the side to move. base is where the calling node's own move list begins: the caller has
// generated the side to move's moves, so the searcher's MoveCount - base is their number.
int32_t evaluate(Searcher& searcher, int32_t base);

// White's pawn terms minus black's, from the two pawn bitboards.
int32_t pawnStructure(const Position& pos, uint64_t whitePawns, uint64_t blackPawns);

// The same score from the two sides' move counts: own for the side to move, opponent for the other
// side, already cut to what the stack would have held. The pawn terms depend on the pawns alone, so
// they are kept in the searcher's PawnCache per pawn structure.
inline int32_t evaluateWithCounts(Searcher& searcher, int32_t own, int32_t opponent) {
    const Position& pos = searcher.Pos;
    const uint64_t whitePawns = pos.pieceBits[Pawn];
    const uint64_t blackPawns = pos.pieceBits[Black | Pawn];
#if KORVANE_WIDE_WORDS
    const uint64_t mixed = whitePawns * 0x9E3779B97F4A7C15ull ^ blackPawns * 0xC2B2AE3D27D4EB4Full;
    PawnEntry& entry = searcher.PawnCache[mixed >> (64 - PawnCacheBits)];
#else
    const uint32_t mixed = uint32_t(whitePawns) * 0x9E3779B1u ^ uint32_t(whitePawns >> 32) * 0x85EBCA77u ^
                           uint32_t(blackPawns) * 0xC2B2AE3Du ^ uint32_t(blackPawns >> 32) * 0x27D4EB2Fu;
    PawnEntry& entry = searcher.PawnCache[mixed >> (32 - PawnCacheBits)];
#endif
    if (entry.white != whitePawns || entry.black != blackPawns) {
        entry.white = whitePawns;
        entry.black = blackPawns;
        entry.score = pawnStructure(pos, whitePawns, blackPawns);
    }
    int32_t score = pos.material + entry.score;
    if (pos.sideToMove == Black) score = -score;
    return score + MobilityWeight * own - MobilityWeight * opponent;
}

// 1 if the pawn on the square is backward, else 0.
int32_t isBackwardWhitePawn(const Position& pos, int32_t square);
int32_t isBackwardBlackPawn(const Position& pos, int32_t square);
