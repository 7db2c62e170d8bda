#pragma once
// What a side's characters are told to do in one match frame: which of the match's bindings are
// held. A person fills it from the keyboard, a replay from its file, a computer crew from its plan;
// the rules read the controls they are handed and never the keyboard.
#include "platform/Sources.hpp"

#include <array>
#include <cstdint>
#include <optional>

class Key;

// The match's bindings, in the order of Keyboard::default_bindings.
enum class Control : std::uint8_t { right, left, up, down, jump, interact, pause, end_turn, inventory };
inline constexpr int control_count = 9;

// The binding a control stands for.
const Key& binding_of(Control c);

struct Controls {
    std::uint16_t held = 0; // one bit per Control

    bool is_held(Control c) const { return (held >> static_cast<int>(c)) & 1U; }
    void set(Control c, bool on)
    {
        const auto bit = static_cast<std::uint16_t>(1U << static_cast<int>(c));
        held = static_cast<std::uint16_t>(on ? held | bit : held & ~bit);
    }
    // The bindings held on the installed key-state source now.
    static Controls from_keyboard();

    friend bool operator==(const Controls&, const Controls&) = default;
};

// A key event as the match sees it: which binding's main key or alias it was, or another key.
// 0 is another key, 1 + c the main key of control c, 1 + control_count + c its alias. A recorded
// role means the same whatever the bindings are when it is played back.
std::uint8_t key_role(int keycode);
inline constexpr std::uint8_t main_key_role(Control c) { return static_cast<std::uint8_t>(1 + static_cast<int>(c)); }
inline constexpr std::uint8_t key_role_count = 1 + 2 * control_count;
