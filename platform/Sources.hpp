#pragma once
// Time, chance, held keys and the pointer reach the game through these sources, so tests can drive them.
// The game uses the SDL-backed defaults; a test installs its own and restores the default afterwards.
#include "platform/Rect.hpp"

#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace plat {

// Milliseconds since start-up, and a way to wait.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint32_t now_ms() = 0;
    virtual void wait_ms(std::uint32_t ms) = 0;
};

// SDL's tick count and SDL_Delay.
class SdlTicks final : public TickSource {
public:
    std::uint32_t now_ms() override;
    void wait_ms(std::uint32_t ms) override;
};

// A clock that moves only when told to; waiting advances it by the waited time.
class ManualTicks final : public TickSource {
public:
    explicit ManualTicks(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t now_ms() override { return now_; }
    void wait_ms(std::uint32_t ms) override { now_ += ms; }
    void set(std::uint32_t ms) { now_ = ms; }
    void advance(std::uint32_t ms) { now_ += ms; }

private:
    std::uint32_t now_;
};

// The installed tick source (SDL's by default). Passing nullptr restores the default.
TickSource& ticks();
void set_tick_source(TickSource* source);

// Draws of our own from the engine's output, the same with every standard library: a uniform real in
// [0, 1), a whole number in [0, n) (n = 0: any 64-bit value) and a normal draw.
double unit(std::mt19937_64& engine);
std::uint64_t below(std::mt19937_64& engine, std::uint64_t n);
double normal(std::mt19937_64& engine, double mean, double spread);

// Every random draw of the game goes through this one seeded engine.
class Random {
public:
    explicit Random(std::uint64_t seed = 0x6a11u) : engine_(seed) {}
    void seed(std::uint64_t s) { engine_.seed(s); }
    // The next draw's raw value, drawn from a copy: it tells two engines' states apart and
    // changes nothing.
    std::uint64_t fingerprint() const
    {
        auto copy = engine_;
        return copy();
    }

    double random();                          // uniform in [0, 1)
    double uniform(double a, double b);       // uniform between a and b
    long long randint(long long a, long long b);   // whole number in [a, b]
    long long randrange(long long a, long long b); // whole number in [a, b)
    template <class T>
    const T& choice(const std::vector<T>& items)
    {
        if (items.empty())
            throw std::invalid_argument("Cannot choose from an empty list");
        return items[static_cast<std::size_t>(randrange(0, static_cast<long long>(items.size())))];
    }

private:
    std::mt19937_64 engine_;
};

Random& rng();

// Whether a key is held now.
class KeyStateSource {
public:
    virtual ~KeyStateSource() = default;
    virtual bool is_held(SDL_Scancode code) = 0;
};

// SDL's keyboard-state snapshot, as fresh as the last event pump.
class SdlKeyState final : public KeyStateSource {
public:
    bool is_held(SDL_Scancode code) override;
};

// Keys held by hand, for tests (pushing key events does not change SDL's key state).
class ManualKeyState final : public KeyStateSource {
public:
    bool is_held(SDL_Scancode code) override { return held_.count(code) != 0; }
    void press(SDL_Scancode code) { held_.insert(code); }
    void release(SDL_Scancode code) { held_.erase(code); }
    void release_all() { held_.clear(); }

private:
    std::set<SDL_Scancode> held_;
};

KeyStateSource& key_state();
void set_key_state_source(KeyStateSource* source);

// Where the pointer is. The game installs one that reports scene pixels; tests place it by hand.
class MouseSource {
public:
    virtual ~MouseSource() = default;
    virtual Point position() = 0;
};

// SDL's pointer position in window pixels.
class SdlMouse final : public MouseSource {
public:
    Point position() override;
};

class ManualMouse final : public MouseSource {
public:
    Point position() override { return at_; }
    void set(Point at) { at_ = at; }

private:
    Point at_;
};

MouseSource& mouse();
void set_mouse_source(MouseSource* source);

} // namespace plat
