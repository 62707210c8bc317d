#include "skill.h"

#include "search_core.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace core {

namespace {

// Each level scores about two games in three against the one below it (docs/uci.md has the matches
// and the ratings, on the UCI_Elo scale). The weakest levels see one move deep, with its captures, and
// may give away material: the wider the margin, the likelier. Above them a level searches a node
// budget, twice or two and a half times the one below's, and its margin narrows towards the full
// engine's none.
const SkillSettings Levels[MaxSkillLevel - MinSkillLevel + 1] = {
    // depth cap, node budget, margin, rating
    {1, 0, 550, -210},
    {1, 0, 460, -50},
    {1, 0, 390, 110},
    {1, 0, 335, 220},
    {1, 0, 220, 430},
    {1, 0, 160, 540},
    {0, 1000, 135, 710},
    {0, 1500, 115, 860},
    {0, 3000, 95, 980},
    {0, 6000, 75, 1060},
    {0, 12000, 58, 1170},
    {0, 30000, 44, 1330},
    {0, 75000, 32, 1340},
    {0, 180000, 22, 1410},
    {0, 450000, 12, 1540},
    {0, 0, 0, 1640}, // the full engine
};

} // namespace

SkillSettings skillSettings(int level) {
    return Levels[std::clamp(level, MinSkillLevel, MaxSkillLevel) - MinSkillLevel];
}

int lowestRating() { return skillSettings(MinSkillLevel).rating; }
int highestRating() { return skillSettings(MaxSkillLevel).rating; }

Strength strengthForRating(int rating) {
    for (int level = MinSkillLevel; level < MaxSkillLevel; ++level) {
        const int low = skillSettings(level).rating, high = skillSettings(level + 1).rating;
        if (rating <= low) return level;
        if (rating < high) return level + double(rating - low) / double(high - low);
    }
    return MaxSkillLevel;
}

Strength playingStrength(int skillLevel, bool limitStrength, int elo) {
    const Strength level = std::clamp(skillLevel, MinSkillLevel, MaxSkillLevel);
    return limitStrength ? std::min(level, strengthForRating(elo)) : level;
}

bool fullStrength(Strength strength) { return strength >= MaxSkillLevel; }

int searchThreads(Strength strength, int threads) { return fullStrength(strength) ? threads : 1; }

int levelToPlay(Strength strength, std::mt19937& random) {
    const Strength held = std::clamp<Strength>(strength, MinSkillLevel, MaxSkillLevel);
    const int below = int(std::floor(held));
    const double towardsAbove = held - below;
    if (towardsAbove <= 0) return below;
    return std::bernoulli_distribution(towardsAbove)(random) ? below + 1 : below;
}

std::optional<size_t> chooseSkillMove(const std::vector<RootReport>& roots, int level, std::mt19937& random) {
    const SkillSettings skill = skillSettings(level);
    if (skill.marginCp == 0 || roots.empty() || roots.front().depth == 0) return std::nullopt;
    const RootReport& best = roots.front();
    // Weights fall with the loss against the best: a move as good as the best is the likeliest.
    std::vector<double> weights;
    for (const RootReport& root : roots) {
        const int64_t loss = int64_t(best.value) - root.value;
        if (root.depth != best.depth || loss > skill.marginCp) break;
        const double closeness = double(skill.marginCp - loss + 1);
        weights.push_back(closeness * closeness);
    }
    if (weights.size() < 2) return std::nullopt;
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    return pick(random);
}

} // namespace core
