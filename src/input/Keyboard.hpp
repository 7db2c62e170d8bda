#pragma once
// The program's key bindings: ten named actions, plus any extra bindings a settings file
// brought in. Static, never instantiated; the defaults hold until the first load.
#include "input/Key.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <SDL2/SDL_keycode.h>

class Keyboard {
public:
    Keyboard() = delete;

    struct DefaultBinding {
        std::string_view name;
        int key;
        int alias;
    };
    // The bindings in declaration order, which is the order save writes them in. The first nine
    // drive a match; the last speeds a replay up.
    static constexpr std::array<DefaultBinding, 10> default_bindings{{
        {"right", SDLK_d, SDLK_RIGHT},
        {"left", SDLK_q, SDLK_LEFT},
        {"up", SDLK_z, SDLK_UP},
        {"down", SDLK_s, SDLK_DOWN},
        {"jump", SDLK_SPACE, -1},
        {"interact", SDLK_e, -1},
        {"pause", SDLK_ESCAPE, -1},
        {"end_turn", SDLK_RETURN, -1},
        {"inventory", SDLK_i, -1},
        {"fast_forward", SDLK_f, -1},
    }};

    static inline Key right{default_bindings[0].key, default_bindings[0].alias};
    static inline Key left{default_bindings[1].key, default_bindings[1].alias};
    static inline Key up{default_bindings[2].key, default_bindings[2].alias};
    static inline Key down{default_bindings[3].key, default_bindings[3].alias};
    static inline Key jump{default_bindings[4].key, default_bindings[4].alias};
    static inline Key interact{default_bindings[5].key, default_bindings[5].alias};
    static inline Key pause{default_bindings[6].key, default_bindings[6].alias};
    static inline Key end_turn{default_bindings[7].key, default_bindings[7].alias};
    static inline Key inventory{default_bindings[8].key, default_bindings[8].alias};
    static inline Key fast_forward{default_bindings[9].key, default_bindings[9].alias};

    // The line appended to data/log.txt for each binding the file holds in an unusable form.
    static constexpr std::string_view load_error_text = "Error while loading key from the settings";

    // True when `code` is the main key or alias of any binding, extra ones included.
    static bool key_used(int code);

    // Reads the bindings from data/settings.json under the game root `path`; bindings the file
    // does not mention keep their values, unknown names become extra bindings.
    static void load(const std::filesystem::path& path);

    // Writes every binding into data/settings.json under `path`, keeping the file's other members.
    // A file that cannot be written is logged as an error; the bindings in memory stay as they are.
    static void save(const std::filesystem::path& path);

    // Bindings loaded under names the game does not know, in the order they first appeared.
    static const std::vector<std::pair<std::string, Key>>& extra_bindings();

    // Back to the start-up state: the defaults and no extra bindings.
    static void reset_defaults();

private:
    static Key* named_binding(std::string_view name);
    static inline std::vector<std::pair<std::string, Key>> extras_;
};
