#include "mobs/Controls.hpp"

#include "tools/Keyboard.hpp"

#include <SDL2/SDL_keyboard.h>

namespace {

const std::array<const Key*, control_count>& bindings()
{
    static const std::array<const Key*, control_count> table{
        &Keyboard::right, &Keyboard::left,  &Keyboard::up,       &Keyboard::down,     &Keyboard::jump,
        &Keyboard::interact, &Keyboard::pause, &Keyboard::end_turn, &Keyboard::inventory};
    return table;
}

bool same_key(int keycode, SDL_Scancode code)
{
    return keycode != -1 && SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(keycode)) == code;
}

} // namespace

const Key& binding_of(Control c) { return *bindings()[static_cast<std::size_t>(c)]; }

Controls Controls::from_keyboard()
{
    Controls c;
    for (int i = 0; i < control_count; ++i)
        c.set(static_cast<Control>(i), bindings()[static_cast<std::size_t>(i)]->is_pressed());
    return c;
}

std::uint8_t key_role(int keycode)
{
    for (int i = 0; i < control_count; ++i)
        if (bindings()[static_cast<std::size_t>(i)]->key == keycode)
            return static_cast<std::uint8_t>(1 + i);
    for (int i = 0; i < control_count; ++i)
        if (keycode != -1 && bindings()[static_cast<std::size_t>(i)]->alias == keycode)
            return static_cast<std::uint8_t>(1 + control_count + i);
    return 0;
}

int keycode_of_role(std::uint8_t role)
{
    if (role == 0 || role >= key_role_count)
        return SDLK_UNKNOWN;
    if (role <= control_count)
        return bindings()[role - 1U]->key;
    const int alias = bindings()[role - 1U - control_count]->alias;
    return alias == -1 ? SDLK_UNKNOWN : alias;
}

ControlledKeys::ControlledKeys(Controls controls) : controls_(controls), outer_(plat::key_state())
{
    plat::set_key_state_source(this);
}

ControlledKeys::~ControlledKeys() { plat::set_key_state_source(&outer_); }

bool ControlledKeys::is_held(SDL_Scancode code)
{
    for (int i = 0; i < control_count; ++i) {
        const Key& k = *bindings()[static_cast<std::size_t>(i)];
        if (same_key(k.key, code) || same_key(k.alias, code))
            return controls_.is_held(static_cast<Control>(i));
    }
    return false;
}
