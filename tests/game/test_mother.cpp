#include "mobs/MOTHER.hpp"

#include "game/Game.hpp"
#include "game/constant.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A world of the given size whose solid pixels are where `solid(x, y)` says.
struct terrain : plat::Sprite {
    terrain(int w, int h, const std::function<bool(int, int)>& solid)
    {
        rect = plat::Rect(0, 0, w, h);
        mask = plat::Mask(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (solid(x, y))
                    mask.set_at(x, y, true);
    }
};

plat::Event gravity_event(double f)
{
    SDL_Event raw{};
    raw.type = GRAVITY;
    auto payload = std::make_shared<GravityEvent>();
    payload->serialized = f;
    return plat::Event(raw, payload);
}

// One match frame for a lone body: gravity and friction, then the move.
void frame(MOB& body, const plat::Sprite& solid, double f = 1.0)
{
    Game game;
    body.handle(gravity_event(f), game);
    body.move_through(solid, f);
}

TEST(BodyParts, AreSizedAndPlacedFromTheBody)
{
    struct Case {
        double w, h;
        int feet_x, feet_y, feet_w, feet_h, head_y, head_h, side_y, side_h;
    };
    const Case table[] = {{24, 28, 4, 17, 16, 22, -5, 14, 9, 11},
                          {42, 29, 7, 18, 29, 23, -5, 14, 9, 11},
                          {31, 28, 5, 17, 21, 22, -5, 14, 9, 11}};
    for (const auto& c : table) {
        const MOB body({0, 0}, {c.w, c.h});
        EXPECT_EQ((std::vector<int>{body.feet.x, body.feet.y, body.feet.mask.width(), body.feet.mask.height()}),
                  (std::vector<int>{c.feet_x, c.feet_y, c.feet_w, c.feet_h}))
            << c.w << "x" << c.h;
        EXPECT_EQ((std::vector<int>{body.head.y, body.head.mask.height(), body.side_mask.y, body.side_mask.mask.height()}),
                  (std::vector<int>{c.head_y, c.head_h, c.side_y, c.side_h}))
            << c.w << "x" << c.h;
        EXPECT_EQ(body.mask.count(), static_cast<long long>(c.w) * static_cast<long long>(c.h));
    }
}

TEST(BodyParts, NormalsPointAwayFromTheSolidAndNeedAMask)
{
    const BodyPartSprite part({0, 0}, {10, 10});
    const terrain below(40, 40, [](int, int y) { return y >= 20; });
    const terrain right(40, 40, [](int x, int) { return x >= 20; });
    // Resting contact (touching, not overlapping) already gives a normal.
    EXPECT_LT(part.collide_normal({5, 10}, below).y, 0);
    EXPECT_FALSE(part.collide({5, 10}, below));
    EXPECT_LT(part.collide_normal({10, 5}, right).x, 0);
    EXPECT_TRUE(part.collide_normal({0, 0}, below).is_zero());
    plat::Sprite no_mask;
    try {
        part.collide({0, 0}, no_mask);
        ADD_FAILURE() << "a target without a mask was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "target must have a mask to detect collision");
    }
}

TEST(BodyMotion, GravityAndFrictionFollowTheirSteps)
{
    MOB body({0, 0}, {24, 28});
    Game game;
    body.inertia = {3, 0};
    std::vector<double> xs, ys;
    for (int i = 0; i < 18; ++i) {
        body.handle(gravity_event(1.0), game);
        xs.push_back(body.inertia.x);
        ys.push_back(body.inertia.y);
    }
    EXPECT_NEAR(xs[0], 3 - 0.24525, 1e-9);
    EXPECT_NEAR(xs[1], 3 - 2 * 0.24525, 1e-9);
    EXPECT_NEAR(xs[2], 3 - 3 * 0.24525, 1e-9); // 2.264: below 2.5 from here on, halved each frame
    EXPECT_NEAR(xs[3], xs[2] / 2, 1e-9);
    EXPECT_NEAR(ys[0], 0.4905, 1e-9);
    // Grows while below 7.5; the step that passes it is the last.
    EXPECT_NEAR(ys[15], 16 * 0.4905, 1e-9);
    EXPECT_DOUBLE_EQ(ys[16], ys[15]);
    EXPECT_DOUBLE_EQ(ys[17], ys[15]);
}

TEST(BodyMotion, AFallingBodyLandsExactlyOnTheGroundAndStaysGrounded)
{
    const terrain solid(200, 200, [](int, int y) { return y >= 100; });
    MOB body({50, 20}, {24, 28});
    for (int i = 0; i < 60; ++i)
        frame(body, solid);
    EXPECT_TRUE(body.grounded);
    EXPECT_EQ(body.rect.y + body.rect.h, 100);
    EXPECT_EQ(body.inertia.y, 0);
    for (int i = 0; i < 60; ++i) {
        frame(body, solid);
        ASSERT_TRUE(body.grounded) << "frame " << i;
        ASSERT_EQ(body.rect.y + body.rect.h, 100) << "frame " << i;
    }
}

TEST(BodyMotion, WalkingClimbsAFortyFiveDegreeSlope)
{
    // Flat at y = 150 up to x = 100, then rising one pixel per pixel.
    const terrain solid(400, 200, [](int x, int y) { return y >= (x < 100 ? 150 : std::max(60, 150 - (x - 100))); });
    MOB body({40, 122}, {24, 28});
    for (int i = 0; i < 10; ++i)
        frame(body, solid);
    ASSERT_TRUE(body.grounded);
    body.x_axis.set(1.0);
    for (int i = 0; i < 20; ++i) {
        frame(body, solid);
        ASSERT_TRUE(body.grounded) << "frame " << i;
    }
    // Up the slope, a step of the sub-step length at a time, never stopped by it.
    EXPECT_GT(body.rect.x, 100);
    EXPECT_LT(body.rect.y + body.rect.h, 150 - 25);
}

TEST(BodyMotion, AFastBodyStopsDeadWithoutDamageAndReboundsWithIt)
{
    const terrain wall(300, 200, [](int x, int) { return x >= 150; });
    struct Case {
        double damage;
        bool rebounds;
    };
    for (const Case& c : {Case{0, false}, Case{1.5, true}}) {
        MOB body({120, 80}, {24, 28});
        body.life_multiplicator = c.damage;
        body.inertia = {20, 0};
        body.move_through(wall, 1.0);
        if (c.rebounds)
            EXPECT_LT(body.inertia.x, 0) << "damage " << c.damage;
        else
            EXPECT_EQ(body.inertia.x, 0) << "damage " << c.damage;
        EXPECT_LE(body.rect.x + body.rect.w, 150);
    }
}

TEST(BodyMotion, ABuriedBodyIsNotGroundedAndCannotMove)
{
    const terrain rock(200, 200, [](int, int) { return true; });
    MOB body({50, 50}, {24, 28});
    body.x_axis.set(1.0);
    for (int i = 0; i < 5; ++i)
        frame(body, rock);
    EXPECT_FALSE(body.grounded);
    EXPECT_EQ(body.rect.topleft(), (plat::Point{50, 50}));
}

TEST(BodyMotion, PhantomAndInvisibleCharactersAreNoObstacle)
{
    const terrain ground(300, 200, [](int, int y) { return y >= 150; });
    auto mover = std::make_shared<MOB>(Vec2{40, 122}, Vec2{24, 28});
    auto standing = std::make_shared<MOB>(Vec2{80, 122}, Vec2{24, 28});
    auto phantom = std::make_shared<MOB>(Vec2{140, 122}, Vec2{24, 28});
    auto hidden = std::make_shared<MOB>(Vec2{200, 122}, Vec2{24, 28});
    phantom->phatom = true;
    hidden->visible = false;
    const std::vector<std::shared_ptr<MOB>> bodies{mover, standing, phantom, hidden};
    plat::Sprite solid;
    mover->build_solid(ground, bodies, solid);
    const BodyPartSprite probe({0, 0}, {1, 1});
    const std::pair<int, bool> table[] = {{45, false}, {90, true}, {150, false}, {210, false}};
    for (const auto& [x, blocked] : table)
        EXPECT_EQ(probe.collide({double(x), 130}, solid), blocked) << "x " << x;
}

} // namespace

namespace {

// A 24 x 28 body at (100, 54) rising 4 pixels into a ceiling that ends at y = 50; walls beside it
// decide which way it may slide.
TEST(BodyCollision, UnderACeilingItSlidesSidewaysBy1Point2SubStepsOrStops)
{
    const struct {
        const char* name;
        bool wall_left, wall_right;
        double dx;
        bool stops;
    } cases[] = {
        {"open", false, false, -4.8, false},
        {"wall on the left", true, false, 4.8, false},
        {"walls on both sides", true, true, 0, true},
    };
    for (const auto& c : cases) {
        const terrain solid(300, 200, [&](int x, int y) {
            return y < 50 || (c.wall_left && x < 98) || (c.wall_right && x >= 126);
        });
        MOB body({100, 54}, {24, 28});
        body.inertia = {0, -4};
        const Vec2 d = body.collide_reaction({0, -4}, 4, solid, 1.0);
        EXPECT_NEAR(d.x, c.dx, 1e-9) << c.name;
        EXPECT_NEAR(d.y, -4, 1e-9) << c.name;
        EXPECT_EQ(body.inertia.y, c.stops ? 0 : -4) << c.name;
        EXPECT_FALSE(body.grounded) << c.name;
    }
}

// Dropped fast onto flat ground, a damaged body rebounds twice as hard upward as the damage alone
// would give: the y of the bounce is doubled.
TEST(BodyCollision, AFastLandingReboundsUpAtTwiceTheDamageTimesTheSubStep)
{
    const terrain floor(300, 200, [](int, int y) { return y >= 100; });
    for (const double damage : {0.0, 0.5, 1.5}) {
        MOB body({100, 70}, {24, 28}); // 2 pixels above the floor
        body.life_multiplicator = damage;
        body.actual_speed = 12; // faster than 10 pixels per frame
        const Vec2 d = body.collide_reaction({0, 6}, 6, floor, 1.0);
        EXPECT_EQ(d, Vec2{}) << "the sub-step into the floor is refused, damage " << damage;
        EXPECT_NEAR(body.inertia.y, -2 * damage * 6, 1e-9) << damage;
        EXPECT_NEAR(body.inertia.x, 0, 1e-9) << damage;
    }
}

// Moving 3 pixels into a wall on its right, the body's middle band is stepped back out of it; a
// vertical move then goes half a pixel further in its own direction.
TEST(BodyCollision, TheSidePassStepsOutOfAWallAndNudgesTheVerticalMoveByHalfAPixel)
{
    const terrain wall(300, 200, [](int x, int) { return x >= 124; });
    const struct {
        Vec2 d;
        double i;
        Vec2 expected;
    } cases[] = {
        {{3, 4}, 5, {0, 4.5}},
        {{3, -4}, 5, {0, -4.5}},
        {{3, 0}, 3, {0, 0}},
    };
    for (const auto& c : cases) {
        MOB body({100, 50}, {24, 28}); // its right side against the wall
        const Vec2 d = body.collide_reaction(c.d, c.i, wall, 1.0);
        EXPECT_NEAR(d.x, c.expected.x, 1e-9) << c.d.x << "," << c.d.y;
        EXPECT_NEAR(d.y, c.expected.y, 1e-9) << c.d.x << "," << c.d.y;
    }
}

// A corner of rock 3 pixels deep in the body's top-right corner: the body is pushed out along the
// normal, a unit at a time, until it is free, but never further than three sub-step lengths.
TEST(BodyCollision, ThePushOutStopsWhereTheBodyIsFreeOrAtThreeSubSteps)
{
    const terrain corner(300, 200, [](int x, int y) { return x >= 121 && y < 59; });
    const struct {
        double i;
        bool freed;
    } cases[] = {{2, true}, {0.5, false}};
    for (const auto& c : cases) {
        MOB body({100, 50}, {24, 28});
        ASSERT_TRUE(body.body_mask.collide({100, 50}, corner));
        const Vec2 d = body.collide_reaction({0, 0}, c.i, corner, 1.0);
        if (c.freed) {
            // Three unit steps, down and to the left, away from the rock.
            EXPECT_NEAR(d.lenght(), 3, 0.05) << c.i;
            EXPECT_LT(d.x, -2.5) << c.i;
            EXPECT_GT(d.y, 0.5) << c.i;
            EXPECT_FALSE(body.body_mask.collide(Vec2{100, 50} + d, corner)) << c.i;
        } else {
            EXPECT_EQ(d, Vec2{}) << "still in the rock after 1.5 pixels: no move, i " << c.i;
        }
    }
}

} // namespace
