/*
 * Turns the arguments of xboard commands into numbers, and engine results into xboard text.
 * parseLevel splits the base time into minutes and seconds and passes each part, like the
 * increment, to decimalMs, which converts a decimal in a given unit to capped milliseconds.
 * parseInteger reads plain whole numbers, and thinkingLine builds a search report that uses score.
 */
#include "xboard_protocol.h"

#include "engine/interface/host_score.h"
#include "host/core/text.h"
#include "host/core/time_plan.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace xboard {

namespace {

// A non-negative decimal such as 5, 0.5 or 0.02 in the given unit, as whole milliseconds (rounded
// down). Held far below any overflow.
std::optional<int64_t> decimalMs(const std::string& text, int64_t unitMs) {
    // With no point, npos keeps all the text in whole and leaves fraction empty; ".5" and "5."
    // both pass, but "." alone is rejected.
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (whole.find_first_not_of("0123456789") != std::string::npos ||
        fraction.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int64_t ms = 0;
    // Capping after every digit keeps a long run of digits from overflowing.
    for (const char digit : whole) ms = std::min(ms * 10 + (digit - '0'), core::MaxPlanMs);
    ms = std::min(ms * unitMs, core::MaxPlanMs);
    // Digits past the millisecond do not count.
    int64_t scale = unitMs;
    // Each digit is worth a tenth of the previous scale while the scale still divides by 10. In
    // seconds, 0.125 gives 100 + 20 + 5 = 125 and a fourth digit is dropped; in minutes, 0.5 gives
    // 5 × 6000 = 30000.
    for (const char digit : fraction) {
        if (scale % 10 != 0) break;
        scale /= 10;
        ms += (digit - '0') * scale;
    }
    return std::min(ms, core::MaxPlanMs);
}

} // namespace

std::optional<Level> parseLevel(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3) return std::nullopt;
    Level level;
    const std::optional<int64_t> moves = parseInteger(arguments[0]);
    if (!moves || *moves < 0) return std::nullopt;
    level.movesPerControl = *moves;
    const std::string& base = arguments[1];
    const size_t colon = base.find(':');
    std::optional<int64_t> baseMs;
    if (colon == std::string::npos) {
        baseMs = decimalMs(base, 60000);
    } else {
        const std::optional<int64_t> minutes = decimalMs(base.substr(0, colon), 60000);
        const std::optional<int64_t> seconds = decimalMs(base.substr(colon + 1), 1000);
        // A point before the colon would put a fraction in the minutes, so the pair is rejected
        // and baseMs stays empty; 0:10 gives 0 + 10000 ms.
        if (minutes && seconds && base.find('.') >= colon) baseMs = std::min(*minutes + *seconds, core::MaxPlanMs);
    }
    const std::optional<int64_t> incrementMs = decimalMs(arguments[2], 1000);
    if (!baseMs || !incrementMs) return std::nullopt;
    level.baseMs = *baseMs;
    level.incrementMs = *incrementMs;
    return level;
}

std::optional<int64_t> parseInteger(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text must be tested here, because from_chars then reports an end equal to the text's
    // end; a leading plus sign or a stray character stops from_chars short and fails.
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    // On overflow from_chars still consumes every digit, so the sign picks the end to saturate to.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (error != std::errc()) return std::nullopt;
    return value;
}

int64_t score(int32_t value) {
    const HostScore shown = hostScore(value);
    if (shown.kind != ScoreKindMate) return shown.value;
    // A positive mate value adds to 100000 and a negative one subtracts from -100000: 3 gives
    // 100003, and -3 gives -100003.
    return shown.value > 0 ? 100000 + int64_t(shown.value) : -100000 + int64_t(shown.value);
}

std::string thinkingLine(int depth, int32_t value, int64_t elapsedMs, uint64_t nodes,
                         const std::vector<chess::Move>& line) {
    // Depth is shown as at least 1 and a negative elapsed time as 0; dividing by 10 turns
    // milliseconds into centiseconds, so 1234 ms shows as 123.
    std::string text = std::to_string(std::max(depth, 1)) + " " + std::to_string(score(value)) + " " +
                       std::to_string(std::max<int64_t>(elapsedMs, 0) / 10) + " " + std::to_string(nodes);
    core::appendMoves(text, line);
    return text;
}

} // namespace xboard
