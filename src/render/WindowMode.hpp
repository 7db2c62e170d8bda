#pragma once
// The window's two modes, full screen and a window the player may resize, and where the frame lies in
// it: always the desktop's proportions, as large as the window allows, centred, black around it. The
// screen size the game draws for (ScreenSize) is the frame's, and the mouse is read from the frame's
// corner, so a click lands on the button it shows whatever the window's size.
#include "platform/Rect.hpp"

#include <filesystem>
#include <functional>

union SDL_Event;
struct SDL_Window;

namespace render {

class Backend;

// The largest rectangle of proportions w / h = `ratio` centred in a window of window_w x window_h.
plat::Rect letterbox(int window_w, int window_h, double ratio);

class WindowMode {
public:
    // `ratio`: the desktop's, which the frame keeps. `root`: where the choice is saved with the
    // settings.
    WindowMode(SDL_Window* window, Backend& backend, double ratio, std::filesystem::path root);

    bool full_screen() const { return full_screen_; }
    // Switches the mode, saves the choice and follows the window's new size.
    void set_full_screen(bool on);
    void toggle() { set_full_screen(!full_screen_); }
    // Reads the window's size and places the frame in it.
    void follow_size();
    // F11 toggles the mode; a change of the window's size is followed. True when the event was taken.
    bool handle(const SDL_Event& event);

    // The choice saved with the settings (true when none is), and saving it.
    static bool saved_full_screen(const std::filesystem::path& root);
    static void save_full_screen(const std::filesystem::path& root, bool on);
    // The size a window opens at on a desktop of w x h: two thirds of it.
    static plat::Rect windowed_size(int desktop_w, int desktop_h);

private:
    SDL_Window* window_;
    Backend& backend_;
    double ratio_;
    std::filesystem::path root_;
    bool full_screen_ = true;
};

} // namespace render
