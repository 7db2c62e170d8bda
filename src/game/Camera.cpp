/*
 * Keeps the one view of the program and turns it into the layers of each frame. The pan is
 * measured from the centre as a fraction of the scene, with zoom never shown below 1. frame()
 * clamps the pan and stores it back with the stretch it was shown with, and the two pixel
 * conversions read those stored values, so the mouse lands on what the last frame showed.
 */
#include "game/Camera.hpp"

#include "render/ScreenSize.hpp"

#include "platform/Sources.hpp"

#include <SDL2/SDL_mouse.h>

#include <algorithm>

void Camera::create(const std::filesystem::path& root)
{
    x = 0;
    y = 0;
    zoom = 1;
    zoom_offset = {1, 1};
    maximise = true;
    HUD = true;
    _off_screen = plat::Surface(1536, 864, true);
    _screen_UI = plat::Surface(720, 480, true);
    sky = std::make_unique<render::Sky>(root);
}

namespace {

// Width over height, 1.78 for 1920x1080; a height of zero gives 1 in place of a division by zero.
double screen_ratio()
{
    const double rx = ScreenSize::resolution.x.as_double();
    const double ry = ScreenSize::resolution.y.as_double();
    return ry != 0 ? rx / ry : 1.0;
}

} // namespace

render::Frame Camera::frame(bool match, std::uint32_t ticks)
{
    // zoom is a public field that scenes set directly, so it is held to at least 1 here as well as
    // in Update.
    zoom = std::max(1.0, zoom);
    render::Frame f;
    render::Pan pan;
    if (match && sky) {
        // The scene follows the sky's clamped pan, so both move as one.
        sky->layers(ticks, x, y, zoom, maximise, screen_ratio(), f.layers, pan);
        pan = render::fit(pan.x, pan.y, _off_screen.width(), _off_screen.height(), zoom, maximise, screen_ratio());
    } else {
        pan = render::fit(x, y, _off_screen.width(), _off_screen.height(), zoom, maximise, screen_ratio());
    }
    // Layers go from back to front: the sky's are already in the list, and the HUD comes last to
    // lie over the scene.
    f.layers.push_back({&_off_screen, pan.at(zoom), render::Blend::Alpha, render::Edge::Repeat});
    if (HUD)
        f.layers.push_back({&_screen_UI, render::whole_screen, render::Blend::Alpha, render::Edge::Repeat});
    x = pan.x;
    y = pan.y;
    zoom_offset = {pan.kx, pan.ky};
    return f;
}

// At zoom 2 with no pan or stretch, screen pixel (1440, 540) of 1920x1080 is a quarter of the
// width right of centre, so an eighth of the scene: (960, 432) in 1536x864.
plat::Point Camera::to_virtual(double sx, double sy)
{
    const double fx = zoom * zoom_offset.first;
    const double fy = zoom * zoom_offset.second;
    const double rx = ScreenSize::resolution.x.as_double();
    const double ry = ScreenSize::resolution.y.as_double();
    const double tx = (sx / rx - 0.5) / fx + x + 0.5;
    const double ty = (sy / ry - 0.5) / fy + y + 0.5;
    return {plat::trunc_px(tx * _off_screen.width()), plat::trunc_px(ty * _off_screen.height())};
}

// The same steps in reverse. Both ways truncate, so a round trip can come back a pixel short.
plat::Point Camera::to_absolute(double px, double py)
{
    const double fx = zoom * zoom_offset.first;
    const double fy = zoom * zoom_offset.second;
    const double w = _off_screen.width();
    const double h = _off_screen.height();
    const double tx = (px / w - 0.5 - x) * fx + 0.5;
    const double ty = (py / h - 0.5 - y) * fy + 0.5;
    return {plat::trunc_px(tx * ScreenSize::resolution.x.as_double()),
            plat::trunc_px(ty * ScreenSize::resolution.y.as_double())};
}

void Camera::Update(std::optional<double> nx, std::optional<double> ny, std::optional<double> nzoom)
{
    // The zoom is settled before the pan, because the limits of the pan depend on it. zoom_offset
    // waits for the next frame().
    zoom = std::max(1.0, nzoom.value_or(zoom));
    const auto p = render::fit(nx.value_or(x), ny.value_or(y), _off_screen.width(), _off_screen.height(), zoom,
                               maximise, screen_ratio());
    x = p.x;
    y = p.y;
}

plat::Point Camera::get_pos(bool abs)
{
    int mx = 0;
    int my = 0;
    SDL_GetMouseState(&mx, &my);
    // The window position becomes one inside the picture: with an origin at x 100, a pointer at
    // 1000 reads 900.
    mx -= static_cast<int>(ScreenSize::origin.x.as_double());
    my -= static_cast<int>(ScreenSize::origin.y.as_double());
    if (abs)
        return {mx, my};
    return to_virtual(mx, my);
}

namespace {

class SceneMouse final : public plat::MouseSource {
public:
    plat::Point position() override { return Camera::get_pos(); }
};

} // namespace

void Camera::install_mouse()
{
    // Static because the platform is handed its address and goes on asking it after this call
    // ends.
    static SceneMouse mouse;
    plat::set_mouse_source(&mouse);
}
