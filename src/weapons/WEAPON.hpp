#pragma once
// The three weapons every character carries: the automatic rifle (Auto), the charged grenade
// launcher (Launcher) and the chainsaw (Chainsaw), on their common base WEAPON. A weapon is a sprite
// drawn in its holder's hands, turned about a pivot to the aim and mirrored with the facing; it fires
// on CHARGING events addressed to it and draws its ammunition gauge on the HUD. Weapons live in
// shared_ptrs owned by their holder's inventory; a queued CHARGING event may still name one.
#include "platform/Events.hpp"
#include "platform/Sprite.hpp"
#include "values/Vec2.hpp"
#include "game/constant.hpp"
#include "animation/sprite_sheet.hpp"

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

    // Reacts to CHARGING events addressed to this weapon: the rifle's and the chainsaw's trigger,
    // a shot whenever the cooldown has passed.
    virtual void handle(const plat::Event& event, Player& owner, Game& game);
    // One shot. force and speed matter to the launcher only.
    virtual void fire(Player& owner, Game& game, double force = 0, double speed = 0) = 0;
    virtual void reload();
    // Every frame for the weapon in hand: pos the holder's centre, right its facing, angle the aim,
    // lock the holder's lock. Draws the gauge on Camera::_screen_UI while visible.
    virtual void update(Vec2 pos, bool right, double angle, bool lock);
    // Put away: only the chainsaw stops its idle loop.
    virtual void clean() {}
    // Stops every sound the weapon keeps looping: its holder has left the match, and no later frame
    // of the holder's will come to stop it.
    virtual void silence() {}
    virtual void drawUI() {}

    // The asset folder the pictures and the chainsaw's sounds come from.
    std::filesystem::path path;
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
    // When it last fired, in the match's ms.
    std::uint32_t fired_at() const { return last_fire_time; }
    // How far a charge has come; 0 for a weapon that does not charge.
    virtual double charge() const { return 0; }

protected:
    // Places the image in the hands for this frame (steps 1 to 6 of the placement).
    void place(Vec2 pos, bool right, double angle);
    // real_image becomes the loaded or the empty picture.
    void show(bool empty);
    // The point in front of the holder where grenades start and the blade cuts: further ahead when
    // facing left, because the mirrored picture's pivot sits further back.
    Vec2 front_point(bool right) const;
    // Five light sparks flying from `at` toward the world's origin.
    static void add_sparks(Game& game, Vec2 at);
    // This weapon as a queued event's payload names it; empty when it is not held by a shared_ptr.
    std::shared_ptr<WEAPON> self();

    std::uint32_t last_fire_time = 0;
    plat::Surface full_image;
    plat::Surface empty_image;

private:
    bool shown_empty_ = false;
};

// Registration order is the inventory's order: rifle, launcher, chainsaw.
using WeaponFactory = std::function<std::shared_ptr<WEAPON>(const std::string& team)>;
const std::vector<WeaponFactory>& _list_weapon();

// The automatic rifle: light bullets, one per frame while the trigger is held, 16 a turn.
class Auto final : public WEAPON {
public:
    explicit Auto(const std::string& team);

    // One bullet, slightly spread, from the muzzle.
    void fire(Player& owner, Game& game, double force = 0, double speed = 0) override;
    void update(Vec2 pos, bool right, double angle, bool lock) override;
    // Up to seven animated bullets in the bottom-left corner of the HUD.
    void drawUI() override;

    std::filesystem::path bullet;
    double v0 = 100;
    double rayon = 5;
    std::unique_ptr<sprite_sheet> bullet_UI;
};

// The grenade launcher: held, it charges for about a second (the camera zooms out meanwhile) and
// throws further and harder the longer it charged; one grenade a turn.
class Launcher final : public WEAPON {
public:
    explicit Launcher(const std::string& team);
    ~Launcher() override;

    // Charges while the fire key stays down, and throws on release or at full charge.
    void handle(const plat::Event& event, Player& owner, Game& game) override;
    void fire(Player& owner, Game& game, double force = 0, double speed = 0) override;
    // One grenade, and the gauge back to its start.
    void reload() override;
    // Stops the charging loop.
    void silence() override;
    void update(Vec2 pos, bool right, double angle, bool lock) override;
    // The force bar with its slider at the charge reached.
    void drawUI() override;
    double charge() const override { return factor; }

    std::filesystem::path bullet;
    double v0 = 50;
    double rayon = 50;
    double repulsion_factor = 1;
    std::function<void()> chargingsound; // stops the charging loop; empty when it is not playing
    double factor = 0.1;
    plat::Surface slider;
    plat::Surface bar;
};

// The chainsaw: cuts the ground at arm's length and hurts everyone within reach but its holder, ten
// cuts a second at most, 15 a turn. Crews of perso_2 also throw flames with it.
class Chainsaw final : public WEAPON {
public:
    explicit Chainsaw(const std::string& team);
    ~Chainsaw() override;

    // One cut at the blade: an impact, sparks, and flames for the crews that have them.
    void fire(Player& owner, Game& game, double force = 0, double speed = 0) override;
    // Also runs the idle loop while its holder's turn lasts.
    void update(Vec2 pos, bool right, double angle, bool lock) override;
    void clean() override;
    void silence() override;
    // The energy bar with its slider at the cuts left.
    void drawUI() override;

    // When the hit sound last played (ms); it plays at most once every sound_cooldown.
    std::uint32_t last_hit_sound() const { return last_hit_sound_time; }

    double rayon = 35;
    double damage = 3;
    double multiplicator_repulsion = 0.25;
    std::uint32_t sound_cooldown = 1000;
    std::function<void()> idle_sound; // stops the idle loop; empty when it is not playing
    bool flamethrower = false;
    plat::Surface slider;
    plat::Surface bar;

private:
    void stop_idle();

    std::uint32_t last_hit_sound_time = 0;
};
