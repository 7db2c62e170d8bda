/*
 * Gives a widget its picture, its rectangle and its reactions to events and frames. Both
 * constructors end in the one taking a ready picture, which records the initial size that later
 * scaling counts from. Placing and scaling work out pixel values first, then resize the rectangle
 * and pin it by its centre or corner. Registered functions run only while the widget is active;
 * drawing makes no such test.
 */
#include "vellum/sprite.hpp"

#include "platform/Errors.hpp"
#include "platform/Log.hpp"
#include "platform/Sources.hpp"
#include "vellum/Errors.hpp"
#include "vellum/Menu.hpp"
#include "vellum/Menu_Manager.hpp"

namespace vellum {

namespace {

plat::Surface load_picture(const std::string& name, const std::filesystem::path& path)
{
    if (!std::filesystem::exists(path)) {
        plat::log_error("File not found : your image for your sprite " + name + " was not found");
        throw plat::FileNotFound("File not found: " + path.string());
    }
    return plat::Surface::load(path);
}

// One coordinate of a placement: a fraction of a size, or pixels, from an origin.
int place(Number n, int size, int origin)
{
    // With size 800 and origin 100, a fraction of 0.5 gives 400 + 100 = 500, while a whole 30
    // gives 130 whatever the size.
    if (n.is_whole())
        return n.to_int() + origin;
    return plat::trunc_px(size * n.as_double()) + origin;
}

// One coordinate of a new size: a multiple of the initial size, or pixels.
int resize(Number n, Number initial)
{
    if (n.is_whole())
        return n.to_int();
    return plat::trunc_px(initial.as_double() * n.as_double());
}

} // namespace

// name_ is copied into the other constructor, not moved, because load_picture reads it too and the
// order of evaluating arguments is not fixed.
sprite::sprite(std::string name_, const std::filesystem::path& path, Menu_Manager& manager, bool isactive_,
               int layer_)
    : sprite(name_, load_picture(name_, path), manager, isactive_, layer_)
{
}

sprite::sprite(std::string name_, plat::Surface picture, Menu_Manager& manager, bool isactive_, int layer_)
    : name(std::move(name_)), isactive(isactive_), layer(layer_), manager_(&manager)
{
    rect = picture.get_rect();
    initial_size = Vector2(picture.width(), picture.height());
    set_image(std::move(picture));
}

void sprite::set_position(Vector2 pos, bool TopLeft, const sprite* parent)
{
    int x = 0;
    int y = 0;
    if (parent) {
        // image_size may compose a picture; the parent's own size is all that is needed.
        const plat::Point size = const_cast<sprite*>(parent)->image_size();
        // The parent's corner is read once and no link is kept, so place the parent first; moving
        // it later leaves this widget behind.
        x = place(pos.x, size.x, parent->rect.x);
        y = place(pos.y, size.y, parent->rect.y);
    } else {
        const plat::Point size = manager_->screen_size();
        x = place(pos.x, size.x, 0);
        y = place(pos.y, size.y, 0);
    }
    const plat::Point own = image_size();
    // The size goes in before the anchor because centring depends on it: a picture 100 wide
    // centred at 400 starts at 350.
    rect.set_size(own.x, own.y);
    if (TopLeft)
        rect.set_topleft(x, y);
    else
        rect.set_center(x, y);
}

void sprite::set_scale(Vector2 sca, bool TopLeft)
{
    const int w = resize(sca.x, initial_size.x);
    const int h = resize(sca.y, initial_size.y);
    // Stretched from the current picture (the stored one, not a picture a widget composes on reading):
    // scaling twice compounds, while the size is always counted from the start.
    set_image(image_.scaled(w, h));
    // Both anchors are read before the resize, so the old one can be put back.
    const plat::Point center = rect.center();
    const plat::Point corner = rect.topleft();
    rect.set_size(w, h);
    if (TopLeft)
        rect.set_topleft(corner.x, corner.y);
    else
        rect.set_center(center.x, center.y);
}

void sprite::Event(Uint32 type, Handler func)
{
    // Once set, the flag stays set, whatever types are registered later.
    takes_clicks |= type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEBUTTONDOWN;
    handles.push_back([type, f = std::move(func)](const plat::Event& e, std::optional<plat::Point> pos) {
        if (e.type() == type)
            f(e, pos);
    });
}

void sprite::Event(Uint32 type, std::function<void(const plat::Event&)> func)
{
    // Going through the virtual overload lets a subclass that overrides it receive these handlers
    // too.
    Event(type, Handler([f = std::move(func)](const plat::Event& e, std::optional<plat::Point>) { f(e); }));
}

void sprite::Event(std::nullopt_t, std::function<void()> func) { per_frame_ = std::move(func); }

void sprite::Handle(const plat::Event& event, std::optional<plat::Point> pos)
{
    if (!isactive)
        return;
    // Over a copy: a handler may register another.
    const auto current = handles;
    // isactive is not read again here, so a handler that deactivates the widget does not stop
    // those after it. One registered meanwhile first runs on the next event.
    for (const auto& h : current)
        h(event, pos);
}

void sprite::update()
{
    if (isactive && per_frame_)
        per_frame_();
}

void sprite::draw(plat::Surface& surface) { surface.blit(image(), rect.x, rect.y); }

bool sprite::check_layer()
{
    Menu* menu = manager_->actual_menu();
    if (!menu)
        return true;
    const plat::Point at = mouse_position();
    // Only a strictly higher layer blocks, so widgets on equal layers both pass and this one
    // cannot block itself.
    for (const auto& other : menu->sprites())
        if (other->isactive && other->layer > layer && other->rect.collidepoint(at.x, at.y))
            return false;
    return true;
}

plat::Point mouse_position() { return plat::mouse().position(); }

std::shared_ptr<sprite> as_widget(const std::shared_ptr<plat::Sprite>& made)
{
    const std::string message = "You must return a sprite based class to add, type returned was :";
    if (!made)
        throw TypeError(message + " nullptr");
    auto widget = std::dynamic_pointer_cast<sprite>(made);
    if (!widget) {
        // Through a reference to a polymorphic object, typeid gives the dynamic type for the
        // message.
        const plat::Sprite& object = *made;
        throw TypeError(message + " " + type_name(typeid(object)));
    }
    return widget;
}

} // namespace vellum
