#include "weapons/manager.hpp"

#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "mobs/player.hpp"
#include "platform/Sources.hpp"
#include "game_manager/MatchClock.hpp"
#include "audio/MixeurAudio.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Where each icon sits around the character: rifle up-left, launcher above, chainsaw up-right.
constexpr plat::Point wheel_offsets[] = {{-20, -20}, {0, -35}, {20, -20}};
// The icons of the weapons not in hand are dimmed to this alpha (255 x 0.35, truncated).
constexpr std::uint8_t dimmed_alpha = 89;

} // namespace

inventory::inventory(const std::string& team)
{
    for (const auto& make : _list_weapon())
        weapon_list.push_back(make(team));
    index = static_cast<int>(plat::rng().randrange(0, static_cast<long long>(weapon_list.size())));
    current_weapon = weapon_list[static_cast<std::size_t>(index)];
}

void inventory::handle(const plat::Event& event, Player& owner, Game& game) { current_weapon->handle(event, owner, game); }

void inventory::reload()
{
    for (auto& weapon : weapon_list)
        weapon->reload();
}

void inventory::silence()
{
    for (auto& weapon : weapon_list)
        weapon->silence();
}

bool inventory::can_switch(const Player& owner) const
{
    if (owner.lock || current_weapon->lock)
        return false;
    // The rifle may go back only before its first shot, the chainsaw before its eighth cut: a turn
    // is one weapon's, not the best of several.
    if (dynamic_cast<const Auto*>(current_weapon.get()))
        return current_weapon->magazine >= current_weapon->magazine_max;
    if (dynamic_cast<const Chainsaw*>(current_weapon.get()))
        return current_weapon->magazine > current_weapon->magazine_max / 2;
    return true;
}

void inventory::update(Player& owner, Game& game)
{
    const std::uint32_t now = match_clock::now();
    const Controls& controls = owner.controls;
    const bool wheel_open = controls.is_held(Control::inventory);

    if (controls.is_held(Control::interact) && !owner.lock && !current_weapon->lock && !owner.input_lock) {
        auto payload = std::make_unique<ChargingEvent>();
        payload->weapon = current_weapon;
        payload->value = 0.1;
        plat::post_event(CHARGING, std::move(payload));
    }

    if (wheel_open && can_switch(owner))
        select(now);

    if (wheel_open && !owner.lock) {
        y_axis.update(controls.is_held(Control::up), controls.is_held(Control::down));
        x_axis.update(controls.is_held(Control::right), controls.is_held(Control::left));
        if (can_switch(owner))
            draw_wheel(owner);
        else
            MixeurAudio::play_effect(PATH / "assets" / "sound" / "error.wav", 1);
    }

    using std::numbers::pi;
    angle = std::clamp(angle + owner.y_axis.get() * 0.05 * game.serialized, -pi / 2, pi / 2);

    current_weapon->update(Vec2{static_cast<double>(owner.rect.centerx()), static_cast<double>(owner.rect.centery())},
                           owner.right_direction, angle, owner.lock);
    current_weapon->visible = visible && owner.visible;
}

void inventory::select(std::uint32_t now)
{
    // The raw values, as earlier frames left them: the wheel remembers its last direction.
    const Vec2 v{x_axis.value(), y_axis.value()};
    const auto theta = v.arg();
    if (!theta || last_switch_time + cooldown >= now)
        return;
    last_switch_time = now;
    using std::numbers::pi;
    if (*theta >= 0 && *theta < pi / 4)
        index = 2;
    else if (*theta > 3 * pi / 4 && *theta <= pi)
        index = 0;
    else if (*theta >= pi / 4 && *theta <= 3 * pi / 4)
        index = 1;
    // Pointing down keeps the weapon, though it is still put away and taken again.
    current_weapon->clean();
    current_weapon = weapon_list[static_cast<std::size_t>(index)];
}

void inventory::draw_wheel(const Player& owner) const
{
    plat::Surface& hud = Camera::_screen_UI;
    if (!hud.valid()) // a match stepped without a screen
        return;
    const plat::Point on_screen = Camera::to_absolute(owner.rect.centerx(), owner.rect.centery());
    const double cx = on_screen.x * static_cast<double>(hud.width()) / ScreenSize::resolution.x.as_double();
    const double cy = on_screen.y * static_cast<double>(hud.height()) / ScreenSize::resolution.y.as_double();
    for (std::size_t i = 0; i < weapon_list.size() && i < std::size(wheel_offsets); ++i) {
        plat::Surface icon = weapon_list[i]->icon.copy();
        icon.set_alpha(weapon_list[i] == current_weapon ? std::uint8_t{255} : dimmed_alpha);
        plat::Rect at = icon.get_rect();
        at.set_center(cx + wheel_offsets[i].x, cy + wheel_offsets[i].y);
        hud.blit(icon, at.x, at.y);
    }
}
