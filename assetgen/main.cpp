// gullstrike-assetgen: writes every picture, sound and piece of music the game loads, deterministically.
//   gullstrike-assetgen --out DIR --font FILE --soundfont FILE [--only PREFIX] [--contact-sheet FILE] [--list]
#include "assetgen/Manifest.hpp"
#include "assetgen/Paint.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// Walks the manifest in order and runs the maker of each entry whose path starts with the --only
// prefix, handing it an output path, the font, the soundfont and a random generator seeded from
// that path's hash. Since the seed depends on the path alone, a partial run starts an entry from
// the same random state as a full one. The optional contact sheet reads the PNGs back from disk,
// so it comes after the making loop. Bad usage exits with 2, a thrown exception with 1.
std::uint32_t fnv1a(const std::string& s)
{
    std::uint32_t h = 2166136261u;
    // Reading bytes as unsigned char keeps values above 127 from sign-extending into the upper
    // bits of h; the multiplication wraps modulo 2^32.
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Every PNG under dir whose path starts with prefix, each scaled up to be seen, labelled, on a
// checkerboard that shows transparency.
void contact_sheet(const fs::path& dir, const std::string& prefix, const fs::path& font, const fs::path& out)
{
    std::vector<std::pair<std::string, Surface>> cells;
    for (const auto& a : manifest().all()) {
        if (a.kind != Kind::Png || a.path.rfind(prefix, 0) != 0 || !fs::exists(dir / a.path))
            continue;
        Surface s = Surface::load(dir / a.path);
        const int longest = std::max(s.width(), s.height());
        // Whole-number scaling towards 160 pixels: a longest side of 50 gives 3, so 150 pixels;
        // 200 gives 0, raised to 1; 16 gives 10, which the next line cuts to 8. The inner max
        // prevents division by zero.
        int factor = std::max(1, 160 / std::max(1, longest));
        factor = std::min(factor, 8);
        Surface shown = factor > 1 ? upscale(s, factor) : s.copy();
        if (shown.width() > 900)
            shown = shown.scaled(900, shown.height() * 900.0 / shown.width());
        cells.emplace_back(a.path, std::move(shown));
    }
    const int width = 1800;
    int x = 0, y = 0, row_h = 0;
    // Positions are worked out before drawing because the sheet's height is known only once every
    // row is filled; at[i] belongs to cells[i].
    std::vector<std::pair<int, int>> at;
    for (auto& [name, s] : cells) {
        // The 30 extra pixels hold the label strip, 24 above the picture, and a 6 pixel gap below.
        const int w = std::max(s.width(), 180) + 12, h = s.height() + 30;
        if (x + w > width) {
            x = 0;
            y += row_h;
            row_h = 0;
        }
        at.emplace_back(x, y);
        x += w;
        row_h = std::max(row_h, h);
    }
    // y is the top of the last row, so row_h must be added; the minimum of 1 covers an empty
    // selection.
    Surface sheet(width, std::max(1, y + row_h), true);
    for (int yy = 0; yy < sheet.height(); yy += 8)
        for (int xx = 0; xx < width; xx += 8)
            rect(sheet, xx, yy, 8, 8, ((xx + yy) / 8) % 2 ? hex("#9a9a9a") : hex("#6e6e6e"));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        sheet.blit(cells[i].second, at[i].first + 6, at[i].second + 24);
        const Surface label = text(font, 14, cells[i].first, pal::white);
        rect(sheet, at[i].first, at[i].second, label.width() + 8, 22, pal::ink);
        sheet.blit(label, at[i].first + 4, at[i].second + 2);
    }
    save_png(sheet, out);
}

} // namespace

int main(int argc, char** argv)
{
    fs::path out, font, soundfont, sheet;
    std::string only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances the loop's own i, so the value is not parsed again as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "gullstrike-assetgen: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--out") out = value();
        else if (arg == "--font") font = value();
        else if (arg == "--soundfont") soundfont = value();
        else if (arg == "--only") only = value();
        else if (arg == "--contact-sheet") sheet = value();
        else if (arg == "--list") list = true;
        else {
            std::fprintf(stderr, "gullstrike-assetgen: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    try {
        // Handled before the required paths are checked, so --list works alone.
        if (list) {
            for (const auto& a : manifest().all())
                std::printf("%s\t%s\n", a.path.c_str(), a.requires_.c_str());
            return 0;
        }
        if (out.empty() || font.empty() || soundfont.empty()) {
            std::fprintf(stderr, "usage: gullstrike-assetgen --out DIR --font FILE --soundfont FILE [--only PREFIX] "
                                 "[--contact-sheet FILE] [--list]\n");
            return 2;
        }
        for (const auto& input : {font, soundfont})
            if (!fs::exists(input))
                throw std::runtime_error("Missing input " + input.string());
        const auto t0 = std::chrono::steady_clock::now();
        int made = 0;
        for (const auto& a : manifest().all()) {
            // An empty prefix matches at position 0, so without --only every entry is made.
            if (a.path.rfind(only, 0) != 0)
                continue;
            std::mt19937 rng(fnv1a(a.path));
            a.make(Context{out / a.path, font, soundfont, rng});
            ++made;
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("gullstrike-assetgen: %d files in %.1f s\n", made, secs);
        if (!sheet.empty())
            contact_sheet(out, only, font, sheet);
        if (TTF_WasInit())
            TTF_Quit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gullstrike-assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
