// Bitboard helpers: attack sets of the pieces, rays, population count and bit scans. Everything works
// on 32-bit halves where that is cheaper, so that the 32-bit build needs no helper routines and no
// instruction beyond SSE2.
#pragma once

#include "board/magic_numbers.h"
#include "board/tables.h"

#include <bit>

// Directions as square deltas, in the order the rays are indexed: the four diagonals, then the four
// orthogonals, each group in the order the generator walks them.
inline constexpr int32_t RayDelta[8] = {-9, 7, 9, -7, -8, -1, 8, 1};
inline constexpr uint8_t RayMask[8] = {0x14, 0x50, 0x41, 0x05, 0x04, 0x10, 0x40, 0x01};
constexpr uint8_t NoDirection = 8;

struct AttackTables {
    uint64_t knight[64];
    uint64_t king[64];
    uint64_t pawnAttackers[2][64]; // squares a white (0) or black (1) pawn attacks the square from
    uint64_t ray[8][64];           // squares along the direction, the square itself excluded
    uint64_t diagonal[64];
    uint64_t orthogonal[64];
    uint8_t direction[64][64]; // the ray index that leads from the first square to the second, NoDirection if none
    constexpr AttackTables() : knight{}, king{}, pawnAttackers{}, ray{}, diagonal{}, orthogonal{}, direction{} {
        for (int32_t s = 0; s < 64; ++s) {
            const uint8_t edges = edgeFlagsOf(s);
            for (const Step& step : KnightSteps)
                if ((edges & step.mask) == 0) knight[s] |= uint64_t(1) << (s + step.delta);
            for (const Step& step : KingSteps)
                if ((edges & step.mask) == 0) king[s] |= uint64_t(1) << (s + step.delta);
            for (int32_t c = 0; c < 2; ++c)
                for (const Step& step : PawnAttackSteps[c])
                    if ((edges & step.mask) == 0) pawnAttackers[c][s] |= uint64_t(1) << (s + step.delta);
            for (int32_t t = 0; t < 64; ++t) direction[s][t] = NoDirection;
            for (int32_t d = 0; d < 8; ++d) {
                int32_t t = s;
                while ((edgeFlagsOf(t) & RayMask[d]) == 0) {
                    t += RayDelta[d];
                    ray[d][s] |= uint64_t(1) << t;
                    direction[s][t] = uint8_t(d);
                }
                if (d < 4) diagonal[s] |= ray[d][s];
                else orthogonal[s] |= ray[d][s];
            }
        }
    }
};
inline constexpr AttackTables Attacks{};

inline constexpr uint64_t squareBit(int32_t square) { return uint64_t(1) << square; }

inline int32_t popCount32(uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return int32_t((v * 0x01010101u) >> 24);
}

// Whether the processor works on 64-bit words: x86-64, arm64, and WebAssembly, whose pointers are
// 32 bits wide but whose 64-bit integer operations are its own. 32-bit x86 works on halves.
#if UINTPTR_MAX > 0xFFFFFFFFu || defined(__wasm__)
#define KORVANE_WIDE_WORDS 1
#else
#define KORVANE_WIDE_WORDS 0
#endif

// x86's base instruction set has no population count, so it is counted in parallel there, in the
// widest words the processor has; arm64 and WebAssembly count with an instruction of their own.
inline int32_t popCount(uint64_t v) {
#if !defined(__i386__) && !defined(__x86_64__)
    return std::popcount(v);
#elif KORVANE_WIDE_WORDS
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int32_t((v * 0x0101010101010101ull) >> 56);
#else
    return popCount32(uint32_t(v)) + popCount32(uint32_t(v >> 32));
#endif
}

// The processor's population count instruction: only for code that runs after processorHasPopCount()
// said yes. Written as assembly so that the rest of the build keeps to the base instruction set.
inline int32_t popCountInstruction(uint64_t v) {
#if defined(__x86_64__)
    uint64_t count;
    asm("popcntq %1, %0" : "=r"(count) : "r"(v));
    return int32_t(count);
#elif defined(__i386__)
    uint32_t low, high;
    asm("popcntl %1, %0" : "=r"(low) : "r"(uint32_t(v)));
    asm("popcntl %1, %0" : "=r"(high) : "r"(uint32_t(v >> 32)));
    return int32_t(low + high);
#else
    return popCount(v);
#endif
}

bool processorHasPopCount();

// Lowest and highest set square of a non-empty bitboard.
inline int32_t lowestSquare(uint64_t v) {
#if KORVANE_WIDE_WORDS
    return std::countr_zero(v);
#else
    const uint32_t low = uint32_t(v);
    return low != 0 ? std::countr_zero(low) : 32 + std::countr_zero(uint32_t(v >> 32));
#endif
}
inline int32_t highestSquare(uint64_t v) {
#if KORVANE_WIDE_WORDS
    return 63 - std::countl_zero(v);
#else
    const uint32_t high = uint32_t(v >> 32);
    return high != 0 ? 63 - std::countl_zero(high) : 31 - std::countl_zero(uint32_t(v));
#endif
}

// The squares along direction d up to and including the first occupied one.
inline uint64_t rayAttacks(int32_t d, int32_t square, uint64_t occupied) {
    const uint64_t ray = Attacks.ray[d][square];
    const uint64_t blockers = ray & occupied;
    if (blockers == 0) return ray;
    return ray ^ Attacks.ray[d][RayDelta[d] > 0 ? lowestSquare(blockers) : highestSquare(blockers)];
}

// The first occupied square along direction d, or -1.
inline int32_t firstBlocker(int32_t d, int32_t square, uint64_t occupied) {
    const uint64_t blockers = Attacks.ray[d][square] & occupied;
    if (blockers == 0) return -1;
    return RayDelta[d] > 0 ? lowestSquare(blockers) : highestSquare(blockers);
}

// Slider attacks by table. The occupied squares on a square's lines, the lines' last squares left out
// (a piece there blocks nothing beyond it), are turned into an index of the square's entries by
// multiplying each 32-bit half by the square's numbers (board/magic_numbers.h) and keeping the top bits
// of the products' exclusive or; the entry holds the squares the slider reaches, up to and including
// the first occupied square in each direction. 32-bit products, so that the 32-bit build multiplies no
// wider than its registers. Processors with 64-bit words multiply the whole masked occupancy by one
// 64-bit number and keep the top bits of the product: the same entries, found with fewer instructions.
struct Magic {
    uint64_t mask;   // the square's lines without their last squares
#if KORVANE_WIDE_WORDS
    uint64_t number; // multiplier of the masked occupancy
    uint32_t shift;  // 64 less the number of mask squares
#else
    uint32_t low;    // multiplier of the mask's low half
    uint32_t high;   // multiplier of the mask's high half
    uint32_t shift;  // 32 less the number of mask squares
#endif
    uint32_t offset; // the square's first entry in SliderAttacks
};

struct MagicTables {
    Magic diagonal[64];
    Magic orthogonal[64];
    uint32_t entries; // entries of SliderAttacks in use
    constexpr MagicTables() : diagonal{}, orthogonal{}, entries(0) {
        for (int32_t lines = 0; lines < 2; ++lines)
            for (int32_t s = 0; s < 64; ++s) {
                Magic& m = lines == 0 ? diagonal[s] : orthogonal[s];
                for (int32_t d = lines * 4; d < lines * 4 + 4; ++d)
                    for (int32_t t = s; (edgeFlagsOf(t) & RayMask[d]) == 0;) {
                        t += RayDelta[d];
                        if ((edgeFlagsOf(t) & RayMask[d]) == 0) m.mask |= uint64_t(1) << t;
                    }
                int32_t bits = 0;
                for (uint64_t v = m.mask; v != 0; v &= v - 1) ++bits;
#if KORVANE_WIDE_WORDS
                m.number = lines == 0 ? WideDiagonalMagics[s] : WideOrthogonalMagics[s];
                m.shift = uint32_t(64 - bits);
#else
                const MagicNumbers numbers = lines == 0 ? DiagonalMagicNumbers[s] : OrthogonalMagicNumbers[s];
                m.low = numbers.low;
                m.high = numbers.high;
                m.shift = uint32_t(32 - bits);
#endif
                m.offset = entries;
                entries += uint32_t(1) << bits;
            }
    }
};
inline constexpr MagicTables Magics{};

constexpr uint32_t SliderAttackEntries = 107648;
static_assert(Magics.entries == SliderAttackEntries, "one entry per occupancy of every square's lines");

// Filled by initSliderAttacks, when the engine is initialised.
extern uint64_t SliderAttacks[SliderAttackEntries];
void initSliderAttacks();

inline uint32_t magicIndex(const Magic& m, uint64_t occupied) {
    const uint64_t relevant = occupied & m.mask;
#if KORVANE_WIDE_WORDS
    return m.offset + uint32_t((relevant * m.number) >> m.shift);
#else
    return m.offset + ((uint32_t(relevant) * m.low ^ uint32_t(relevant >> 32) * m.high) >> m.shift);
#endif
}

inline uint64_t diagonalAttacks(int32_t square, uint64_t occupied) {
    return SliderAttacks[magicIndex(Magics.diagonal[square], occupied)];
}
inline uint64_t orthogonalAttacks(int32_t square, uint64_t occupied) {
    return SliderAttacks[magicIndex(Magics.orthogonal[square], occupied)];
}

// Calls visit for every set square, in increasing order; on 32-bit x86 one 32-bit half at a time, so
// that every scan and clear is one instruction.
template <typename Visit>
inline void forEachSquare(uint64_t bits, Visit visit) {
#if KORVANE_WIDE_WORDS
    while (bits != 0) {
        visit(std::countr_zero(bits));
        bits &= bits - 1;
    }
#else
    uint32_t word = uint32_t(bits);
    while (word != 0) {
        visit(std::countr_zero(word));
        word &= word - 1;
    }
    word = uint32_t(bits >> 32);
    while (word != 0) {
        visit(32 + std::countr_zero(word));
        word &= word - 1;
    }
#endif
}
