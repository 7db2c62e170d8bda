#pragma once
// A 2-D picture owned by value: RGBA with per-pixel alpha, or RGB. Both formats keep their pixels as
// four bytes R, G, B, A/X in memory, so pixel code and the RGBA export need no conversion.
// Moving is cheap; copy() is the only deep copy.
#include "platform/Color.hpp"
#include "platform/Rect.hpp"

#include <SDL2/SDL_surface.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace plat {

class Surface {
public:
    Surface() = default;
    // A new surface: transparent when it has alpha, black otherwise.
    Surface(int width, int height, bool alpha = true);
    // Takes ownership of an SDL surface and converts it to one of our two formats.
    explicit Surface(SDL_Surface* owned, bool alpha = true);
    ~Surface();
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Loads a picture, with its alpha channel unless told otherwise; throws FileNotFound naming the path.
    static Surface load(const std::filesystem::path& path, bool alpha = true);

    Surface copy() const;
    Surface copy_rect(const Rect& area) const;             // a sub-rectangle, clipped to the surface
    // Takes src's pixels into this surface's own memory (same size and format), no blending: a
    // frame can restart from a kept picture without allocating.
    void assign_pixels(const Surface& src);
    Surface scaled(double width, double height) const;     // sizes truncated to whole pixels
    // The same nearest-neighbour scaling of `area` into all of out (same format), reusing out's memory.
    void scale_into(const Rect& area, Surface& out) const;
    Surface rotated(double degrees) const;                 // counter-clockwise; the box grows, corners transparent
    Surface flipped_x() const;                             // mirrored left to right

    bool valid() const { return surface_ != nullptr; }
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }
    Point size() const { return {width(), height()}; }
    Rect get_rect() const { return {0, 0, width(), height()}; }
    bool has_alpha() const { return alpha_; }
    SDL_Surface* sdl() const { return surface_; }

    // Draws src with its top-left at (x, y), blending by its alpha (and its whole-surface alpha or colour key).
    void blit(const Surface& src, int x, int y);
    void blit(const Surface& src, int x, int y, const Rect& src_area);
    void blit(const Surface& src, Point at) { blit(src, at.x, at.y); }

    // Replaces pixels, no blending.
    void fill(Color color);
    void fill(Color color, const Rect& area);
    void fill_disc(double cx, double cy, double radius, Color color);

    void multiply(Color color);                 // each channel times color / 255
    void set_alpha(std::optional<std::uint8_t> alpha);
    std::optional<std::uint8_t> get_alpha() const;
    void set_colorkey(std::optional<Color> key);

    Color get_at(int x, int y) const;           // throws std::out_of_range outside the surface
    void set_at(int x, int y, Color color);

    // Pixels top row first, R G B A (alpha 255 without per-pixel alpha) or R G B. The buffer is reused.
    void to_rgba(std::vector<std::uint8_t>& out) const;
    void to_rgb(std::vector<std::uint8_t>& out) const;

    std::uint8_t* row(int y)
    {
        touch();
        return static_cast<std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
    }
    const std::uint8_t* row(int y) const
    {
        return static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
    }

    // Changes whenever the pixels may have changed; never the same for two different contents, even
    // across surfaces, so a drawing kept from it can tell whether it is still current.
    std::uint64_t version() const { return version_; }

private:
    static std::uint64_t next_version();
    void touch() { version_ = next_version(); }

    SDL_Surface* surface_ = nullptr;
    bool alpha_ = true;
    std::uint64_t version_ = next_version();
};

} // namespace plat
