#include "platform/Surface.hpp"

#include "platform/PictureCache.hpp"

#include "platform/Errors.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL2_rotozoom.h>
#include <SDL2/SDL_image.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

// Pictures from this size up get pages of their own (see create).
constexpr std::size_t own_pages_from = 256 * 1024;
// Marks, in SDL's userdata, a surface whose pixels are such a mapping.
char own_pages_tag;

std::size_t pixel_bytes(const SDL_Surface* s) { return static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h); }

void free_surface(SDL_Surface* s)
{
    if (s->userdata == &own_pages_tag)
        ::munmap(s->pixels, pixel_bytes(s));
    SDL_FreeSurface(s);
}

// Every new surface starts fully transparent (or black). SDL clears a large one byte by byte, which
// faults in each 4 KiB page on the way; fresh pages from the system are zero already, and huge pages
// where the system offers them take a 1920 x 1080 picture in four faults rather than two thousand.
// That is most of what building the menus costs.
SDL_Surface* create(int w, int h, bool alpha)
{
    if (w < 0 || h < 0)
        throw std::invalid_argument("Surface size cannot be negative: " + std::to_string(w) + "x" + std::to_string(h));
    const Uint32 format = alpha ? kRgbaFormat : kRgbFormat;
    const std::size_t pitch = static_cast<std::size_t>(w) * 4;
    const std::size_t bytes = pitch * static_cast<std::size_t>(h);
    SDL_Surface* s = nullptr;
    if (bytes >= own_pages_from) {
        void* pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pixels == MAP_FAILED)
            throw std::runtime_error("Cannot create a " + std::to_string(w) + "x" + std::to_string(h) +
                                     " surface: " + std::strerror(errno));
        ::madvise(pixels, bytes, MADV_HUGEPAGE); // only advice: without it the pages are small
        // A worker forked later (the music worker restarts with every match) never sees these pages:
        // shared with it, each page the game next wrote would first be copied, some 2,000 faults
        // and 30 ms for one screen.
        ::madvise(pixels, bytes, MADV_DONTFORK);
        s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, static_cast<int>(pitch), format);
        if (!s) {
            ::munmap(pixels, bytes);
            throw std::runtime_error(std::string("Cannot create a surface: ") + SDL_GetError());
        }
        s->userdata = &own_pages_tag;
    } else {
        s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    }
    if (!s)
        throw std::runtime_error(std::string("Cannot create a surface: ") + SDL_GetError());
    if (alpha)
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    else
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    return s;
}

} // namespace

std::uint64_t Surface::next_version()
{
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

Surface::Surface(int width, int height, bool alpha) : surface_(create(width, height, alpha)), alpha_(alpha)
{
    // Black is all zero bits in both formats, and new pixels are zero already.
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
        free_surface(surface_);
}

Surface::Surface(Surface&& other) noexcept : surface_(other.surface_), alpha_(other.alpha_)
{
    other.surface_ = nullptr;
}

Surface& Surface::operator=(Surface&& other) noexcept
{
    touch();
    if (this != &other) {
        if (surface_)
            free_surface(surface_);
        surface_ = other.surface_;
        alpha_ = other.alpha_;
        other.surface_ = nullptr;
    }
    return *this;
}

Surface Surface::load(const std::filesystem::path& path, bool alpha)
{
    return PictureCache::load(path, alpha);
}

void Surface::assign_pixels(const Surface& src)
{
    touch();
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
    Surface out;
    out.surface_ = create(width(), height(), alpha_);
    out.alpha_ = alpha_;
    const auto bytes = static_cast<std::size_t>(width()) * 4;
    for (int y = 0; y < height(); ++y)
        std::memcpy(out.row(y), row(y), bytes);
    // The copy draws as the original does.
    Uint8 mod = 255, r = 255, g = 255, b = 255;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint32 key = 0;
    SDL_GetSurfaceAlphaMod(surface_, &mod);
    SDL_SetSurfaceAlphaMod(out.surface_, mod);
    SDL_GetSurfaceColorMod(surface_, &r, &g, &b);
    SDL_SetSurfaceColorMod(out.surface_, r, g, b);
    SDL_GetSurfaceBlendMode(surface_, &mode);
    SDL_SetSurfaceBlendMode(out.surface_, mode);
    if (SDL_GetColorKey(surface_, &key) == 0)
        SDL_SetColorKey(out.surface_, SDL_TRUE, key);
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
    Surface out(trunc_px(width_), trunc_px(height_), alpha_);
    scale_into(get_rect(), out);
    return out;
}

void Surface::scale_into(const Rect& area, Surface& out) const
{
    if (out.surface_ && surface_ && out.surface_->format->format != surface_->format->format)
        throw std::invalid_argument("scale_into needs two surfaces of the same format");
    SDL_Rect whole{0, 0, width(), height()};
    SDL_Rect want = area.sdl();
    SDL_Rect part{};
    if (!SDL_IntersectRect(&whole, &want, &part))
        return;
    const Rect from(part.x, part.y, part.w, part.h);
    const int w = out.width();
    const int h = out.height();
    if (w == 0 || h == 0 || from.w <= 0 || from.h <= 0)
        return;
    out.touch();
    // Nearest neighbour, pixel art stays crisp. An enlarged row repeats the row above it whenever
    // both come from the same source row: one copy instead of a pixel-by-pixel pass.
    std::vector<int> src_x(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        src_x[static_cast<std::size_t>(x)] = from.x + static_cast<int>(static_cast<long long>(x) * from.w / w);
    const auto bytes = static_cast<std::size_t>(w) * 4;
    int last_row = -1;
    for (int y = 0; y < h; ++y) {
        const int source_row = from.y + static_cast<int>(static_cast<long long>(y) * from.h / h);
        auto* dst = reinterpret_cast<Uint32*>(out.row(y));
        if (source_row == last_row) {
            std::memcpy(dst, out.row(y - 1), bytes);
            continue;
        }
        last_row = source_row;
        const auto* src = reinterpret_cast<const Uint32*>(row(source_row));
        if (from.w == w) {
            std::memcpy(dst, src + from.x, bytes);
            continue;
        }
        for (int x = 0; x < w; ++x)
            dst[x] = src[src_x[static_cast<std::size_t>(x)]];
    }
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

namespace {

// One pixel of SDL's alpha blend as its x86-64 blitter computes it: each channel
// (s * a >> 8) + (d * (255 - a) >> 8), the alpha channel taking 255 for s; a = 0 keeps the
// destination and a = 255 copies the source.
inline Uint32 blend_pixel(Uint32 s, Uint32 d)
{
    const Uint32 a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    const Uint32 na = 255 - a;
    Uint32 out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const Uint32 sc = (s >> shift) & 0xFF;
        const Uint32 dc = (d >> shift) & 0xFF;
        out |= (((sc * a) >> 8) + ((dc * na) >> 8)) << shift;
    }
    return out | ((((255 * a) >> 8) + (((d >> 24) * na) >> 8)) << 24);
}

void blend_row(Uint32* dst, const Uint32* src, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alpha_255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i ff = _mm_set1_epi16(0xFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a = _mm_and_si128(s, alpha_mask);
        const __m128i none = _mm_cmpeq_epi32(a, zero);
        const __m128i full = _mm_cmpeq_epi32(a, alpha_mask);
        const int none_bits = _mm_movemask_epi8(none);
        if (none_bits == 0xFFFF)
            continue; // four transparent pixels leave the destination as it is
        const int full_bits = _mm_movemask_epi8(full);
        if (full_bits == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if ((none_bits | full_bits) == 0xFFFF) {
            // Only opaque and transparent pixels, as inside most pictures and around text.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_or_si128(_mm_and_si128(full, s), _mm_andnot_si128(full, d)));
            continue;
        }
        __m128i halves[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i s16 = h == 0 ? _mm_unpacklo_epi8(s, zero) : _mm_unpackhi_epi8(s, zero);
            const __m128i d16 = h == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
            __m128i a16 = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
            a16 = _mm_shufflehi_epi16(a16, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128i fs = _mm_or_si128(_mm_and_si128(a16, colour_lanes), alpha_255);
            const __m128i fd = _mm_xor_si128(a16, ff);
            halves[h] = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, fs), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(d16, fd), 8));
        }
        __m128i out = _mm_packus_epi16(halves[0], halves[1]);
        out = _mm_or_si128(_mm_and_si128(full, s), _mm_andnot_si128(full, out));
        out = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i)
        dst[i] = blend_pixel(src[i], dst[i]);
}

// A picture without alpha drawn onto one with alpha: the colours as they are, fully opaque.
void opaque_row(Uint32* dst, const Uint32* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] | 0xFF000000u;
}

// Draws src's area at (x, y) with our own loops when the case is one of the plain ones that fill
// every frame (a picture with alpha blended onto one with alpha, or an opaque picture copied), with
// the same clipping and the same pixels as SDL. Returns false to leave any other case to SDL.
bool fast_blit(SDL_Surface* src, SDL_Rect area, SDL_Surface* dst, int x, int y)
{
    // The loops read alpha as the top byte of a pixel word.
    if (SDL_BYTEORDER != SDL_LIL_ENDIAN || src == dst || SDL_HasColorKey(src))
        return false;
    Uint8 mod = 255;
    SDL_GetSurfaceAlphaMod(src, &mod);
    if (mod != 255)
        return false;
    Uint8 r = 255, g = 255, b = 255;
    SDL_GetSurfaceColorMod(src, &r, &g, &b);
    if (r != 255 || g != 255 || b != 255)
        return false;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(src, &mode);
    const Uint32 sf = src->format->format;
    const Uint32 df = dst->format->format;
    const bool blend = mode == SDL_BLENDMODE_BLEND && sf == kRgbaFormat && df == kRgbaFormat;
    const bool opaque = mode == SDL_BLENDMODE_NONE && sf == kRgbFormat && (df == kRgbaFormat || df == kRgbFormat);
    if (!blend && !opaque)
        return false;
    const SDL_Rect clip = dst->clip_rect;
    if (clip.x != 0 || clip.y != 0 || clip.w != dst->w || clip.h != dst->h)
        return false;
    // Clip as SDL does: the area to the source, then the destination to its surface.
    if (area.x < 0) {
        area.w += area.x;
        x -= area.x;
        area.x = 0;
    }
    if (area.y < 0) {
        area.h += area.y;
        y -= area.y;
        area.y = 0;
    }
    area.w = std::min(area.w, src->w - area.x);
    area.h = std::min(area.h, src->h - area.y);
    if (x < 0) {
        area.w += x;
        area.x -= x;
        x = 0;
    }
    if (y < 0) {
        area.h += y;
        area.y -= y;
        y = 0;
    }
    area.w = std::min(area.w, dst->w - x);
    area.h = std::min(area.h, dst->h - y);
    if (area.w <= 0 || area.h <= 0)
        return true;
    for (int j = 0; j < area.h; ++j) {
        const auto* s = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(src->pixels) +
                                                        (area.y + j) * src->pitch) + area.x;
        auto* d = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(dst->pixels) + (y + j) * dst->pitch) + x;
        if (blend)
            blend_row(d, s, area.w);
        else if (df == kRgbaFormat)
            opaque_row(d, s, area.w);
        else
            std::memcpy(d, s, static_cast<std::size_t>(area.w) * 4);
    }
    return true;
}

} // namespace

void Surface::blit(const Surface& src, int x, int y)
{
    touch();
    if (!surface_ || !src.surface_)
        return;
    if (fast_blit(src.surface_, SDL_Rect{0, 0, src.width(), src.height()}, surface_, x, y))
        return;
    SDL_Rect dst{x, y, 0, 0};
    SDL_BlitSurface(src.surface_, nullptr, surface_, &dst);
}

void Surface::blit(const Surface& src, int x, int y, const Rect& src_area)
{
    touch();
    if (!surface_ || !src.surface_)
        return;
    SDL_Rect area = src_area.sdl();
    if (fast_blit(src.surface_, area, surface_, x, y))
        return;
    SDL_Rect dst{x, y, 0, 0};
    SDL_BlitSurface(src.surface_, &area, surface_, &dst);
}

void Surface::fill(Color color)
{
    touch();
    if (surface_)
        SDL_FillRect(surface_, nullptr, SDL_MapRGBA(surface_->format, color.r, color.g, color.b, color.a));
}

void Surface::fill(Color color, const Rect& area)
{
    touch();
    if (!surface_)
        return;
    SDL_Rect r = area.sdl();
    SDL_FillRect(surface_, &r, SDL_MapRGBA(surface_->format, color.r, color.g, color.b, color.a));
}

void Surface::fill_disc(double cx_, double cy_, double radius_, Color color)
{
    touch();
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
    touch();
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
    touch();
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
    touch();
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
    touch();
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
