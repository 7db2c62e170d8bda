/*
 * Covers the log line format, the text form of doubles, and the replaceable sources of time,
 * randomness and key state. The clock and key tests install a hand-driven object as the source,
 * act on it and check what the rest of plat sees. They put null back at the end, because the
 * installed pointer refers to a local variable.
 */
#include "platform/FrameClock.hpp"
#include "platform/Log.hpp"
#include "platform/Repr.hpp"
#include "platform/Sources.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <sstream>

namespace {

// "YYYY-MM-DD HH:MM:SS,mmm - LEVEL - message": digits where the pattern has d, the rest literally.
bool is_log_line(const std::string& line, const std::string& level, const std::string& message)
{
    const std::string stamp = "dddd-dd-dd dd:dd:dd,ddd";
    // This also keeps line[i] in range below when a line is missing or cut short.
    if (line.size() < stamp.size())
        return false;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
        const bool ok = stamp[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == stamp[i];
        if (!ok)
            return false;
    }
    return line.substr(stamp.size()) == " - " + level + " - " + message;
}

TEST(Log, LineHasDateTimeMillisecondsLevelNameAndMessage)
{
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(out);
    spdlog::logger logger("t", sink);
    logger.set_formatter(plat::make_log_formatter());
    logger.warn("You can't use the \\n in your text");
    logger.error("File not found");
    std::istringstream lines(out.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_TRUE(is_log_line(first, "WARNING", "You can't use the \\n in your text")) << first;
    EXPECT_TRUE(is_log_line(second, "ERROR", "File not found")) << second;
    // Tests the helper itself: a point before the milliseconds, where the pattern has a comma,
    // must be rejected.
    EXPECT_FALSE(is_log_line("2026-12-16 10:28:13.042 - ERROR - File not found", "ERROR", "File not found"));
}

TEST(Log, ProgramLogEmitsNothingBelowWarning)
{
    EXPECT_FALSE(plat::log().should_log(spdlog::level::info));
    EXPECT_TRUE(plat::log().should_log(spdlog::level::warn));
}

TEST(Repr, ShortestRoundTripWithAPointOrExponent)
{
    // The cases sit on both sides of each switch to an exponent: 1e15 is written out and 1e16 is
    // not, 0.0001 is plain and 1e-05 is not.
    const struct {
        double v;
        const char* text;
    } cases[] = {{1.0, "1.0"},     {0.3, "0.3"},       {0.1 + 0.2, "0.30000000000000004"},
                 {-0.0, "-0.0"},   {1e-05, "1e-05"},   {0.0001, "0.0001"},
                 {1e16, "1e+16"},  {1e15, "1000000000000000.0"}, {123.25, "123.25"}, {-2.5e-7, "-2.5e-07"}};
    for (const auto& c : cases)
        EXPECT_EQ(plat::repr_double(c.v), c.text);
    // The division gives infinity, which has no such text form.
    EXPECT_THROW(plat::repr_double(1.0 / 0.0 * 1.0), std::invalid_argument);
}

TEST(Sources, FrameClockWaitsOutTheFrameOnTheInstalledClock)
{
    plat::ManualTicks clock(1000);
    plat::set_tick_source(&clock);
    // Built after the manual clock is installed, so its first frame counts from 1000.
    plat::FrameClock frames;
    clock.advance(5);
    // At 60 frames a second a frame is 1000 / 60, or 16 whole milliseconds. Five have passed, so
    // the wait moves the clock from 1005 to 1016.
    EXPECT_EQ(frames.tick(60), 16u); // waited 11 ms more
    EXPECT_EQ(clock.now_ms(), 1016u);
    clock.advance(40);
    EXPECT_EQ(frames.tick(60), 40u); // a slow frame is measured, not waited
    plat::set_tick_source(nullptr);
}

TEST(Sources, RandomDrawsStayInTheirRangesAndReplayFromASeed)
{
    // The loop draws only from a, so b is still at its first number when it is compared with the
    // fresh replay.
    plat::Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        const long long n = a.randint(1, 3);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 3);
        // Unlike randint, randrange leaves out its upper bound, so 0 never comes up; for the same
        // reason randrange(3, 3) below has nothing to draw from and throws.
        const long long m = a.randrange(-2, 0);
        ASSERT_TRUE(m == -2 || m == -1);
        const double r = a.random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    plat::Random replay(42);
    EXPECT_EQ(replay.randint(1, 1000000), b.randint(1, 1000000));
    EXPECT_THROW(a.randrange(3, 3), std::invalid_argument);
    EXPECT_THROW(a.choice(std::vector<int>{}), std::invalid_argument);
}

TEST(Sources, ManualKeyStateAnswersForTheInstalledSource)
{
    plat::ManualKeyState keys;
    plat::set_key_state_source(&keys);
    keys.press(SDL_SCANCODE_E);
    EXPECT_TRUE(plat::key_state().is_held(SDL_SCANCODE_E));
    // A key that was never pressed reads as not held.
    EXPECT_FALSE(plat::key_state().is_held(SDL_SCANCODE_Q));
    keys.release(SDL_SCANCODE_E);
    EXPECT_FALSE(plat::key_state().is_held(SDL_SCANCODE_E));
    plat::set_key_state_source(nullptr);
}

} // namespace
