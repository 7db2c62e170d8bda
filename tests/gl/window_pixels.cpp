/*
 * Copies a window's pixels out of the X server through SDL's native window handle, giving an empty
 * vector when the window is not an X11 one or no image comes back.
 */
#include "window_pixels.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<std::uint32_t> window_pixels(SDL_Window* window, int w, int h)
{
    SDL_SysWMinfo info;
    // SDL checks this version before it fills in the rest of the structure.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return out;
}
