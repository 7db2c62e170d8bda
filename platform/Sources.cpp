#include "platform/Sources.hpp"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_timer.h>

#include <cmath>

namespace plat {

std::uint32_t SdlTicks::now_ms() { return SDL_GetTicks(); }
void SdlTicks::wait_ms(std::uint32_t ms) { SDL_Delay(ms); }

namespace {
SdlTicks default_ticks;
TickSource* current_ticks = &default_ticks;
SdlKeyState default_keys;
KeyStateSource* current_keys = &default_keys;
SdlMouse default_mouse;
MouseSource* current_mouse = &default_mouse;
} // namespace

TickSource& ticks() { return *current_ticks; }
void set_tick_source(TickSource* source) { current_ticks = source ? source : &default_ticks; }

// The standard distributions are left to each library to implement, and they differ between
// versions: a seeded match would not play the same everywhere. These use the engine's exact output.
double Random::random() { return unit(engine_); }

double Random::uniform(double a, double b) { return a + (b - a) * random(); }

long long Random::randint(long long a, long long b)
{
    if (b < a)
        throw std::invalid_argument("randint: empty range");
    return a + static_cast<long long>(below(engine_, static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1));
}

long long Random::randrange(long long a, long long b)
{
    if (b <= a)
        throw std::invalid_argument("randrange: empty range");
    return a + static_cast<long long>(below(engine_, static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)));
}

double unit(std::mt19937_64& engine) { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }

std::uint64_t below(std::mt19937_64& engine, std::uint64_t n)
{
    if (n == 0) // the whole 64-bit range
        return engine();
    // Draws that fall in the incomplete last block of n are drawn again, so every value is as likely.
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % n + 1) % n;
    std::uint64_t v = engine();
    while (v > limit)
        v = engine();
    return v % n;
}

double normal(std::mt19937_64& engine, double mean, double spread)
{
    // Box-Muller on two draws; 1 - u keeps the logarithm's argument above zero.
    const double u = 1.0 - unit(engine);
    const double v = unit(engine);
    return mean + spread * std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

Random& rng()
{
    static Random engine;
    return engine;
}

bool SdlKeyState::is_held(SDL_Scancode code)
{
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return code >= 0 && code < count && state[code] != 0;
}

KeyStateSource& key_state() { return *current_keys; }
void set_key_state_source(KeyStateSource* source) { current_keys = source ? source : &default_keys; }

Point SdlMouse::position()
{
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    return {x, y};
}

MouseSource& mouse() { return *current_mouse; }
void set_mouse_source(MouseSource* source) { current_mouse = source ? source : &default_mouse; }

} // namespace plat
