/*
 * Shows a picture with a message on it and passes events, updates and drawing on to its buttons.
 * The inherited placing and scaling code works on rect, so set_position and set_scale lend it the
 * picture's own rectangle, store the result in box_rect_, carry the buttons along and let fit_rect
 * widen rect again. Two pictures are kept in step: plain_ has no message, image_ is what draw
 * shows.
 */
#include "vellum/AlertBox.hpp"

#include "platform/Log.hpp"
#include "vellum/Menu_Manager.hpp"
#include "vellum/textZone.hpp"

#include <algorithm>
#include <stdexcept>

namespace vellum {

AlertBox::AlertBox(std::string name_, const std::filesystem::path& path, Menu_Manager& manager, Colour,
                   Colour text_color_, Number padding_, bool isactive_, int layer_)
    : sprite(std::move(name_), path, manager, isactive_, layer_), text_color(text_color_), padding(padding_)
{
    if (!manager.FONT)
        throw std::logic_error("You must define the FONT of your MenuManager to use AlertBox");
    // No button has joined yet, so rect is still the picture's own rectangle.
    box_rect_ = rect;
    plain_ = image_.copy();
}

void AlertBox::append(const std::shared_ptr<plat::Sprite>& made)
{
    // The cast also gives null for a null pointer, so a builder that returns nothing ends in the
    // same warning.
    auto button = std::dynamic_pointer_cast<Button>(made);
    if (!button) {
        plat::log_warning("Add button function only take button type, your sprite wasn't added to your alertbox");
        return;
    }
    childs.push_back(std::move(button));
    fit_rect();
}

void AlertBox::fit_rect()
{
    // Starts from the box each time, so the result can shrink as well as grow. A box spanning x
    // 100 to 300 with a button spanning 280 to 340 gives left 100 and width 240.
    int left = box_rect_.left();
    int top = box_rect_.top();
    int right = box_rect_.right();
    int bottom = box_rect_.bottom();
    for (const auto& b : childs) {
        left = std::min(left, b->rect.left());
        top = std::min(top, b->rect.top());
        right = std::max(right, b->rect.right());
        bottom = std::max(bottom, b->rect.bottom());
    }
    rect = plat::Rect(left, top, right - left, bottom - top);
}

void AlertBox::on_enter(std::function<void()> func)
{
    // Handle passes every event here, so the filtering is done inside. A later call replaces the
    // earlier function, and isactive is read at the key press, not at registration.
    Enter_func = [this, func = std::move(func)](const plat::Event& e) {
        if (e.type() == SDL_KEYDOWN && e.sdl().key.keysym.sym == SDLK_RETURN && isactive)
            func();
    };
}

void AlertBox::Handle(const plat::Event& event, std::optional<plat::Point> pos)
{
    if (Enter_func)
        Enter_func(event);
    // Iterates over a copy, since a click action may add a button and reallocate childs.
    for (const auto& b : std::vector(childs))
        b->Handle(event, pos);
}

void AlertBox::update()
{
    for (const auto& b : std::vector(childs))
        b->update();
}

void AlertBox::draw(plat::Surface& surface)
{
    // Placed by box_rect_, because rect starts further left or higher when a button sticks out
    // there.
    surface.blit(image_, box_rect_.x, box_rect_.y);
    for (const auto& b : childs)
        b->draw(surface);
}

void AlertBox::set_position(Vector2 pos, bool TopLeft, const sprite* parent)
{
    // Places the box picture; the buttons move with it.
    const plat::Rect before = box_rect_;
    rect = box_rect_;
    sprite::set_position(pos, TopLeft, parent);
    box_rect_ = rect;
    // Buttons shift by the distance the box moved: from x 100 to 150, each goes 50 to the right
    // and keeps its offset.
    for (const auto& b : childs)
        b->rect = b->rect.move(box_rect_.x - before.x, box_rect_.y - before.y);
    fit_rect();
}

void AlertBox::set_scale(Vector2 sca, bool TopLeft)
{
    const plat::Rect before = box_rect_;
    rect = box_rect_;
    // Scaling starts from the picture without text, so the old message is not stretched; it is
    // laid out afresh at the end.
    image_ = plain_.copy();
    sprite::set_scale(sca, TopLeft);
    box_rect_ = rect;
    plain_ = image_.copy();
    // Button centres keep their relative place, while this code leaves button sizes alone. If the
    // box grows from 200 to 300 wide, rx is 1.5 and a centre 40 right of the middle moves to 60.
    // An empty side uses 1.0 to avoid dividing by zero.
    const double rx = before.w ? static_cast<double>(box_rect_.w) / before.w : 1.0;
    const double ry = before.h ? static_cast<double>(box_rect_.h) / before.h : 1.0;
    for (const auto& b : childs) {
        const double dx = b->rect.centerx() - before.centerx();
        const double dy = b->rect.centery() - before.centery();
        b->rect.set_center(box_rect_.centerx() + dx * rx, box_rect_.centery() + dy * ry);
    }
    fit_rect();
    if (!text.empty())
        set_text(text);
}

void AlertBox::set_text(const std::string& message, int, bool)
{
    text = message;
    const double w = image_.width();
    const double h = image_.height();
    // A fraction is taken off both sides, whole pixels once in total: for a width of 400, 0.05
    // leaves 360 and 20 leaves 380.
    const double zw = padding.is_whole() ? w - padding.as_double() : w * (1 - 2 * padding.as_double());
    const double zh = padding.is_whole() ? h - padding.as_double() : h * (1 - 2 * padding.as_double());
    textZone zone("text_" + name, Vector2(std::max(0, plat::trunc_px(zw)), std::max(0, plat::trunc_px(zh))),
                  manager(), true, text_color);
    zone.set_text(message, {true, true});
    // Redrawn from the plain picture, so a second message replaces the first.
    image_ = plain_.copy();
    image_.blit(zone.image(), (image_.width() - zone.rect.w) / 2, (image_.height() - zone.rect.h) / 2);
}

} // namespace vellum
