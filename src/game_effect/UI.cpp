#include "game_effect/UI.hpp"

#include "game/Camera.hpp"
#include "game_effect/particule.hpp"
#include "game/constant.hpp"
#include "animation/sprite_sheet.hpp"

#include "platform/Font.hpp"

#include <cmath>
#include <memory>

sprite_sheet& HEARTS()
{
    static std::unique_ptr<sprite_sheet> sheet;
    if (!sheet)
        sheet = std::make_unique<sprite_sheet>(PATH / "assets" / "UI" / "hearts.png", 10, 9);
    return *sheet;
}

void load_hud_sheets()
{
    HEARTS();
    SP();
}

digit::digit(const std::string& nb, double size)
{
    set_image(SP()[nb].scaled(10 * size, 11 * size));
    rect = plat::Rect(0, 0, image_.width(), image_.height());
}

heart::heart(int life, double size)
{
    // A life count is looked up directly: 1 is the full heart, 0 the empty one.
    set_image(HEARTS()[life > 0 ? 0 : 1].scaled(10 * size, 9 * size));
    rect = plat::Rect(0, 0, image_.width(), image_.height());
}

namespace {

void put(plat::Sprite&& sprite, int x, int y) { Camera::_screen_UI.blit(sprite.image(), x, y); }

} // namespace

void draw_turn_hud(int life, double life_multiplicator, long long time_left_ms)
{
    if (!Camera::_screen_UI.valid()) // a match stepped without a screen
        return;
    put(heart(life, 2), 12, 12);

    const std::string d = std::to_string(static_cast<long long>(std::trunc(life_multiplicator * 100)));
    const int n = static_cast<int>(d.size());
    const int shift = (n - 2) * 22;
    if (n > 2) {
        // Every digit before the last two, from x 12 on; with three digits this is the first at 12.
        for (int k = 0; k < n - 2; ++k)
            put(digit(d.substr(static_cast<std::size_t>(k), 1), 2), 12 + k * 22, 34);
    }
    if (n > 1)
        put(digit(d.substr(static_cast<std::size_t>(n - 2), 1), 2), 12 + shift, 34);
    put(digit(d.substr(static_cast<std::size_t>(n - 1), 1), 2), 34 + shift, 34);
    put(digit("%", 2), 56 + shift, 34);

    const std::string t = std::to_string(time_left_ms / 1000 + 1);
    const int m = static_cast<int>(t.size());
    if (m > 1)
        put(digit(t.substr(static_cast<std::size_t>(m - 2), 1), 2), 327 + (m - 1) * 22, 12);
    put(digit(t.substr(static_cast<std::size_t>(m - 1), 1), 2), 360 + (m - 1) * 11, 12);
}

void draw_notice(const std::string& text)
{
    if (!Camera::_screen_UI.valid())
        return;
    // The same line is drawn every frame while it stands: made once.
    static std::string shown;
    static plat::Surface picture;
    if (text != shown || !picture.valid()) {
        picture = plat::Font::open(PATH / "assets" / "menu" / "rules" / "font.ttf", 22)->render(text, {255, 255, 255, 255});
        shown = text;
    }
    // Its own band, cleared first: drawn again over a frame that did not step, it stays the same.
    Camera::_screen_UI.fill({0, 0, 0, 0}, plat::Rect(0, 56, Camera::_screen_UI.width(), picture.height() + 8));
    Camera::_screen_UI.blit(picture, (Camera::_screen_UI.width() - picture.width()) / 2, 60);
}
