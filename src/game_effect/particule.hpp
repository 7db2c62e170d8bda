#pragma once
// Short-lived visual effects: tinted dots, played sprite sheets and fading damage digits. They never
// collide and never affect play. Each one is made with make_shared, added by its emitter to the
// match's particle group, updated once per frame with the frame factor, and removed from its groups
// (kill) when its life ends; nothing else keeps a particle.
#include "platform/Color.hpp"
#include "platform/Events.hpp"
#include "platform/Sprite.hpp"
#include "values/Vec2.hpp"
#include "animation/sprite_sheet.hpp"

#include <memory>
#include <string>
#include <utility>

// val clamped to [low, high]: the minimum with high first, then the maximum with low, so low wins
// when the bounds are crossed.
double bound(double val, double low, double high);

// The digits sheet, assets/UI/numbers.png in 10 x 11 tiles, loaded on first use and shared: the
// numbers 0 to 9 and their one-character texts map to frames 0 to 9, "%" to frame 10.
sprite_sheet& SP();

// What the three kinds share: a sprite moving in a straight line, whole pixels at a time.
class ParticuleBase : public plat::Sprite {
public:
    // One frame with the frame factor; the particle kills itself when its life is over.
    virtual void update(double serialized) = 0;
    // GRAVITY takes 9.81 / speed off the y of a gravity-flagged particle's direction; every other
    // event, and a still particle, is left alone. The match passes no events to particles, so in play
    // directions never change.
    virtual void handle(const plat::Event& event);
    // The rectangle moves by direction * speed * serialized, truncated toward zero on each axis, so a
    // step below one pixel on an axis leaves that axis alone.
    void move(double serialized);

    Vec2 direction;
    double speed = 0;
    bool gravity = false;
};

// A small tinted picture (a square or a round dot) that lives for a few frames.
class Particule final : public ParticuleBase {
public:
    // lifetime in frames at 60 fps (randomised by +-10 %); position the centre of the spawn, spread
    // horizontally over [-range, range - 1] with range >= 1; direction jittered left and up; form the
    // stem of a picture under assets/ (".png" added), scaled to size, turned 0 to 89 degrees and tinted
    // a slightly different, darker shade of teinte for every particle.
    Particule(double lifetime, Vec2 position, int range, Vec2 direction, double speed, plat::Color teinte,
              bool gravity = false, std::pair<int, int> size = {3, 3}, const std::string& form = "particle");

    // Dies once lifetime is below zero; otherwise lifetime drops by serialized and it moves.
    void update(double serialized) override;

    double lifetime;
    Vec2 position; // the creation top-left
};

// A sprite sheet played once at a steady pace, whatever the frame rate (explosions, the kraken).
class AnimatedParticule final : public ParticuleBase {
public:
    // spritesheet is already configured to the wanted frame size and may be shared; lifetime is in
    // updates, compared with the frame counter; position is the top-left, spread over [-range, range - 1].
    AnimatedParticule(std::shared_ptr<sprite_sheet> spritesheet, double lifetime, Vec2 position, int range,
                      Vec2 direction, double speed, bool gravity);

    // The sheet frame at the counter truncated to a whole number (wrapping past the sheet's end).
    plat::Surface& image() override;
    // Dies once the counter has reached lifetime; otherwise the counter advances by dframe (not scaled
    // by the frame factor) and it moves.
    void update(double serialized) override;

    std::shared_ptr<sprite_sheet> spritesheet;
    double lifetime;
    Vec2 position;
    double frame = 0;
    double dframe;

private:
    // The frame on show, copied from the sheet only when it changes: the sheet is shared, and drawing
    // wants a picture of our own.
    const plat::Surface* shown_ = nullptr;
    std::pair<int, int> shown_size_;
};

// One damage digit (or "%") that drifts and fades out over its lifetime.
class textParticle final : public ParticuleBase {
public:
    // lifetime in updates; position the top-left; text a key of SP; size truncated to whole pixels.
    textParticle(int lifetime, std::pair<int, int> position, Vec2 direction, double speed, const std::string& text,
                 std::pair<double, double> size);

    // Dies once time is below zero; otherwise time drops by one, the picture's alpha follows
    // time / lifetime and it moves. With lifetime L it shows for L - 1 updates, is invisible for two
    // and is removed at update L + 2.
    void update(double serialized) override;
    // Digits ignore every event, gravity included.
    void handle(const plat::Event& event) override;

    int lifetime;
    std::pair<int, int> position;
    std::string text;
    int time;
};
