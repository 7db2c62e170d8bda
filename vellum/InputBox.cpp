#include "vellum/InputBox.hpp"

#include "platform/Sources.hpp"
#include "vellum/Menu_Manager.hpp"

#include <algorithm>
#include <stdexcept>

namespace vellum {

namespace {

const std::filesystem::path& required_input_font(const Menu_Manager& manager)
{
    if (!manager.FONT)
        throw std::logic_error("You must define the FONT of your MenuManager to use Inputbox");
    return *manager.FONT;
}

} // namespace

InputBox::InputBox(std::string name_, const std::filesystem::path& path, Menu_Manager& manager, std::string paceHolder_,
                   Colour, Colour text_color, Colour alter_text_color, int max_char_, bool isactive_, int layer_)
    : sprite(std::move(name_), path, manager, isactive_, layer_), paceHolder(std::move(paceHolder_)),
      max_char(max_char_), text_colour(text_color.value()), inactive_colour_(text_color.value()),
      active_colour_(alter_text_color.value())
{
    const std::filesystem::path& font = required_input_font(manager);
    FONT = plat::Font::open(font, get_text_size());
}

int InputBox::get_text_size()
{
    const int w = image_.width();
    const int h = image_.height();
    const std::size_t count = std::max<std::size_t>(static_cast<std::size_t>(std::max(max_char, 0)),
                                                    plat::utf8_length(paceHolder));
    const std::string sample(count, 'A');
    const auto fits = [&](int size) {
        const plat::Point m = plat::Font::open(plat::default_font_path(), size)->size(sample);
        return plat::trunc_px(h * 0.8) >= m.y && plat::trunc_px(w * 0.9) >= m.x;
    };
    // The text's extent grows in proportion to the size: one measure gives the size nearly, and a
    // few probes settle it. Every size opened stays in the font cache, so trying each size from the
    // box's height down would keep dozens of fonts for one box.
    constexpr int reference = 64;
    const plat::Point at_reference = plat::Font::open(plat::default_font_path(), reference)->size(sample);
    const double scale = std::min(h * 0.8 / std::max(1, at_reference.y), w * 0.9 / std::max(1, at_reference.x));
    int size = std::clamp(static_cast<int>(reference * scale), 1, std::max(1, h));
    while (size < h && fits(size + 1))
        ++size;
    // Size 1 is the floor: a box too small for any size keeps the smallest.
    while (size > 1 && !fits(size))
        --size;
    return size;
}

void InputBox::on_enter(std::function<void()> func)
{
    Enter_func = [this, func = std::move(func)](const plat::Event& e) {
        if (e.type() == SDL_KEYDOWN && e.sdl().key.keysym.sym == SDLK_RETURN && isactive && active)
            func();
    };
}

void InputBox::Handle(const plat::Event& event, std::optional<plat::Point> pos)
{
    const SDL_Event& raw = event.sdl();
    if (raw.type == SDL_MOUSEBUTTONDOWN) {
        // In the box's own pixels, as every widget is hit: the window's may be scaled or offset.
        const plat::Point at = pos ? *pos : mouse_position();
        if (rect.collidepoint(at.x, at.y))
            active = !active;
        else
            active = false;
        text_colour = active ? active_colour_ : inactive_colour_;
    }
    if (active) {
        if (raw.type == SDL_KEYDOWN && raw.key.keysym.sym == SDLK_BACKSPACE)
            text = plat::utf8_drop_last(text);
        else if (raw.type == SDL_TEXTINPUT && plat::utf8_length(text) < static_cast<std::size_t>(max_char))
            text += raw.text.text;
    }
    if (Enter_func)
        Enter_func(event);
}

plat::Surface& InputBox::image()
{
    shown_ = image_.copy();
    const plat::Surface written = FONT->render(text.empty() ? paceHolder : text, text_colour);
    const int x = plat::trunc_px(image_.width() * 0.05);
    const int y = image_.height() / 2 - written.height() / 2;
    shown_.blit(written, x, y);
    if (active && plat::ticks().now_ms() % 1000 > 500)
        shown_.fill(text_colour, plat::Rect(x + written.width(), y - 5, 3, written.height()));
    return shown_;
}

void InputBox::draw(plat::Surface& surface)
{
    if (isactive)
        surface.blit(image(), rect.x, rect.y);
}

} // namespace vellum
