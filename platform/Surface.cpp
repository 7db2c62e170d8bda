#include "platform/Surface.hpp"

#include "platform/Errors.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL2_rotozoom.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace plat {

namespace {

// Byte order R, G, B, A (or X) on every host.
constexpr Uint32 kRgbaFormat = SDL_PIXELFORMAT_RGBA32;
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
constexpr Uint32 kRgbFormat = SDL_PIXELFORMAT_RGBX8888;
#else
constexpr Uint32 kRgbFormat = SDL_PIXELFORMAT_XBGR8888;
#endif

SDL_Surface* create(int w, int h, bool alpha)
{
    if (w < 0 || h < 0)
        throw std::invalid_argument("Surface size cannot be negative: " + std::to_string(w) + "x" + std::to_string(h));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, alpha ? kRgbaFormat : kRgbFormat);
    if (!s)
        throw std::runtime_error(std::string("Cannot create a surface: ") + SDL_GetError());
    if (alpha)
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    else
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    return s;
}

} // namespace

Surface::Surface(int width, int height, bool alpha) : surface_(create(width, height, alpha)), alpha_(alpha)
{
    if (!alpha)
        SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
}

Surface::Surface(SDL_Surface* owned, bool alpha) : alpha_(alpha)
{
    if (!owned)
        throw std::invalid_argument("Surface from a null SDL surface");
    const Uint32 wanted = alpha ? kRgbaFormat : kRgbFormat;
    if (owned->format->format == wanted) {
        surface_ = owned;
    } else {
        surface_ = SDL_ConvertSurfaceFormat(owned, wanted, 0);
        SDL_FreeSurface(owned);
        if (!surface_)
            throw std::runtime_error(std::string("Cannot convert a surface: ") + SDL_GetError());
    }
    SDL_SetSurfaceBlendMode(surface_, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

Surface::~Surface()
{
    if (surface_)
        SDL_FreeSurface(surface_);
}

Surface::Surface(Surface&& other) noexcept : surface_(other.surface_), alpha_(other.alpha_)
{
    other.surface_ = nullptr;
}

Surface& Surface::operator=(Surface&& other) noexcept
{
    if (this != &other) {
        if (surface_)
            SDL_FreeSurface(surface_);
        surface_ = other.surface_;
        alpha_ = other.alpha_;
        other.surface_ = nullptr;
    }
    return *this;
}

Surface Surface::load(const std::filesystem::path& path, bool alpha)
{
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        throw FileNotFound("Cannot load picture " + path.string() + ": " + IMG_GetError());
    return Surface(loaded, alpha);
}

void Surface::assign_pixels(const Surface& src)
{
    if (!surface_ || !src.surface_ || width() != src.width() || height() != src.height() ||
        surface_->format->format != src.surface_->format->format)
        throw std::invalid_argument("assign_pixels needs two surfaces of the same size and format");
    const auto bytes = static_cast<std::size_t>(width()) * surface_->format->BytesPerPixel;
    for (int y = 0; y < height(); ++y)
        std::memcpy(row(y), src.row(y), bytes);
}

Surface Surface::copy() const
{
    if (!surface_)
        return {};
    SDL_Surface* dup = SDL_DuplicateSurface(surface_);
    if (!dup)
        throw std::runtime_error(std::string("Cannot copy a surface: ") + SDL_GetError());
    Surface out;
    out.surface_ = dup;
    out.alpha_ = alpha_;
    return out;
}

Surface Surface::copy_rect(const Rect& area) const
{
    SDL_Rect clip{0, 0, width(), height()};
    SDL_Rect want = area.sdl();
    SDL_Rect part{};
    if (!SDL_IntersectRect(&clip, &want, &part))
        part = SDL_Rect{0, 0, 0, 0};
    Surface out(part.w, part.h, alpha_);
    for (int y = 0; y < part.h; ++y)
        std::memcpy(out.row(y), row(part.y + y) + part.x * 4, static_cast<std::size_t>(part.w) * 4);
    return out;
}

Surface Surface::scaled(double width_, double height_) const
{
    const int w = trunc_px(width_);
    const int h = trunc_px(height_);
    Surface out(w, h, alpha_);
    if (w == 0 || h == 0 || width() == 0 || height() == 0)
        return out;
    if (w == width() && h == height()) {
        for (int y = 0; y < h; ++y)
            std::memcpy(out.row(y), row(y), static_cast<std::size_t>(w) * 4);
        return out;
    }
    // Nearest neighbour, pixel art stays crisp.
    std::vector<int> src_x(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        src_x[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * width() / w);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const Uint32*>(row(static_cast<int>(static_cast<long long>(y) * height() / h)));
        auto* dst = reinterpret_cast<Uint32*>(out.row(y));
        for (int x = 0; x < w; ++x)
            dst[x] = src[src_x[static_cast<std::size_t>(x)]];
    }
    return out;
}

Surface Surface::rotated(double degrees) const
{
    if (!surface_)
        return {};
    // Quarter turns are exact: the general path rounds its box up to an even size.
    const double turns = degrees / 90.0;
    if (turns == std::floor(turns)) {
        const int clockwise = static_cast<int>(((-static_cast<long long>(turns)) % 4 + 4) % 4);
        if (clockwise == 0)
            return copy();
        SDL_Surface* quarter = rotateSurface90Degrees(surface_, clockwise);
        if (!quarter)
            throw std::runtime_error(std::string("Cannot rotate a surface: ") + SDL_GetError());
        return Surface(quarter, alpha_);
    }
    SDL_Surface* rot = rotozoomSurface(surface_, degrees, 1.0, SMOOTHING_OFF);
    if (!rot)
        throw std::runtime_error(std::string("Cannot rotate a surface: ") + SDL_GetError());
    return Surface(rot, alpha_);
}

Surface Surface::flipped_x() const
{
    Surface out(width(), height(), alpha_);
    for (int y = 0; y < height(); ++y) {
        const auto* src = reinterpret_cast<const Uint32*>(row(y));
        auto* dst = reinterpret_cast<Uint32*>(out.row(y));
        std::reverse_copy(src, src + width(), dst);
    }
    return out;
}

void Surface::blit(const Surface& src, int x, int y)
{
    if (!surface_ || !src.surface_)
        return;
    SDL_Rect dst{x, y, 0, 0};
    SDL_BlitSurface(src.surface_, nullptr, surface_, &dst);
}

void Surface::blit(const Surface& src, int x, int y, const Rect& src_area)
{
    if (!surface_ || !src.surface_)
        return;
    SDL_Rect area = src_area.sdl();
    SDL_Rect dst{x, y, 0, 0};
    SDL_BlitSurface(src.surface_, &area, surface_, &dst);
}

void Surface::fill(Color color)
{
    if (surface_)
        SDL_FillRect(surface_, nullptr, SDL_MapRGBA(surface_->format, color.r, color.g, color.b, color.a));
}

void Surface::fill(Color color, const Rect& area)
{
    if (!surface_)
        return;
    SDL_Rect r = area.sdl();
    SDL_FillRect(surface_, &r, SDL_MapRGBA(surface_->format, color.r, color.g, color.b, color.a));
}

void Surface::fill_disc(double cx_, double cy_, double radius_, Color color)
{
    const int cx = trunc_px(cx_);
    const int cy = trunc_px(cy_);
    const int r = trunc_px(radius_);
    if (!surface_ || r < 1)
        return;
    const std::uint8_t px[4] = {color.r, color.g, color.b, alpha_ ? color.a : std::uint8_t{255}};
    const int y0 = std::max(0, cy - r);
    const int y1 = std::min(height() - 1, cy + r);
    for (int y = y0; y <= y1; ++y) {
        const int dy = y - cy;
        const int half = static_cast<int>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dy) * dy));
        const int x0 = std::max(0, cx - half);
        const int x1 = std::min(width() - 1, cx + half);
        std::uint8_t* p = row(y) + x0 * 4;
        for (int x = x0; x <= x1; ++x, p += 4)
            std::memcpy(p, px, 4);
    }
}

void Surface::multiply(Color color)
{
    const std::uint8_t f[4] = {color.r, color.g, color.b, color.a};
    const int channels = alpha_ ? 4 : 3;
    for (int y = 0; y < height(); ++y) {
        std::uint8_t* p = row(y);
        for (int x = 0; x < width(); ++x, p += 4)
            for (int c = 0; c < channels; ++c)
                p[c] = static_cast<std::uint8_t>((p[c] * f[c] + 255) >> 8);
    }
}

void Surface::set_alpha(std::optional<std::uint8_t> alpha)
{
    if (!surface_)
        return;
    SDL_SetSurfaceAlphaMod(surface_, alpha.value_or(255));
    // A picture without its own alpha blends only while a whole-surface alpha is set.
    if (!alpha_)
        SDL_SetSurfaceBlendMode(surface_, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

std::optional<std::uint8_t> Surface::get_alpha() const
{
    Uint8 a = 255;
    if (!surface_ || SDL_GetSurfaceAlphaMod(surface_, &a) != 0)
        return std::nullopt;
    return a;
}

void Surface::set_colorkey(std::optional<Color> key)
{
    if (!surface_)
        return;
    if (key)
        SDL_SetColorKey(surface_, SDL_TRUE, SDL_MapRGB(surface_->format, key->r, key->g, key->b));
    else
        SDL_SetColorKey(surface_, SDL_FALSE, 0);
}

Color Surface::get_at(int x, int y) const
{
    if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height())
        throw std::out_of_range("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the surface");
    const std::uint8_t* p = row(y) + x * 4;
    return {p[0], p[1], p[2], alpha_ ? p[3] : std::uint8_t{255}};
}

void Surface::set_at(int x, int y, Color color)
{
    if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height())
        return;
    std::uint8_t* p = row(y) + x * 4;
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = alpha_ ? color.a : 255;
}

void Surface::to_rgba(std::vector<std::uint8_t>& out) const
{
    const auto w = static_cast<std::size_t>(width());
    out.resize(w * static_cast<std::size_t>(height()) * 4);
    for (int y = 0; y < height(); ++y) {
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * w * 4;
        std::memcpy(dst, row(y), w * 4);
        if (!alpha_)
            for (std::size_t x = 0; x < w; ++x)
                dst[x * 4 + 3] = 255;
    }
}

void Surface::to_rgb(std::vector<std::uint8_t>& out) const
{
    const auto w = static_cast<std::size_t>(width());
    out.resize(w * static_cast<std::size_t>(height()) * 3);
    for (int y = 0; y < height(); ++y) {
        const std::uint8_t* src = row(y);
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * w * 3;
        for (std::size_t x = 0; x < w; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
}

} // namespace plat
