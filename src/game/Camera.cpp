#include "game/Camera.hpp"

#include "tools/ScreenSize.hpp"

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
    cache = false;
    _off_screen = plat::Surface(1536, 864, true);
    _screen_UI = plat::Surface(720, 480, true);
    _bg = std::make_unique<gl_compositor::background>(root);
}

void Camera::render(bool changes_only)
{
    zoom = std::max(1.0, zoom);
    gl_compositor::PanResult r;
    if (changes_only) {
        r = gl_compositor::sceneChangesToScreen(_off_screen, x, y, zoom, maximise, plan);
    } else {
        if (!plan.fits(_off_screen, x, y, zoom, maximise))
            plan = gl_compositor::plan_scene(_off_screen, x, y, zoom, maximise);
        r = gl_compositor::surfaceToScreen(_off_screen, plan);
    }
    x = r.x;
    y = r.y;
    zoom_offset = r.stretch;
    if (HUD) {
        gl_compositor::uiToScreen(cache ? nullptr : &_screen_UI);
        cache = true;
    }
}

void Camera::render_match(bool changes_only)
{
    zoom = std::max(1.0, zoom);
    gl_compositor::MatchFrame frame;
    frame.background = _bg->next();
    frame.scene = &_off_screen;
    frame.hud = HUD ? &_screen_UI : nullptr;
    frame.x = x;
    frame.y = y;
    frame.zoom = zoom;
    frame.maximize = maximise;
    const auto r = gl_compositor::matchToScreen(frame, plan, changes_only);
    x = r.x;
    y = r.y;
    zoom_offset = r.stretch;
    cache = HUD;
}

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
    const auto c = gl_compositor::checkCoord(nx.value_or(x), ny.value_or(y), nzoom.value_or(zoom), _off_screen, maximise);
    x = c.x;
    y = c.y;
    zoom = c.zoom;
}

plat::Point Camera::get_pos(bool abs)
{
    int mx = 0;
    int my = 0;
    SDL_GetMouseState(&mx, &my);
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
    static SceneMouse mouse;
    plat::set_mouse_source(&mouse);
}
