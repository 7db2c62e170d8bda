#pragma once
// The menu toolkit's root: the surface every menu draws into, the menus, the current menu and the
// per-frame step. A manager owns its menus (and through them their widgets); a new scene builds a
// new manager, and nothing is shared between two managers.
#include "platform/Surface.hpp"
#include "vellum/Vector2.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace vellum {

class Menu;

// What a manager is built from; every field is optional, but a window or a size must be given.
struct ManagerOptions {
    // Draw into this surface (the caller keeps it alive longer than the manager).
    plat::Surface* window = nullptr;
    // Otherwise open a window of this size in pixels, with this title and icon.
    std::optional<Vector2> size;
    std::string name;
    std::optional<std::filesystem::path> icon;
    // The default background, stretched to the screen; black without one.
    std::optional<std::filesystem::path> background;

    static ManagerOptions drawing_into(plat::Surface& window,
                                       std::optional<std::filesystem::path> background = std::nullopt)
    {
        ManagerOptions o;
        o.window = &window;
        o.background = std::move(background);
        return o;
    }
    static ManagerOptions new_window(Vector2 size, std::string name = "",
                                     std::optional<std::filesystem::path> icon = std::nullopt,
                                     std::optional<std::filesystem::path> background = std::nullopt)
    {
        ManagerOptions o;
        o.size = size;
        o.name = std::move(name);
        o.icon = std::move(icon);
        o.background = std::move(background);
        return o;
    }
};

class Menu_Manager {
public:
    explicit Menu_Manager(const ManagerOptions& options = {});
    ~Menu_Manager();
    Menu_Manager(const Menu_Manager&) = delete;
    Menu_Manager& operator=(const Menu_Manager&) = delete;

    plat::Surface& screen() { return *screen_; }
    // Draws into `screen` from now on: a tree built into a surface of its own can then draw into the
    // one its scene is shown from. Throws std::invalid_argument unless `screen` has the size the tree
    // was laid out for.
    void draw_into(plat::Surface& screen);
    plat::Point screen_size() const { return screen_->size(); }

    // Every menu built for this manager, in the order of construction.
    std::vector<Menu*> menus() const;

    // The current menu, none at first.
    Menu* actual_menu() const { return actual_; }
    // Makes the menu current and runs its setup, every time, even when it already was current.
    // Only a Menu can be passed: C++ rules out every other value, so no run-time type check is needed.
    void set_actual_menu(Menu& menu);

    void set_font(const std::filesystem::path& path) { FONT = path; }

    // One frame: the current menu's background, then its events, per-frame steps and drawing.
    // Raises the exit request when running is not set.
    void Update();
    // A loop of its own for programs without one; returns after stop().
    void run();
    void stop() { running = false; }
    // Ends the program: raises the exit request at once.
    [[noreturn]] void destroy();

    bool running = false;
    plat::Surface background;
    std::optional<std::filesystem::path> FONT;
    // The click-sound player buttons call with their sound file; does nothing by default.
    std::function<void(const std::string&)> play_effect;
    // Whether a pad has moved a focus in these menus: the focus is drawn from then on.
    bool pad_in_use = false;
    // The pad whose South button is pressing the focused widget now, for the widgets that care
    // which pad it was; nothing during a mouse click.
    std::optional<int> pressing_pad;

private:
    friend class Menu;
    void draw_frame();
    void present();

    std::unique_ptr<plat::Surface> own_screen_;
    plat::Surface* screen_ = nullptr;
    plat::Point layout_size_;
    SDL_Window* window_ = nullptr;
    bool owns_events_ = false;
    std::vector<std::unique_ptr<Menu>> menus_;
    Menu* actual_ = nullptr;
};

} // namespace vellum
