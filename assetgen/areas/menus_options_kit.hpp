#pragma once
// Drawing pieces of the settings, key-binding, rules and credits pictures: crisp lettering in the game
// font, wooden planks and signs, iron chains and rings, framed boards, keyboard keys and small icons.
// Everything is drawn pixel by pixel in palette colours, never anti-aliased, so the pictures stay
// crisp at the large whole and fractional scales the menus show them at.
#include "assetgen/Paint.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace assetgen::menus_options {

// A one-bit shape (lettering, an icon's silhouette) before it is coloured.
struct Mask {
    int w = 0, h = 0;
    std::vector<std::uint8_t> bits;

    Mask() = default;
    Mask(int width, int height) : w(width), h(height), bits(static_cast<std::size_t>(width * height), 0) {}
    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < w && y < h && bits[static_cast<std::size_t>(y * w + x)];
    }
    void set(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            bits[static_cast<std::size_t>(y * w + x)] = 1;
    }
};

// The mask grown by one pixel in the eight directions (one pixel larger on every side).
Mask dilate(const Mask& m);

// Words in the game font sampled onto the pixel grid by coverage and cropped to their ink. px is the
// font size at the target resolution; x_stretch below 1 narrows the letters, for pictures that the
// game stretches more across than down; ink is the share of a pixel's area that must be inked (lower
// is bolder).
Mask text_mask(const std::filesystem::path& font, const std::string& words, int px, double x_stretch = 1.0,
               double ink = 0.5);
// The same, cropped by nothing: the whole line height of the font, so that characters drawn one by
// one keep their places above and below the baseline.
Mask text_line(const std::filesystem::path& font, const std::string& words, int px, double x_stretch = 1.0,
               double ink = 0.5);
// The largest such lettering that fits in w x h, and its font size.
int fit_px(const std::filesystem::path& font, const std::string& words, int w, int h, double x_stretch = 1.0,
           double ink = 0.5);
Mask fit_text(const std::filesystem::path& font, const std::string& words, int w, int h, double x_stretch = 1.0,
              double ink = 0.5);

// Words in the small square type of keyboard keys (3 x 5 capitals and digits).
Mask key_type(const std::string& words);

// Title lettering: a face in two shades (light on the upper half), a one-pixel outline and a drop
// shadow one pixel right and `drop` pixels down.
Surface title_letters(const Mask& m, Color light, Color face, Color edge, Color shadow, int drop = 1);
// Letters cut into wood with their top-left corner at (x, y): a dark groove whose lower lip catches
// the light from the upper left.
void carve(Surface& s, const Mask& m, int x, int y, Color groove, Color lip);
void stamp(Surface& s, const Mask& m, int x, int y, Color c);

// Colours of one material, darkest first.
struct Ramp {
    Color edge, shadow, body, light;
};
inline const Ramp oak{pal::dark_brown, pal::brown, pal::clay, pal::sand};
inline const Ramp dark_oak{pal::dark_brown, pal::dark_brown, pal::brown, pal::clay};
inline const Ramp iron{pal::navy, pal::grey_dark, pal::grey, pal::grey_light};
inline const Ramp brass{pal::brown, pal::orange, pal::gold, pal::yellow};

// Horizontal planks filling the rectangle, each plank_h tall, with grain, knots and seams.
void planks(Surface& s, int x, int y, int w, int h, int plank_h, std::mt19937& rng, const Ramp& wood = oak);
// Vertical planks, for the sides of frames.
void planks_vertical(Surface& s, int x, int y, int w, int h, int plank_w, std::mt19937& rng, const Ramp& wood = oak);
void nail(Surface& s, int x, int y);  // 2 x 2 iron nail head
void bolt(Surface& s, int x, int y);  // 3 x 3 brass bolt head
// An iron eye screwed into an edge: the ring sits above y (up) or below it (down), centred on cx.
void eye(Surface& s, int cx, int y, bool up);

// A plank signboard with rounded corners, an outline and eyes for the chains that hold it.
Surface signboard(int w, int h, int plank_h, std::mt19937& rng, const std::vector<int>& top_eyes,
                  const std::vector<int>& bottom_eyes, const Ramp& wood = oak);
// A hanging chain of iron links, w pixels wide (5) and h tall, at one pixel per pixel.
Surface chain(int h);

// A framed panel: a wooden frame with brass corners, a parchment band, and a field in the given
// ramp with a soft painted texture (fewer patches as calm grows). `window` (in the board's pixels,
// empty for none) is a recessed area in the field.
Surface board(int w, int h, int frame, int band, const Ramp& field, std::mt19937& rng, plat::Rect window = {},
              double calm = 0);

// Draws a character grid whose characters name palette colours (see the key in the source); '.'
// and ' ' stay transparent.
void grid(Surface& s, int x, int y, const std::vector<std::string>& rows);
Surface from_grid(const std::vector<std::string>& rows);

} // namespace assetgen::menus_options
