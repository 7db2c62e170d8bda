// The "Credits" menu: who made the game and whose work it stands on, as a list that waits a moment,
// rises one pixel per frame and starts over; entries with a link open it when clicked.
#include "menu_main/credits_menu.hpp"
#include "menu_main/menu_main.hpp"

#include "game/constant.hpp"
#include "vellum/textZone.hpp"

#include <SDL2/SDL_misc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

using vellum::Button;
using vellum::Menu;
using vellum::Menu_Manager;
using vellum::Vector2;

namespace menu_main {

#ifndef GULL_HOME_PAGE
#error "GULL_HOME_PAGE must be defined by the build (see src/CMakeLists.txt)"
#endif

std::function<void(const std::string& url)> open_url = [](const std::string& url) { SDL_OpenURL(url.c_str()); };

std::string home_page()
{
    if (*GULL_HOME_PAGE)
        return GULL_HOME_PAGE;
    // A file link: every byte of the path but the plain ones is escaped, as a URL wants it.
    std::string url = "file://";
    for (const unsigned char c : (PATH / "README.md").string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

namespace {

// The plate behind each entry, in the palette's parchment with a rim of its sand-brown, so black and
// brown lettering read over the night sky and the dark sea alike.
constexpr plat::Color plate_colour{234, 212, 170, 235};
constexpr plat::Color rim_colour{184, 111, 80, 235};
constexpr int plate_pad_x = 18;
constexpr int plate_pad_y = 6;
constexpr int plate_corner = 10;
constexpr int rim_width = 3;

// A filled rectangle with rounded corners; pixels are replaced, not blended.
void fill_rounded(plat::Surface& out, plat::Rect r, int corner, plat::Color colour)
{
    corner = std::min({corner, r.w / 2, r.h / 2});
    out.fill(colour, plat::Rect(r.x + corner, r.y, r.w - 2 * corner, r.h));
    out.fill(colour, plat::Rect(r.x, r.y + corner, r.w, r.h - 2 * corner));
    for (const int cx : {r.x + corner, r.x + r.w - corner - 1})
        for (const int cy : {r.y + corner, r.y + r.h - corner - 1})
            out.fill_disc(cx, cy, corner, colour);
}

// A plate with the lettering's margin, and where it goes relative to the lettering's picture. The
// box of a text zone is often far larger than its text, and a line may fill its width: the plate
// follows the text, not the box.
struct Plate {
    plat::Surface picture;
    plat::Point at;
};

Plate plate_for(const plat::Surface& lettering)
{
    int left = lettering.width(), top = lettering.height(), right = -1, bottom = -1;
    for (int y = 0; y < lettering.height(); ++y) {
        const std::uint8_t* row = lettering.row(y);
        for (int x = 0; x < lettering.width(); ++x)
            if (row[4 * x + 3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return {plat::Surface(1, 1, true), {0, 0}}; // nothing written, nothing to hold
    const int w = right - left + 1 + 2 * plate_pad_x;
    const int h = bottom - top + 1 + 2 * plate_pad_y;
    Plate plate{plat::Surface(w, h, true), {left - plate_pad_x, top - plate_pad_y}};
    fill_rounded(plate.picture, plat::Rect(0, 0, w, h), plate_corner, rim_colour);
    fill_rounded(plate.picture, plat::Rect(rim_width, rim_width, w - 2 * rim_width, h - 2 * rim_width),
                 plate_corner - rim_width, plate_colour);
    return plate;
}

// A line of the credits: a text zone shown on a light plate that remembers where each scroll cycle
// starts it, and the page it opens, if any.
class CreditEntry final : public vellum::textZone {
public:
    using textZone::textZone;

    void draw(plat::Surface& surface) override
    {
        const plat::Rect area = plate_area();
        surface.blit(plate_->picture, area.x, area.y);
        surface.blit(image(), rect.x, rect.y);
    }

    // Where the entry shows, in menu pixels: its plate. A click opens the link only there, as a
    // heading's box reaches down over the entry below it.
    plat::Rect plate_area()
    {
        if (!plate_)
            plate_ = plate_for(image());
        return plat::Rect(rect.x + plate_->at.x, rect.y + plate_->at.y, plate_->picture.width(),
                          plate_->picture.height());
    }

    Vector2 base_position{0.5, 0.0};
    std::optional<std::string> link;

private:
    std::optional<Plate> plate_;
};

// The go-back button of the credits; it also drives the scroll, and holds its wait counter.
class CreditsGoBack final : public Button {
public:
    using Button::Button;

    int start = 0;
};

enum class Role { heading, people, source };

// Stands for the project's home page among the links.
constexpr const char* home_link = "home page";

// One entry of the list: its role fixes its box and colour; base_y is the fraction of the surface
// height its centre starts at; link is the page it opens, home_link or none.
struct Credit {
    const char* name;
    Role role;
    double base_y;
    const char* text;
    const char* link;
};

// Everything here is made by the project itself, except the tools and fonts it uses, which are
// credited to their authors as their own licence files name them.
const std::array<Credit, 25>& credits()
{
    static const std::array<Credit, 25> list{{
        {"producers", Role::heading, 0.25, "This game was produced by:", home_link},
        {"project", Role::people, 0.31, "The Gullstrike project", nullptr},
        {"code", Role::people, 0.38, "Game code in C++20 by the project, on SDL by Sam Lantinga", nullptr},
        {"pictures", Role::people, 0.45,
         "Pictures drawn in code by the project's own asset generator, with stb by Sean Barrett", nullptr},
        {"composition", Role::people, 0.52,
         "Music composed in code by the generator, rendered with FluidSynth and a General MIDI soundfont", nullptr},
        {"synthesis", Role::people, 0.59, "Sound effects synthesised in code by the same generator", nullptr},
        {"beta-testers", Role::heading, 0.72, "Thanks to the beta-testers:", nullptr},
        {"players", Role::people, 0.76, "Everyone who plays Gullstrike and tells us what goes wrong", nullptr},
        {"music", Role::heading, 0.9, "Musics from:", nullptr},
        {"fluidsynth", Role::source, 0.93, "FluidSynth, the SoundFont synthesizer (GNU LGPL 2.1)",
         "https://www.fluidsynth.org/"},
        {"fluidr3_gm", Role::source, 1.0,
         "FluidR3_GM soundfont by Frank Wen, MIT License (Debian package fluid-soundfont-gm)",
         "https://packages.debian.org/fluid-soundfont-gm"},
        {"libsamplerate", Role::source, 1.07, "libsamplerate by Erik de Castro Lopo, which speeds the match music up",
         "https://libsndfile.github.io/libsamplerate/"},
        {"boost", Role::source, 1.14, "Boost.Interprocess, the memory the music worker shares",
         "https://www.boost.org/"},
        {"sdl_mixer", Role::source, 1.21, "SDL_mixer by Sam Lantinga, which plays every tune and sound",
         "https://github.com/libsdl-org/SDL_mixer"},
        {"sound", Role::heading, 1.33, "Sound FX from:", nullptr},
        {"libsndfile", Role::source, 1.36,
         "Synthesised by the generator, written with libsndfile by Erik de Castro Lopo",
         "https://libsndfile.github.io/libsndfile/"},
        {"sprites", Role::heading, 1.48, "Game sprites from:", nullptr},
        {"sdl_image", Role::source, 1.51, "SDL_image by Sam Lantinga, which saves and loads every picture",
         "https://github.com/libsdl-org/SDL_image"},
        {"sdl_ttf", Role::source, 1.58, "SDL_ttf by Sam Lantinga, which draws every letter",
         "https://github.com/libsdl-org/SDL_ttf"},
        {"sdl2_gfx", Role::source, 1.65, "SDL2_gfx by Andreas Schiffler, which turns the weapons as they aim",
         "https://sourceforge.net/projects/sdl2gfx/"},
        {"leckerli_one", Role::source, 1.72, "Leckerli One font by Gesine Todt, SIL Open Font License 1.1",
         "https://fonts.google.com/specimen/Leckerli+One"},
        {"special_thanks", Role::heading, 1.84, "Special thanks to", nullptr},
        {"dejavu", Role::source, 1.87, "DejaVu fonts, based on Bitstream Vera", "https://dejavu-fonts.github.io/"},
        {"nlohmann_json", Role::source, 1.94, "nlohmann/json by Niels Lohmann, for the settings file",
         "https://github.com/nlohmann/json"},
        {"spdlog", Role::source, 2.01, "spdlog by Gabi Melman, for the log", "https://github.com/gabime/spdlog"},
    }};
    return list;
}

// The scroll waits this many widget visits (not frames) before the list starts to rise.
constexpr int scroll_wait = 1500;
// The cycle starts over once the last entry's centre is above this height, in pixels.
constexpr int restart_y = 15;

// The go-back button, the owl and the palm trees stay put while the list scrolls.
bool scrolls(const vellum::sprite& widget, const CreditsGoBack& back)
{
    return widget.name != back.name && widget.name.find("palmer") == std::string::npos;
}

} // namespace

void build_credits(Menu& menu)
{
    Menu_Manager& m = menu.manager();

    auto back = menu.add_sprite([&] {
        auto b = std::make_shared<CreditsGoBack>("goback", PATH / "assets/menu/rules/goback.png", m, true, 2);
        b->set_scale(Vector2(4.7, 4.7));
        b->set_position(Vector2(0.09, 0.95));
        b->on_click([&menu, &m] { m.set_actual_menu(*menu.get_parent()); }, button_sound().string());
        return b;
    });
    menu.add_sprite([&] {
        auto owl = std::make_shared<Button>("owl_in_palmer", PATH / "assets/menu/owl.png", m, true, 2);
        owl->set_scale(Vector2(4.0, 4.0));
        owl->set_position(Vector2(0.13, 0.02));
        owl->on_click([] {}, (PATH / "assets/sound/OSKAV.wav").string());
        return owl;
    });
    for (auto [name, x] : {std::pair{"palmer1", 0.05}, std::pair{"palmer2", 0.96}})
        menu.add_sprite([&] {
            auto palm = std::make_shared<vellum::sprite>(name, PATH / "assets/menu/end" / (std::string(name) + ".png"),
                                                         m, true, 1);
            palm->set_scale(Vector2(4.0, 4.0));
            palm->set_position(Vector2(x, 0.85));
            return palm;
        });

    CreditEntry* last = nullptr;
    for (const Credit& credit : credits()) {
        last = menu.add_sprite([&] {
            const bool heading = credit.role == Role::heading;
            const Vector2 box = heading ? Vector2(1900, 150) : Vector2(1500, credit.role == Role::people ? 100 : 70);
            auto entry = std::make_shared<CreditEntry>(credit.name, box, m, true, heading ? "brown" : "black", 0.8, 1);
            entry->set_text(credit.text, {true, false});
            entry->base_position = Vector2(0.5, credit.base_y);
            entry->set_position(entry->base_position);
            if (credit.link) {
                entry->link = credit.link == home_link ? home_page() : credit.link;
                CreditEntry* self = entry.get();
                self->Event(SDL_MOUSEBUTTONUP, [self, &menu, &m](const plat::Event& e) {
                    if (e.sdl().button.button != SDL_BUTTON_LEFT)
                        return;
                    // The go-back button comes first in the menu: when this very release took the player
                    // back to the settings, the entry it fell on no longer shows and opens nothing.
                    if (m.actual_menu() != &menu)
                        return;
                    const plat::Point at = vellum::mouse_position();
                    if (self->plate_area().collidepoint(at.x, at.y) && self->check_layer())
                        open_url(*self->link);
                });
            }
            return entry;
        }).get();
    }

    // The scroll step, run by the go-back button every frame the menu is shown. The counter advances
    // once per widget visited, so the wait ends part-way through a frame and only the later entries
    // move in that frame.
    back->Event(std::nullopt, [&menu, b = back.get(), last] {
        for (const auto& widget : menu.sprites()) {
            if (b->start < scroll_wait) {
                ++b->start;
                continue;
            }
            if (scrolls(*widget, *b))
                widget->rect.y -= 1;
        }
        if (last->rect.centery() < restart_y) {
            b->start = 0;
            for (const auto& widget : menu.sprites())
                if (auto* entry = dynamic_cast<CreditEntry*>(widget.get()); entry && scrolls(*entry, *b))
                    entry->set_position(entry->base_position);
        }
    });
}

} // namespace menu_main
