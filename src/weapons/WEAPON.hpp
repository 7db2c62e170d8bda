#pragma once
// The three weapons every character carries: the automatic rifle (Auto), the charged grenade
// launcher (Launcher) and the chainsaw (Chainsaw), on their common base WEAPON. A weapon is a sprite
// drawn in its holder's hands, turned about a pivot to the aim and mirrored with the facing; it fires
// on CHARGING events addressed to it and draws its ammunition gauge on the HUD. Weapons live in
// shared_ptrs owned by their holder's inventory; a queued CHARGING event may still name one.
#include "platform/Events.hpp"
#include "platform/Sprite.hpp"
#include "tools/Vec2.hpp"
#include "tools/constant.hpp"
#include "tools/sprite_sheet.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Game;
class Player;

class WEAPON : public plat::Sprite {
public:
    // path: the weapon's asset folder; image_name: its picture in that folder.
    WEAPON(const std::filesystem::path& path, const std::string& image_name);
    ~WEAPON() override = default;

    // Reacts to CHARGING events addressed to this weapon (the rifle's trigger is this base one).
    virtual void handle(const plat::Event& event, Player& owner, Game& game);
    // One shot. force and speed matter to the launcher only.
    virtual void fire(Player& owner, Game& game, double force = 0, double speed = 0);
    virtual void reload();
    // Every frame for the weapon in hand: pos the holder's centre, right its facing, angle the aim,
    // lock the holder's lock. Draws the gauge on Camera::_screen_UI while visible.
    virtual void update(Vec2 pos, bool right, double angle, bool lock);
    // Put away: only the chainsaw stops its idle loop.
    virtual void clean() {}
    virtual void drawUI() {}

    plat::Surface real_image;
    plat::Surface icon;
    Vec2 pivot{1.0 / 3.0, 0.5};
    Vec2 end{1.2, 0.5};
    Vec2 end_offset;
    plat::Rect real_rect;
    double l;
    int magazine = 0;
    int magazine_max = 0;
    double angle = 0;
    double angle_spread;
    bool lock = false;
    std::uint32_t cooldown = 0;

protected:
    // Places the image in the hands for this frame (steps 1 to 6 of the placement).
    void place(Vec2 pos, bool right, double angle);
    std::uint32_t last_fire_time = 0;
};

// Registration order is the inventory's order: rifle, launcher, chainsaw.
using WeaponFactory = std::function<std::shared_ptr<WEAPON>(const std::string& team)>;
const std::vector<WeaponFactory>& _list_weapon();

class Auto final : public WEAPON { /* see WEAPON.cpp */ public: explicit Auto(const std::string& team); };
class Launcher final : public WEAPON { public: explicit Launcher(const std::string& team); };
class Chainsaw final : public WEAPON { public: explicit Chainsaw(const std::string& team); };
