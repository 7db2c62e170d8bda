/*
 * Puts one character at a time into the match scene and checks how it lands, takes damage, dies,
 * jumps, collects objects and ends its turn. Tests call handle, update or press directly to
 * isolate one effect, and run frame() when time must pass or posted events must be delivered
 * before count() is read. The table tests reuse one scene, so a row kills its character at the end
 * and clears the events, particles or objects that would otherwise leak into the next row.
 */
#include "match_fixture.hpp"

#include "input/Keyboard.hpp"
#include "weapons/Bullet.hpp"

#include <cmath>

namespace {

using PlayerScene = MatchScene;

// Key bindings hold keycodes, while the simulated keyboard is pressed by scancode, so the binding
// is translated through SDL's current layout.
SDL_Scancode scancode(const Key& key) { return SDL_GetScancodeFromKey(key.key); }

plat::Event impact_at(double x, double y, double radius, double damage, double repulsion, bool friendly_fire)
{
    // The raw event carries just the type. The blast's numbers travel in the shared payload next
    // to it.
    SDL_Event raw{};
    raw.type = IMPACT;
    auto payload = std::make_shared<ImpactEvent>();
    payload->x = x;
    payload->y = y;
    payload->radius = radius;
    payload->damage = damage;
    payload->multiplicator_repulsion = repulsion;
    payload->friendly_fire = friendly_fire;
    return plat::Event(raw, payload);
}

TEST_F(PlayerScene, DroppedOnTheMapItLandsAndStaysGrounded)
{
    auto p = add_player("j1.1", {160, 50});
    // The limit of 240 frames turns a character that never lands into a failed assertion instead
    // of an endless loop.
    for (int i = 0; i < 240 && !p->grounded; ++i)
        frame();
    ASSERT_TRUE(p->grounded);
    const plat::Rect rest = p->rect;
    for (int i = 0; i < 120; ++i) {
        frame();
        ASSERT_TRUE(p->grounded) << "frame " << i;
    }
    // Exact equality: a resting character must not sink or jitter by even one pixel over the 120
    // frames.
    EXPECT_EQ(p->rect, rest);
    EXPECT_TRUE(p->visible);
    EXPECT_EQ(count(DEATH), 0);
}

TEST_F(PlayerScene, ImpactsDamageAndKnockBackByTheDamageAlreadyTaken)
{
    struct Case {
        double before, after, knock;
    };
    // A damage of 40 adds 0.4 to the multiplier, and the knock is five times the new total: 0.4
    // gives 2, and 1.6 + 0.4 = 2.0 gives 10. The hit therefore counts itself before it pushes.
    const Case table[] = {{0, 0.4, 2}, {1.6, 2.0, 10}};
    for (const auto& c : table) {
        auto p = add_player("j2.1", {400, 300}, "perso_1", true);
        p->life_multiplicator = c.before;
        const auto centre = p->rect.center();
        // The blast sits 20 to the left at the same height as the centre, so the push is purely to
        // the right.
        p->handle(impact_at(centre.x - 20, centre.y, 50, 40, 1, true), game);
        EXPECT_NEAR(p->life_multiplicator, c.after, 1e-9);
        EXPECT_NEAR(p->inertia.x, c.knock, 1e-9) << "pushed away from the blast";
        EXPECT_NEAR(p->inertia.y, 0, 1e-9);
        p->kill();
    }
}

TEST_F(PlayerScene, WhoIsHitByWhat)
{
    struct Case {
        const char* what;
        bool locked, friendly_fire, grounded;
        double dx, dy, radius;
        bool hurt;
        bool pushed_up;
    };
    // Columns after the text are locked, friendly_fire, grounded, the blast's offset from the
    // centre, its radius, and the two expected results. In the fourth row the blast reaches from
    // -40 to -20, which stops short of the character's left edge.
    const Case table[] = {
        {"the active character spares itself with rifle and chainsaw", false, false, false, -10, 0, 5, false, false},
        {"but not with its grenades", false, true, false, -10, 0, 50, true, false},
        {"a waiting character is hurt by a rifle bullet", true, false, false, -10, 0, 50, true, false},
        {"a radius short of the rectangle does nothing", true, true, false, -40, 0, 20, false, false},
        {"a grounded character hit from above goes up", true, true, true, 0, -30, 50, true, true},
    };
    for (const auto& c : table) {
        auto p = add_player("j1.2", {400, 300}, "perso_1", c.locked);
        p->grounded = c.grounded;
        const auto centre = p->rect.center();
        p->handle(impact_at(centre.x + c.dx, centre.y + c.dy, c.radius, 40, 1, c.friendly_fire), game);
        EXPECT_EQ(p->life_multiplicator > 0, c.hurt) << c.what;
        if (c.pushed_up) {
            // Negative y is upwards. A push straight away from a blast overhead would point into
            // the ground, so a grounded character has to be sent up instead.
            EXPECT_LT(p->inertia.y, 0) << c.what;
        }
        p->kill();
    }
}

TEST_F(PlayerScene, DamageShowsItsDigitsAboveTheCharacter)
{
    const std::pair<double, std::size_t> table[] = {{4, 1}, {3, 1}, {40, 2}};
    for (const auto& [damage, digits] : table) {
        // Digits are particles of the match, not of the character, so the previous row's digits
        // must go before counting.
        game.partie->group_particle.clear();
        auto p = add_player("j1.2", {400, 300}, "perso_1", true);
        const auto centre = p->rect.center();
        p->handle(impact_at(centre.x - 5, centre.y, 50, damage, 1, true), game);
        EXPECT_EQ(game.partie->group_particle.size(), digits) << damage;
        // The digit size grows with the damage and is truncated: 4 gives 7 + 0.82, so 7 pixels,
        // and 40 gives 7 + 11.59, so 18.
        const int side = static_cast<int>(7 + std::pow(damage, 1.15) / 6);
        for (const auto& digit : game.partie->group_particle.sprites())
            EXPECT_EQ(digit->image().width(), side) << damage;
        p->kill();
    }
}

TEST_F(PlayerScene, FallingIntoTheSeaPostsExactlyOneDeath)
{
    auto p = add_player("j1.1", {700, 780});
    // The loop keeps running after the fall has ended, which would expose a second DEATH posted by
    // a later frame.
    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_EQ(count(DEATH), 1);
    EXPECT_FALSE(p->visible);
}

TEST_F(PlayerScene, LeavingTheMapSidewaysEndsItsPlay)
{
    struct Case {
        int x;
        bool out;
    };
    // Both limits are inclusive: x = 0 and x = 1536 are in play, and one pixel further on either
    // side is out.
    const Case table[] = {{0, false}, {-1, true}, {1536, false}, {1537, true}};
    for (const auto& c : table) {
        seen.clear();
        auto p = add_player("j1.1", {0, 100}, "perso_1", true);
        p->rect.x = c.x;
        p->update(game);
        frame(); // deliver what it posted
        EXPECT_EQ(count(DEATH), c.out ? 1 : 0) << "x " << c.x;
        EXPECT_EQ(p->visible, !c.out) << "x " << c.x;
        p->kill();
    }
}

TEST_F(PlayerScene, BottomExactlyAtTheWaterIsStillInPlay)
{
    auto p = add_player("j1.1", {100, 0}, "perso_1", true);
    p->phatom = true; // stays where it is put
    p->rect.set_bottom(game.partie->map->water_level);
    p->update(game);
    EXPECT_TRUE(p->visible);
    // One pixel lower puts the bottom below the water level, which shows that the comparison is
    // strict.
    p->rect.y += 1;
    p->update(game);
    EXPECT_FALSE(p->visible);
}

TEST_F(PlayerScene, AJumpFromTheGroundLeavesOneInTheAir)
{
    auto p = add_player("j1.1", {160, 50});
    for (int i = 0; i < 240 && !p->grounded; ++i)
        frame();
    ASSERT_TRUE(p->grounded);
    // The key stays down for the whole test, so the later jumps depend on the time that passed and
    // not on a new press.
    keys.press(scancode(Keyboard::jump));
    frame(0);
    EXPECT_DOUBLE_EQ(p->inertia.y, -8.0) << "first jump";
    EXPECT_FALSE(p->grounded);
    // The clock is moved by hand between frames, so the time between two jumps is exactly what the
    // test chooses.
    clock.advance(401);
    frame(0);
    EXPECT_DOUBLE_EQ(p->inertia.y, -8.0) << "the jump in the air is allowed";
    clock.advance(401);
    frame(0);
    // An accepted jump would set the speed to -8 again. After a refused one the frame only adds
    // its fall of 0.4905, giving -7.5095.
    EXPECT_DOUBLE_EQ(p->inertia.y, -8 + 0.4905) << "a third jump before landing is refused";
}

TEST_F(PlayerScene, PickUpsAskedOnlyAboveThirtyFivePercentWhileMoving)
{
    // The threshold is strict: at exactly 0.35 nothing is asked.
    const std::pair<double, int> table[] = {{0.35, 0}, {0.36, 1}};
    for (const auto& [damage, asked] : table) {
        seen.clear();
        auto p = add_player("j1.1", {400, 100});
        p->life_multiplicator = damage;
        p->actual_speed = 1;
        p->phatom = true;
        p->update(game);
        frame();
        EXPECT_EQ(count(INTERACT), asked) << damage;
        p->kill();
    }
}

TEST_F(PlayerScene, AMovingDamagedCharacterCollectsTheShieldItRunsInto)
{
    struct Case {
        double damage, speed;
        bool collected;
    };
    // The second row fails on damage alone and the third on speed alone, so both conditions are
    // shown to be necessary.
    const Case table[] = {{0.36, 1, true}, {0.30, 1, false}, {2.0, 0, false}};
    for (const auto& c : table) {
        game.partie->group_object.clear();
        auto p = add_player("j1.1", {400, 100});
        p->phatom = true; // held in place
        game.partie->add_object("heal", {p->rect.x + 4, p->rect.y + 4}, PATH / "assets" / "weapons" / "shield.png");
        p->life_multiplicator = c.damage;
        p->actual_speed = c.speed;
        p->update(game);
        frame();
        EXPECT_EQ(game.partie->group_object.empty(), c.collected) << c.damage << " at " << c.speed;
        // Collecting the shield resets the damage to zero, while a refused one leaves the damage
        // as it was.
        EXPECT_EQ(p->life_multiplicator == 0, c.collected) << c.damage << " at " << c.speed;
        p->kill();
    }
}

TEST_F(PlayerScene, OnlyTheMainEndTurnKeyEndsTheTurnOfTheActiveCharacter)
{
    const int alias = SDLK_KP_ENTER;
    Keyboard::end_turn.alias = alias;
    struct Case {
        int sym;
        bool locked;
        int endturns;
    };
    const Case table[] = {{Keyboard::end_turn.key, false, 1}, {alias, false, 0}, {Keyboard::end_turn.key, true, 0}};
    for (const auto& c : table) {
        // Events left by an earlier row would be counted by the drain below.
        plat::flush_events();
        auto p = add_player("j1.1", {400, 100}, "perso_1", c.locked);
        p->press({0, false, key_role(c.sym)});
        int endturns = 0;
        for (const auto& e : plat::drain_events())
            endturns += e.type() == ENDTURN;
        EXPECT_EQ(endturns, c.endturns) << c.sym << (c.locked ? " locked" : "");
        p->kill();
    }
    // The binding is shared by the whole program, so the alias is removed for later tests. The
    // loop uses EXPECT, which does not return early, so this line is reached after a failed row
    // too.
    Keyboard::end_turn.alias = -1;
}

} // namespace
