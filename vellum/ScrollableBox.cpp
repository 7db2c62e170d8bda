#include "vellum/ScrollableBox.hpp"

#include "platform/Sources.hpp"

#include <algorithm>

namespace vellum {

ScrollableBox::ScrollableBox(std::string name_, plat::Point size, Menu_Manager& manager,
                             const std::optional<std::filesystem::path>& path, int width_cursor, double speed_,
                             bool isactive_, int layer_)
    : sprite(std::move(name_), plat::Surface(), manager, isactive_, layer_), speed(size.y / 120.0 * speed_)
{
    // The box's pictures are made when it is first drawn: a menu tree holds several boxes the
    // player may never open.
    rect = plat::Rect(0, 0, size.x, size.y);
    initial_size = Vector2(size.x, size.y);
    // With no child yet the thumb is as tall as the box.
    if (path)
        cursor = plat::Surface::load(*path).scaled(width_cursor, size.y);
    else
        cursor = plat::Surface(width_cursor, size.y);
}

void ScrollableBox::append(std::shared_ptr<sprite> child)
{
    sprites.push_back(std::move(child));
    const double h = rect.h;
    const double m = get_max();
    cursor = cursor.scaled(cursor.width(), plat::trunc_px(h * h / (h + m)));
}

std::shared_ptr<sprite> ScrollableBox::get_sprite(const std::string& wanted) const
{
    for (const auto& child : sprites)
        if (child->name == wanted)
            return child;
    return nullptr;
}

int ScrollableBox::get_max() const
{
    int reach = 0;
    for (const auto& child : sprites)
        reach = std::max(reach, child->rect.y - rect.y + child->rect.h);
    return std::max(0, reach - rect.h);
}

plat::Surface& ScrollableBox::image()
{
    // The content surface as tall as every child would be cropped at once to the visible rows, so
    // only those rows are composed: each pixel sees the same blits in the same order.
    if (!composed_.valid()) {
        composed_ = plat::Surface(rect.w, rect.h);
        strip_ = plat::Surface(rect.w, rect.h);
    }
    const int h = rect.h;
    const int m = get_max();
    const int shift_x = plat::trunc_px(-offset.x.as_double());
    const int shift_y = plat::trunc_px(-offset.y.as_double());
    const int w = strip_.width();
    shown_.clear();
    for (const auto& child : sprites) {
        Shown s;
        s.rect = child->rect;
        const int x = child->rect.x - rect.x + shift_x;
        const int y = child->rect.y - rect.y + shift_y;
        // Children wholly outside the visible part are not read: they add nothing to the picture.
        if (x < w && y < h && x + child->rect.w > 0 && y + child->rect.h > 0) {
            s.picture = &child->image();
            s.version = s.picture->version();
        }
        shown_.push_back(s);
    }
    if (shown_ == composed_from_ && shift_x == composed_shift_x_ && shift_y == composed_shift_y_ &&
        m == composed_max_ && cursor.version() == cursor_version_ && composed_.version() == composed_version_)
        return composed_;

    strip_.fill(plat::Color{0, 0, 0, 0});
    for (const Shown& s : shown_)
        if (s.picture)
            strip_.blit(*s.picture, s.rect.x - rect.x + shift_x, s.rect.y - rect.y + shift_y);
    composed_.fill(plat::Color{0, 0, 0, 0});
    composed_.blit(cursor, rect.w - cursor.width(),
                   plat::trunc_px((1 - static_cast<double>(h) / (h + m)) * offset.y.as_double()));
    composed_.blit(strip_, 0, 0);

    std::swap(composed_from_, shown_);
    composed_shift_x_ = shift_x;
    composed_shift_y_ = shift_y;
    composed_max_ = m;
    cursor_version_ = cursor.version();
    composed_version_ = composed_.version();
    return composed_;
}

void ScrollableBox::Handle(const plat::Event& event, std::optional<plat::Point> pos)
{
    const SDL_Event& raw = event.sdl();
    if (raw.type == SDL_MOUSEWHEEL) {
        double y = offset.y.as_double() - raw.wheel.y * speed;
        const int m = get_max();
        if (y < 0)
            y = 0;
        else if (y > m)
            y = m;
        offset = Vector2(offset.x, y);
    }
    if (raw.type == SDL_MOUSEBUTTONUP) {
        const plat::Point at = mouse_position();
        const plat::Point inside{at.x, plat::trunc_px(at.y + offset.y.as_double())};
        for (const auto& child : std::vector(sprites))
            child->Handle(event, inside);
    } else {
        for (const auto& child : std::vector(sprites))
            child->Handle(event);
    }
    sprite::Handle(event, pos);
}

void ScrollableBox::update()
{
    if (own_step_) {
        sprite::update();
        return;
    }
    for (const auto& child : std::vector(sprites))
        child->update();
}

void ScrollableBox::Event(std::nullopt_t none, std::function<void()> func)
{
    own_step_ = true;
    sprite::Event(none, std::move(func));
}

} // namespace vellum
