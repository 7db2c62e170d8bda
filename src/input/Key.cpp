#include "input/Key.hpp"

#include "platform/Sources.hpp"

#include <SDL2/SDL_keyboard.h>

namespace {

bool is_held(int code)
{
    if (code == -1)
        return false;
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(code));
    // A code without a key on this keymap cannot be held.
    return scancode != SDL_SCANCODE_UNKNOWN && plat::key_state().is_held(scancode);
}

} // namespace


bool Key::is_pressed() const { return is_held(key) || is_held(alias); }
