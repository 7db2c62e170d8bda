#include "vellum/Menu.hpp"

#include "platform/Errors.hpp"
#include "platform/Log.hpp"
#include "vellum/Menu_Manager.hpp"

#include <algorithm>
#include <stdexcept>

namespace vellum {

Menu& Menu::create(const std::string& name, Menu_Manager& manager, std::optional<std::string> parent,
                   std::vector<std::string> childs, const std::optional<std::filesystem::path>& background)
{
    std::unique_ptr<Menu> menu(new Menu(name, manager, std::move(parent), std::move(childs)));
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
        // Over a snapshot: a handler may add widgets or switch menus.
        for (const auto& widget : group_.sprites())
            widget->Handle(event);
    }
    for (const auto& widget : group_.sprites())
        widget->update();
    draw(manager_->screen());
}

void Menu::draw(plat::Surface& surface)
{
    for (const auto& widget : group_.members())
        if (widget->isactive)
            widget->draw(surface);
}

std::shared_ptr<sprite> Menu::get_sprite(const std::string& wanted) const
{
    for (const auto& widget : group_.members())
        if (widget->name == wanted)
            return widget;
    return nullptr;
}

std::vector<Menu*> Menu::get_childs() const
{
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
    throw std::runtime_error("Menu not found");
}

Menu* Menu::get_parent() const
{
    if (!parent)
        return nullptr;
    for (Menu* m : manager_->menus())
        if (m->name == *parent)
            return m;
    return nullptr;
}

void Menu::setup()
{
    if (setup_)
        setup_();
}

} // namespace vellum
