#include "skill.h"

#include "search_core.h"

#include <algorithm>
#include <iterator>

namespace core {

namespace {

// Level 1 sees one move deep with its captures and may give away a piece; level 9 is a little weaker
// than the full engine.
const SkillSettings Levels[MaxSkillLevel - MinSkillLevel] = {
    {1, 400}, {1, 250}, {2, 180}, {2, 120}, {3, 80}, {3, 50}, {4, 30}, {5, 20}, {6, 10},
};

} // namespace

SkillSettings skillSettings(int level) {
    if (level >= MaxSkillLevel) return {};
    return Levels[std::max(level, MinSkillLevel) - MinSkillLevel];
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
