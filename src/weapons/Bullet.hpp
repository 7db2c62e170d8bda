#pragma once
// Projectiles: the rifle's Bullet and the launcher's Grenade. A projectile is a body of the match's
// `mobs` group that flies along its closed-form trajectory as a function of the time since launch,
// tests for hits at small sub-steps, and on its first hit posts IMPACT, leaves an explosion, plays its
// sound and removes itself. It leaves silently through the world's sides or bottom, or far above it.
#include "mobs/MOTHER.hpp"
#include "animation/sprite_sheet.hpp"
#include "weapons/physique.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

class Player;

class Bullet : public MOB {
public:
    // pos: the launch point (fractions allowed); size: the image and hit box size; path: the image;
    // radius: the blast radius; owner: the shooter (only compared, never owned). The caller adds the
    // projectile to the match's `mobs` group.
    Bullet(Vec2 pos, std::pair<int, int> size, const std::filesystem::path& path, double radius, double force,
           double angle, bool right_direction, const Player* owner);

    std::optional<Vec2> update(Game& game) override;
    std::optional<Vec2> move(Game& game) override;
    // Projectiles ignore gravity events and the body collision response.
    void handle(const plat::Event&, Game&) override {}
    Vec2 collide_reaction(Vec2 d, double, const plat::Sprite&, double) override { return d; }

    // real_image turned clockwise on screen by `angle` radians, its rectangle centred on the top-left
    // of real_rect.
    std::pair<plat::Surface, plat::Rect> rot_center(double angle = 0) const;

    plat::Surface real_image;
    plat::Rect real_rect;
    bool right_direction;
    ::trajectoire trajectoire;
    std::uint32_t t0;
    double radius;
    std::string name;
    std::filesystem::path path_sound;
    double damage = 4;
    double multiplicator_repulsion = 0.7;
    bool friendly_fire = false;
    std::shared_ptr<sprite_sheet> particle_sprite;
    double size_particule = 0.9;
    const Player* owner;

protected:
    // The explosion a projectile leaves: its sheet, tile size and size as a fraction of the blast.
    struct Explosion {
        const char* sheet;
        int tile;
        double size_particule;
    };
    Bullet(Vec2 pos, std::pair<int, int> size, const std::filesystem::path& path, double radius, double force,
           double angle, bool right_direction, const Player* owner, const Explosion& explosion);

private:
    std::optional<Vec2> impact(Game& game, plat::Point hit);
    // Set by the first impact: a projectile explodes once, whoever still holds it.
    bool exploded_ = false;
};

class Grenade final : public Bullet {
public:
    // As a Bullet, with its knock-back factor (`repulsion`) and its time scale before the factor 0.7.
    Grenade(Vec2 pos, std::pair<int, int> size, const std::filesystem::path& path, double radius, double force,
            double repulsion, double speed, double angle, bool right_direction, const Player* owner);

    // The flight, a trail of smoke and a steady clockwise spin.
    std::optional<Vec2> update(Game& game) override;
};
