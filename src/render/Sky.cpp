/*
 * Turns the clock and the camera into the three background layers of a match. layers() loads the
 * pictures on first use and clamps the camera's pan to the sky picture, and the clouds then take
 * their vertical position from that clamped pan. The layers it pushes point at pictures held here,
 * so the Sky must outlive their use.
 */
#include "render/Sky.hpp"

#include "animation/sprite_sheet.hpp"

#include <cmath>
#include <utility>

namespace render {

Sky::Sky(std::filesystem::path root) : root_(std::move(root)) {}

void Sky::load()
{
    if (loaded())
        return;
    const auto dir = root_ / "assets" / "environnement";
    sprite_sheet sky(dir / "background_sheet.png", 448, 252);
    for (std::size_t k = 0; k < sky.count(); ++k)
        frames_.push_back(sky.frame(k).copy());
    cloud_back_ = plat::Surface::load(dir / "cloud_back_sheet.png");
    cloud_front_ = plat::Surface::load(dir / "cloud_front_sheet.png");
}

// Rises from -0.25 to just under 0.25 in 20 s, then jumps back: t = 30000 gives fmod(0.75, 0.5) -
// 0.25 = 0.
double Sky::back_pan(std::uint32_t t) { return std::fmod(t / 40000.0, 0.5) - 0.25; }
double Sky::front_pan(std::uint32_t t) { return std::fmod(t / 80000.0, 0.5) - 0.25; }

void Sky::layers(std::uint32_t t, double x, double y, double zoom, bool maximize, double screen_ratio,
                 std::vector<Layer>& out, Pan& pan)
{
    load();
    const plat::Surface& frame = frames_[(t / frame_ms) % frames_.size()];
    pan = fit(x, y, frame.width(), frame.height(), zoom, maximize, screen_ratio);
    out.push_back({&frame, pan.at(zoom), Blend::Replace, Edge::Clamp});
    // The clouds drift by the clock and follow the camera across.
    const double ox = -pan.x * zoom * 2;
    const auto cloud = [&](const plat::Surface& picture, double drift) {
        const Pan p = fit(drift, pan.y, picture.width(), picture.height(), zoom, maximize, screen_ratio);
        out.push_back({&picture, p.at(zoom, ox), Blend::Alpha, Edge::Clamp});
    };
    cloud(cloud_back_, back_pan(t));
    cloud(cloud_front_, front_pan(t));
}

} // namespace render
