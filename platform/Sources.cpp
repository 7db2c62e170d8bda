#include "platform/Sources.hpp"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_timer.h>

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

double Random::random() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

double Random::uniform(double a, double b) { return a + (b - a) * random(); }

long long Random::randint(long long a, long long b)
{
    if (b < a)
        throw std::invalid_argument("randint: empty range");
    return std::uniform_int_distribution<long long>(a, b)(engine_);
}

long long Random::randrange(long long a, long long b)
{
    if (b <= a)
        throw std::invalid_argument("randrange: empty range");
    return std::uniform_int_distribution<long long>(a, b - 1)(engine_);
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
