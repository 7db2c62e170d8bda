#include "vellum/Button.hpp"

#include "vellum/Menu_Manager.hpp"
#include "vellum/textZone.hpp"

namespace vellum {

void Button::on_click(std::function<void()> func, std::optional<std::string> _effect)
{
    Event(SDL_MOUSEBUTTONUP, Handler([this, func = std::move(func), _effect = std::move(_effect)](
                                         const plat::Event& e, std::optional<plat::Point> pos) {
        if (e.sdl().button.button != SDL_BUTTON_LEFT)
            return;
        const plat::Point at = pos ? *pos : mouse_position();
        if (!rect.collidepoint(at.x, at.y) || !check_layer())
            return;
        // The action may switch menus or start a whole scene; the sound comes after it, through a
        // player taken now in case the action replaces the manager's.
        auto play = manager().play_effect;
        func();
        if (_effect && play)
            play(*_effect);
    }));
}

void Button::set_text(const std::string& label, Colour color, double padding)
{
    const double w = rect.w * (1 - padding);
    const double h = rect.h * (1 - padding);
    textZone zone("textZone_" + name, Vector2(plat::trunc_px(w), plat::trunc_px(h)), manager(), true, color);
    zone.set_text(label, {true, true});
    image().blit(zone.image(), plat::trunc_px(rect.w * padding / 2), plat::trunc_px(rect.h * padding / 2));
}

} // namespace vellum
