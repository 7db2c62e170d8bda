// The CPU's composition of a frame: its blending, four pixels at a time or one by one, must be the
// per-channel rule the renderer follows (checked against the renderer itself in the GL tests), and
// its sampling must say which pixels the renderer decides.
#include "tools/soft_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using soft_frame::QuadPlacement;

QuadPlacement one_to_one(int w, int h)
{
    QuadPlacement q;
    q.texture_w = w;
    q.texture_h = h;
    q.screen_w = w;
    q.screen_h = h;
    return q;
}

// Every source and destination byte at every alpha, over a destination layer, with the top layer
// blended everywhere or hiding what is under its opaque texels. 259 columns: groups of four and a
// tail of three.
TEST(SoftFrameCompose, BlendsAsTheOneChannelRuleForEverySourceAlphaAndDestination)
{
    constexpr int w = 259;
    constexpr int h = 256;
    const soft_frame::Sampling sampling(one_to_one(w, h), false);
    ASSERT_TRUE(sampling.covers());
    ASSERT_TRUE(sampling.odd_columns().empty() && sampling.odd_rows().empty());
    std::vector<std::uint8_t> under(w * h * 4);
    std::vector<std::uint8_t> top(w * h * 4);
    std::vector<std::uint32_t> out(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* d = &under[(y * w + x) * 4];
            d[0] = static_cast<std::uint8_t>(x);
            d[1] = static_cast<std::uint8_t>(y);
            d[2] = static_cast<std::uint8_t>(255 - x);
            d[3] = 255;
        }
    for (const bool hides : {false, true}) {
        std::size_t wrong = 0;
        std::ostringstream first;
        for (int a = 0; a < 256; ++a) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* s = &top[(y * w + x) * 4];
                    s[0] = static_cast<std::uint8_t>(y);
                    s[1] = static_cast<std::uint8_t>(x);
                    s[2] = static_cast<std::uint8_t>(x ^ y);
                    s[3] = static_cast<std::uint8_t>(a);
                }
            const std::vector<soft_frame::Layer> layers{{under.data(), w * 4, &sampling, true, false},
                                                        {top.data(), w * 4, &sampling, false, hides}};
            soft_frame::compose(layers, out.data(), w, w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t px = out[y * w + x];
                    const int got[3] = {int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)};
                    for (int c = 0; c < 3; ++c) {
                        const int want = soft_frame::blend8(top[(y * w + x) * 4 + c], under[(y * w + x) * 4 + c], a);
                        if (got[c] != want && wrong++ == 0)
                            first << "source " << int(top[(y * w + x) * 4 + c]) << " alpha " << a << " over "
                                  << int(under[(y * w + x) * 4 + c]) << " at x " << x << ": got " << got[c]
                                  << ", want " << want;
                    }
                }
        }
        EXPECT_EQ(wrong, 0u) << (hides ? "hiding layer: " : "blended layer: ") << first.str();
    }
}

// Which pixels are the renderer's to decide: those whose centres lie within Sampling::edge of a texel
// edge, and only where the quad covers the screen.
TEST(SoftFrameSampling, LeavesToTheRendererExactlyThePixelCentresOnTexelEdges)
{
    struct Case {
        const char* what;
        QuadPlacement q;
        bool covers;
        std::size_t odd_columns;
        std::size_t odd_rows;
    };
    QuadPlacement scene = one_to_one(1536, 864);
    scene.screen_w = 1920;
    scene.screen_h = 1080;
    QuadPlacement panned = scene;
    panned.zoom = 2.3456789;
    panned.x = 0.1234567;
    panned.y = -0.0987654;
    QuadPlacement small = scene;
    small.zoom = 0.5;
    const Case cases[] = {
        // Texel u = 0.8 x + 0.4 on both axes: every fifth centre on an edge.
        {"a 1536 x 864 picture stretched over 1920 x 1080", scene, true, 384, 216},
        {"a picture the screen's size", one_to_one(1920, 1080), true, 0, 0},
        {"a quad half the screen's size", small, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const soft_frame::Sampling s(c.q, true);
        EXPECT_EQ(s.covers(), c.covers);
        if (!c.covers)
            continue;
        EXPECT_EQ(s.odd_columns().size(), c.odd_columns);
        EXPECT_EQ(s.odd_rows().size(), c.odd_rows);
        EXPECT_FALSE(s.complete() && (c.odd_columns > 0 || c.odd_rows > 0));
    }
    // At arbitrary pans, away from edges, the texel is the one under the centre; on an odd column it
    // is the renderer's, whatever the tables say.
    int odd = 0;
    for (int i = 0; i < 12; ++i) {
        panned.x = 0.1234567 - 0.0111 * i;
        const soft_frame::Sampling at(panned, true);
        ASSERT_TRUE(at.covers());
        for (int x = 0; x < 1920; ++x) {
            const double u = (panned.x + ((x + 0.5) / 960 - 1 + panned.zoom) / (2 * panned.zoom)) * 1536;
            const double frac = u - std::floor(u);
            const bool near = frac < soft_frame::Sampling::edge || 1 - frac < soft_frame::Sampling::edge;
            odd += near;
            ASSERT_EQ(at.odd_column(x), near) << "column " << x << " at " << frac << " of a texel";
            if (!near) {
                ASSERT_EQ(at.column(x), static_cast<int>(std::floor(u)) % 1536) << "column " << x;
            }
        }
    }
    EXPECT_GT(odd, 0);
    soft_frame::Sampling s(panned, true);
    for (std::size_t k = 0; k < s.odd_columns().size(); ++k)
        s.set_column(k, std::vector<std::uint16_t>(1080, 7));
    for (std::size_t k = 0; k < s.odd_rows().size(); ++k)
        s.set_row(k, std::vector<std::uint16_t>(1920, 5));
    EXPECT_TRUE(s.complete());
    ASSERT_FALSE(s.odd_columns().empty() || s.odd_rows().empty());
    const int x = s.odd_columns().front();
    const int y = s.odd_rows().front();
    EXPECT_EQ(s.texel(x, y + 1), soft_frame::pack(7, s.row(y + 1)));
    EXPECT_EQ(s.texel(x + 1, y), soft_frame::pack(s.column(x + 1), 5));
    EXPECT_EQ(s.texel(x, y), soft_frame::pack(7, 5));
}

// A 6 x 6 picture over 5 x 5 pixels: texel u = 1.2 x + 0.6 on both axes, so screen column 2 and row 2
// sit on the edge between texels 2 and 3, and the renderer picks either. Texel 2 of either direction
// shows nowhere else.
QuadPlacement six_over_five()
{
    QuadPlacement q = one_to_one(6, 6);
    q.screen_w = 5;
    q.screen_h = 5;
    return q;
}

std::vector<std::uint8_t> picture(std::uint32_t rgba)
{
    std::vector<std::uint8_t> t(6 * 6 * 4);
    for (std::size_t i = 0; i < t.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            t[i + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(rgba >> (8 * c));
    return t;
}

void set(std::vector<std::uint8_t>& t, int i, int j, std::uint32_t rgba)
{
    for (int c = 0; c < 4; ++c)
        t[static_cast<std::size_t>((j * 6 + i) * 4 + c)] = static_cast<std::uint8_t>(rgba >> (8 * c));
}

// Only lines where the renderer's choice could show are asked; the others take either texel, until
// the texels change. Answers stay.
TEST(SoftFrameSampling, AsksTheRendererOnlyWhereItsChoiceCouldShow)
{
    constexpr std::uint32_t sea = 0xFF804020;
    constexpr std::uint32_t black = 0xFF000000;
    constexpr std::uint32_t clear_red = 0x000000FF; // alpha 0
    constexpr std::uint32_t clear_blue = 0x00FF0000;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> texels;
        bool blended;
        std::size_t columns;
        std::size_t rows;
    };
    std::vector<std::uint8_t> plain = picture(sea);
    std::vector<std::uint8_t> column_apart = plain; // texel columns 2 and 3 differ on a row of no edge
    set(column_apart, 3, 0, black);
    std::vector<std::uint8_t> row_apart = plain; // texel rows 2 and 3 differ all along
    for (int i = 0; i < 6; ++i)
        set(row_apart, i, 3, black);
    std::vector<std::uint8_t> clear = picture(clear_red); // two see-through colours side by side
    for (int j = 0; j < 6; ++j)
        set(clear, 3, j, clear_blue);
    std::vector<std::uint8_t> corner = plain; // one of the four texels of the crossing apart
    set(corner, 3, 3, black);
    const Case cases[] = {
        {"one colour", plain, false, 0, 0},
        {"columns apart on a row of no edge", column_apart, false, 1, 0},
        {"rows apart", row_apart, false, 0, 1},
        {"see-through texels blended", clear, true, 0, 0},
        {"see-through texels drawn opaque", clear, false, 1, 0},
        {"one texel of the crossing apart", corner, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soft_frame::Sampling s(six_over_five(), false);
        ASSERT_EQ(s.odd_columns(), std::vector<int>{2});
        ASSERT_EQ(s.odd_rows(), std::vector<int>{2});
        const auto asked = s.settle(c.texels.data(), 24, c.blended);
        EXPECT_EQ(asked.columns.size(), c.columns);
        EXPECT_EQ(asked.rows.size(), c.rows);
        EXPECT_EQ(s.complete(), c.columns == 0 && c.rows == 0);
    }

    // Settled while the texels look alike, asked once they do not, and kept once answered.
    soft_frame::Sampling s(six_over_five(), false);
    EXPECT_TRUE(s.settle(plain.data(), 24, false).columns.empty());
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(s.settle(column_apart.data(), 24, false).columns.size(), 1u);
    EXPECT_FALSE(s.complete());
    s.set_column(0, std::vector<std::uint16_t>(5, 2));
    EXPECT_TRUE(s.settle(column_apart.data(), 24, false).columns.empty());
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(s.texel(2, 4), soft_frame::pack(2, 5));
}

// Rows of a layer whose texels are all see-through are not composed, and only those: an edge row
// between a see-through texel row and one that is not is composed with the renderer's answers.
TEST(SoftFrameCompose, LeavesOutOnlyTheRowsWhereEveryTexelIsSeeThrough)
{
    // Seven texels a row: four at once and a tail of three.
    std::vector<std::uint8_t> texels(7 * 4 * 4, 0);
    texels[(1 * 7 + 6) * 4 + 3] = 255; // in the tail
    texels[(2 * 7 + 1) * 4 + 3] = 1;   // among the first four
    texels[(3 * 7 + 4) * 4 + 3] = 128;
    std::vector<std::uint8_t> clear;
    soft_frame::clear_rows(texels.data(), 7 * 4, 7, 4, clear);
    EXPECT_EQ(clear, (std::vector<std::uint8_t>{1, 0, 0, 0}));

    constexpr std::uint32_t sea = 0xFF804020;
    constexpr std::uint32_t black = 0xFF000000;
    const std::vector<std::uint8_t> under = picture(sea);
    std::vector<std::uint8_t> top = picture(0); // see-through down to texel row 2, black from row 3
    for (int j = 3; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            set(top, i, j, black);
    soft_frame::Sampling under_sampling(six_over_five(), false);
    ASSERT_TRUE(under_sampling.settle(under.data(), 24, false).rows.empty());
    soft_frame::Sampling top_sampling(six_over_five(), false);
    ASSERT_EQ(top_sampling.settle(top.data(), 24, true).rows.size(), 1u);
    top_sampling.set_row(0, std::vector<std::uint16_t>(5, 3)); // screen row 2 samples texel row 3
    soft_frame::clear_rows(top.data(), 24, 6, 6, clear);
    std::vector<soft_frame::Layer> layers{{under.data(), 24, &under_sampling, true, false, nullptr},
                                          {top.data(), 24, &top_sampling, false, false, &clear}};
    std::vector<std::uint32_t> out(25, 0x123456);
    soft_frame::compose(layers, out.data(), 5, 5, 5);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(out[static_cast<std::size_t>(y) * 5], y < 2 ? 0x204080u : 0u) << "screen row " << y;
}

// An odd column's answers hold for the same quad panned up or down, an odd row's for it panned
// sideways; nothing holds once the quad's corners move.
TEST(SoftFrameSampling, TakesTheAnswersOfAnotherPlacementOnlyForTheDirectionItShares)
{
    QuadPlacement q = one_to_one(1536, 864);
    q.screen_w = 1920;
    q.screen_h = 1080;
    q.zoom = 1.1;
    q.x = -1.0 / 22; // the pan's limit at this zoom: every eleventh column on an edge
    q.y = -1.0 / 22;
    soft_frame::Sampling answered(q, true);
    ASSERT_FALSE(answered.odd_columns().empty() || answered.odd_rows().empty());
    for (std::size_t k = 0; k < answered.odd_columns().size(); ++k)
        answered.set_column(k, std::vector<std::uint16_t>(1080, static_cast<std::uint16_t>(k)));
    for (std::size_t k = 0; k < answered.odd_rows().size(); ++k)
        answered.set_row(k, std::vector<std::uint16_t>(1920, static_cast<std::uint16_t>(k + 1000)));

    struct Case {
        const char* what;
        double x, y, zoom;
        bool columns;
        bool rows;
    };
    const Case cases[] = {
        {"panned down", q.x, 0.03, q.zoom, true, false},
        {"panned sideways", 0.02, q.y, q.zoom, false, true},
        {"the same placement", q.x, q.y, q.zoom, true, true},
        {"another zoom", q.x, q.y, 1.1000001, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuadPlacement p = q;
        p.x = c.x;
        p.y = c.y;
        p.zoom = c.zoom;
        soft_frame::Sampling s(p, true);
        s.take_answers(answered);
        for (std::size_t k = 0; k < s.odd_columns().size(); ++k)
            ASSERT_EQ(s.answered_column(k), c.columns) << "column " << s.odd_columns()[k];
        for (std::size_t k = 0; k < s.odd_rows().size(); ++k)
            ASSERT_EQ(s.answered_row(k), c.rows) << "row " << s.odd_rows()[k];
        if (c.columns && !s.odd_columns().empty()) {
            EXPECT_EQ(soft_frame::texel_column(s.texel(s.odd_columns()[3], 0)), 3);
        }
    }
}

} // namespace
