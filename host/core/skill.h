// Playing strength below the full engine: a level from 1 to MaxSkillLevel caps the search's depth and
// picks the move at random among the root moves whose values lie within a margin of the best, the
// closer to the best the likelier. The tree searched is the engine's own; only the depth and the choice
// differ.
#pragma once

#include "host/chess/board.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace core {

struct RootState;
using RootReport = RootState;

constexpr int MinSkillLevel = 1;
constexpr int MaxSkillLevel = 10; // the full engine

struct SkillSettings {
    int depthCap = 0;       // 0: no cap
    int32_t marginCp = 0;   // moves within this many centipawns of the best may be played
};

SkillSettings skillSettings(int level);

// The move to play at the level, from the root moves as the search left them (report order, the best
// first): one of those searched as deep as the best, within the level's margin. Nothing when the full
// engine plays or there is no choice.
std::optional<size_t> chooseSkillMove(const std::vector<RootReport>& roots, int level, std::mt19937& random);

} // namespace core
