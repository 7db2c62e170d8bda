#include "render/ScreenSize.hpp"

// Constant-initialised, so code running before main already sees (0, 0).
constinit vellum::Vector2 ScreenSize::resolution{0, 0};
constinit vellum::Vector2 ScreenSize::origin{0, 0};
