#pragma once
// An axis-aligned rectangle in whole pixels. Every fractional placement or move truncates toward
// zero (not floor): -0.7 becomes 0, 2.9 becomes 2.
#include <SDL2/SDL_rect.h>

namespace plat {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Truncation toward zero, the one rounding rule of every rectangle and mask offset.
constexpr int trunc_px(double v) { return static_cast<int>(v); }

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr Rect() = default;
    constexpr Rect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr Rect(double x_, double y_, double w_, double h_)
        : x(trunc_px(x_)), y(trunc_px(y_)), w(trunc_px(w_)), h(trunc_px(h_)) {}

    constexpr int left() const { return x; }
    constexpr int top() const { return y; }
    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    constexpr int centerx() const { return x + w / 2; }
    constexpr int centery() const { return y + h / 2; }
    constexpr Point center() const { return {centerx(), centery()}; }
    constexpr Point topleft() const { return {x, y}; }
    constexpr Point size() const { return {w, h}; }

    constexpr void set_topleft(double px, double py) { x = trunc_px(px); y = trunc_px(py); }
    constexpr void set_center(double cx, double cy) { x = trunc_px(cx) - w / 2; y = trunc_px(cy) - h / 2; }
    constexpr void set_centerx(double cx) { x = trunc_px(cx) - w / 2; }
    constexpr void set_centery(double cy) { y = trunc_px(cy) - h / 2; }
    constexpr void set_bottom(double b) { y = trunc_px(b) - h; }
    constexpr void set_right(double r) { x = trunc_px(r) - w; }
    constexpr void set_size(double nw, double nh) { w = trunc_px(nw); h = trunc_px(nh); }

    // The displacement itself is truncated: a move of magnitude below one pixel leaves that axis alone.
    constexpr void move_ip(double dx, double dy) { x += trunc_px(dx); y += trunc_px(dy); }
    constexpr Rect move(double dx, double dy) const { Rect r = *this; r.move_ip(dx, dy); return r; }

    constexpr bool collidepoint(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    constexpr bool colliderect(const Rect& o) const
    {
        return w > 0 && h > 0 && o.w > 0 && o.h > 0 && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }

    SDL_Rect sdl() const { return SDL_Rect{x, y, w, h}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace plat
