/*
 * Builds the lookup tables once at initialisation: rank masks within a file byte, the bit count of
 * every byte value, and the slider attack table read through magicIndex. It also asks the
 * processor whether it has a population count instruction.
 */
#include "board/tables.h"

#include "board/bitboards.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

uint64_t SliderAttacks[SliderAttackEntries];
static bool SliderAttacksBuilt = false;

uint8_t RanksAboveMask[64];
uint8_t RanksBelowMask[64];
uint8_t BitCount[256];

void initTables() {
    for (int32_t s = 0; s < 64; ++s) {
        // The low three bits of a square are its rank, so rank 2 gives above 0xF8 and below 0x03.
        const int32_t rank = s & 7;
        RanksAboveMask[s] = uint8_t((0xFF << (rank + 1)) & 0xFF);
        RanksBelowMask[s] = uint8_t((1 << rank) - 1);
    }
    for (int32_t v = 0; v < 256; ++v) {
        uint8_t count = 0;
        for (int32_t bits = v; bits != 0; bits >>= 1) count = uint8_t(count + (bits & 1));
        BitCount[v] = count;
    }
    initSliderAttacks();
}

// Every occupancy of each square's lines, walked ray by ray, stored at its index. The table never
// changes, so it is built once, by the first initialisation.
void initSliderAttacks() {
    if (SliderAttacksBuilt) return;
    for (int32_t s = 0; s < 64; ++s)
        for (int32_t lines = 0; lines < 2; ++lines) {
            const Magic& m = lines == 0 ? Magics.diagonal[s] : Magics.orthogonal[s];
            uint64_t occupancy = 0;
            do {
                uint64_t reach = 0;
                for (int32_t d = lines * 4; d < lines * 4 + 4; ++d) reach |= rayAttacks(d, s, occupancy);
                SliderAttacks[magicIndex(m, occupancy)] = reach;
                // Walks every subset of the mask: for mask bits 1 and 2 it gives 0, 2, 4, 6, then
                // 0 again, which ends the loop.
                occupancy = (occupancy - m.mask) & m.mask;
            } while (occupancy != 0);
        }
    SliderAttacksBuilt = true;
}

bool processorHasPopCount() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid returns 0 when leaf 1 is unavailable; otherwise the answer is the POPCNT bit of
    // ECX.
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_POPCNT) != 0;
#else
    return false;
#endif
}
