#pragma once
// The frame's size in pixels, one per program: (0, 0) until start-up stores it. The frame fills the
// window, or in a window of other proportions lies at `origin` in it, with black around it.
#include "vellum/Vector2.hpp"

class ScreenSize {
public:
    ScreenSize() = delete;

    static vellum::Vector2 resolution;
    static vellum::Vector2 origin;
};
