#pragma once
// The key-binding menu's pieces: the table of bindable keys and their pictures, and the key slot.
#include "menu_main/menu_main.hpp"
#include "animation/sprite_sheet.hpp"

#include "vellum/ScrollableBox.hpp"

#include <SDL2/SDL_keycode.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace menu_main {

// The keys that can be bound, in the order of their pictures in the key sheet.
inline constexpr std::array<SDL_Keycode, 52> bindable_keys{
    SDLK_a, SDLK_b, SDLK_c, SDLK_d, SDLK_e, SDLK_f, SDLK_g, SDLK_h, SDLK_i, SDLK_j, SDLK_k, SDLK_l, SDLK_m,
    SDLK_n, SDLK_o, SDLK_p, SDLK_q, SDLK_r, SDLK_s, SDLK_t, SDLK_u, SDLK_v, SDLK_w, SDLK_x, SDLK_y, SDLK_z,
    SDLK_0, SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_5, SDLK_6, SDLK_7, SDLK_8, SDLK_9,
    SDLK_EXCLAIM, SDLK_COMMA, SDLK_SEMICOLON, SDLK_LALT, SDLK_BACKSPACE, SDLK_LCTRL, SDLK_COLON, SDLK_RETURN,
    SDLK_ESCAPE, SDLK_LSHIFT, SDLK_SPACE, SDLK_TAB, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_UP,
};

// Key code to picture number in the key sheet; only these keys can be bound.
inline const std::map<int, int> DICO = [] {
    std::map<int, int> table;
    for (std::size_t i = 0; i < bindable_keys.size(); ++i)
        table.emplace(bindable_keys[i], static_cast<int>(i));
    return table;
}();

// One key slot: shows the key held by one field (main key or alias) of one binding of Keyboard and,
// after a click, waits for a new key. The slot lives in the menu's panel and finds its fellow slots
// there; the binding it edits is one of Keyboard's static members, which outlive it.
class KeySlot final : public vellum::Button {
public:
    using SoundPlayer = std::function<void(const std::filesystem::path&, double)>;

    // field: the `key` or `alias` member of a Keyboard binding. sheet: the key pictures, already at
    // the slot's size and keyed by DICO; slots may share it.
    KeySlot(std::string name, vellum::Menu_Manager& manager, int& field, std::shared_ptr<sprite_sheet> sheet,
            vellum::ScrollableBox& panel);

    // Scales as a button, then brings the key pictures to the new size.
    void set_scale(vellum::Vector2 sca, bool TopLeft = false) override;

    std::shared_ptr<sprite_sheet> spritesheet;
    // True while the slot waits for a key.
    bool active = false;
    // Plays the capture's sounds (accepted, refused); MixeurAudio's player in the game.
    SoundPlayer play_effect;

private:
    void clicked();
    void key_pressed(SDL_Keycode code);
    void follow_binding();

    int& field_;
    vellum::ScrollableBox& panel_;
    // What the picture shows now: the key, and whether it is the pulsing picture of a capture.
    std::optional<int> shown_field_;
    bool shown_pulsing_ = false;
};

} // namespace menu_main
