#pragma once
// What the characters are told to do in one match frame: which of the match's bindings are held.
// A person fills it from the keyboard, a replay from its file; while a match frame runs, the
// bindings answer from it and never from the keyboard, so the frame is a function of its inputs.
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
// 0 is another key, 1 + c the main key of control c, 1 + control_count + c its alias.
std::uint8_t key_role(int keycode);
// The key code a role stands for with today's bindings (SDLK_UNKNOWN for another key); the
// bindings may have changed since a replay was recorded, the roles have not.
int keycode_of_role(std::uint8_t role);
inline constexpr std::uint8_t key_role_count = 1 + 2 * control_count;

// While it lives, the key-state source answers from a snapshot: a binding's keys are held exactly
// when the snapshot holds that binding, every other key is up.
class ControlledKeys final : public plat::KeyStateSource {
public:
    explicit ControlledKeys(Controls controls);
    ~ControlledKeys() override;
    ControlledKeys(const ControlledKeys&) = delete;
    ControlledKeys& operator=(const ControlledKeys&) = delete;

    bool is_held(SDL_Scancode code) override;

private:
    Controls controls_;
    plat::KeyStateSource& outer_;
};
