#pragma once
// A fixed window onto a taller column of child widgets, scrolled with the mouse wheel, with a thumb.
// Children keep their unscrolled screen rectangles; scrolling changes offset alone.
#include "vellum/sprite.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

class ScrollableBox : public sprite {
public:
    // size in whole pixels; path is the thumb picture, transparent without one.
    ScrollableBox(std::string name, plat::Point size, Menu_Manager& manager,
                  const std::optional<std::filesystem::path>& path = std::nullopt, int width_cursor = 20,
                  double speed = 1, bool isactive = true, int layer = 0);

    // Calls the builder and appends its widget to sprites, then reshapes the thumb. The same rules as
    // Menu::add_sprite hold for what a builder may return.
    template <class F>
    auto add_sprite(F&& func)
    {
        auto made = std::forward<F>(func)();
        static_assert(is_sprite_pointer<decltype(made)>::value,
                      "a widget builder returns a std::shared_ptr to a widget");
        append(as_widget(made));
        return made;
    }

    std::shared_ptr<sprite> get_sprite(const std::string& name) const;
    // How far the lowest child reaches below the box; 0 when nothing does.
    int get_max() const;

    // The visible part of the content with the thumb, built on every read.
    plat::Surface& image() override;
    plat::Point image_size() override { return {rect.w, rect.h}; }
    // The box keeps its size.
    void set_scale(Vector2, bool = false) override {}

    void Handle(const plat::Event& event, std::optional<plat::Point> pos = std::nullopt) override;
    void update() override;
    void Event(std::nullopt_t, std::function<void()> func) override;
    using sprite::Event;

    std::vector<std::shared_ptr<sprite>> sprites;
    double speed;
    Vector2 offset{0, 0.0};
    plat::Surface cursor;

private:
    // What the visible picture is made of: when none of it changed, the last picture still holds.
    struct Shown {
        const plat::Surface* picture = nullptr; // null for a child outside the visible part
        std::uint64_t version = 0;
        plat::Rect rect;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void append(std::shared_ptr<sprite> child);

    bool own_step_ = false;
    plat::Surface composed_;
    plat::Surface strip_;
    std::vector<Shown> shown_;
    std::vector<Shown> composed_from_;
    std::uint64_t cursor_version_ = 0;
    std::uint64_t composed_version_ = 0;
    int composed_shift_x_ = 0;
    int composed_shift_y_ = 0;
    int composed_max_ = -1;
};

} // namespace vellum
