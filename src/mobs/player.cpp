/*
 * Runs a character's frame: held keys become axes, jumps, dust and camera motion, then come the
 * choice of animation, the death tests, the movement in MOB::update and the weapons. Keys steer it
 * only while lock is false. Hits arrive separately through handle, where impact_on works out
 * damage and knock-back; the knock goes into inertia and shows up at the next move. Since movement
 * comes late in update, the actual_speed read before it belongs to the previous move. Clearing
 * visible takes the body out of movement and death tests.
 */
#include "mobs/player.hpp"

#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "map/render_map.hpp"
#include "audio/MixeurAudio.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"
#include "weapons/manager.hpp"

#include "game_manager/MatchClock.hpp"

#include <algorithm>
#include <cmath>

namespace {

const plat::Color dust_colour{255, 255, 220, 255};

// The damage as the digits shown: whole damages print without a fraction.
std::string damage_text(double damage)
{
    if (damage == std::trunc(damage))
        return std::to_string(static_cast<long long>(damage));
    return std::to_string(damage);
}

} // namespace

bool segment_crosses(plat::Rect r, Vec2 a, Vec2 b)
{
    if (r.w <= 0 || r.h <= 0)
        return false;
    // Clips the segment as a + t * (b - a) with t from 0 to 1 against the four edges. For columns
    // 10 to 19, a segment from x 0 to 20 at a height inside the rectangle enters at t 0.5 and
    // leaves at 0.95, so it crosses. Ending at x 9 it would enter at about 1.11, past its end, and
    // is rejected.
    const double x0 = std::trunc(a.x), y0 = std::trunc(a.y), x1 = std::trunc(b.x), y1 = std::trunc(b.y);
    const double left = r.x, right = r.x + r.w - 1, top = r.y, bottom = r.y + r.h - 1;
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this edge, so no t can bring it inside: it is out if it
        // starts outside. This also avoids a division by zero and lets a segment of a single point
        // work.
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

ImpactOnBody impact_on(const plat::Rect& rect, bool grounded, double life_multiplicator, double speed, double x,
                       double y, double radius, double damage, double repulsion)
{
    const Vec2 origin{x, y};
    const Vec2 centre{static_cast<double>(rect.centerx()), static_cast<double>(rect.centery())};
    const Vec2 away = centre - origin;
    ImpactOnBody out;
    // The reach is a line of length radius from the impact toward the body's centre, so a body is
    // hit once that line touches its rectangle, even if the centre is further away.
    out.reached = segment_crosses(rect, origin, origin + away.unity() * radius);
    if (!out.reached)
        return out;
    out.life_multiplicator = life_multiplicator + damage / 100;
    // The new factor is used, so the first hit already pushes: damage 25 on a fresh body gives
    // 0.25, and with repulsion 2 and speed 5 the knock has length 2.5.
    out.knock = away.unity() * (out.life_multiplicator * repulsion * speed);
    if (grounded && out.knock.y > 0)
        out.knock.y = -out.knock.y; // never into the ground
    return out;
}

// The inventory is built from the member team, because team_ has been moved from by then. This
// works as team is declared before weapon_manager.
Player::Player(std::string name_, Vec2 pos, Vec2 size, std::string team_)
    : MOB(pos, size), name(std::move(name_)), team(std::move(team_)), weapon_manager(std::make_unique<inventory>(team))
{
    load_team(team);
    manager.load("idle");
}

// Defined here because the header only declares inventory, and unique_ptr needs the full type to
// destroy it.
Player::~Player() = default;

void Player::load_team(const std::string& key)
{
    const Team& t = TEAM.at(key);
    const auto folder = PATH / "assets" / "perso" / key;
    struct Animation {
        const char* name;
        double reads;
    };
    const Animation animations[] = {{"idle", 10 * t.speed_factor}, {"run", 10 * t.speed_factor}, {"jump", 10},
                                    {"fall", 10},                  {"ground", 15},                {"emote", 7}};
    for (const auto& a : animations) {
        const FrameSize fs = t.frame(a.name);
        manager.add_annimation(a.name, std::make_shared<sprite_sheet>(folder / (std::string(a.name) + ".png"), fs.w, fs.h),
                               a.reads);
    }
    // These links say what follows a finished animation. update does not replace jump, ground or
    // emote itself, so without a link they would not give way to another one.
    manager.add_link("jump", "fall");
    manager.add_link("ground", "idle");
    manager.add_link("emote", "idle");
}

plat::Surface& Player::image()
{
    // Mirroring makes a new picture already; only the right-facing one needs a copy of the frame.
    const plat::Surface& frame = manager.actual_surface();
    // The picture is kept in a member so that the returned reference outlives the call; the next
    // call replaces its content.
    shown_ = right_direction ? frame.copy() : frame.flipped_x();
    return shown_;
}

void Player::advance_animation() { (void)manager.read(); }

void Player::press(const KeyInput& key)
{
    // The turn ends on the key's release and only for the unlocked character.
    if (!key.down && key.role == main_key_role(Control::end_turn) && !lock)
        plat::post_event(ENDTURN);
    if (key.down && !lock && input_lock)
        input_lock = false;
}

void Player::handle(const plat::Event& event, Game& game)
{
    if (event.type() == IMPACT) {
        if (const auto* impact = event.payload<ImpactEvent>()) {
            const ImpactOnBody hit = impact_on(rect, grounded, life_multiplicator, speed, impact->x, impact->y,
                                               impact->radius, impact->damage, impact->multiplicator_repulsion);
            if (hit.reached) {
                // Returning here also keeps this event from the weapons below.
                if (!impact->friendly_fire && !lock)
                    return; // the active character is spared by its own rifle and chainsaw
                life_multiplicator = hit.life_multiplicator;
                inertia += hit.knock;
                show_damage(impact->damage, game);
                MixeurAudio::play_effect(PATH / "assets" / "sound" / "voice_hit.wav", 0.6);
            }
        }
    }

    MOB::handle(event, game);
    weapon_manager->handle(event, *this, game);
}

void Player::show_damage(double damage, Game& game)
{
    const int cx = rect.centerx(), cy = rect.centery();
    // The digits grow with the damage: 25 gives a size of about 13.8, and the second digit is
    // placed one pixel beyond that width.
    const double s = 7 + std::pow(damage, 1.15) / 6;
    const std::string digits = damage_text(damage);
    auto& particles = game.partie->group_particle;
    particles.add(std::make_shared<textParticle>(30, std::pair{cx, cy}, Vec2{0, -1}, 1, digits.substr(0, 1), std::pair{s, s}));
    if (digits.size() >= 2)
        particles.add(std::make_shared<textParticle>(30, std::pair{static_cast<int>(cx + s + 1), cy}, Vec2{0, -1}, 1,
                                                     digits.substr(1, 1), std::pair{s, s}));
}

void Player::add_dust(Game& game, Vec2 direction, double dust_speed)
{
    // The emitter reads the picture twice per particle, as the animation's pace expects.
    const int w_point = manager.read().width();
    const int w_range = manager.read().width();
    game.partie->group_particle.add(std::make_shared<Particule>(
        10, Vec2{static_cast<double>(rect.x + w_point / 2), static_cast<double>(rect.bottom())}, std::max(1, w_range / 2),
        direction, dust_speed, dust_colour));
}

std::optional<Vec2> Player::update(Game& game)
{
    const std::uint32_t now = match_clock::now();
    Partie& partie = *game.partie;
    if (!lock) {
        // While the inventory key is held the direction keys are not passed to the axes, so they
        // do not steer the body.
        if (controls.is_held(Control::inventory)) {
            x_axis.update();
            y_axis.update();
        } else {
            y_axis.update(controls.is_held(Control::up), controls.is_held(Control::down));
            x_axis.update(controls.is_held(Control::right), controls.is_held(Control::left));
        }
        // jump_cooldown holds the time that must have passed: a jump at 1000 sets it to 1400, and
        // the next is accepted from 1401.
        if (controls.is_held(Control::jump) && jump_cooldown < now && (grounded || double_jump)) {
            double_jump = grounded; // from the ground one jump is left in the air; from the air none
            // The upward speed replaces inertia.y instead of adding to it, so a jump in mid-air
            // cancels the fall so far.
            inertia.y = -jump_force;
            grounded = false;
            jump_cooldown = now + cooldown_double_jump;
            manager.load("jump");
            // Five emissions make ten reads of the jump animation just loaded, so changing this
            // count also shifts its start.
            for (int k = 0; k < 5; ++k)
                add_dust(game, {1, -2}, 2);
        }
        if (actual_speed > 0.2 && life_multiplicator > 0.35) {
            auto interact = std::make_unique<InteractEvent>();
            interact->rect = rect;
            // The event shares ownership, which keeps the player alive until the event has been
            // dealt with.
            interact->player = std::static_pointer_cast<Player>(shared_from_this());
            plat::post_event(INTERACT, std::move(interact));
        }
        // An axis at 0 changes nothing, so a standing character keeps facing the way it last went.
        if (x_axis.get() > 0)
            right_direction = true;
        else if (x_axis.get() < 0)
            right_direction = false;
        if (grounded) {
            // Restored on every grounded frame, so walking off a ledge still leaves one jump in
            // the air.
            double_jump = true;
            if (actual_speed > 1 && now % 4 == 0)
                add_dust(game, {-2 * x_axis.get(), 0}, 0.25 * actual_speed);
        }
        // The camera eases toward the active character and zooms out when it moves fast.
        const plat::Point centre = Camera::to_virtual(ScreenSize::resolution.x.as_double() / 2,
                                                      ScreenSize::resolution.y.as_double() / 2);
        // At rest the target is 2.5 and at actual_speed 10 it is 1.25, both times the weapon's
        // zoom factor; each frame covers a hundredth of the remaining difference.
        const double target = 2.5 / (actual_speed * 0.1 + 1) * weapon_manager->zoom_factor;
        Camera::Update(Camera::x + (rect.x - centre.x) * 0.0001, Camera::y + (rect.y - centre.y) * 0.0001,
                       Camera::zoom + (target - Camera::zoom) * 0.01);
    } else if (!phatom) {
        x_axis.update();
        y_axis.update();
    }

    const std::string loaded = manager.loaded_name().value_or("");
    // These three play on until their links change them; replacing them here would cut them off at
    // the next frame.
    if (loaded != "jump" && loaded != "ground" && loaded != "emote") {
        if (actual_speed > 1) {
            if (!grounded)
                manager.load("fall");
            else if (loaded == "fall")
                manager.load("ground");
            else {
                manager.load("run");
                manager.annim_speed_factor = 1 + actual_speed * 0.05;
            }
        } else if (grounded) {
            // Coming out of a fall goes through ground, whose link then leads to idle.
            if (loaded == "fall")
                manager.load("ground");
            else {
                manager.load("idle");
                manager.annim_speed_factor = 1;
            }
        }
    }

    if (visible) {
        const Map& map = *partie.map;
        const double to_centre = std::hypot(rect.x - map.rect.centerx(), rect.y - map.rect.centery());
        // Both death paths need visible to be true and post_death clears it, so staying under
        // water does not post a second death.
        if (rect.bottom() > map.water_level) {
            MixeurAudio::play_effect(PATH / "assets" / "sound" / "fall_in_water.wav", 1);
            post_death();
        } else if (to_centre > 2500 || rect.x < map.rect.x || rect.x > map.rect.right()) {
            post_death();
        }
    }
    // Tested again because the block above may have just cleared it; a body that died this frame
    // no longer moves.
    if (visible)
        MOB::update(game);
    weapon_manager->update(*this, game);
    return std::nullopt;
}

void Player::post_death()
{
    auto death = std::make_unique<DeathEvent>();
    death->player = std::static_pointer_cast<Player>(shared_from_this());
    plat::post_event(DEATH, std::move(death));
    // Besides hiding the body, this keeps it out of the solid other characters move through.
    visible = false;
}

void Player::leave()
{
    // A loop started in its last turn (the chainsaw's idle, the launcher's charge) would play on.
    weapon_manager->silence();
    kill();
}

void Player::respawn()
{
    // Dropping inertia and damage lets the character start afresh; position and visible are not
    // touched here.
    inertia = {};
    life_multiplicator = 0;
    if (!lock)
        plat::post_event(ENDTURN);
}
