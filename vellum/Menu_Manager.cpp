/*
 * Sets up the surface that menus draw into, either one lent by the caller or one backed by a
 * window opened here, and drives the current menu frame by frame. A host with its own loop calls
 * Update, while run loops by itself; both go through draw_frame, which paints the background and
 * hands over to the menu. Only run copies the finished surface to the window. A menu must be made
 * current first, otherwise a frame draws nothing.
 */
#include "vellum/Menu_Manager.hpp"

#include "platform/Errors.hpp"
#include "platform/Log.hpp"
#include "vellum/Menu.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <stdexcept>

namespace vellum {

namespace {

// A missing picture is logged with the toolkit's own message, then raised naming the file.
plat::Surface load_background(const std::filesystem::path& path, plat::Point size, const std::string& message)
{
    if (!std::filesystem::exists(path)) {
        plat::log_error(message);
        throw plat::FileNotFound("File not found: " + path.string());
    }
    return plat::Surface::load(path, false).scaled(size.x, size.y);
}

} // namespace

Menu_Manager::Menu_Manager(const ManagerOptions& options)
{
    // Make sure the log is configured before anything can be reported.
    plat::log();
    // Events are started only if the host has not done so, and the flag makes the destructor stop
    // only what was started here.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("Cannot start SDL events: ") + SDL_GetError());
        owns_events_ = true;
    }
    // A lent surface wins over a size when both are given, and then no window is opened.
    if (options.window) {
        screen_ = options.window;
    } else if (options.size) {
        // Fractions are dropped, so a width of 800.7 opens 800 pixels wide.
        const int w = options.size->x.to_int();
        const int h = options.size->y.to_int();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(std::string("Cannot start SDL video: ") + SDL_GetError());
        window_ = SDL_CreateWindow(options.name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
        if (!window_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw std::runtime_error(std::string("Cannot open a window: ") + SDL_GetError());
        }
        if (options.icon) {
            if (SDL_Surface* icon = IMG_Load(options.icon->c_str())) {
                SDL_SetWindowIcon(window_, icon);
                SDL_FreeSurface(icon);
            } else {
                plat::log_warning("Cannot load the window icon " + options.icon->string());
            }
        }
        own_screen_ = std::make_unique<plat::Surface>(w, h, false);
        screen_ = own_screen_.get();
    } else {
        throw std::invalid_argument("You must pass either your window either the size of your new window");
    }
    layout_size_ = screen_->size();
    if (options.background)
        background = load_background(*options.background, screen_size(),
                                     "File not found : the background of your menu was not found");
    else
        background = plat::Surface(screen_size().x, screen_size().y, false);
    // An empty std::function would throw when called, so a silent player stands in until one is
    // set.
    play_effect = [](const std::string&) {};
}

Menu_Manager::~Menu_Manager()
{
    // Menus go first, while the window and the manager's other members still exist.
    menus_.clear();
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (owns_events_)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

std::vector<Menu*> Menu_Manager::menus() const
{
    std::vector<Menu*> out;
    out.reserve(menus_.size());
    for (const auto& m : menus_)
        out.push_back(m.get());
    return out;
}

void Menu_Manager::set_actual_menu(Menu& menu)
{
    // Set before the setup runs, so a setup that switches to another menu leaves that other one
    // current.
    actual_ = &menu;
    menu.setup();
}

void Menu_Manager::draw_into(plat::Surface& screen)
{
    if (screen.size() != layout_size_)
        throw std::invalid_argument("A menu tree can only move to a screen of the size it was laid out for");
    screen_ = &screen;
}

void Menu_Manager::Update()
{
    // The flag starts false, so a host loop must set it before its first call.
    if (!running)
        throw plat::ExitRequest{};
    draw_frame();
}

void Menu_Manager::draw_frame()
{
    if (!actual_)
        return;
    // Picked once per frame: if a widget switches menus during Update, the old menu still finishes
    // this frame.
    Menu& menu = *actual_;
    screen_->blit(menu.background ? *menu.background : background, 0, 0);
    menu.Update();
}

void Menu_Manager::run()
{
    running = true;
    // Tested only between frames, so a stop() during a frame still lets it be presented.
    while (running) {
        if (actual_)
            draw_frame();
        else
            plat::log_warning("No menu was setup, nothing will be executed this loop.");
        present();
    }
}

void Menu_Manager::present()
{
    if (!window_)
        return;
    // Asked for again on each frame because SDL invalidates this surface when the window is
    // resized.
    if (SDL_Surface* shown = SDL_GetWindowSurface(window_)) {
        SDL_BlitSurface(screen_->sdl(), nullptr, shown, nullptr);
        SDL_UpdateWindowSurface(window_);
    }
}

void Menu_Manager::destroy() { throw plat::ExitRequest{}; }

} // namespace vellum
