#pragma once
// A message box holding child buttons. Its rect is the union of the box picture's own rectangle and
// its buttons'; the picture itself stays where the box was placed.
#include "vellum/Button.hpp"
#include "vellum/Colour.hpp"
#include "vellum/sprite.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellum {

class AlertBox : public sprite {
public:
    // color is accepted for compatibility and not used. padding: a fraction of the box when real,
    // pixels when whole. Needs the manager's FONT.
    AlertBox(std::string name, const std::filesystem::path& path, Menu_Manager& manager, Colour color = "black",
             Colour text_color = "grey", Number padding = 0.05, bool isactive = true, int layer = 0);

    // Calls the builder; a Button joins childs and widens rect, anything else is refused with a warning.
    template <class F>
    void add_button(F&& func)
    {
        auto made = std::forward<F>(func)();
        static_assert(is_sprite_pointer<decltype(made)>::value,
                      "a button builder returns a std::shared_ptr to a widget");
        append(made);
    }
    void on_enter(std::function<void()> func);

    // Handlers cannot be registered on an alert box.
    void Event(Uint32, Handler) override {}
    void Event(std::nullopt_t, std::function<void()>) override {}
    using sprite::Event;

    void Handle(const plat::Event& event, std::optional<plat::Point> pos = std::nullopt) override;
    void update() override;
    void draw(plat::Surface& surface) override;
    void set_position(Vector2 pos, bool TopLeft = false, const sprite* parent = nullptr) override;
    void set_scale(Vector2 sca, bool TopLeft = false) override;
    // Lays the message out in a text zone inside the padding and draws it onto the box picture.
    // wrap_lenght and align_center are accepted for compatibility; the message is centred both ways.
    void set_text(const std::string& text, int wrap_lenght = 0, bool align_center = true);

    std::string text;
    Colour text_color;
    Number padding;
    std::vector<std::shared_ptr<Button>> childs;
    std::function<void(const plat::Event&)> Enter_func;

private:
    void append(const std::shared_ptr<plat::Sprite>& made);
    void fit_rect();

    plat::Rect box_rect_;
    plat::Surface plain_;
};

} // namespace vellum
