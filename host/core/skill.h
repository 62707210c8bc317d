// Playing strength below the full engine. The levels, 1 to MaxSkillLevel, are points on one strength
// curve: each level searches no more than its depth cap or node budget and picks the move at random
// among the root moves whose values lie within its margin of the best, the closer to the best the
// likelier. The tree searched is the engine's own; only how much is searched and the choice differ.
//
// A strength may also lie between two levels (a rating between theirs): each move is then played at
// one of the two, the nearer the likelier.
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
constexpr int MaxSkillLevel = 16; // the full engine

struct SkillSettings {
    int depthCap = 0;      // 0: no cap
    uint64_t nodes = 0;    // the node budget of a move; 0: none
    int32_t marginCp = 0;  // moves within this many centipawns of the best may be played
    int rating = 0;        // on the UCI_Elo scale (see docs/uci.md)
};

SkillSettings skillSettings(int level);

// The ratings of the weakest level and of the full engine: the range of UCI_Elo.
int lowestRating();
int highestRating();

// A playing strength: a level, or a point between two levels.
using Strength = double;

// Where a rating lies on the curve: between the two levels whose ratings enclose it, in proportion.
// Held to the curve's ends.
Strength strengthForRating(int rating);

// What the protocol options ask for: Skill Level, and UCI_Elo when UCI_LimitStrength is on. Either
// limit applies: the weaker wins.
Strength playingStrength(int skillLevel, bool limitStrength, int elo);

bool fullStrength(Strength strength);

// The searchers a search may run on: a limited strength searches on one, so that its node budget
// buys the same moves on every machine.
int searchThreads(Strength strength, int threads);

// The level a move is played at: one of the two levels around the strength, the nearer the likelier.
int levelToPlay(Strength strength, std::mt19937& random);

// The move to play at the level, from the root moves as the search left them (report order, the best
// first): one of those searched as deep as the best, within the level's margin. Nothing when the full
// engine plays or there is no choice.
std::optional<size_t> chooseSkillMove(const std::vector<RootReport>& roots, int level, std::mt19937& random);

} // namespace core
