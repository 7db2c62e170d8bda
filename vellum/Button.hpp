#pragma once
// A widget that acts on left clicks, with an optional click sound played after the action.
#include "vellum/Colour.hpp"
#include "vellum/sprite.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vellum {

class Button : public sprite {
public:
    using sprite::sprite;

    // On a left-button release inside rect (right and bottom edges excluded) that check_layer allows,
    // calls func, then plays _effect through the manager when one is given.
    void on_click(std::function<void()> func, std::optional<std::string> _effect = std::nullopt);

    // Writes a centred label onto the picture, in a margin of padding.
    void set_text(const std::string& text, Colour color = "white", double padding = 0.05);
};

} // namespace vellum
