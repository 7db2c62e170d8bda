#include "menu_main/menu_main.hpp"

#include "game/Game.hpp"
#include "render/WindowMode.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"

#include <algorithm>
#include <array>
#include <string>

using vellum::Button;
using vellum::Menu;
using vellum::Menu_Manager;
using vellum::Vector2;

namespace menu_main {

namespace {

constexpr int step_count = 11;
constexpr double step_y = 0.575;

// One volume scale: its steps' names and centres, its cursor and the volume it sets.
struct Scale {
    const char* step_prefix;
    const char* cursor;
    std::array<double, step_count> centres_x;
    double* volume;
};

const std::array<Scale, 2>& scales()
{
    static const std::array<Scale, 2> table{{
        {"effects_volume",
         "effects_cursor",
         {0.2464, 0.2687, 0.2895, 0.3104, 0.3312, 0.352, 0.3729, 0.3937, 0.4145, 0.4353, 0.457},
         &MixeurAudio::volume_effect},
        {"music_volume",
         "music_cursor",
         {0.54, 0.5624, 0.5833, 0.6041, 0.6249, 0.6458, 0.6666, 0.6874, 0.7083, 0.7291, 0.751},
         &MixeurAudio::volume_musique},
    }};
    return table;
}

// The ends of a scale are wider pieces; their cursor leans 3 pixels inwards so it stays on the rail.
struct StepLook {
    const char* picture;
    Vector2 scale;
    Vector2 cursor_position;
};

StepLook step_look(int n)
{
    if (n == 0)
        return {"leftslide0.png", Vector2(4.58, 4.58), Vector2(3, 0)};
    if (n == step_count - 1)
        return {"rightslide0.png", Vector2(4.58, 4.58), Vector2(-3, 0)};
    return {"middleslide0.png", Vector2(4.07, 4.58), Vector2(0, 0)};
}

// The window's mode, named on its plank ("Full screen" or "Window"); a click switches it, as F11 does.
class ModeButton final : public SheetButton {
public:
    explicit ModeButton(Menu_Manager& manager)
        : SheetButton("display_mode", PATH / "assets/menu/settings/displaymode.png", 96, 28, 2, manager)
    {
    }
    void show_mode(bool full_screen) { show(full_screen ? 0 : 1); }
};

bool full_screen_now()
{
    return GAME && GAME->window_mode ? GAME->window_mode->full_screen() : render::WindowMode::saved_full_screen(PATH);
}

// Puts the scale's cursor over step n, found by its name.
void place_cursor(const Menu& menu, const Scale& scale, int n)
{
    auto step = std::dynamic_pointer_cast<CursorButton>(menu.get_sprite(scale.step_prefix + std::to_string(n)));
    auto cursor = menu.get_sprite(scale.cursor);
    const plat::Point centre = step->rect.center();
    cursor->set_position(Vector2(centre.x, centre.y) + step->cursor_position);
}

} // namespace

void build_settings(Menu& menu)
{
    Menu_Manager& m = menu.manager();
    const std::filesystem::path dir = PATH / "assets/menu/settings";
    const std::string click = button_sound().string();

    // The cursors follow the volumes in memory, which the main menu has just read from the file.
    // A volume is kept within 0 to 1 by the mixer's load; the clamp only keeps a stray value on the scale.
    menu.set_setup([&menu] {
        for (const Scale& scale : scales())
            place_cursor(menu, scale, std::clamp(static_cast<int>(*scale.volume * 10), 0, step_count - 1));
        // F11 may have switched the mode since the screen was last shown.
        std::dynamic_pointer_cast<ModeButton>(menu.get_sprite("display_mode"))->show_mode(full_screen_now());
    });

    auto add = [&](auto widget, Vector2 scale, Vector2 centre) {
        return menu.add_sprite([&] {
            widget->set_scale(scale);
            widget->set_position(centre);
            return widget;
        });
    };
    auto picture = [&](const char* name, const char* file, Vector2 scale, Vector2 centre) {
        add(std::make_shared<vellum::sprite>(name, dir / file, m), scale, centre);
    };
    auto button = [&](const char* name, const char* file, Vector2 scale, Vector2 centre) {
        return add(std::make_shared<Button>(name, dir / file, m), scale, centre);
    };

    button("settings_bg", "green_board.png", Vector2(7.5, 7.5), Vector2(0.5, 0.5));
    button("go back", "gobackbutton.png", Vector2(2.0, 2.0), Vector2(0.18, 0.85))
        ->on_click([&menu, &m] { m.set_actual_menu(*menu.get_parent()); }, click);
    button("credits_button", "credits.png", Vector2(2.0, 2.0), Vector2(0.82, 0.85))
        ->on_click([&menu, &m] { m.set_actual_menu(menu.get_child("Credits")); }, click);

    // Every step click applies the volume at once and saves both, so the click sound that follows
    // already plays at the new effect volume.
    for (const Scale& scale : scales())
        for (int n = 0; n < step_count; ++n) {
            const StepLook look = step_look(n);
            auto step = add(std::make_shared<CursorButton>(scale.step_prefix + std::to_string(n), dir / look.picture, m,
                                                           true, 0, look.cursor_position),
                            look.scale, Vector2(scale.centres_x[static_cast<std::size_t>(n)], step_y));
            step->on_click(
                [&menu, &scale, n] {
                    place_cursor(menu, scale, n);
                    // Step 0 is written as the integer 0, and the top of the music scale as the integer 1.
                    const bool music = scale.volume == &MixeurAudio::volume_musique;
                    const bool whole = n == 0 || (music && n == step_count - 1);
                    MixeurAudio::set_volume(music, whole ? vellum::Number(n / 10) : vellum::Number(n / 10.0));
                    MixeurAudio::update_volume();
                    MixeurAudio::save(PATH);
                },
                click);
        }

    // Placed by the setup; they take no clicks, so a click on one reaches the step beneath.
    for (const Scale& scale : scales())
        menu.add_sprite([&] {
            auto cursor = std::make_shared<Button>(scale.cursor, dir / "cursor.png", m);
            cursor->set_scale(Vector2(4.58, 4.58));
            return cursor;
        });

    picture("effects", "effectsbutton.png", Vector2(2.6, 2.6), Vector2(0.353, 0.5));
    picture("music_button", "musicbutton.png", Vector2(2.6, 2.6), Vector2(0.647, 0.5));
    picture("chain8", "chain.png", Vector2(2.0, 2.0), Vector2(0.75, 0.42));
    picture("chain7", "chain.png", Vector2(2.0, 2.0), Vector2(0.544, 0.42));
    picture("chain6", "chain.png", Vector2(2.0, 2.0), Vector2(0.25, 0.42));
    picture("chain5", "chain.png", Vector2(2.0, 2.0), Vector2(0.456, 0.42));
    picture("volume", "volumebutton.png", Vector2(4.0, 4.0), Vector2(0.5, 0.36));
    picture("chain3", "chain.png", Vector2(2.0, 2.0), Vector2(0.26, 0.27));
    picture("chain4", "chain.png", Vector2(2.0, 2.0), Vector2(0.74, 0.27));
    picture("title", "settingsbutton2.png", Vector2(4.0, 4.0), Vector2(0.5, 0.18));
    picture("chain1", "smallchain.png", Vector2(2.0, 2.0), Vector2(0.26, 0.085));
    picture("chain2", "smallchain.png", Vector2(2.0, 2.0), Vector2(0.74, 0.085));
    button("keybinds_button", "keybindsbutton.png", Vector2(4.0, 3.0), Vector2(0.5, 0.7))
        ->on_click([&menu, &m] { m.set_actual_menu(menu.get_child("Keybinds")); }, click);
    auto mode = std::make_shared<ModeButton>(m);
    add(mode, Vector2(3.0, 3.0), Vector2(0.5, 0.85));
    mode->attach_sheet();
    mode->show_mode(full_screen_now());
    mode->on_click(
        [mode = mode.get()] {
            const bool full = !full_screen_now();
            if (GAME && GAME->window_mode)
                GAME->window_mode->set_full_screen(full);
            else
                render::WindowMode::save_full_screen(PATH, full);
            mode->show_mode(full);
        },
        click);
}

} // namespace menu_main
