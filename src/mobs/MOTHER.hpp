#pragma once
// Moving bodies. MOB holds a body's rectangle and velocity, applies gravity and friction on the
// GRAVITY event, and moves a character through the terrain in sub-steps of a quarter of its width
// with a mask-based response: landing with step-up, side pass, bounce, ceiling slide and push-out.
// Projectiles keep the fields and the per-frame entry point but fly along their own curves.
//
// Bodies live in shared_ptrs owned by the match's groups; create one with make_shared and add it
// to its group. A body killed from its groups may still be named by a queued event.
#include "platform/Events.hpp"
#include "platform/Mask.hpp"
#include "platform/MaskLayers.hpp"
#include "platform/Sprite.hpp"
#include "input/Axis.hpp"
#include "values/Vec2.hpp"

#include <optional>
#include <stdexcept>
#include <vector>

class Game;

// A rectangular, completely filled collision part at an offset from its owner's top-left.
class BodyPartSprite {
public:
    // The offset's components are taken to their ceilings; the size is truncated to whole pixels.
    BodyPartSprite(Vec2 pos, Vec2 size);

    // Whether the part, with its owner's top-left at `pos`, overlaps the target's mask.
    // Throws std::invalid_argument when the target has no mask.
    bool collide(Vec2 pos, const plat::Sprite& target) const;
    // An overlapping point in the part's own coordinates, or nothing.
    std::optional<plat::Point> collide_point(Vec2 pos, const plat::Sprite& target) const;
    // (A(x+1, y) - A(x-1, y), A(x, y+1) - A(x, y-1)) with A the overlap area at offset (x, y):
    // points away from the solid; zero without contact within one pixel.
    Vec2 collide_normal(Vec2 pos, const plat::Sprite& target) const;

    int x = 0; // offset from the owner's top-left
    int y = 0;
    plat::Mask mask;
};

class MOB : public plat::Sprite {
public:
    // The rectangle at `pos` (truncated) with `size`; width at least 4 pixels.
    MOB(Vec2 pos, Vec2 size);
    ~MOB() override = default;

    // One frame: moves unless a phantom. Returns what `move` returns (projectiles: the unit vector
    // of the frame's motion, or nothing once they hit).
    virtual std::optional<Vec2> update(Game& game);
    // Characters answer true: the match tells them from projectiles by it.
    virtual bool is_player() const { return false; }
    // One frame of motion for a character.
    virtual std::optional<Vec2> move(Game& game);
    // Gravity and friction on GRAVITY; every other event is ignored.
    virtual void handle(const plat::Event& event, Game& game);
    // One frame of gravity and friction with frame factor f: what GRAVITY does.
    void fall(double f);
    // Corrects one sub-step d of length i against the solid; the displacement to apply.
    virtual Vec2 collide_reaction(Vec2 d, double i, const plat::Sprite& target, double serialized);

    // The solid a character moves through this frame: the terrain's mask with every other
    // character of `others` that is neither a phantom nor invisible drawn in.
    template <class Range>
    void build_solid(const plat::Sprite& terrain, const Range& others, plat::Sprite& solid) const
    {
        solid.rect = plat::Rect(0, 0, terrain.rect.w, terrain.rect.h);
        plat::MaskLayers& layers = solid_layers();
        layers.reset(solid.mask, terrain.mask);
        for (const auto& other : others)
            if (other.get() != this && !other->phatom && other->visible)
                layers.draw(solid.mask, other->mask, other->rect.x, other->rect.y);
    }
    // One frame of motion through a given solid with frame factor f (what `move` does once it has
    // built the solid from the match).
    void move_through(const plat::Sprite& solid, double f);

    bool phatom = false;
    Vec2 inertia;
    Axis x_axis;
    Axis y_axis;
    double speed = 5;
    double actual_speed = 0;
    double gravity = 0.05;
    double life_multiplicator = 0;
    bool grounded = false;
    BodyPartSprite body_mask;
    BodyPartSprite feet;
    BodyPartSprite head;
    BodyPartSprite side_mask;

    // Sub-step lengths for a displacement of length `length`: q = w // 4 repeated, then the rest.
    static void sub_steps(double length, int width, std::vector<double>& out);

protected:
    // Every character rebuilds the solid each frame; the map copy behind it is what costs, so one solid
    // is kept between moves and only the rows the characters covered are put back.
    static plat::MaskLayers& solid_layers();
    static plat::Sprite& shared_solid();
    Vec2 topleft() const { return {static_cast<double>(rect.x), static_cast<double>(rect.y)}; }
};
