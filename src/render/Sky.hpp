#pragma once
// The match's sky and its two cloud layers, which move by the clock alone. The sky frames are cut
// from root/assets/environnement the first time they are asked for (or at load(), out of a match).
#include "platform/Surface.hpp"
#include "render/Frame.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace render {

class Sky {
public:
    explicit Sky(std::filesystem::path root);
    void load();
    bool loaded() const { return !frames_.empty(); }

    // The sky, the far clouds and the near ones at time t (ms since start-up), for a view at pan
    // (x, y) and `zoom`, bottom first; `pan` becomes the sky's clamped pan.
    void layers(std::uint32_t t, double x, double y, double zoom, bool maximize, double screen_ratio,
                std::vector<Layer>& out, Pan& pan);

    // The cloud pans at time t (ms since start-up).
    static double back_pan(std::uint32_t t);
    static double front_pan(std::uint32_t t);
    // Each sky frame shows this long.
    static constexpr std::uint32_t frame_ms = 150;

private:
    std::filesystem::path root_;
    std::vector<plat::Surface> frames_;
    plat::Surface cloud_back_;
    plat::Surface cloud_front_;
};

} // namespace render
