// gullstrike-bench: per-frame costs of the hot paths, one line per figure:
//   NAME: median X ms, p95 Y ms
// Run by hand on a quiet machine; the test suite never runs it.
#include "platform/Mask.hpp"
#include "platform/Surface.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

void report(const std::string& name, int runs, const std::function<void()>& body)
{
    for (int i = 0; i < std::max(3, runs / 20); ++i)
        body(); // warm caches and allocators
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p95 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(static_cast<double>(ms.size()) * 0.95))];
    std::printf("%s: median %.4f ms, p95 %.4f ms\n", name.c_str(), median, p95);
    std::fflush(stdout);
}

// An island-shaped terrain: solid below a wavy ground line, the size of the map.
plat::Surface synthetic_map()
{
    plat::Surface map(1536, 864, true);
    for (int x = 0; x < 1536; ++x) {
        const int ground = 500 + static_cast<int>(80 * std::sin(x / 90.0) + 30 * std::sin(x / 23.0));
        map.fill({194, 133, 105, 255}, plat::Rect(x, ground, 1, 864 - ground));
    }
    return map;
}

volatile long long sink = 0; // keeps results alive

} // namespace

int main()
{
    SDL_SetMainReady();
    const plat::Surface map = synthetic_map();
    const plat::Mask map_mask = plat::Mask::from_surface(map);
    const plat::Mask character(24, 28, true);
    const int positions[3][2] = {{160, 430}, {400, 470}, {1030, 455}};

    plat::Mask solid;
    report("body solid (map mask copy + 3 character masks)", 2000, [&] {
        solid = map_mask;
        for (const auto& p : positions)
            solid.draw(character, p[0], p[1]);
        sink = sink + solid.width();
    });

    report("collide_normal probe (4 overlap areas, 24x28 on the map)", 20000, [&] {
        const int x = 700, y = 470;
        const long long nx = solid.overlap_area(character, x + 1, y) - solid.overlap_area(character, x - 1, y);
        const long long ny = solid.overlap_area(character, x, y + 1) - solid.overlap_area(character, x, y - 1);
        sink = sink + nx + ny;
    });

    std::vector<std::uint8_t> rgba;
    report("RGBA export of a 1536x864 surface", 500, [&] {
        map.to_rgba(rgba);
        sink = sink + rgba[rgba.size() / 2];
    });
    return 0;
}
