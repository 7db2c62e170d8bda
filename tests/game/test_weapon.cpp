// The three weapons: placement in the hands, the rifle's stream, the launcher's charge and release,
// the chainsaw's cuts, and where grenades start and the blade cuts.
#include "weapons/WEAPON.hpp"

#include "weapons/Bullet.hpp"

#include "weapon_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace weapon_fixture;
constexpr double pi = std::numbers::pi;

class Weapon : public MatchFixture {
protected:
    // Returns the newest mob if it is a grenade. An empty group and a newest mob of another kind
    // both give null, which the charging test uses to wait for the throw.
    std::shared_ptr<Grenade> last_grenade() const
    {
        auto mobs = game.partie->mobs.sprites();
        return mobs.empty() ? nullptr : std::dynamic_pointer_cast<Grenade>(mobs.back());
    }
};

// The muzzle follows the aim: ahead at 0, straight above the holder at pi/2, whichever way it faces,
// and the picture is held at its pivot.
TEST_F(Weapon, PlacementHoldsThePivotOnTheHolderAndAimsTheMuzzleUpForBothFacings)
{
    auto rifle = std::make_shared<Auto>("perso_4"); // held off-centre: pivot (0.2, 0.2)
    const int w = rifle->real_image.width();
    const int h = rifle->real_image.height();
    // For a width of 100 this is 120 - 50 = 70, and the mirrored value is -(-20 - 50) = 70. The
    // two are worked out separately because whole pixels need not come out equal for every width.
    const double ahead_right = plat::trunc_px(1.2 * w) - w / 2;          // muzzle past the right edge
    const double ahead_left = -(plat::trunc_px(-0.2 * w) - w / 2);       // mirrored
    const Vec2 pos{300, 200};
    const struct {
        bool right;
        double angle;
        Vec2 muzzle;
    } cases[] = {
        {true, 0, {ahead_right, 0}},
        {false, 0, {-ahead_left, 0}},
        {true, pi / 2, {0, -ahead_right}},
        {false, pi / 2, {0, -ahead_left}},
    };
    for (const auto& c : cases) {
        // One rifle serves all the rows, so an update must place it afresh and carry nothing over
        // from the last angle or facing.
        rifle->update(pos, c.right, c.angle, false);
        EXPECT_NEAR(rifle->end_offset.x, c.muzzle.x, 1e-9) << c.right << " " << c.angle;
        // Screen y grows downwards, so a muzzle above the holder has a negative offset.
        EXPECT_NEAR(rifle->end_offset.y, c.muzzle.y, 1e-9) << c.right << " " << c.angle;
        EXPECT_EQ(rifle->real_rect.topleft(), (plat::Point{300, 200}));
        // Only the unturned picture has its pivot at a plain fraction of its size. Facing left
        // mirrors it, so a pivot of 0.2 is found at 0.8 of the width.
        if (c.angle == 0) {
            const double pivot_x = c.right ? rifle->pivot.x : 1 - rifle->pivot.x;
            EXPECT_EQ(rifle->rect.x + plat::trunc_px(w * pivot_x), 300) << c.right;
            EXPECT_EQ(rifle->rect.y + plat::trunc_px(h * rifle->pivot.y), 200) << c.right;
        } else {
            EXPECT_EQ(rifle->rect.w, h); // a quarter turn stands the picture up
            EXPECT_EQ(rifle->rect.h, w);
        }
    }
}

TEST_F(Weapon, RifleFiresEveryFrameTheSixteenthShotEndsTheTurnAndAQueuedPullStillFires)
{
    auto p = holder("perso_1", rifle);
    WEAPON& gun = *p->weapon_manager->current_weapon;
    // The key stays down for the whole test, so each frame handles one pull and queues the next.
    keys.press(SDL_SCANCODE_E);
    frame(*p); // the first pull is queued
    for (int shot = 1; shot <= 16; ++shot) {
        const auto events = frame(*p);
        EXPECT_TRUE(of_type(events, ENDTURN).empty()) << shot;
        // Nothing removes the bullets during the test, so the size of the group doubles as a count
        // of shots.
        EXPECT_EQ(game.partie->mobs.size(), static_cast<std::size_t>(shot));
        EXPECT_EQ(gun.magazine, 16 - shot);
    }
    // The turn ends with the next drain, but the pull queued with the last shot fires too.
    const auto events = frame(*p);
    const auto ends = of_type(events, ENDTURN);
    ASSERT_EQ(ends.size(), 1u);
    // The rifle ends the turn without a payload, unlike the launcher and the chainsaw, whose event
    // names the player.
    EXPECT_EQ(ends[0].payload<EndTurnEvent>(), nullptr);
    EXPECT_EQ(game.partie->mobs.size(), 17u);
    // The extra shot must leave the magazine at 0 and not take it to -1.
    EXPECT_EQ(gun.magazine, 0);
    auto bullet = std::dynamic_pointer_cast<Bullet>(game.partie->mobs.sprites().back());
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->owner, p.get());
    EXPECT_DOUBLE_EQ(bullet->radius, 5);
}

TEST_F(Weapon, LauncherTapThrowsAtTheLowestCharge)
{
    auto p = holder("perso_3", launcher);
    auto& hands = *p->weapon_manager;
    keys.press(SDL_SCANCODE_E);
    frame(*p);
    keys.release(SDL_SCANCODE_E); // let go before the pull is handled
    frame(*p);

    auto grenade = last_grenade();
    ASSERT_NE(grenade, nullptr);
    // The force is 50 times the charge, and a tap leaves the charge at its starting 0.1, hence 5.
    EXPECT_NEAR(grenade->trajectoire.force, 5, 1e-9);
    EXPECT_NEAR(grenade->radius, 50, 1e-9);
    EXPECT_NEAR(grenade->multiplicator_repulsion, 1, 1e-9);
    EXPECT_NEAR(grenade->speed, 0.651, 1e-9);
    EXPECT_FALSE(hands.current_weapon->lock);
    EXPECT_EQ(hands.zoom_factor, 1);
    EXPECT_EQ(hands.current_weapon->magazine, 0);

    // The end of the turn comes out with the frame after the throw, so one more frame has to run.
    const auto ends = of_type(frame(*p), ENDTURN);
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_NE(ends[0].payload<EndTurnEvent>(), nullptr);
    EXPECT_EQ(ends[0].payload<EndTurnEvent>()->player, p);
}

TEST_F(Weapon, LauncherHeldChargesZoomsOutAndThrowsByItselfAtFullCharge)
{
    auto p = holder("perso_1", launcher);
    auto& hands = *p->weapon_manager;
    // The cast is valid because the holder was made with the launcher in hand; it gives access to
    // the charging sound and the gauge.
    auto& gun = static_cast<Launcher&>(*hands.current_weapon);
    keys.press(SDL_SCANCODE_E);
    frame(*p);
    // The view loses 0.2 a frame and stops at 0.4, although the charge goes on rising.
    const double zooms[] = {0.8, 0.6, 0.4, 0.4};
    for (double zoom : zooms) {
        frame(*p);
        EXPECT_NEAR(hands.zoom_factor, zoom, 1e-9);
        EXPECT_TRUE(gun.lock);
        EXPECT_TRUE(gun.chargingsound);
    }
    // The four frames run above count as charging steps; the one that queued the first pull does
    // not.
    int frames = 4;
    // The limit of 100 ends the loop if no grenade is ever thrown, so the test fails instead of
    // hanging.
    while (!last_grenade() && frames < 100) {
        frame(*p);
        ++frames;
    }
    // 0.1 + 0.032 per frame passes 2 after 60 steps; the 61st pull throws.
    EXPECT_EQ(frames, 61);
    auto grenade = last_grenade();
    ASSERT_NE(grenade, nullptr);
    // The charge stops at 0.1 + 60 x 0.032 = 2.02, and 50 x 2.02 = 101.
    EXPECT_NEAR(grenade->trajectoire.force, 101, 1e-6);
    EXPECT_NEAR(grenade->radius, 70, 1e-9);
    EXPECT_NEAR(grenade->multiplicator_repulsion, 2.02, 1e-9);
    EXPECT_NEAR(gun.factor, 2.02, 1e-9); // the gauge stays full until the next turn
    EXPECT_FALSE(gun.lock);
    EXPECT_FALSE(gun.chargingsound);
    EXPECT_EQ(hands.zoom_factor, 1);
}

TEST_F(Weapon, LauncherReleasesAtTheChargeReachedWhenTheTurnEndsMidCharge)
{
    auto p = holder("perso_1", launcher);
    keys.press(SDL_SCANCODE_E);
    for (int i = 0; i < 11; ++i) // the pull and ten charging steps: 0.1 + 10 x 0.032
        frame(*p);
    // The key is still down here, so the lock on the player alone has to cause the throw, at 50 x
    // 0.42 = 21 and not at full charge.
    p->lock = true;
    frame(*p);
    auto grenade = last_grenade();
    ASSERT_NE(grenade, nullptr);
    EXPECT_NEAR(grenade->trajectoire.force, 50 * 0.42, 1e-9);
    EXPECT_NEAR(grenade->radius, 50, 1e-9); // below a charge of 1 the blast keeps its base size
}

TEST_F(Weapon, LauncherIgnoresPullsWithin500msOfAShot)
{
    // The limit is exclusive: a pull exactly 500 ms after the shot is still ignored, and one at
    // 501 ms is taken.
    const struct {
        std::uint32_t after;
        bool accepted;
    } cases[] = {{16, false}, {500, false}, {501, true}};
    for (const auto& c : cases) {
        auto p = holder("perso_1", launcher);
        auto gun = p->weapon_manager->current_weapon;
        hand_keys(*p);
        gun->handle(charging(gun), *p, game); // key up: thrown at once
        // Grenades from earlier rows stay in the group, so the check compares with this count and
        // not with a fixed number.
        const std::size_t thrown = game.partie->mobs.size();
        plat::flush_events();
        // The shot emptied the magazine. Refilling it leaves the time since the shot as the reason
        // a pull is refused.
        gun->reload();
        keys.press(SDL_SCANCODE_E);
        clock.advance(c.after);
        hand_keys(*p);
        gun->handle(charging(gun), *p, game);
        EXPECT_EQ(gun->lock, c.accepted) << c.after;
        // An accepted pull locks the weapon and queues one event, while a refused pull queues
        // none.
        EXPECT_EQ(plat::drain_events().size(), c.accepted ? 1u : 0u) << c.after; // the next charging step
        EXPECT_EQ(game.partie->mobs.size(), thrown);
        // The next row starts with a throw that needs the key up.
        keys.release_all();
    }
}

// Grenades start and the blade cuts 0.6 l ahead facing right, 0.92 l facing left, at the holder's
// height; aimed straight up, l above the holder.
TEST_F(Weapon, BladeAndLaunchPointLieAheadOfTheHolder)
{
    const struct {
        bool right;
        double angle;
        double ahead; // times l
        double up;    // times l
    } cases[] = {{true, 0, 0.6, 0}, {false, 0, -0.92, 0}, {true, pi / 2, 0, 1}, {false, pi / 2, 0, 1}};
    for (const auto& c : cases) {
        auto p = holder("perso_1", chainsaw, c.right);
        auto& hands = *p->weapon_manager;
        // The centre is taken as the reference before the weapon is moved; the expected points
        // below are measured from it.
        const Vec2 centre{double(p->rect.centerx()), double(p->rect.centery())};
        // The angle is set before the update, which places the weapon by it, and the cut then
        // starts from that place.
        hands.angle = c.angle;
        hand_keys(*p);
        hands.update(*p, game);
        auto saw = hands.current_weapon;
        hand_keys(*p);
        saw->handle(charging(saw), *p, game);
        const auto impacts = of_type(plat::drain_events(), IMPACT);
        ASSERT_EQ(impacts.size(), 1u);
        const auto* hit = impacts[0].payload<ImpactEvent>();
        EXPECT_NEAR(hit->x, centre.x + c.ahead * saw->l, 1e-9) << c.right << " " << c.angle;
        // The row gives the height upwards while y grows downwards, hence the subtraction.
        EXPECT_NEAR(hit->y, centre.y - c.up * saw->l, 1e-9) << c.right << " " << c.angle;
        EXPECT_EQ(hit->radius, 35);
        EXPECT_EQ(hit->damage, 3);
        EXPECT_EQ(hit->multiplicator_repulsion, 0.25);
        EXPECT_FALSE(hit->friendly_fire);
        EXPECT_TRUE(hit->player_cancel);

        // The launcher throws from the same point (its l is its own width).
        hands.index = launcher;
        // The index and the pointer to the weapon in hand are separate, so a switch made by hand
        // has to set both.
        hands.current_weapon = hands.weapon_list[launcher];
        hand_keys(*p);
        hands.update(*p, game);
        auto gun = hands.current_weapon;
        hand_keys(*p);
        gun->handle(charging(gun), *p, game);
        auto grenade = last_grenade();
        ASSERT_NE(grenade, nullptr);
        // The grenade's place is read back from its rectangle, so a pixel of tolerance replaces
        // the 1e-9 used for the cut.
        EXPECT_NEAR(grenade->real_rect.centerx(), centre.x + c.ahead * gun->l, 1) << c.right << " " << c.angle;
        EXPECT_NEAR(grenade->real_rect.centery(), centre.y - c.up * gun->l, 1) << c.right << " " << c.angle;
        // Events left from this row would otherwise be counted among the next row's impacts.
        plat::flush_events();
    }
}

TEST_F(Weapon, ChainsawCutsAtMostEvery100msAndItsFifteenthCutEndsTheTurn)
{
    auto p = holder("perso_1", chainsaw);
    auto saw = p->weapon_manager->current_weapon;
    // The delays add up from the last cut: 50 and 100 ms are too soon, and 101 ms cuts. A refused
    // pull does not restart the wait, or the last row would fail.
    const struct {
        std::uint32_t after;
        bool cuts;
    } pulls[] = {{0, true}, {50, false}, {50, false}, {1, true}};
    for (const auto& pull : pulls) {
        clock.advance(pull.after);
        hand_keys(*p);
        saw->handle(charging(saw), *p, game);
        EXPECT_EQ(of_type(plat::drain_events(), IMPACT).size(), pull.cuts ? 1u : 0u) << pull.after;
    }
    // Two of the four pulls cut, so 15 - 2 = 13 are left.
    EXPECT_EQ(saw->magazine, 13);
    for (int cut = 0; cut < 13; ++cut) {
        // 101 ms is the shortest wait that lets every pull in this loop cut.
        clock.advance(101);
        hand_keys(*p);
        saw->handle(charging(saw), *p, game);
    }
    EXPECT_EQ(saw->magazine, 0);
    const auto ends = of_type(plat::drain_events(), ENDTURN);
    // The queue was not emptied during the loop, so a single event shows that none of the earlier
    // cuts ended the turn.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].payload<EndTurnEvent>()->player, p);
}

TEST_F(Weapon, OnlyTheSecondCrewsChainsawThrowsFlames)
{
    const struct {
        const char* team;
        std::size_t particles;
    } cases[] = {{"perso_1", 5}, {"perso_2", 10}, {"perso_3", 5}, {"perso_4", 5}};
    for (const auto& c : cases) {
        // Particles from the row before are removed so that the size counts this cut alone.
        game.partie->group_particle.clear();
        auto p = holder(c.team, chainsaw);
        auto saw = p->weapon_manager->current_weapon;
        hand_keys(*p);
        saw->handle(charging(saw), *p, game);
        EXPECT_EQ(game.partie->group_particle.size(), c.particles) << c.team;
        plat::flush_events();
    }
}

TEST_F(Weapon, ChainsawHitSoundPlaysOnTheFirstCutThenAtMostOnceASecond)
{
    auto p = holder("perso_1", chainsaw);
    auto& saw = static_cast<Chainsaw&>(*p->weapon_manager->current_weapon);
    // The clock reads 10000 at the first cut. The next ones fall at 10500 and 11000, where exactly
    // a second is still too soon, then at 11001, which sounds, and at 11102, which does not.
    const struct {
        std::uint32_t after;
        std::uint32_t last_sound;
    } cuts[] = {{0, 10000}, {500, 10000}, {500, 10000}, {1, 11001}, {101, 11001}};
    for (const auto& c : cuts) {
        clock.advance(c.after);
        saw.update({300, 200}, true, 0, false);
        ASSERT_TRUE(saw.idle_sound);
        // Firing directly skips the 100 ms wait between pulls, which lets the fourth cut follow
        // the third by 1 ms.
        saw.fire(*p, game);
        EXPECT_EQ(saw.last_hit_sound(), c.last_sound) << c.after;
        // The hit cuts the idle loop short; the next update starts it again.
        EXPECT_EQ(static_cast<bool>(saw.idle_sound), c.last_sound != clock.now_ms()) << c.after;
    }
}

TEST_F(Weapon, ChainsawIdleLoopRunsOnlyWhileItsHolderPlays)
{
    auto saw = std::make_shared<Chainsaw>("perso_4");
    saw->update({300, 200}, true, 0, false);
    EXPECT_TRUE(saw->idle_sound);
    saw->update({300, 200}, true, 0, true); // the turn passed
    EXPECT_FALSE(saw->idle_sound);
    // The loop is started again first, so that clean() has something to stop.
    saw->update({300, 200}, true, 0, false);
    saw->clean(); // put away
    EXPECT_FALSE(saw->idle_sound);
}

TEST_F(Weapon, RifleShotsSpreadUpToHalfAPercentOfPiEitherSideOfTheAim)
{
    auto p = holder("perso_1", rifle);
    WEAPON& gun = *p->weapon_manager->current_weapon;
    gun.update({700, 400}, true, 0.3, false);
    // The starting bounds lie far outside any angle, so the first shot replaces both.
    double low = 1e9, high = -1e9;
    for (int shot = 0; shot < 300; ++shot) {
        // Three hundred shots far outlast a magazine of 16, so it is refilled before each one.
        gun.magazine = 16;
        gun.fire(*p, game);
        auto bullet = std::dynamic_pointer_cast<Bullet>(game.partie->mobs.sprites().back());
        ASSERT_NE(bullet, nullptr);
        low = std::min(low, bullet->trajectoire.angle - 0.3);
        high = std::max(high, bullet->trajectoire.angle - 0.3);
    }
    plat::flush_events();
    EXPECT_GE(low, -0.005 * pi);
    EXPECT_LE(high, 0.005 * pi);
    // If the spread is even, one shot in ten falls in the outer tenth at this end, and the chance
    // that 300 shots all miss it is 0.9 to the power 300, about 2e-14. The random angles therefore
    // do not make the test unsteady.
    EXPECT_LT(low, -0.004 * pi) << "the spread reaches toward its bound";
    EXPECT_GT(high, 0.004 * pi) << "the spread reaches toward its bound";
}

TEST_F(Weapon, ARunningRiflemansBulletStartsFurtherOutByItsSpeedOver40)
{
    // The reach is 1 + speed / 40: a speed of 20 gives 1.5 and one of 80 gives 3.
    const struct {
        double speed;
        double reach; // times the muzzle's offset from the holder's centre
    } cases[] = {{0, 1}, {20, 1.5}, {40, 2}, {80, 3}};
    for (const auto& c : cases) {
        auto p = holder("perso_2", rifle);
        WEAPON& gun = *p->weapon_manager->current_weapon;
        // The rifle is placed at the holder's centre, so its muzzle offset and the bullet's start
        // are measured from the same point.
        gun.update({double(p->rect.centerx()), double(p->rect.centery())}, true, 0.2, false);
        p->actual_speed = c.speed;
        gun.fire(*p, game);
        auto bullet = std::dynamic_pointer_cast<Bullet>(game.partie->mobs.sprites().back());
        ASSERT_NE(bullet, nullptr);
        const Vec2 out = bullet->trajectoire.pos0 - Vec2{double(p->rect.centerx()), double(p->rect.centery())};
        EXPECT_NEAR(out.x, gun.end_offset.x * c.reach, 1e-9) << c.speed;
        EXPECT_NEAR(out.y, gun.end_offset.y * c.reach, 1e-9) << c.speed;
        plat::flush_events();
    }
}

TEST_F(Weapon, ADroppedWeaponTakesItsLoopWithIt)
{
    // Other sounds may already be looping, so the test compares with this list and does not expect
    // silence.
    const auto before = MixeurAudio::looping_channels();
    for (const Slot slot : {launcher, chainsaw}) {
        auto p = holder("perso_3", slot);
        if (slot == launcher) {
            // The binding holds a key code while the fixture presses scan codes, so the code is
            // translated through SDL's current layout.
            keys.press(SDL_GetScancodeFromKey(Keyboard::interact.key));
            hand_keys(*p);
            p->weapon_manager->current_weapon->handle(charging(p->weapon_manager->current_weapon), *p, game);
            keys.release_all();
        } else {
            // The chainsaw needs no pull: its idle loop starts with the first frame in which its
            // holder plays.
            frame(*p);
        }
        // The loop must be running at this point, or finding it gone afterwards would prove
        // nothing.
        ASSERT_EQ(MixeurAudio::looping_channels().size(), before.size() + 1) << slot;
        p.reset(); // the holder and its inventory go, as when a match is dropped
        plat::flush_events(); // a queued charging step no longer names the launcher
        EXPECT_EQ(MixeurAudio::looping_channels(), before) << slot;
    }
}

} // namespace
