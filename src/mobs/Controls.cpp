/*
 * Ties the match's controls to the keyboard's bindings through one table indexed by Control. The
 * held bits and the key roles both follow that order, so moving an entry changes what each of them
 * means.
 */
#include "mobs/Controls.hpp"

#include "input/Keyboard.hpp"


namespace {

const std::array<const Key*, control_count>& bindings()
{
    static const std::array<const Key*, control_count> table{
        &Keyboard::right, &Keyboard::left,  &Keyboard::up,       &Keyboard::down,     &Keyboard::jump,
        &Keyboard::interact, &Keyboard::pause, &Keyboard::end_turn, &Keyboard::inventory};
    return table;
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
    // Aliases come after all main keys, so a keycode that is both counts as the main key. The
    // alias of left gives 1 + 9 + 1 = 11.
    for (int i = 0; i < control_count; ++i)
        if (keycode != -1 && bindings()[static_cast<std::size_t>(i)]->alias == keycode)
            return static_cast<std::uint8_t>(1 + control_count + i);
    return 0;
}
