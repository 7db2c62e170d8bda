// The gamepad: a small picture of one, shown on a team plate whose side a pad has taken, and the pad's
// layout on a signboard for the key-binding menu.
#include "assetgen/areas/menus_options_icons.hpp"

#include <array>
#include <string>

namespace assetgen::menus_options {

namespace {

// The face buttons, named by where they sit: their colours are the legend's.
const Color south = pal::green_light, east = pal::red, west = pal::blue, north = pal::yellow;

void button_dot(Surface& s, int cx, int cy, Color c)
{
    rect(s, cx - 1, cy - 1, 3, 3, c);
    put(s, cx - 1, cy - 1, mix(c, pal::white, 0.5));
}

// A legend's chip: the d-pad, a face button, or a small pill for Back and Start.
Surface chip(const std::string& kind)
{
    Surface s(9, 9, true);
    if (kind == "dpad") {
        rect(s, 3, 1, 3, 7, pal::grey_light);
        rect(s, 1, 3, 7, 3, pal::grey_light);
        put(s, 4, 4, pal::grey);
    } else if (kind == "pill") {
        rect(s, 1, 3, 7, 3, pal::grey_light);
    } else {
        const Color c = kind == "south" ? south : kind == "east" ? east : west;
        disc(s, 4, 4, 3.2, c);
        put(s, 3, 2, mix(c, pal::white, 0.5));
    }
    outline(s, pal::ink);
    return s;
}

} // namespace

Surface gamepad()
{
    Surface s(40, 24, true);
    // Shoulder buttons behind the body, then the body with its two grips.
    rect(s, 6, 2, 9, 3, pal::grey_dark);
    rect(s, 25, 2, 9, 3, pal::grey_dark);
    rect(s, 6, 4, 28, 12, pal::slate);
    disc(s, 9, 14, 6.6, pal::slate);
    disc(s, 30, 14, 6.6, pal::slate);
    // A lighter top edge, as the other pictures are lit from above.
    for (int x = 7; x < 33; ++x)
        put(s, x, 4, pal::grey_dark);
    // The d-pad, the stick, Back and Start, the four face buttons.
    rect(s, 9, 6, 3, 7, pal::ink);
    rect(s, 7, 8, 7, 3, pal::ink);
    disc(s, 15, 15, 2.6, pal::navy);
    put(s, 15, 15, pal::grey);
    rect(s, 17, 8, 2, 1, pal::grey_light);
    rect(s, 21, 8, 2, 1, pal::grey_light);
    button_dot(s, 30, 6, north);
    button_dot(s, 30, 12, south);
    button_dot(s, 27, 9, west);
    button_dot(s, 33, 9, east);
    outline(s, pal::ink);
    return s;
}

Surface pad_layout(const Context& c)
{
    constexpr int w = 380, h = 52;
    Surface s = signboard(w, h, 13, c.rng, {}, {});
    const Surface pad = upscale(gamepad(), 2);
    s.blit(pad, 6, (h - pad.height()) / 2);
    // Two columns of three: a chip as on the pad, then what it does.
    const std::array<std::array<std::string, 2>, 6> legend{{
        {"dpad", "Walk, aim"},
        {"south", "Jump"},
        {"east", "Fire, hold to charge"},
        {"west", "Weapons, or a shoulder"},
        {"pill", "Back: end the turn"},
        {"pill", "Start: pause"},
    }};
    for (std::size_t i = 0; i < legend.size(); ++i) {
        const int x = 96 + static_cast<int>(i / 3) * 140;
        const int y = 5 + static_cast<int>(i % 3) * 14;
        s.blit(chip(legend[i][0]), x, y + 2);
        const Mask m = text_mask(c.font, legend[i][1], 11, 1.0, 0.45);
        const Surface words = title_letters(m, pal::yellow, pal::gold, pal::dark_brown, pal::dark_brown, 1);
        s.blit(words, x + 11, y + 7 - words.height() / 2);
    }
    return s;
}

} // namespace assetgen::menus_options
