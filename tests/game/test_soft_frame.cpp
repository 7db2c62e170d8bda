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
        s.set_column(k, std::vector<std::uint32_t>(1080, soft_frame::pack(7, 9)));
    for (std::size_t k = 0; k < s.odd_rows().size(); ++k)
        s.set_row(k, std::vector<std::uint32_t>(1920, soft_frame::pack(3, 5)));
    EXPECT_TRUE(s.complete());
    if (!s.odd_columns().empty()) {
        EXPECT_EQ(s.texel(s.odd_columns().front(), 17), soft_frame::pack(7, 9));
    }
}

} // namespace
