/*
 * Runs one screen of widgets: Update drains the queued events into them, updates them, then draws
 * them on the manager's screen. Controller buttons take a separate path: the directions move a
 * focus, and A is replayed as a left click at the focused widget's centre, so widgets need no
 * controller code of their own. The focus is a weak reference that focus() checks at each use.
 * Menus name their parent and children as strings, which are looked up among the manager's menus
 * on each call, so a menu may name one created later.
 */
#include "vellum/Menu.hpp"

#include "platform/Errors.hpp"
#include "platform/Log.hpp"
#include "platform/Sources.hpp"
#include "vellum/Menu_Manager.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vellum {

Menu& Menu::create(const std::string& name, Menu_Manager& manager, std::optional<std::string> parent,
                   std::vector<std::string> childs, const std::optional<std::filesystem::path>& background)
{
    std::unique_ptr<Menu> menu(new Menu(name, manager, std::move(parent), std::move(childs)));
    // The background is loaded before the menu joins the manager, so a missing file throws without
    // leaving a half-made menu in the list.
    if (background) {
        if (!std::filesystem::exists(*background)) {
            plat::log_error("File not found : Youf background for your menu " + name + " was not found");
            throw plat::FileNotFound("File not found: " + background->string());
        }
        const plat::Point size = manager.screen_size();
        menu->background = plat::Surface::load(*background, false).scaled(size.x, size.y);
    }
    manager.menus_.push_back(std::move(menu));
    return *manager.menus_.back();
}

Menu::Menu(std::string name, Menu_Manager& manager, std::optional<std::string> parent, std::vector<std::string> childs)
    : name(std::move(name)), parent(std::move(parent)), childs(std::move(childs)), manager_(&manager)
{
}

void Menu::Update()
{
    for (const plat::Event& event : plat::drain_events()) {
        if (event.type() == SDL_QUIT)
            manager_->destroy();
        // Widgets do not receive this event itself; they see only the mouse click that press_focus
        // makes from it.
        if (event.type() == SDL_CONTROLLERBUTTONDOWN) {
            pad_button(event.sdl().cbutton.button, event.sdl().cbutton.which);
            continue;
        }
        // Over a snapshot: a handler may add widgets or switch menus.
        for (const auto& widget : group_.sprites())
            widget->Handle(event);
    }
    // A new snapshot, so widgets added by a handler above are already updated in this pass.
    for (const auto& widget : group_.sprites())
        widget->update();
    draw(manager_->screen());
}

void Menu::draw(plat::Surface& surface)
{
    for (const auto& widget : group_.members())
        if (widget->isactive)
            widget->draw(surface);
    // The pad's focus: a gold frame with a dark edge around the widget, over everything.
    if (const auto focused = focus(); focused && manager_->pad_in_use) {
        const plat::Rect r = focused->rect;
        const plat::Color ink{24, 20, 37, 255}, gold{254, 174, 52, 255};
        const auto frame = [&surface](plat::Rect box, int thick, plat::Color c) {
            surface.fill(c, {box.x, box.y, box.w, thick});
            surface.fill(c, {box.x, box.y + box.h - thick, box.w, thick});
            surface.fill(c, {box.x, box.y, thick, box.h});
            surface.fill(c, {box.x + box.w - thick, box.y, thick, box.h});
        };
        // The dark band is 6 thick and the gold 4, set one pixel further in. For a widget at x
        // 100, dark covers 94 to 99 and gold 95 to 98, which leaves a dark line on either side of
        // the gold.
        frame({r.x - 6, r.y - 6, r.w + 12, r.h + 12}, 6, ink);
        frame({r.x - 5, r.y - 5, r.w + 10, r.h + 10}, 4, gold);
    }
}

std::vector<std::shared_ptr<sprite>> Menu::focusable() const
{
    std::vector<std::shared_ptr<sprite>> out;
    const plat::Point screen = manager_->screen_size();
    for (const auto& widget : group_.members()) {
        const plat::Point c = widget->rect.center();
        // The centre has to be on the screen because that is where press_focus clicks.
        if (widget->isactive && widget->takes_clicks && c.x >= 0 && c.y >= 0 && c.x < screen.x && c.y < screen.y)
            out.push_back(widget);
    }
    return out;
}

std::shared_ptr<sprite> Menu::focus() const
{
    auto focused = focus_.lock();
    // An inactive widget only hides the focus: focus_ is kept, so the focus returns if the widget
    // becomes active again.
    if (!focused || !focused->isactive)
        return nullptr;
    return focused;
}

void Menu::pad_button(int button, int pad)
{
    switch (button) {
    // Screen y grows downwards, so up is -1.
    case SDL_CONTROLLER_BUTTON_DPAD_UP: move_focus(0, -1); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: move_focus(0, 1); break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: move_focus(-1, 0); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: move_focus(1, 0); break;
    case SDL_CONTROLLER_BUTTON_A: press_focus(pad); break;
    default: break;
    }
}

void Menu::move_focus(int dx, int dy)
{
    const auto candidates = focusable();
    if (candidates.empty())
        return;
    const auto current = focus();
    // Read before the flag is set, to tell whether the frame was already on show.
    const bool shown = manager_->pad_in_use;
    manager_->pad_in_use = true;
    // The focused widget can be active and still not be a candidate, for instance after moving off
    // the screen; the focus then starts over. Among centres (300,100), (100,100) and (50,200) it
    // picks (100,100).
    if (!current || std::find(candidates.begin(), candidates.end(), current) == candidates.end()) {
        // The first place: the top widget, the leftmost of a row.
        focus_ = *std::min_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            const plat::Point ca = a->rect.center(), cb = b->rect.center();
            return ca.y != cb.y ? ca.y < cb.y : ca.x < cb.x;
        });
        return;
    }
    if (!shown)
        return; // the first press shows where the focus is
    const plat::Point from = current->rect.center();
    std::shared_ptr<sprite> best;
    long best_score = 0;
    for (const auto& widget : candidates) {
        const plat::Point to = widget->rect.center();
        // Multiplying by the direction makes distances ahead positive, so widgets behind or level
        // are skipped below.
        const long along = dx != 0 ? long{to.x - from.x} * dx : long{to.y - from.y} * dy;
        const long across = dx != 0 ? std::labs(to.y - from.y) : std::labs(to.x - from.x);
        if (widget == current || along <= 0)
            continue;
        // Straight ahead wins over nearer but far off to the side.
        const long score = along + 2 * across;
        if (!best || score < best_score) {
            best = widget;
            best_score = score;
        }
    }
    // With nothing ahead the focus stays put; it does not wrap round.
    if (best)
        focus_ = best;
}

void Menu::press_focus(int pad)
{
    const auto focused = focus();
    if (!focused || !manager_->pad_in_use)
        return;
    // Taken once, so press and release land on the same point even if the press moves the widget.
    const plat::Point at = focused->rect.center();
    // The widgets see a left click at the focus, and the pointer there while they handle it.
    plat::ManualMouse pointer;
    pointer.set(at);
    plat::MouseSource& before = plat::mouse();
    plat::set_mouse_source(&pointer);
    Menu_Manager& manager = *manager_;
    manager.pressing_pad = pad;
    // A destructor does the restoring so that it also happens when a handler throws. It is
    // declared after pointer and so runs before pointer is destroyed, which keeps the installed
    // source from dangling.
    struct Restore {
        plat::MouseSource& before;
        Menu_Manager& manager;
        ~Restore()
        {
            plat::set_mouse_source(&before);
            manager.pressing_pad.reset();
        }
    } restore{before, manager};
    // Both halves are needed: InputBox reacts to the press, Button to the release.
    for (const Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
        SDL_Event raw{};
        raw.type = type;
        raw.button.button = SDL_BUTTON_LEFT;
        raw.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        raw.button.x = at.x;
        raw.button.y = at.y;
        const plat::Event event(raw);
        // The click goes to the whole group, as a real one does, and each widget does its own hit
        // test. An InputBox elsewhere therefore loses its focus.
        for (const auto& widget : group_.sprites())
            widget->Handle(event, at);
    }
}

std::shared_ptr<sprite> Menu::get_sprite(const std::string& wanted) const
{
    // With duplicate names, the first in group order is returned.
    for (const auto& widget : group_.members())
        if (widget->name == wanted)
            return widget;
    return nullptr;
}

std::vector<Menu*> Menu::get_childs() const
{
    // The result follows the manager's order, not that of childs, and names without a menu are
    // left out.
    std::vector<Menu*> out;
    for (Menu* m : manager_->menus())
        if (std::find(childs.begin(), childs.end(), m->name) != childs.end())
            out.push_back(m);
    return out;
}

Menu& Menu::get_child(const std::string& child_name) const
{
    if (std::find(childs.begin(), childs.end(), child_name) != childs.end())
        for (Menu* m : manager_->menus())
            if (m->name == child_name)
                return *m;
    // Reached both when the name is not among childs and when no menu bears it.
    throw std::runtime_error("Menu not found");
}

Menu* Menu::get_parent() const
{
    if (!parent)
        return nullptr;
    for (Menu* m : manager_->menus())
        if (m->name == *parent)
            return m;
    // A parent name that matches no menu gives null, just like having no parent.
    return nullptr;
}

void Menu::setup()
{
    // Forgotten before the setup function runs, so the next direction press picks the first place
    // again.
    focus_.reset();
    if (setup_)
        setup_();
}

} // namespace vellum
