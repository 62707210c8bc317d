// The xboard front end's own readings: time controls and the score and time of thinking lines.
#include "host/xboard/xboard_protocol.h"

#include <gtest/gtest.h>

namespace {

struct LevelCase {
    std::vector<std::string> arguments;
    std::optional<xboard::Level> expected;
};

TEST(XboardLevel, ReadsEveryFormOfTheControl) {
    using L = xboard::Level;
    // Minutes may carry seconds after a colon or a decimal fraction, so "0:02.5" gives 2500 ms and
    // ".5" gives 30000. An increment below a millisecond becomes 0, and a huge minute count is
    // capped at 1000000000000 ms. A wrong argument count, a negative value, a fraction before the
    // colon, empty seconds or a lone dot is rejected.
    const LevelCase cases[] = {
        {{"40", "5", "0"}, L{40, 300000, 0}},
        {{"0", "0:10", "0.1"}, L{0, 10000, 100}},
        {{"0", "2", "0.02"}, L{0, 120000, 20}},
        {{"0", "1:30", "5"}, L{0, 90000, 5000}},
        {{"0", "0.5", "0"}, L{0, 30000, 0}},
        {{"0", "0:02.5", "0.0005"}, L{0, 2500, 0}},
        {{"0", ".5", "1."}, L{0, 30000, 1000}},
        {{"0", "99999999999999999999", "0"}, L{0, 1000000000000, 0}},
        {{"40", "5"}, std::nullopt},
        {{"40", "5", "0", "0"}, std::nullopt},
        {{"-1", "5", "0"}, std::nullopt},
        {{"0", "x", "0"}, std::nullopt},
        {{"0", "1.5:30", "0"}, std::nullopt},
        {{"0", "1:", "0"}, std::nullopt},
        {{"0", "5", "-1"}, std::nullopt},
        {{"0", "5", "."}, std::nullopt},
    };
    for (const LevelCase& c : cases) {
        const std::optional<xboard::Level> level = xboard::parseLevel(c.arguments);
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        // ASSERT ends the test when only one side has a value, so the dereferences below never
        // touch an empty optional.
        ASSERT_EQ(level.has_value(), c.expected.has_value());
        if (!level) continue;
        EXPECT_EQ(level->movesPerControl, c.expected->movesPerControl);
        EXPECT_EQ(level->baseMs, c.expected->baseMs);
        EXPECT_EQ(level->incrementMs, c.expected->incrementMs);
    }
}

TEST(XboardThinking, ScoresMatesAsXboardReadsThem) {
    const std::vector<chess::Move> line = {{12, 11, 0, 0}, {60, 61, 0, 0}}; // b5b4 h5h6 (file * 8 + rank)
    // Time goes from milliseconds to centiseconds and is truncated, so 1234 prints as 123. A ply
    // of 0 prints as 1.
    EXPECT_EQ(xboard::thinkingLine(0, -35, 1234, 5678, line), "1 -35 123 5678 b5b4 h5h6");
    // Mate scores are moved into xboard's range: 29994 prints as 100003 and -29995 as -100002. A
    // negative time prints as 0.
    EXPECT_EQ(xboard::thinkingLine(7, 29994, 9, 0, line), "7 100003 0 0 b5b4 h5h6");
    EXPECT_EQ(xboard::thinkingLine(7, -29995, -5, 0, {line[0]}), "7 -100002 0 0 b5b4");
}

} // namespace
