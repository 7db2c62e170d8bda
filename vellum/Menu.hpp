#pragma once
// A named screen of widgets with a parent and children named by text, so screens link by name.
// The widgets' order is both the drawing order and the event order; layers do not change it.
// A menu is owned by its manager and lives as long as it.
#include "platform/Group.hpp"
#include "vellum/sprite.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vellum {

class Menu_Manager;

class Menu {
public:
    // Builds the menu into its manager, at the end of its menus. A single child is written {"name"}.
    // Throws FileNotFound (after logging it) when the background picture is missing.
    static Menu& create(const std::string& name, Menu_Manager& manager,
                        std::optional<std::string> parent = std::nullopt, std::vector<std::string> childs = {},
                        const std::optional<std::filesystem::path>& background = std::nullopt);

    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Calls the builder at once and adds the widget it returns after the others; returns it as built.
    // A builder returns a shared pointer to a platform sprite: anything else does not compile. Whether
    // that sprite is one of the toolkit's widgets is checked here, and a null result is refused too.
    template <class F>
    auto add_sprite(F&& func)
    {
        auto made = std::forward<F>(func)();
        static_assert(is_sprite_pointer<decltype(made)>::value,
                      "a widget builder returns a std::shared_ptr to a widget");
        group_.add(as_widget(made));
        return made;
    }

    void Update();
    void draw(plat::Surface& surface);

    // The first widget with that name, in the menu's order, or null.
    std::shared_ptr<sprite> get_sprite(const std::string& name) const;
    std::vector<Menu*> get_childs() const;
    // The first menu of the manager with that name that is listed in childs; throws "Menu not found".
    Menu& get_child(const std::string& child_name) const;
    Menu* get_parent() const;

    void set_setup(std::function<void()> func) { setup_ = std::move(func); }
    // Runs the setup; a pad's focus starts again from the top.
    void setup();

    // A pad's button: the d-pad moves the focus to the nearest widget that takes clicks in that
    // direction (the first press only shows it), South clicks the focused widget at its centre.
    void pad_button(int button, int pad);
    // The widget the pad's focus is on, if any.
    std::shared_ptr<sprite> focus() const;

    // The widgets in order.
    const std::vector<std::shared_ptr<sprite>>& sprites() const { return group_.members(); }
    Menu_Manager& manager() const { return *manager_; }

    const std::string name;
    std::optional<std::string> parent;
    std::vector<std::string> childs;
    // Stretched to the screen; none means the manager's background.
    std::optional<plat::Surface> background;

private:
    Menu(std::string name, Menu_Manager& manager, std::optional<std::string> parent, std::vector<std::string> childs);

    std::vector<std::shared_ptr<sprite>> focusable() const;
    void move_focus(int dx, int dy);
    void press_focus(int pad);

    Menu_Manager* manager_;
    plat::Group<sprite> group_;
    std::function<void()> setup_;
    std::weak_ptr<sprite> focus_;
};

} // namespace vellum
