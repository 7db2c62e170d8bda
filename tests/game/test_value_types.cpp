/*
 * Pins down the arithmetic of small value types: an input axis that builds up while held and
 * decays when released, a ring of names whose steps wrap, a list that drops its oldest entry to
 * keep its length, and the shared screen resolution. Tables that step an axis or a ring start each
 * row from a new object, so their rows do not depend on one another. The resolution is static, so
 * its test saves it and puts it back.
 */
#include "input/Axis.hpp"
#include "values/Cycle.hpp"
#include "render/ScreenSize.hpp"
#include "values/SizedList.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Starts an axis at a chosen value without the frames needed to reach it. The value is stored as
// given, even outside -1 to 1, which the clamping cases rely on.
Axis axis_at(double value)
{
    Axis axis;
    axis.set(value);
    return axis;
}

TEST(Axis, HoldingBuildsUpToFullDeflectionOnTheEleventhFrame)
{
    for (const int d : {1, -1}) {
        Axis axis;
        double previous = 0.0;
        for (int frame = 1; frame <= 9; ++frame) {
            axis.update(d > 0, d < 0);
            EXPECT_NEAR(axis.value(), d * 0.1 * frame, 1e-12);
            // Multiplying by d turns growth in the negative direction into growth upwards, so one
            // comparison serves both.
            EXPECT_GT(axis.value() * d, previous * d);
            previous = axis.value();
        }
        axis.update(d > 0, d < 0);
        // Adding 0.1 ten times in floating point lands just below 1, so exactly 1.0 is reached by
        // clamping on the eleventh frame. The comparison is exact on purpose.
        EXPECT_EQ(axis.value(), d * 0.9999999999999999);
        axis.update(d > 0, d < 0);
        EXPECT_EQ(axis.value(), d * 1.0);
        axis.update(d > 0, d < 0);
        EXPECT_EQ(axis.value(), d * 1.0);
    }
}

TEST(Axis, ReleasingDecaysWithoutCrossingZero)
{
    // Each frame takes 0.125 off: 0.3, 0.175, 0.05. The next step would reach -0.075, so the value
    // stops at 0 and stays there.
    const struct {
        double start;
        std::vector<double> frames;
    } cases[] = {
        {0.3, {0.175, 0.05, 0.0, 0.0}},
        {-0.3, {-0.175, -0.05, 0.0, 0.0}},
        {1.0, {0.875, 0.75}},
        {0.0, {0.0, 0.0}},
    };
    for (const auto& c : cases) {
        Axis axis = axis_at(c.start);
        for (const double expected : c.frames) {
            axis.update();
            EXPECT_DOUBLE_EQ(axis.value(), expected) << "from " << c.start;
        }
    }
}

TEST(Axis, OneFrameOfInput)
{
    // Snapping means starting again from 0: 0.3 with the negative key gives 0 - 0.1, not 0.2. At
    // the top, 0.95 + 0.1 = 1.05 is cut back to 1.
    const struct {
        double start;
        bool pos;
        bool neg;
        double after;
    } cases[] = {
        {0.3, false, true, -0.1},  // reversing snaps through zero
        {-0.3, true, false, 0.1},
        {0.0, false, true, -0.1},  // zero counts as positive, so it snaps too, to the same effect
        {0.3, true, true, 0.3},    // both held: unchanged
        {1.5, true, true, 1.5},    // both held: not even clamped
        {1.5, true, false, 1.0},
        {0.95, true, false, 1.0},
        {-0.95, false, true, -1.0},
    };
    for (const auto& c : cases) {
        Axis axis = axis_at(c.start);
        axis.update(c.pos, c.neg);
        EXPECT_DOUBLE_EQ(axis.value(), c.after) << c.start << " pos " << c.pos << " neg " << c.neg;
    }
}

TEST(Axis, ReadValueAppliesTheDeadzone)
{
    // With the default range of 0 to 1 for the magnitude, a reading keeps its sign and is limited
    // to 1, so -3 reads as -1.
    const struct {
        double value;
        double read;
    } cases[] = {
        {0.0, 0.0}, {0.5, 0.5}, {-0.25, -0.25}, {0.9999999999999999, 0.9999999999999999},
        {1.0, 1.0}, {-1.0, -1.0}, {1.5, 1.0}, {-3.0, -1.0},
    };
    for (const auto& c : cases) {
        const Axis axis = axis_at(c.value);
        EXPECT_EQ(axis.get(), c.read) << c.value;
        EXPECT_EQ(axis(), c.read) << c.value;
        EXPECT_EQ(abs(axis), std::abs(c.read)) << c.value;
        EXPECT_EQ(axis * 0.5, c.read * 0.5) << c.value;
    }
    const Axis fresh;
    EXPECT_EQ(fresh.value(), 0.0);
    EXPECT_EQ(fresh.increment(), 0.1);
    EXPECT_EQ(fresh.deadzone(), (std::pair{0.0, 1.0}));
}

TEST(Axis, BoundAcceptsBoundsInEitherOrder)
{
    // The pair {0, -1} means the same range as {-1, 0}: 0.5 is cut to 0 and -2 to -1, while -0.5
    // lies inside and stays.
    const struct {
        double x;
        std::pair<double, double> bounds;
        double bounded;
    } cases[] = {
        {5.0, {0.0, 1.0}, 1.0}, {5.0, {1.0, 0.0}, 1.0}, {-0.5, {0.0, -1.0}, -0.5},
        {0.5, {0.0, -1.0}, 0.0}, {-2.0, {0.0, -1.0}, -1.0}, {0.25, {0.0, 1.0}, 0.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Axis::bound(c.x, c.bounds), c.bounded) << c.x;
}

TEST(Axis, SignCountsZeroAsPositive)
{
    EXPECT_EQ(Axis::sign(0.0), 1);
    // Negative zero compares equal to zero, so a version that looked at the sign bit would fail
    // here.
    EXPECT_EQ(Axis::sign(-0.0), 1);
    EXPECT_EQ(Axis::sign(2.5), 1);
    EXPECT_EQ(Axis::sign(-0.1), -1);
    EXPECT_TRUE(Axis::same_sign(0.0, 3.0));
    EXPECT_TRUE(Axis::same_sign(-2.0, -0.5));
    EXPECT_FALSE(Axis::same_sign(0.0, -1.0));
    EXPECT_FALSE(Axis::same_sign(1.0, -1.0));
}

TEST(Cycle, StepsWrapIntoTheRing)
{
    // With three names, 0 - 1 wraps to 2, 0 + 7 to 1, 0 - 7 to 2 and 1 - 3 = -2 to 1.
    const struct {
        int start;
        int step;  // positive: +=, negative: -= its magnitude
        int index;
        const char* name;
    } cases[] = {
        {0, -1, 2, "c"}, {2, 1, 0, "a"}, {0, 7, 1, "b"}, {0, -7, 2, "c"}, {1, 0, 1, "b"}, {1, -3, 1, "b"},
    };
    for (const auto& c : cases) {
        Cycle cycle({"a", "b", "c"}, c.start);
        // The sign of the step picks the operator, and a step of 0 goes through +=, which must
        // leave the index alone.
        if (c.step >= 0)
            cycle += c.step;
        else
            cycle -= -c.step;
        EXPECT_EQ(cycle.index(), c.index) << c.start << " step " << c.step;
        EXPECT_EQ(cycle.name(), c.name) << c.start << " step " << c.step;
    }
}

TEST(Cycle, TextFormIsTheNameAndWholeFormTheIndex)
{
    Cycle cycle({"blue", "red", "green"});
    EXPECT_EQ(static_cast<int>(cycle), 0);
    cycle += 1;
    EXPECT_EQ(static_cast<std::string>(cycle), "red");
    EXPECT_EQ(static_cast<int>(cycle), 1);
    std::ostringstream out;
    out << cycle;
    EXPECT_EQ(out.str(), "red");
}

TEST(Cycle, StartIndexWrapsAndEmptyRingIsRefused)
{
    EXPECT_EQ(Cycle({"a", "b", "c"}, 4).index(), 1);
    EXPECT_EQ(Cycle({"a", "b", "c"}, -1).name(), "c");
    EXPECT_EQ(Cycle({"only"}, 0).name(), "only");
    // An empty ring has no index to wrap into, so it is refused at construction.
    EXPECT_THROW(Cycle(std::vector<std::string>{}), std::invalid_argument);
}

TEST(SizedList, AppendingDropsTheOldest)
{
    SizedList<std::string> list{"A", "B", "C", "D"};
    // An entry equal to one already held is still appended: the old "A" leaves because it is the
    // oldest, not because it is a duplicate.
    list += "A";
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), (std::vector<std::string>{"B", "C", "D", "A"}));
    EXPECT_EQ(list.size(), 4u);
    list += "E";
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), (std::vector<std::string>{"C", "D", "A", "E"}));
}

TEST(SizedList, NegativePositionsCountFromTheEnd)
{
    SizedList<std::string> list{"A", "B", "C", "D"};
    list += "A";
    // After the append the list is B, C, D, A, so valid positions run from -4 to 3; -2 is 4 - 2 =
    // 2, which is "D".
    const struct {
        std::ptrdiff_t i;
        const char* entry;
    } cases[] = {{0, "B"}, {3, "A"}, {-1, "A"}, {-4, "B"}, {-2, "D"}};
    for (const auto& c : cases)
        EXPECT_EQ(list[c.i], c.entry) << c.i;
    list[-1] = "Z";
    EXPECT_EQ(list[3], "Z");
    EXPECT_THROW(list[4], std::out_of_range);
    EXPECT_THROW(list[-5], std::out_of_range);
}

TEST(SizedList, CapacityIsFixedByTheFirstEntries)
{
    // Two starting entries fix the length at two: 1, 2 becomes 2, 3 and then 3, 4.
    SizedList<int> from_vector(std::vector<int>{1, 2});
    from_vector += 3;
    from_vector += 4;
    EXPECT_EQ(from_vector.size(), 2u);
    EXPECT_EQ(from_vector[0], 3);
    EXPECT_EQ(from_vector[1], 4);

    // A list that starts empty has room for nothing, so an appended entry is not kept.
    SizedList<int> empty;
    empty += 1;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_THROW(empty[0], std::out_of_range);
}

TEST(ScreenSize, ResolutionIsWholeZeroUntilStartUpStoresIt)
{
    EXPECT_EQ(ScreenSize::resolution.to_string(), "(0,0)");
    // The value is kept so that other tests in the same program still find the resolution unset.
    const vellum::Vector2 saved = ScreenSize::resolution;
    ScreenSize::resolution = {1920, 1080};
    EXPECT_EQ(ScreenSize::resolution.x.to_int(), 1920);
    EXPECT_TRUE(ScreenSize::resolution.y.is_whole());
    ScreenSize::resolution = saved;
}

} // namespace
