/*
 * Switches the window between full screen and windowed, and works out where the frame lies in it.
 * A mode change and a resize both end in follow_size(), which gives the letterboxed frame to the
 * backend and to ScreenSize, so the two agree. The choice goes into the shared settings document,
 * loaded afresh before each save so that its other members are kept.
 */
#include "render/WindowMode.hpp"

#include "render/Backend.hpp"
#include "render/ScreenSize.hpp"
#include "settings/Settings.hpp"

#include "platform/Log.hpp"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace render {

plat::Rect letterbox(int window_w, int window_h, double ratio)
{
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    // Written as a negation so that NaN, like zero or a negative ratio, fills the window and never
    // reaches the division.
    if (!(ratio > 0))
        return {0, 0, window_w, window_h};
    int w = window_w;
    // Full width is tried first, then full height if that is too tall. A 1000 x 500 window at
    // ratio 1.6 gives h = 625, so h becomes 500, w 800, and the frame starts at x = 100.
    int h = static_cast<int>(std::lround(window_w / ratio));
    if (h > window_h) {
        h = window_h;
        w = static_cast<int>(std::lround(window_h * ratio));
    }
    w = std::clamp(w, 1, window_w);
    h = std::clamp(h, 1, window_h);
    return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

WindowMode::WindowMode(SDL_Window* window, Backend& backend, double ratio, std::filesystem::path root)
    : window_(window), backend_(backend), ratio_(ratio), root_(std::move(root))
{
    // SDL's desktop flag contains the plain full-screen bit, so this test matches either kind of
    // full screen.
    full_screen_ = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    follow_size();
}

bool WindowMode::saved_full_screen(const std::filesystem::path& root)
{
    const auto document = SettingsFile::load_document(root);
    const auto found = document.find("full_screen");
    return found == document.end() || !found->is_boolean() || found->get<bool>();
}

plat::Rect WindowMode::windowed_size(int desktop_w, int desktop_h)
{
    return {0, 0, std::max(desktop_w * 2 / 3, 320), std::max(desktop_h * 2 / 3, 180)};
}

void WindowMode::set_full_screen(bool on)
{
    if (window_ && on != full_screen_) {
        SDL_Rect desktop{0, 0, 0, 0};
        // A failed display lookup is negative and falls back to display 0. If the bounds cannot be
        // read, desktop.w stays 0 and the resizing steps are skipped.
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &desktop);
        // Without a window manager, nothing answers the full-screen request: the window takes the
        // desktop's place and size itself first, as it does when the game starts full screen.
        if (on && desktop.w > 0) {
            SDL_SetWindowPosition(window_, desktop.x, desktop.y);
            SDL_SetWindowSize(window_, desktop.w, desktop.h);
        }
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            plat::log_warning(std::string("Cannot switch the window's mode: ") + SDL_GetError());
            // Leaves full_screen_ and the saved choice as they were, matching the window.
            return;
        }
        if (!on && desktop.w > 0) {
            // Back from full screen, the window takes its windowed size again, centred.
            const plat::Rect r = windowed_size(desktop.w, desktop.h);
            SDL_SetWindowSize(window_, r.w, r.h);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    full_screen_ = on;
    save_full_screen(root_, on);
    follow_size();
}

void WindowMode::save_full_screen(const std::filesystem::path& root, bool on)
{
    auto document = SettingsFile::load_document(root);
    const auto found = document.find("full_screen");
    if (found != document.end() && *found == on)
        return;
    document["full_screen"] = on;
    try {
        SettingsFile::save_document(root, document);
    } catch (const std::exception& e) {
        // The mode still applies until the game ends; the log says why it was not kept.
        plat::log_error(std::string("Cannot save the window's mode: ") + e.what());
    }
}

void WindowMode::follow_size()
{
    if (!window_)
        return;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const plat::Rect frame = letterbox(w, h, ratio_);
    // The backend needs the whole window as well as the frame, to place one in the other;
    // ScreenSize gets the frame alone.
    backend_.set_view(std::max(w, 1), std::max(h, 1), frame);
    ScreenSize::resolution = vellum::Vector2(frame.w, frame.h);
    ScreenSize::origin = vellum::Vector2(frame.x, frame.y);
}

bool WindowMode::handle(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) {
        // Holding F11 sends repeated key-downs: only the first toggles, but the repeats are still
        // taken.
        if (event.key.repeat == 0)
            toggle();
        return true;
    }
    if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_F11)
        return true;
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED))
        follow_size();
    return false;
}

} // namespace render
