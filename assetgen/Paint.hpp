#pragma once
// Drawing tools for pixel art made in code: one palette, character grids, shapes, outlines, noise,
// sheets and lettering in the game's font. Everything draws into plat::Surface (RGBA).
#include "platform/Color.hpp"
#include "platform/Surface.hpp"

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace assetgen {

using plat::Color;
using plat::Surface;

// "#rrggbb" or "#rrggbbaa".
Color hex(const char* text);
Color with_alpha(Color c, std::uint8_t a);
Color mix(Color a, Color b, double t); // t = 0 gives a, 1 gives b

// The ENDESGA 32 palette, the one palette of the whole game.
namespace pal {
inline const Color rust = hex("#be4a2f"), orange_brown = hex("#d77643"), sand_light = hex("#ead4aa"),
                   sand = hex("#e4a672"), clay = hex("#b86f50"), brown = hex("#733e39"), dark_brown = hex("#3e2731"),
                   red_dark = hex("#a22633"), red = hex("#e43b44"), orange = hex("#f77622"), gold = hex("#feae34"),
                   yellow = hex("#fee761"), green_light = hex("#63c74d"), green = hex("#3e8948"),
                   green_dark = hex("#265c42"), teal_dark = hex("#193c3e"), blue_dark = hex("#124e89"),
                   blue = hex("#0099db"), cyan = hex("#2ce8f5"), white = hex("#ffffff"), grey_light = hex("#c0cbdc"),
                   grey = hex("#8b9bb4"), grey_dark = hex("#5a6988"), slate = hex("#3a4466"),
                   navy = hex("#262b44"), ink = hex("#181425"), magenta = hex("#ff0044"), purple = hex("#68386c"),
                   pink_dark = hex("#b55088"), pink = hex("#f6757a"), skin_light = hex("#e8b796"),
                   skin = hex("#c28569");
inline const Color clear{0, 0, 0, 0};
} // namespace pal

// Draws a character grid: each character of a row is one pixel (times scale) in the colour the key
// maps it to; characters missing from the key (such as '.') are left untouched.
void draw_grid(Surface& s, int x, int y, const std::vector<std::string>& rows, const std::map<char, Color>& key,
               int scale = 1);

void put(Surface& s, int x, int y, Color c);                     // blends by c's alpha; clipped
void rect(Surface& s, int x, int y, int w, int h, Color c);      // filled, replacing
void line(Surface& s, int x0, int y0, int x1, int y1, Color c);  // Bresenham
void disc(Surface& s, double cx, double cy, double r, Color c);  // filled, replacing
void ellipse(Surface& s, double cx, double cy, double rx, double ry, Color c);
void vgradient(Surface& s, int x, int y, int w, int h, Color top, Color bottom, int bands = 0);

// A one-pixel outline around every opaque pixel, drawn on transparent neighbours.
void outline(Surface& s, Color c, bool diagonals = false);
// Shades the opaque pixels that have a transparent pixel above-left (light) or below-right (shadow).
void rim_light(Surface& s, Color light, Color shadow);

// Perlin noise in about [-1, 1] (stb_perlin), and fractal noise of a few octaves.
double noise(double x, double y, double z = 0, int seed = 0);
double fractal(double x, double y, int octaves, int seed = 0);

// Frames side by side in one row (or in columns per row), each frame at (tile_w, tile_h).
Surface make_sheet(const std::vector<Surface>& frames, int tile_w, int tile_h, int columns = 0);
// Scales by a whole factor with nearest neighbour.
Surface upscale(const Surface& s, int factor);
// A mirrored, translated or recoloured copy helpers.
Surface shifted(const Surface& s, int dx, int dy);
void recolor(Surface& s, const std::map<std::uint32_t, Color>& from_to);
std::uint32_t key_of(Color c);

// The game's font at a point size, rendered anti-aliased, and with a dark outline and drop shadow.
Surface text(const std::filesystem::path& font, int size, const std::string& words, Color color);
Surface lettering(const std::filesystem::path& font, int size, const std::string& words, Color fill, Color edge,
                  int edge_px = 2, int shadow_px = 3);
// The largest size at which words fit in w x h (at least 6).
int fit_size(const std::filesystem::path& font, const std::string& words, int w, int h);

// Writes a PNG with its alpha channel, creating folders.
void save_png(const Surface& s, const std::filesystem::path& path);

} // namespace assetgen
