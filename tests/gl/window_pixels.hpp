#pragma once
// What the X server holds for a window now, read back with XGetImage: 0x00RRGGBB pixels, rows top
// first. Xlib stays out of the header: its macros (None, Bool...) clash with the test framework's names.
#include <cstdint>
#include <vector>

struct SDL_Window;

std::vector<std::uint32_t> window_pixels(SDL_Window* window, int w, int h);
