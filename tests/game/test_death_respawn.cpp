// Deaths and respawns in a whole match: the kraken and its bubbles, the sea's target, the respawn's
// band, time limit, zoom and its release beside another character.
#include "partie_fixture.hpp"

#include <memory>
#include <vector>

namespace {

class DeathScene : public Match {
protected:
    // A waiting character sunk into the ground, then taken by the sea: its DEATH is handled in the
    // next frame.
    std::shared_ptr<Player> drown_near_ground(const std::string& name)
    {
        const auto victim = player(name);
        stand_on_ground(*victim);
        victim->rect.y += 5;
        post_death(victim);
        return victim;
    }
    std::vector<std::shared_ptr<AnimatedParticule>> krakens() const
    {
        std::vector<std::shared_ptr<AnimatedParticule>> out;
        for (const auto& p : game.partie->group_particle.sprites())
            if (auto k = std::dynamic_pointer_cast<AnimatedParticule>(p))
                out.push_back(k);
        return out;
    }
    int bubbles() const
    {
        int n = 0;
        for (const auto& p : game.partie->group_particle.sprites())
            n += std::dynamic_pointer_cast<Particule>(p) != nullptr;
        return n;
    }
};

TEST_F(DeathScene, TheKrakenRisesAsTallAsTheSeaIsDeepAndAtLeast99Pixels)
{
    const int h = match().map->rect.h;
    const struct {
        double depth; // of the sea
        int w, tall;
    } cases[] = {{30, 84, 99}, {99, 84, 99}, {132, 112, 132}, {231, 196, 231}};
    for (const auto& c : cases) {
        match().group_particle.clear();
        match().map->water_level = h - c.depth;
        match().map->water_target = h - c.depth;
        const auto victim = drown_near_ground("j2.1");
        victim->life = 1;
        frame();
        const auto k = krakens();
        ASSERT_EQ(k.size(), 1u) << c.depth;
        const plat::Point size = k[0]->image().size();
        EXPECT_EQ((std::vector<int>{size.x, size.y}), (std::vector<int>{c.w, c.tall})) << c.depth;
        EXPECT_EQ(k[0]->rect.y, h - c.tall) << "its bottom on the map's bottom edge, sea " << c.depth;
        match().timeline.purge();
    }
}

TEST_F(DeathScene, ADeathFarFromAnyGroundShowsNoKraken)
{
    frame();
    const auto victim = player("j2.1");
    victim->rect.x = 700;
    victim->rect.y = -600;
    ASSERT_FALSE(victim->body_mask.collide({700, -600}, *match().map));
    post_death(victim);
    frame();
    EXPECT_TRUE(krakens().empty());
    EXPECT_TRUE(match().timeline.async_actions.empty());
    ASSERT_FALSE(match().timeline.actions.empty());
    EXPECT_NE(dynamic_cast<Respawn*>(match().timeline.actions.front().get()), nullptr) << "the respawn still comes";
}

TEST_F(DeathScene, TheKrakenBubblesInFramesWhoseTickIsAMultipleOf50)
{
    for (const auto& p : match().players())
        stand_on_ground(*p);
    // The match's clock moves at most a second a frame: the match begins close to the ticks looked at.
    clock.set(59500);
    for (int i = 0; i < 10; ++i)
        frame();
    drown_near_ground("j2.1");
    clock.set(60001);
    frame(0); // the kraken rises
    ASSERT_EQ(krakens().size(), 1u);
    const struct {
        std::uint32_t tick;
        int bubbles;
    } cases[] = {{60010, 0}, {60025, 0}, {60049, 0}, {60050, 1}, {60051, 0}, {60075, 0}, {60100, 1}, {60150, 1}};
    for (const auto& c : cases) {
        const int before = bubbles();
        clock.set(c.tick);
        frame(0);
        EXPECT_EQ(bubbles() - before, c.bubbles) << c.tick;
    }
}

TEST_F(DeathScene, EveryDeathBringsARaisedSeaBackToItsRest)
{
    const int h = match().map->rect.h;
    frame();
    for (const int life : {1, 0}) {
        match().map->water_target = h - 300;
        const auto victim = player(life ? "j2.1" : "j1.2");
        victim->life = life;
        post_death(victim);
        frame();
        EXPECT_EQ(match().map->water_target, h - 30) << "life " << life;
    }
}

// A waiting character dies during the first turn; the turn ends and its respawn comes next.
class RespawnScene : public Match {
protected:
    std::shared_ptr<Player> respawning(const std::string& name)
    {
        frame();
        const auto victim = player(name);
        post_death(victim);
        frame();
        plat::post_event(ENDTURN);
        Camera::zoom = 2;
        respawn_start = clock.now_ms();
        frame();
        EXPECT_TRUE(current_is(typeid(Respawn)));
        return victim;
    }
    std::uint32_t respawn_start = 0;
};

TEST_F(RespawnScene, ItZoomsTo1Point1AndKeepsTheRightEdgeOfItsBand)
{
    const auto victim = respawning("j2.1");
    EXPECT_DOUBLE_EQ(Camera::zoom, 1.1);
    keys.press(SDL_GetScancodeFromKey(Keyboard::right.key));
    for (int i = 0; i < 200; ++i)
        frame();
    EXPECT_EQ(victim->rect.x, match().map->rect.w - victim->rect.w - 100) << "the band's right edge";
    EXPECT_TRUE(current_is(typeid(Respawn)));
}

TEST_F(RespawnScene, LeftAloneItEndsAfterTenSecondsWhereTheCharacterIs)
{
    const auto victim = respawning("j2.1");
    // Untouched, second after second: the match's clock moves at most a second a frame.
    for (std::uint32_t t = 1000; t < 9999; t += 1000) {
        clock.set(respawn_start + t);
        frame(0);
    }
    clock.set(respawn_start + 9999);
    frame(0);
    EXPECT_TRUE(current_is(typeid(Respawn)));
    EXPECT_TRUE(victim->phatom);
    clock.set(respawn_start + 10000);
    frame(0);
    EXPECT_FALSE(current_is(typeid(Respawn)));
    EXPECT_FALSE(victim->phatom);
    EXPECT_EQ(victim->life, 0);
}

TEST_F(RespawnScene, ConfirmedOverAnotherCharacterItIsReleasedJustRightOfIt)
{
    const auto victim = respawning("j2.1");
    ASSERT_EQ(victim->rect.topleft(), match().checkpoint);
    // Another character in the air over the same spot, clear of the ground.
    const auto other = player("j1.2");
    for (int x = victim->rect.x; x < victim->rect.x + 120; ++x)
        ASSERT_FALSE(victim->body_mask.collide({double(x), double(victim->rect.y)}, *match().map)) << x;
    other->rect.x = victim->rect.x + 20;
    other->rect.y = victim->rect.y;
    other->inertia = {};
    player("j1.1")->rect.x = 600; // the first turn's character, out of the way
    keys.press(SDL_GetScancodeFromKey(Keyboard::interact.key));
    frame();
    ASSERT_FALSE(current_is(typeid(Respawn)));
    EXPECT_EQ(other->rect.y, victim->rect.y) << "the other character moved meanwhile";
    EXPECT_EQ(victim->rect.x, other->rect.x + other->rect.w);
}

} // namespace
