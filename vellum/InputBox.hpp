#pragma once
// A one-line text entry with a placeholder and a blinking cursor; a click on it toggles the focus.
#include "platform/Font.hpp"
#include "vellum/Colour.hpp"
#include "vellum/sprite.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vellum {

class InputBox : public sprite {
public:
    // color is accepted for compatibility and not used. Needs the manager's FONT.
    InputBox(std::string name, const std::filesystem::path& path, Menu_Manager& manager,
             std::string paceHolder = "Enter text...", Colour color = "black", Colour text_color = "grey",
             Colour alter_text_color = "white", int max_char = 16, bool isactive = true, int layer = 0);

    // The largest size at which max(max_char, placeholder length) capital A fit the picture.
    int get_text_size();
    // func runs on a Return key press while the box is active and has the focus.
    void on_enter(std::function<void()> func);

    // Focus on clicks, typing while focused, then the Return function. Registered handlers are not used.
    void Handle(const plat::Event& event, std::optional<plat::Point> pos = std::nullopt) override;
    // The picture with the text (or placeholder) and, for the second half of every second while
    // focused, the cursor.
    plat::Surface& image() override;
    plat::Point image_size() override { return image_.size(); }
    void draw(plat::Surface& surface) override;

    std::string text;
    std::string paceHolder;
    int max_char;
    bool active = false;
    plat::Color text_colour;
    std::shared_ptr<plat::Font> FONT;
    std::function<void(const plat::Event&)> Enter_func;

private:
    plat::Color inactive_colour_;
    plat::Color active_colour_;
    plat::Surface shown_;
};

} // namespace vellum
