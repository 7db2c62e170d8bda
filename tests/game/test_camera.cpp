// The camera's arithmetic without a window: stretch factors, pan clamps and the screen-to-scene mapping.
#include "game/Camera.hpp"
#include "render/ScreenSize.hpp"
#include "render/Sky.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The larger aspect ratio divided by the smaller goes on one axis and the other keeps 1: 16:9 on
// 4:3 gives kx = (16/9) / (4/3) = 4/3. Without maximising both factors are 1, although the shapes
// differ.
TEST(Compositor, StretchFactorsKeepTheSourceShapeWhenMaximised)
{
    const struct {
        double rs, rw;
        bool maximize;
        double kx, ky;
    } cases[] = {
        {16.0 / 9, 16.0 / 9, true, 1, 1},
        {16.0 / 9, 4.0 / 3, true, 4.0 / 3, 1},         // wider source: overflows the width
        {4.0 / 3, 16.0 / 9, true, 1, 4.0 / 3},         // narrower source: overflows the height
        {16.0 / 9, 4.0 / 3, false, 1, 1},              // menus: stretched to the screen
    };
    for (const auto& c : cases) {
        const auto [kx, ky] = render::stretch_factors(c.rs, c.rw, c.maximize);
        EXPECT_NEAR(kx, c.kx, 1e-12);
        EXPECT_NEAR(ky, c.ky, 1e-12);
    }
}

// The expected limits fit (k - 1 / zoom) / 2: zoom 2 with k 1 gives (1 - 0.5) / 2 = 0.25, and zoom
// 1 with k 4/3 gives 1/6. A pan within the limit, such as 0.1 at zoom 2, comes back unchanged.
TEST(Compositor, PanClampKeepsTheViewOnTheSurface)
{
    const struct {
        double pan, zoom, k, expected;
    } cases[] = {
        {0.3, 1, 1, 0},              // zoom 1, no stretch: centred
        {-0.3, 2, 1, -0.25},         // zoom 2: a quarter either way
        {0.1, 2, 1, 0.1},
        {1, 1, 4.0 / 3, 1.0 / 6},    // 16:9 on 4:3 at zoom 1
        {-1, 1, 4.0 / 3, -1.0 / 6},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(render::clamp_pan(c.pan, c.zoom, c.k), c.expected, 1e-12) << c.pan << " " << c.zoom;
}

TEST(Compositor, CloudPansSweepAQuarterEitherWay)
{
    EXPECT_DOUBLE_EQ(render::Sky::back_pan(0), -0.25);
    // Near zero an absolute tolerance is needed, since EXPECT_DOUBLE_EQ allows just a few units in
    // the last place.
    EXPECT_NEAR(render::Sky::back_pan(10000), 0.0, 1e-12);
    EXPECT_NEAR(render::Sky::back_pan(20000), -0.25, 1e-12); // jumps back
    EXPECT_NEAR(render::Sky::front_pan(20000), 0.0, 1e-12);
}

class CameraMath : public ::testing::Test {
protected:
    void SetUp() override
    {
        Camera::create(std::filesystem::temp_directory_path());
        // The resolution is static and outlives the test, so it is kept here for TearDown to put
        // back.
        saved = ScreenSize::resolution;
    }
    void TearDown() override { ScreenSize::resolution = saved; }
    vellum::Vector2 saved;
};

TEST_F(CameraMath, MenuMappingIsIdentityOnAMatchingScreenAndAPlainScalingOtherwise)
{
    Camera::_off_screen = plat::Surface(1920, 1080, false);
    Camera::maximise = false;
    Camera::zoom = 1;
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    EXPECT_EQ(Camera::to_virtual(960, 540), (plat::Point{960, 540}));
    EXPECT_EQ(Camera::to_virtual(0, 0), (plat::Point{0, 0}));
    EXPECT_EQ(Camera::to_virtual(1919, 1079), (plat::Point{1919, 1079}));
    // Half the surface's size on both axes: 480 * 1920 / 960 = 960.
    ScreenSize::resolution = vellum::Vector2(960, 540);
    EXPECT_EQ(Camera::to_virtual(480, 270), (plat::Point{960, 540}));
    for (int s : {1, 50, 100, 333, 539}) { // twice the screen pixel, up to truncation of a rounding error
        const plat::Point p = Camera::to_virtual(s, s);
        EXPECT_NEAR(p.x, 2 * s, 1) << s;
        EXPECT_NEAR(p.y, 2 * s, 1) << s;
    }
}

TEST_F(CameraMath, ZoomTwoShowsTheMiddleQuarter)
{
    ScreenSize::resolution = vellum::Vector2(1536, 864);
    Camera::zoom = 2;
    EXPECT_EQ(Camera::to_virtual(768, 432), (plat::Point{768, 432}));
    // At zoom 2 the view is 768 wide out of 1536, so its left edge lies at (1536 - 768) / 2 = 384;
    // to_absolute undoes the same mapping.
    EXPECT_EQ(Camera::to_virtual(0, 0), (plat::Point{384, 216}));
    EXPECT_EQ(Camera::to_absolute(384, 216), (plat::Point{0, 0}));
}

TEST_F(CameraMath, UpdateClampsAndRaisesTheZoom)
{
    ScreenSize::resolution = vellum::Vector2(1536, 864);
    Camera::maximise = true;
    Camera::Update(0.9, -0.9, 2);
    EXPECT_DOUBLE_EQ(Camera::x, 0.25);
    EXPECT_DOUBLE_EQ(Camera::y, -0.25);
    // Writing the field skips the clamp, so the 0.25 pan stays until Update raises the zoom to 1,
    // where the pan limit is 0.
    Camera::zoom = 0.5; // a direct write
    Camera::Update();   // only re-clamps
    EXPECT_DOUBLE_EQ(Camera::zoom, 1);
    EXPECT_DOUBLE_EQ(Camera::x, 0);
    // An empty optional keeps the current pan: x stays 0 though zoom 4 would allow more.
    Camera::Update(std::nullopt, std::nullopt, 4);
    EXPECT_DOUBLE_EQ(Camera::zoom, 4);
    EXPECT_DOUBLE_EQ(Camera::x, 0);
}

} // namespace
