/*
 * Checks the number type that remembers whether it is whole or real, and the two-component vector
 * built on it. The kind matters because a position reads a whole as pixels and a real as a
 * fraction, so each operation must give a result of the right kind as well as the right value.
 * Equality ignores the kind, and for that reason most tables compare the text form, where 1 and
 * 1.0 differ. What must not compile is checked through concepts when the code is built, the rest
 * when the tests run.
 */
#include "vellum/Vector2.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

using vellum::Number;
using vellum::Vector2;

namespace {

constexpr double pi = std::numbers::pi;

// What must not compile: a number on the left of *, a bare number or a string added to a vector.
template <class L, class R>
concept Multipliable = requires(L l, R r) { l * r; };
template <class L, class R>
concept Addable = requires(L l, R r) { l + r; };
template <class L, class R>
concept Subtractable = requires(L l, R r) { l - r; };

// A vector can be scaled by any of the three number types, but with the vector on the left.
static_assert(Multipliable<Vector2, int> && Multipliable<Vector2, double> && Multipliable<Vector2, Number>);
static_assert(!Multipliable<int, Vector2> && !Multipliable<double, Vector2> && !Multipliable<Number, Vector2>);
// There is no product of two vectors, so nobody has to wonder whether it would be a dot product or
// one taken component by component.
static_assert(!Multipliable<Vector2, Vector2>);
// A pair works as the right operand when both its members convert to Number, and they need not
// have the same type.
static_assert(Addable<Vector2, std::pair<int, double>> && Subtractable<Vector2, std::pair<Number, Number>>);
// The pair with a string shows that both members are checked. The limit must be part of the
// operator's declaration: were it in the body alone, the concept would be satisfied and the error
// would appear at the first real use.
static_assert(!Addable<Vector2, int> && !Addable<Vector2, std::string> && !Addable<Vector2, std::pair<int, std::string>>);
static_assert(!Subtractable<Vector2, double> && !Subtractable<Vector2, std::string>);

// A number with the kind and the text it must have.
struct TextCase {
    Number number;
    bool whole;
    const char* text;
};

// The argument's type decides the kind, not its value: 1.0 is real although it has no fraction.
// real() and whole() choose the kind openly, so real(2) prints as "2.0".
TEST(Number, KindFollowsTheConstructingTypeAndShowsInText)
{
    // A real is given ".0" when its digits would otherwise look whole, but 1e+16, inf and nan need
    // no such mark. Negative zero keeps its sign.
    const TextCase cases[] = {
        {3, true, "3"},
        {-2LL, true, "-2"},
        {std::size_t{7}, true, "7"},
        {Number{}, true, "0"},
        {1.0, false, "1.0"},
        {0.5f, false, "0.5"},
        {-0.0, false, "-0.0"},
        {0.87, false, "0.87"},
        {1e16, false, "1e+16"},
        {Number::real(2), false, "2.0"},
        {Number::whole(5), true, "5"},
        {std::numeric_limits<double>::infinity(), false, "inf"},
        {-std::numeric_limits<double>::infinity(), false, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), false, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.number.is_whole(), c.whole) << c.text;
        EXPECT_EQ(c.number.to_string(), c.text);
        // The stream operator is checked apart from to_string(), as both must give the same text.
        std::ostringstream out;
        out << c.number;
        EXPECT_EQ(out.str(), c.text);
    }
}

// Two wholes give a whole, and one real operand is enough to make the result real even when its
// value is round: 3 - 1.0 is "2.0". The sum of 0.1 and 0.2 prints all its digits, so no rounding
// hides in the text.
TEST(Number, WholeStaysWholeAndAnyRealMakesReal)
{
    const struct {
        Number result;
        const char* text;
    } cases[] = {
        {Number(2) + Number(3), "5"},
        {Number(5) - Number(7), "-2"},
        {Number(4) * Number(-3), "-12"},
        {Number(2) + Number(0.5), "2.5"},
        {Number(1.0) + Number(1), "2.0"},
        {Number(3) - Number(1.0), "2.0"},
        {Number(2) * Number(1.5), "3.0"},
        {Number(0.5) * Number(0.5), "0.25"},
        {Number(0.1) + Number(0.2), "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.to_string(), c.text);
        // The expected kind is read from the text: a point or an exponent means real. This holds
        // for the rows above but would take "inf" or "nan" for a whole, so such results do not
        // belong in this table.
        EXPECT_EQ(c.result.is_whole(), std::string(c.text).find_first_of(".e") == std::string::npos) << c.text;
    }
}

// The negative rows tell truncation from rounding down: -2.7 gives -2 and not -3, and -0.5 gives 0
// and not -1.
TEST(Number, ConvertsToDoubleAndTruncatesTowardZero)
{
    const struct {
        Number number;
        double as_double;
        int as_int;
    } cases[] = {
        {7, 7.0, 7}, {-7, -7.0, -7}, {2.7, 2.7, 2}, {-2.7, -2.7, -2}, {-0.5, -0.5, 0}, {0.999, 0.999, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.number.as_double(), c.as_double);
        EXPECT_EQ(c.number.to_int(), c.as_int) << c.number;
    }
}

// A whole and a real are equal when their values are. The large pair is 2^53 + 1 and 2^53: as
// doubles both become 2^53, so comparing through doubles would call them equal.
TEST(Number, ComparesByValueAcrossKinds)
{
    EXPECT_EQ(Number(1), Number(1.0));
    EXPECT_NE(Number(1), Number(1.5));
    EXPECT_LT(Number(1), Number(1.5));
    EXPECT_GT(Number(-1.0), Number(-2));
    // Two wholes compare exactly even where their doubles coincide.
    EXPECT_NE(Number(9007199254740993LL), Number(9007199254740992LL));
    // NaN differs from itself, as in ordinary floating point.
    EXPECT_NE(Number(std::numeric_limits<double>::quiet_NaN()), Number(std::numeric_limits<double>::quiet_NaN()));
}

// The kind belongs to the component and not to the vector, so (1.0, 1) is a fraction across and a
// pixel down. A default vector is made of whole zeros.
TEST(Vector2, EachComponentKeepsItsOwnKind)
{
    const Vector2 fractions(0.5, 0.87);
    const Vector2 pixels(100, 50);
    const Vector2 mixed(1.0, 1);
    EXPECT_FALSE(fractions.x.is_whole());
    EXPECT_FALSE(fractions.y.is_whole());
    EXPECT_TRUE(pixels.x.is_whole());
    EXPECT_TRUE(pixels.y.is_whole());
    EXPECT_FALSE(mixed.x.is_whole());
    EXPECT_TRUE(mixed.y.is_whole());
    EXPECT_TRUE(Vector2().x.is_whole());
    EXPECT_EQ(Vector2().to_string(), "(0,0)");
}

// The exact form is fixed, with no space after the comma, and the same through to_string() and
// through a stream.
TEST(Vector2, TextFormHasNoSpaceAndShowsKinds)
{
    const struct {
        Vector2 v;
        const char* text;
    } cases[] = {
        {{100, 50}, "(100,50)"},
        {{0.5, 0.87}, "(0.5,0.87)"},
        {{1.0, 1}, "(1.0,1)"},
        {{-3, -0.25}, "(-3,-0.25)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.to_string(), c.text);
        std::ostringstream out;
        out << c.v;
        EXPECT_EQ(out.str(), c.text);
    }
}

// Each component follows the rule for numbers on its own: adding (0.5, 0) to (1, 2) makes x real
// and leaves y whole. Even a real zero changes the kind, so 2 + 0.0 is "2.0". The results are
// compared as text because == would accept either kind.
TEST(Vector2, ArithmeticKeepsKinds)
{
    const struct {
        Vector2 result;
        const char* text;
    } cases[] = {
        {Vector2(1, 2) + std::pair(3, 4), "(4,6)"},
        {Vector2(1, 2) + Vector2(3, 4), "(4,6)"},
        {Vector2(1, 2) - Vector2(1, 1), "(0,1)"},
        {Vector2(1, 2) - std::pair(1, 1), "(0,1)"},
        {Vector2(1, 2) * 3, "(3,6)"},
        {Vector2(1, 2) + Vector2(0.5, 0), "(1.5,2)"},
        {Vector2(1, 2) + std::pair(0, 0.0), "(1,2.0)"},
        {Vector2(1.0, 2) - std::pair<Number, Number>(1, 2), "(0.0,0)"},
        {Vector2(1, 2) * 0.5, "(0.5,1.0)"},
        {Vector2(1, 2) * 1.0, "(1.0,2.0)"},
        {Vector2(0.5, 3) * 2, "(1.0,6)"},
        {Vector2(0.1, 0) + Vector2(0.2, 0), "(0.30000000000000004,0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result.to_string(), c.text);
}

// unity() divides by the length and so gives reals, even from wholes: (3, 4) / 5 is (0.6, 0.8). A
// zero vector has no direction, and it gives whole zeros instead of a division by zero, also when
// built from 0.0 and -0.0.
TEST(Vector2, LenghtIsRealAndUnityIsRealExceptForZero)
{
    const struct {
        Vector2 v;
        double lenght;
        const char* unity;
    } cases[] = {
        {{3, 4}, 5.0, "(0.6,0.8)"},
        {{-3, 0}, 3.0, "(-1.0,0.0)"},
        {{0, 0.5}, 0.5, "(0.0,1.0)"},
        {{0, 0}, 0.0, "(0,0)"},
        {{0.0, -0.0}, 0.0, "(0,0)"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.v.lenght(), c.lenght) << c.v;
        EXPECT_EQ(c.v.unity().to_string(), c.unity) << c.v;
    }
}

// On a surface y grows downwards, so (1, 1), which points down and right, has the positive angle
// pi / 4, and (0, -2), which points up, has -pi / 2.
TEST(Vector2, ArgFollowsSurfaceAxesAndIsAbsentForZero)
{
    // The row with y = -0.0 is there because a plain atan2 would give -pi for it; the sign of a
    // zero must not turn the result round. Zero vectors, signed or not, have no angle at all.
    const struct {
        Vector2 v;
        std::optional<double> angle;
    } cases[] = {
        {{1, 0}, 0.0},
        {{1, 1}, pi / 4},
        {{2, -2}, -pi / 4},
        {{-1, 1}, 3 * pi / 4},
        {{-1, 0}, pi},
        {{-1, -0.0}, pi},
        {{-1, -1}, -3 * pi / 4},
        {{0, -2}, -pi / 2},
        {{0.0, 3}, pi / 2},
        {{0, 0}, std::nullopt},
        {{-0.0, 0.0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto angle = c.v.arg();
        // This must stop the test on a mismatch, since the angle is dereferenced below.
        ASSERT_EQ(angle.has_value(), c.angle.has_value()) << c.v;
        if (c.angle) {
            EXPECT_DOUBLE_EQ(*angle, *c.angle) << c.v;
        }
    }
}

// Both copies are taken before the first change and looked at after the last one, so any state
// shared with the original would show.
TEST(Vector2, CopiesAndCompoundAssignmentNeverShare)
{
    Vector2 a(1, 2);
    const Vector2 b = a;
    const Vector2 c = a.copy();
    a += Vector2(1, 1);
    EXPECT_EQ(a.to_string(), "(2,3)");
    // Subtracting (0.5, 0) turns x real in place, 2 to 1.5, while y stays the whole 3. From here
    // on x remains real whatever is added.
    a -= std::pair(0.5, 0);
    EXPECT_EQ(a.to_string(), "(1.5,3)");
    // Bare braces must also compile, without being ambiguous between a vector and a pair.
    a += {1, 1};
    EXPECT_EQ(a.to_string(), "(2.5,4)");
    a -= Vector2(0, 4);
    EXPECT_EQ(a.to_string(), "(2.5,0)");
    a += std::pair(1, 0);
    EXPECT_EQ(a.to_string(), "(3.5,0)");
    EXPECT_EQ(b.to_string(), "(1,2)");
    EXPECT_EQ(c.to_string(), "(1,2)");
}

// Calling the vector and unpacking it directly are two ways to the same components, and both keep
// their kinds.
TEST(Vector2, CallingGivesAPairAndUnpackingGivesTheComponents)
{
    const Vector2 v(7, 0.25);
    const auto [px, py] = v();
    EXPECT_EQ(px.to_string(), "7");
    EXPECT_EQ(py.to_string(), "0.25");
    const auto [x, y] = v;
    EXPECT_TRUE(x.is_whole());
    EXPECT_EQ(x.to_int(), 7);
    EXPECT_FALSE(y.is_whole());
    EXPECT_EQ(y.as_double(), 0.25);
}

// Values decide and kinds do not, so (1, 2) equals (1.0, 2.0). The last row shows that 2.5 is not
// cut down to 2 before comparing.
TEST(Vector2, EqualityComparesValues)
{
    EXPECT_EQ(Vector2(1, 2), Vector2(1.0, 2.0));
    EXPECT_NE(Vector2(1, 2), Vector2(2, 1));
    EXPECT_NE(Vector2(1, 2), Vector2(1, 2.5));
}

} // namespace
