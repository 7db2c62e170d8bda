/*
 * Draws pixel art into surfaces pixel by pixel, adds lettering and saves the result as PNG. Pixels
 * are written in two ways: put blends by alpha, while rect, line and ellipse, and the helpers
 * built on them, replace what was there. outline and rim_light change the surface in place but
 * decide from a copy, so their own strokes never count as part of the shape. Text passes through
 * open_font, which starts SDL_ttf when needed, and lettering stacks several text renders on one
 * padded surface.
 */
#include "assetgen/Paint.hpp"

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace assetgen {

Color hex(const char* t)
{
    // Copies exactly two digits, because strtol on the bare pointer would run on into the digits
    // that follow. "#be4a2f" gives 190, 74 and 47. The text needs at least the # and six digits;
    // nothing here checks that.
    auto byte = [&](int i) { return static_cast<std::uint8_t>(std::strtol(std::string(t + i, 2).c_str(), nullptr, 16)); };
    const std::size_t n = std::char_traits<char>::length(t);
    return {byte(1), byte(3), byte(5), n >= 9 ? byte(7) : std::uint8_t{255}};
}

Color with_alpha(Color c, std::uint8_t a) { return {c.r, c.g, c.b, a}; }

Color mix(Color a, Color b, double t)
{
    // Rounds to the nearest step and does not clamp, so t must stay within 0 to 1 or a channel can
    // leave the byte range.
    auto m = [&](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

void put(Surface& s, int x, int y, Color c)
{
    if (x < 0 || y < 0 || x >= s.width() || y >= s.height() || c.a == 0)
        return;
    if (c.a == 255) {
        s.set_at(x, y, c);
        return;
    }
    const Color d = s.get_at(x, y);
    const double a = c.a / 255.0;
    // Source-over blending with straight alpha: the old pixel counts only for the share the new
    // one lets through, and the colour sum is divided by the resulting alpha. Red 200 at alpha 128
    // over an opaque red 100 gives 150; over a fully transparent pixel the new colour comes out
    // unchanged.
    const double out_a = a + d.a / 255.0 * (1 - a);
    auto ch = [&](std::uint8_t sc, std::uint8_t dc) {
        return static_cast<std::uint8_t>(std::lround((sc * a + dc * (d.a / 255.0) * (1 - a)) / std::max(out_a, 1e-9)));
    };
    s.set_at(x, y, {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), static_cast<std::uint8_t>(std::lround(out_a * 255))});
}

void draw_grid(Surface& s, int x, int y, const std::vector<std::string>& rows, const std::map<char, Color>& key, int scale)
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            auto it = key.find(rows[r][c]);
            if (it == key.end())
                continue;
            rect(s, x + static_cast<int>(c) * scale, y + static_cast<int>(r) * scale, scale, scale, it->second);
        }
}

void rect(Surface& s, int x, int y, int w, int h, Color c) { s.fill(c, plat::Rect(x, y, w, h)); }

void line(Surface& s, int x0, int y0, int x1, int y1, Color c)
{
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    // dy is kept negative so that one error term serves both axes and every direction of slope.
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
        // Clipped per pixel rather than by moving the end points, so a line that starts outside
        // keeps the same steps inside.
        if (x0 >= 0 && y0 >= 0 && x0 < s.width() && y0 < s.height())
            s.set_at(x0, y0, c);
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void disc(Surface& s, double cx, double cy, double r, Color c) { ellipse(s, cx, cy, r, r, c); }

void ellipse(Surface& s, double cx, double cy, double rx, double ry, Color c)
{
    if (rx <= 0 || ry <= 0)
        return;
    const int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    const int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Tests the pixel's centre, hence the 0.5. With cx 2 and rx 2, columns 0 to 3 can be
            // filled: column 0 gives u = -0.75, while column 4 gives 1.25 and falls outside.
            const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            if (u * u + v * v <= 1.0 && x >= 0 && y >= 0 && x < s.width() && y < s.height())
                s.set_at(x, y, c);
        }
}

void vgradient(Surface& s, int x, int y, int w, int h, Color top, Color bottom, int bands)
{
    for (int r = 0; r < h; ++r) {
        double t = h > 1 ? static_cast<double>(r) / (h - 1) : 0;
        if (bands > 1)
            t = std::floor(t * bands) / (bands - 1);
        rect(s, x, y + r, w, 1, mix(top, bottom, std::min(1.0, t)));
    }
}

void outline(Surface& s, Color c, bool diagonals)
{
    // Reads from the copy, otherwise each outline pixel just drawn would count as a neighbour and
    // the outline would spread across the surface.
    const Surface src = s.copy();
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            if (src.get_at(x, y).a != 0)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0))
                        continue;
                    const int nx = x + dx, ny = y + dy;
                    // Only neighbours more than half opaque draw an outline, so faint edge pixels
                    // get none; those pixels are not painted over either, as any alpha above 0 was
                    // skipped earlier.
                    near = nx >= 0 && ny >= 0 && nx < s.width() && ny < s.height() && src.get_at(nx, ny).a > 127;
                }
            if (near)
                s.set_at(x, y, c);
        }
}

void rim_light(Surface& s, Color light, Color shadow)
{
    const Surface src = s.copy();
    // Positions off the surface count as clear, so a shape touching the border is shaded there
    // too.
    auto clear_at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= src.width() || y >= src.height() || src.get_at(x, y).a == 0;
    };
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            if (src.get_at(x, y).a == 0)
                continue;
            // Light is tested first, so a pixel open on both sides, as in a one-pixel-wide column,
            // gets light and no shadow.
            if (clear_at(x - 1, y) || clear_at(x, y - 1))
                put(s, x, y, light);
            else if (clear_at(x + 1, y) || clear_at(x, y + 1))
                put(s, x, y, shadow);
        }
}

double noise(double x, double y, double z, int seed)
{
    return stb_perlin_noise3_seed(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0, 0, 0, seed);
}

double fractal(double x, double y, int octaves, int seed)
{
    double sum = 0, amp = 1, freq = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has half the strength and twice the frequency of the one before. The z
        // offset takes it from another slice of the noise, so octaves don't line up at the origin.
        sum += amp * noise(x * freq, y * freq, i * 7.31, seed);
        norm += amp;
        amp *= 0.5;
        freq *= 2;
    }
    // Dividing by the summed strengths keeps the range of a single octave: three octaves add up to
    // 1.75. Needs at least one octave.
    return sum / norm;
}

Surface make_sheet(const std::vector<Surface>& frames, int tile_w, int tile_h, int columns)
{
    const int n = static_cast<int>(frames.size());
    if (columns <= 0)
        columns = n;
    // Rounds up so a part-filled last row still gets space: 5 frames in 2 columns need 3 rows, and
    // frame 4 lands in column 0 of row 2.
    const int rows = (n + columns - 1) / columns;
    Surface sheet(tile_w * columns, tile_h * rows, true);
    for (int i = 0; i < n; ++i) {
        if (frames[static_cast<std::size_t>(i)].width() > tile_w || frames[static_cast<std::size_t>(i)].height() > tile_h)
            throw std::logic_error("A frame is larger than its tile");
        Surface cell = frames[static_cast<std::size_t>(i)].copy();
        cell.set_alpha(std::nullopt);
        // Copy, not blend: a frame's transparent pixels stay transparent.
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                sheet.set_at((i % columns) * tile_w + x, (i / columns) * tile_h + y, cell.get_at(x, y));
    }
    return sheet;
}

Surface upscale(const Surface& s, int factor) { return s.scaled(s.width() * factor, s.height() * factor); }

Surface shifted(const Surface& s, int dx, int dy)
{
    // Draws into a new surface, so pixels moved past an edge are dropped and do not wrap round.
    Surface out(s.width(), s.height(), true);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < s.width() && ny < s.height())
                out.set_at(nx, ny, s.get_at(x, y));
        }
    return out;
}

std::uint32_t key_of(Color c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

void recolor(Surface& s, const std::map<std::uint32_t, Color>& from_to)
{
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const Color c = s.get_at(x, y);
            if (c.a == 0)
                continue;
            // Matches on red, green and blue alone and keeps the pixel's own alpha. Each pixel is
            // looked up once, so a map can swap two colours without one change undoing the other.
            auto it = from_to.find(key_of(c));
            if (it != from_to.end())
                s.set_at(x, y, with_alpha(it->second, c.a));
        }
}

namespace {

struct FontCloser {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};

std::unique_ptr<TTF_Font, FontCloser> open_font(const std::filesystem::path& font, int size)
{
    // SDL_ttf must be running before a font opens; the check lets every call come through here
    // without starting it again.
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("Cannot start SDL_ttf: ") + TTF_GetError());
    TTF_Font* f = TTF_OpenFont(font.c_str(), size);
    if (!f)
        throw std::runtime_error("Cannot open font " + font.string() + ": " + TTF_GetError());
    return std::unique_ptr<TTF_Font, FontCloser>(f);
}

} // namespace

Surface text(const std::filesystem::path& font, int size, const std::string& words, Color color)
{
    auto f = open_font(font, size);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(f.get(), words.c_str(), SDL_Color{color.r, color.g, color.b, color.a});
    if (!rendered)
        throw std::runtime_error("Cannot render text '" + words + "': " + TTF_GetError());
    return Surface(rendered, true);
}

Surface lettering(const std::filesystem::path& font, int size, const std::string& words, Color fill, Color edge,
                  int edge_px, int shadow_px)
{
    const Surface face = text(font, size, words, fill);
    const Surface rim = text(font, size, words, edge);
    // Room on all sides for the rim and the shadow. With the defaults pad is 5, and the shadow,
    // shifted by 3 more, still ends 2 pixels inside the surface.
    const int pad = edge_px + shadow_px;
    Surface out(face.width() + 2 * pad, face.height() + 2 * pad, true);
    Surface shadow = rim.copy();
    shadow.multiply({255, 255, 255, 150});
    out.blit(shadow, pad + shadow_px, pad + shadow_px);
    for (int dy = -edge_px; dy <= edge_px; ++dy)
        for (int dx = -edge_px; dx <= edge_px; ++dx)
            if (dx * dx + dy * dy <= edge_px * edge_px + 1)
                out.blit(rim, pad + dx, pad + dy);
    out.blit(face, pad, pad);
    return out;
}

int fit_size(const std::filesystem::path& font, const std::string& words, int w, int h)
{
    // Tries sizes downwards from the height, so the first that fits is the largest. Size 6 is
    // returned without being measured, so words may still overflow a very small box.
    for (int size = std::max(6, h); size > 6; --size) {
        auto f = open_font(font, size);
        int tw = 0, th = 0;
        TTF_SizeUTF8(f.get(), words.c_str(), &tw, &th);
        if (tw <= w && th <= h)
            return size;
    }
    return 6;
}

void save_png(const Surface& s, const std::filesystem::path& path)
{
    // The folder has to exist first, as IMG_SavePNG only creates the file.
    std::filesystem::create_directories(path.parent_path());
    if (IMG_SavePNG(s.sdl(), path.c_str()) != 0)
        throw std::runtime_error("Cannot write " + path.string() + ": " + IMG_GetError());
}

} // namespace assetgen
