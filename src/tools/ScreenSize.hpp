#pragma once
// The display resolution in pixels, one per program: (0, 0) until start-up stores the window's size.
#include "vellum/Vector2.hpp"

class ScreenSize {
public:
    ScreenSize() = delete;

    static vellum::Vector2 resolution;
};
