/*
 * Implements the weapons a player can hold, from the charge event that triggers them to the shot,
 * the sounds and the gauge on the HUD. handle() takes the CHARGING events meant for its own weapon
 * and, once the cooldown is over, calls fire(). The rifle and the launcher add a projectile to the
 * match, while the chainsaw posts its IMPACT directly. A magazine that runs out posts ENDTURN.
 * fire() relies on the angle, real_rect and end_offset left by the last place(), so a weapon must
 * be updated before it shoots.
 */
#include "weapons/WEAPON.hpp"

#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "mobs/player.hpp"
#include "platform/Sources.hpp"
#include "game_manager/MatchClock.hpp"
#include "audio/MixeurAudio.hpp"
#include "weapons/Bullet.hpp"
#include "weapons/manager.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
// Both projectiles are drawn and tested for hits at this size.
constexpr std::pair<int, int> projectile_size{14, 7};

std::filesystem::path weapon_folder(const std::string& team, const char* weapon)
{
    return PATH / "assets" / "perso" / team / "weapon" / weapon;
}

std::filesystem::path sound(const char* file) { return PATH / "assets" / "sound" / file; }

// (x, y) turned by -a: counterclockwise on screen (y down), the way the picture turns.
Vec2 rotate(Vec2 v, double a)
{
    // Example: (1, 0) turned by pi / 2 becomes (0, -1), which points up on screen.
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

Vec2 as_vec(plat::Point p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

// Gauge pictures are drawn at twice their size, so they read on the small HUD.
plat::Surface doubled(const std::filesystem::path& file, bool alpha)
{
    plat::Surface loaded = plat::Surface::load(file);
    plat::Surface big = loaded.scaled(loaded.width() * 2.0, loaded.height() * 2.0);
    if (alpha)
        return big;
    plat::Surface opaque(big.width(), big.height(), false);
    opaque.blit(big, 0, 0);
    return opaque;
}

// Gives the charge only if the event names this very weapon, so one weapon's charge never fires
// another. The pointer leads into the event's payload and must not be kept beyond the event.
const ChargingEvent* charging_for(const plat::Event& event, const WEAPON* weapon)
{
    if (event.type() != CHARGING)
        return nullptr;
    const auto* charge = event.payload<ChargingEvent>();
    return charge && charge->weapon.get() == weapon ? charge : nullptr;
}

// Without a holder the event has no payload at all, so a listener must expect both forms. With
// one, the payload shares ownership of the player while the event waits.
void post_endturn(Player* holder)
{
    if (!holder) {
        plat::post_event(ENDTURN);
        return;
    }
    auto payload = std::make_unique<EndTurnEvent>();
    payload->player = std::static_pointer_cast<Player>(holder->weak_from_this().lock());
    plat::post_event(ENDTURN, std::move(payload));
}

template <class T>
void add_weapon(std::vector<WeaponFactory>& list)
{
    list.emplace_back([](const std::string& team) -> std::shared_ptr<WEAPON> { return std::make_shared<T>(team); });
}

} // namespace

const std::vector<WeaponFactory>& _list_weapon()
{
    static const std::vector<WeaponFactory> list = [] {
        std::vector<WeaponFactory> l;
        add_weapon<Auto>(l);
        add_weapon<Launcher>(l);
        add_weapon<Chainsaw>(l);
        return l;
    }();
    return list;
}

// ---------------------------------------------------------------------------------------------
// WEAPON

WEAPON::WEAPON(const std::filesystem::path& folder, const std::string& image_name)
    : path(folder), full_image(plat::Surface::load(folder / image_name))
{
    real_image = full_image.copy();
    icon = plat::Surface::load(folder / "icon.png");
    // The colour of the top-left pixel becomes transparent, so that corner of the icon must show
    // background.
    icon.set_colorkey(icon.get_at(0, 0));
    set_image(real_image.copy());
    rect = real_image.get_rect();
    real_rect = real_image.get_rect();
    l = real_image.width();
    // About 0.0157 radians, or 0.9 degrees, to either side of the aim.
    angle_spread = 0.005 * pi;
}

void WEAPON::handle(const plat::Event& event, Player& owner, Game& game)
{
    const ChargingEvent* charge = charging_for(event, this);
    if (!charge)
        return;
    const std::uint32_t now = match_clock::now();
    // The comparison is strict: after a shot at 100 with a cooldown of 12, a charge at 112 is
    // dropped and one at 113 fires.
    if (last_fire_time + cooldown < now) {
        last_fire_time = now;
        fire(owner, game, charge->value);
        lock = false;
    }
}

void WEAPON::reload() { magazine = magazine_max; }

void WEAPON::update(Vec2 pos, bool right, double aim, bool) { place(pos, right, aim); }

void WEAPON::place(Vec2 pos, bool right, double aim)
{
    angle = aim;
    real_rect.set_topleft(pos.x, pos.y);

    const double w = real_image.width();
    const double h = real_image.height();
    // Facing left the picture is mirrored, so the fractions are too: a pivot at 0.3 of the width
    // moves to 0.7. The turn changes sign for the same reason.
    const double pivot_x = right ? pivot.x : 1 - pivot.x;
    const double end_x = right ? end.x : 1 - end.x;
    const Vec2 pivot_px{static_cast<double>(plat::trunc_px(w * pivot_x)), static_cast<double>(plat::trunc_px(h * pivot.y))};
    const Vec2 muzzle_px{static_cast<double>(plat::trunc_px(w * end_x)), static_cast<double>(plat::trunc_px(h * end.y))};
    const double a = right ? angle : -angle;
    const plat::Surface facing = right ? real_image.copy() : real_image.flipped_x();

    // Turning about the pivot: turn the picture about its own centre, then move that centre to
    // where the pivot's offset, turned alike, puts it.
    const plat::Rect unturned(pos.x - pivot_px.x, pos.y - pivot_px.y, w, h);
    // c is the turned offset from the picture's centre to the pivot. For a 40 x 20 picture with
    // its pivot at (10, 10), the offset is (-10, 0); a quarter turn makes it (0, 10), so the
    // centre lands 10 above pos and the pivot stays on pos.
    const Vec2 c = rotate(pos - as_vec(unturned.center()), a);
    set_image(facing.rotated(a * 180 / pi));
    rect = image_.get_rect();
    rect.set_center(pos.x - c.x, pos.y - c.y);

    const plat::Rect at_muzzle(pos.x - muzzle_px.x, pos.y - muzzle_px.y, w, h);
    // The same turn for the muzzle, giving its offset from the picture's centre. With a width of
    // 40 and end.x at 1.2, the muzzle is at 48, so the offset is 28 along the barrel at angle 0.
    end_offset = rotate(pos - as_vec(at_muzzle.center()), a);

    if (visible)
        drawUI();
}

// Swaps the picture that place() turns, so a change is seen from the next place() on. The rifle
// and the launcher therefore call this before placing.
void WEAPON::show(bool empty)
{
    const plat::Surface& wanted = empty ? empty_image : full_image;
    // Only a change of picture needs a copy; most frames keep the one on show.
    if (shown_empty_ != empty) {
        real_image = wanted.copy();
        shown_empty_ = empty;
    }
}

Vec2 WEAPON::front_point(bool right) const
{
    // The reach differs by side: at angle 0 with a width of 50, the point is 30 to the right of
    // real_rect.x or 46 to its left.
    const double k = right ? 1.5 : -2.3;
    return {l * 0.4 * std::cos(angle) * k + real_rect.x, -l * std::sin(angle) + real_rect.y};
}

void WEAPON::add_sparks(Game& game, Vec2 at)
{
    for (int i = 0; i < 5; ++i)
        game.partie->group_particle.add(
            std::make_shared<Particule>(2, at, 1, -at.unity(), 5, plat::Color{255, 200, 200}, false, std::pair{2, 2}));
}

// Lets a queued event keep the weapon alive. It works only for a weapon held by a shared_ptr, as
// the factories make them, and gives null otherwise.
std::shared_ptr<WEAPON> WEAPON::self() { return std::static_pointer_cast<WEAPON>(weak_from_this().lock()); }

// ---------------------------------------------------------------------------------------------
// Auto

Auto::Auto(const std::string& team)
    : WEAPON(weapon_folder(team, "auto"), "auto.png"), bullet(PATH / "assets" / "laser" / "14.png"),
      bullet_UI(std::make_unique<sprite_sheet>(PATH / "assets" / "weapons" / "UI" / "red_bullet.png", 24, 24))
{
    empty_image = plat::Surface::load(path / "auto_alternate.png");
    const Pivot& p = TEAM.at(team).auto_pivot;
    pivot = {p.x, p.y};
    end = {1.2, 0.5};
    cooldown = 12;
    magazine_max = 16;
    bullet_UI->config(48, 48);
}

void Auto::fire(Player& owner, Game& game, double, double)
{
    const double shot_angle = angle + plat::rng().uniform(-angle_spread, angle_spread);
    // A running holder would overtake a bullet started at the muzzle.
    const Vec2 start = as_vec(owner.rect.center()) + end_offset * (1 + owner.actual_speed / 40);
    // The offset grows with the holder's speed: at an actual_speed of 20 the bullet starts 1.5
    // muzzle offsets from the holder's centre.
    game.partie->mobs.add(
        std::make_shared<Bullet>(start, projectile_size, bullet, rayon, v0, shot_angle, owner.right_direction, &owner));
    MixeurAudio::play_effect(sound("fire_sound.wav"), 1);
    magazine -= 1;
    if (magazine <= 0) {
        magazine = 0;
        post_endturn(nullptr);
    }
    add_sparks(game, start);
}

void Auto::update(Vec2 pos, bool right, double aim, bool holder_lock)
{
    show(magazine < 1);
    WEAPON::update(pos, right, aim, holder_lock);
}

void Auto::drawUI()
{
    plat::Surface& hud = Camera::_screen_UI;
    if (!hud.valid()) // a match stepped without a screen
        return;
    const long long now = match_clock::now();
    // At most seven icons, 52 pixels apart from x = 3, however many rounds are left. Each shows
    // the animation frame after its left neighbour's.
    const int shown = std::min(magazine, 7);
    for (int i = 0; i < shown; ++i)
        hud.blit((*bullet_UI)[now / 100 + i], 48 * i + 4 * i + 3, hud.height() - 48 - 3);
}

// ---------------------------------------------------------------------------------------------
// Launcher

Launcher::Launcher(const std::string& team)
    : WEAPON(weapon_folder(team, "launcher"), "launcher.png"), bullet(PATH / "assets" / "laser" / "grenade.png"),
      slider(doubled(PATH / "assets" / "weapons" / "UI" / "force.png", false)),
      bar(doubled(PATH / "assets" / "weapons" / "UI" / "ForceBar.png", true))
{
    empty_image = plat::Surface::load(path / "launcher_alternate.png");
    const Pivot& p = TEAM.at(team).launcher_pivot;
    pivot = {p.x, p.y};
    end = {1.2, 0.5};
    cooldown = 500;
    magazine_max = 1;
}

// A launcher dropped mid-charge takes its charging loop with it.
Launcher::~Launcher() { silence(); }

// Charging is a chain of events: while the key is held, each CHARGING event posts the next one
// with a higher value, and the first that finds the key released, the value above 2 or the holder
// locked fires instead. The charge travels in the payload; factor is only a copy for the gauge.
void Launcher::handle(const plat::Event& event, Player& owner, Game& game)
{
    const ChargingEvent* charge = charging_for(event, this);
    if (!charge)
        return;
    const std::uint32_t now = match_clock::now();
    if (last_fire_time + cooldown >= now)
        return;
    const double v = charge->value;
    inventory& hands = *owner.weapon_manager;
    // The limit is tested on the incoming value, so the last step may pass it: from 0 with
    // game.serialized at 1, 63 steps reach 2.016 and the next event fires. The zoom falls from 1
    // to about 0.4 in three steps.
    if (owner.controls.is_held(Control::interact) && v <= 2 && !owner.lock) {
        // Zooming out while charging shows where a long throw will land.
        if (hands.zoom_factor > 0.5)
            hands.zoom_factor -= 0.2;
        const double next = v + 0.032 * game.serialized;
        auto payload = std::make_unique<ChargingEvent>();
        payload->weapon = self();
        payload->value = next;
        plat::post_event(CHARGING, std::move(payload));
        lock = true;
        factor = next;
        if (!chargingsound)
            chargingsound = MixeurAudio::play_until_Stop(sound("weapon_charge.wav"), 1.5);
        return;
    }
    // Released: the key was let go, the charge is full, or the turn ended mid-charge.
    hands.zoom_factor = 1;
    last_fire_time = now;
    // A charge of 1 throws with force v0 and speed 1.2; a charge of 2 doubles the force and gives
    // speed 1.5, before Grenade's own factor of 0.7.
    fire(owner, game, v0 * v, 0.3 * v + 0.9);
    lock = false;
    magazine -= 1;
    if (magazine <= 0)
        post_endturn(&owner);
    silence();
}

// Clearing the handle makes a second call do nothing and lets the next charge start a new loop.
void Launcher::silence()
{
    if (chargingsound) {
        chargingsound();
        chargingsound = nullptr;
    }
}

void Launcher::fire(Player& owner, Game& game, double force, double speed)
{
    const Vec2 start = front_point(owner.right_direction);
    // Weak throws keep the full blast, as the ratio never drops below 1. At twice v0 the
    // knock-back doubles, but the radius stops at 1.4 times rayon.
    const double charge = std::max(force / v0, 1.0);
    const double radius = rayon * std::min(charge, 1.4);
    game.partie->mobs.add(std::make_shared<Grenade>(start, projectile_size, bullet, radius, force == 0 ? v0 : force,
                                                    repulsion_factor * charge, speed, angle, owner.right_direction,
                                                    &owner));
    MixeurAudio::play_effect(sound("rocket_launch.wav"), 1.5);
    add_sparks(game, start);
}

void Launcher::reload()
{
    magazine = 1;
    factor = 0.1;
}

void Launcher::update(Vec2 pos, bool right, double aim, bool holder_lock)
{
    show(magazine == 0);
    WEAPON::update(pos, right, aim, holder_lock);
}

void Launcher::drawUI()
{
    plat::Surface& hud = Camera::_screen_UI;
    if (!hud.valid()) // a match stepped without a screen
        return;
    hud.blit(bar, 10, hud.height() - bar.height() - 10);
    // A factor of 2 fills the gauge, which spans 0.75 of the bar: a bar 200 wide at factor 1 gets
    // a slider 75 wide.
    hud.blit(slider.scaled(plat::trunc_px(bar.width() * (factor / 2) * 0.75), slider.height()), 42,
             hud.height() - 20 - 10);
}

// ---------------------------------------------------------------------------------------------
// Chainsaw

Chainsaw::Chainsaw(const std::string& team)
    : WEAPON(weapon_folder(team, "chainsaw"), "chainsaw.png"), flamethrower(team == "perso_2"),
      slider(doubled(PATH / "assets" / "weapons" / "UI" / "energy.png", true)),
      bar(doubled(PATH / "assets" / "weapons" / "UI" / "EnergyBar.png", true))
{
    empty_image = plat::Surface::load(path / "chainsaw_alternate.png");
    const Pivot& p = TEAM.at(team).melee_pivot;
    pivot = {p.x, p.y};
    end = {1.3, 0.5};
    cooldown = 100;
    magazine_max = 15;
}

// A chainsaw dropped while idling takes its idle loop with it.
Chainsaw::~Chainsaw() { stop_idle(); }

void Chainsaw::fire(Player& owner, Game& game, double, double)
{
    const bool right = owner.right_direction;
    const Vec2 blade = front_point(right);
    auto impact = std::make_unique<ImpactEvent>();
    impact->x = blade.x;
    impact->y = blade.y;
    impact->radius = rayon;
    impact->multiplicator_repulsion = multiplicator_repulsion;
    impact->damage = damage;
    impact->friendly_fire = false;
    // The blade digs through ground, never under the feet of the one it hurts.
    impact->player_cancel = true;
    plat::post_event(IMPACT, std::move(impact));

    magazine -= 1;
    if (magazine <= 0) {
        magazine = 0;
        post_endturn(&owner);
    }

    // The hit sound has its own waiting time, apart from the weapon's cooldown, so quick hits do
    // not each restart it.
    const std::uint32_t now = match_clock::now();
    if (last_hit_sound_time + sound_cooldown < now) {
        last_hit_sound_time = now;
        stop_idle(); // the next update starts the idle loop again
        MixeurAudio::play_effect(path / "hit_melee.wav", 0.5);
    }

    // Length 3 along the aim, with y negated because the screen's y points down: facing right,
    // angle 0 gives (3, 0) and pi / 2 gives (0, -3).
    const Vec2 along_aim{3 * (right ? std::cos(angle) : -std::cos(angle)), -3 * std::sin(angle)};
    auto& particles = game.partie->group_particle;
    for (int i = 0; i < 5; ++i) {
        if (flamethrower)
            particles.add(std::make_shared<Particule>(5, blade, 1, along_aim, 1, plat::Color{255, 170, 0}, false,
                                                      std::pair{15, 15}, "particle_round"));
        particles.add(std::make_shared<Particule>(2, blade, 1, Vec2{0, -1}, 5, plat::Color{255, 255, 255}, false,
                                                  std::pair{4, 4}));
    }
}

// The idle loop runs only while the holder is not locked. An empty handle means no loop is
// playing, so at most one is started.
void Chainsaw::update(Vec2 pos, bool right, double aim, bool holder_lock)
{
    WEAPON::update(pos, right, aim, holder_lock);
    // Chosen after placing, so an empty saw shows its picture one frame late.
    show(magazine == 0);
    if (!holder_lock && !idle_sound)
        idle_sound = MixeurAudio::play_until_Stop(path / "idle_melee.wav", 1.2);
    else if (holder_lock)
        stop_idle();
}

void Chainsaw::clean() { stop_idle(); }

void Chainsaw::silence() { stop_idle(); }

// The handle must be cleared after the stop, since update() reads it to decide whether to start
// the loop again.
void Chainsaw::stop_idle()
{
    if (idle_sound) {
        idle_sound();
        idle_sound = nullptr;
    }
}

void Chainsaw::drawUI()
{
    plat::Surface& hud = Camera::_screen_UI;
    if (!hud.valid()) // a match stepped without a screen
        return;
    hud.blit(bar, 10, hud.height() - bar.height() - 10);
    // The share of the magazine still left: 9 of 15 gives 0.6, so a bar 200 wide gets a slider 91
    // wide after truncation.
    const double left = static_cast<double>(magazine) / magazine_max;
    hud.blit(slider.scaled(plat::trunc_px(bar.width() * left * 0.765), slider.height()), 40, hud.height() - 16 - 10);
}
