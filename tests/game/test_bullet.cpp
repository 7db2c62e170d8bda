/*
 * Checks when projectiles explode, whom they spare and how they leave the world. Each test puts a
 * projectile among the match's mobs, then either steps whole frames until the fixture records an
 * impact, or calls update() itself to test one exact moment or place. Impacts travel through the
 * event queue, so they show up in the recorded list only once a frame has drained it.
 */
#include "match_fixture.hpp"

#include "weapons/Bullet.hpp"

#include <numbers>

namespace {

using ProjectileScene = MatchScene;

constexpr double pi = std::numbers::pi;

// The group and the test share ownership, so the bullet can still be queried after it leaves the
// group.
std::shared_ptr<Bullet> add_bullet(Game& game, Vec2 pos, double force, double angle, const Player* owner = nullptr)
{
    auto b = std::make_shared<Bullet>(pos, std::pair{14, 7}, PATH / "assets" / "laser" / "14.png", 5, force, angle, true, owner);
    game.partie->mobs.add(b);
    return b;
}

TEST_F(ProjectileScene, AGrenadeThrownStraightUpSparesItsThrowerFirstThenFallsBackOnIt)
{
    auto thrower = add_player("j1.1", {700, 100}, "perso_1", true);
    thrower->phatom = true; // held in the air, out of the ground's way
    const auto centre = thrower->rect.center();
    const std::uint32_t launch = clock.now_ms();
    auto grenade = std::make_shared<Grenade>(Vec2{double(centre.x), double(centre.y)}, std::pair{14, 7},
                                             PATH / "assets" / "laser" / "grenade.png", 50, 30, 1, 1, pi / 2, true,
                                             thrower.get());
    game.partie->mobs.add(grenade);
    std::uint32_t exploded_at = 0;
    // The cap of 200 frames, 3.2 s of game time, keeps a grenade that never explodes from hanging
    // the test.
    for (int i = 0; i < 200 && impacts.empty(); ++i) {
        frame();
        // frame() advances the clock after its work, so 16 ms come off to get the time at which
        // the impact was recorded.
        if (!impacts.empty())
            exploded_at = clock.now_ms() - 16;
    }
    ASSERT_EQ(impacts.size(), 1u);
    // Its time runs at 0.7: the thrower is spared for 200 / 0.7 ms.
    EXPECT_GT(exploded_at - launch, 200 / 0.7);
    // 200 / 0.7 is about 285.7 ms and frames fall on multiples of 16, so 288 ms is the earliest
    // time that passes.
    EXPECT_FALSE(grenade->alive());
    EXPECT_NEAR(impacts[0].x, centre.x, 16);
    EXPECT_DOUBLE_EQ(impacts[0].radius, 50);
    EXPECT_DOUBLE_EQ(impacts[0].damage, 40);
    EXPECT_TRUE(impacts[0].friendly_fire);
}

TEST_F(ProjectileScene, AChargedGrenadeCarvesACraterAndRaisesTheSea)
{
    Map& map = *game.partie->map;
    const double target = map.water_target;
    // Taken before the throw, as frame() carves the map in the same step that records the impact.
    const long long solid = map.mask.count();
    auto grenade = std::make_shared<Grenade>(Vec2{300, 300}, std::pair{14, 7}, PATH / "assets" / "laser" / "grenade.png",
                                             50, 50, 1, 1.2, 0.3, true, nullptr);
    game.partie->mobs.add(grenade);
    for (int i = 0; i < 300 && impacts.empty(); ++i)
        frame();
    ASSERT_EQ(impacts.size(), 1u);
    // The y axis points down, so a target smaller by 15 is a higher sea.
    EXPECT_DOUBLE_EQ(map.water_target, target - 15);
    EXPECT_LT(map.mask.count(), solid);
    const int cx = static_cast<int>(impacts[0].x), cy = static_cast<int>(impacts[0].y);
    EXPECT_FALSE(map.mask.get_at(cx, cy)) << "the impact point is carved out";
    EXPECT_EQ(count(IMPACT), 1);
}

TEST_F(ProjectileScene, HitsLandInTheBoxBelowRightOfTheTrajectoryPoint)
{
    auto target = add_player("j2.1", {600, 200}, "perso_1", true);
    target->phatom = true;
    // With carving off the impact is still recorded, but the terrain stays whole.
    carve = false;
    auto b = add_bullet(game, {560, 214}, 100, 0);
    frame();
    for (int i = 0; i < 10 && impacts.empty(); ++i)
        frame();
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_GE(impacts[0].x, target->rect.x);
    EXPECT_LT(impacts[0].y, target->rect.bottom());
    EXPECT_FALSE(impacts[0].friendly_fire);
    // Once exploded it never explodes again, whoever still holds it.
    b->update(game);
    // An impact posted by the update above would still be queued; this frame drains it, so the
    // count below would show it.
    frame();
    EXPECT_EQ(impacts.size(), 1u);
}

TEST_F(ProjectileScene, LeavingTheWorldEndsAProjectileSilently)
{
    struct Case {
        const char* where;
        Vec2 pos;
        int top; // of the drawn rectangle
        bool gone;
    };
    // The last two rows share a position and differ only in the rectangle's top, so it is the
    // rectangle that decides: -250 stays, -260 goes.
    const Case table[] = {{"through the bottom", {700, 880}, 865, true},
                          {"250 pixels above", {700, -250}, -250, false},
                          {"260 pixels above", {700, -250}, -260, true}};
    for (const auto& c : table) {
        impacts.clear();
        const long long solid = game.partie->map->mask.count();
        // The tiny force keeps the bullet practically where the case puts it.
        auto b = add_bullet(game, c.pos, 0.001, 0);
        b->rect.y = c.top;
        b->update(game);
        // Drains the queue, so an impact posted by the update would be seen by the checks below.
        frame();
        EXPECT_EQ(!b->alive(), c.gone) << c.where;
        EXPECT_TRUE(impacts.empty()) << c.where;
        EXPECT_EQ(game.partie->map->mask.count(), solid) << c.where;
        // The bullet of the middle case is still alive and would otherwise stay in the match
        // during the next one.
        b->kill();
    }
}

TEST_F(ProjectileScene, ARifleBulletSparesItsShooterUpToTwoTenthsOfASecond)
{
    auto shooter = add_player("j1.1", {700, 100}, "perso_1", true);
    shooter->phatom = true; // held in the air, away from the ground
    const auto centre = shooter->rect.center();
    const struct {
        std::uint32_t after; // ms since the shot: its time is after / 100
        bool hits;
    } cases[] = {{100, false}, {200, false}, {201, true}};
    for (const auto& c : cases) {
        const std::uint32_t launch = clock.now_ms();
        // A slow bullet, still inside its shooter when its time comes.
        auto b = add_bullet(game, {double(centre.x), double(centre.y)}, 1, 0, shooter.get());
        // The clock jumps straight to the wanted age, which 16 ms frames could not reach exactly.
        clock.set(launch + c.after);
        b->update(game);
        EXPECT_EQ(!b->alive(), c.hits) << c.after;
        b->kill();
        // No frame runs here, so events posted by a hit are dropped before the next case.
        plat::flush_events();
    }
}

} // namespace
