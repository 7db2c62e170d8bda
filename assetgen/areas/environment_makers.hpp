#pragma once
// The makers of the island, sky and sea pictures (assets/environnement/).
#include "assetgen/Manifest.hpp"

namespace assetgen::env {

// Frame sizes and counts the game cuts these sheets into.
constexpr int kSkyTileW = 448, kSkyTileH = 252;
constexpr int kSkyFrames = 12, kSkyColumns = 4;
constexpr int kSeaFrames = 12, kSeaColumns = 4;
constexpr int kCloudW = 896, kCloudH = 252;
constexpr int kMapW = 1536, kMapH = 864;

void make_map(const Context& ctx);
void make_cave(const Context& ctx);
void make_background(const Context& ctx);
void make_clouds(const Context& ctx, bool front);
void make_water(const Context& ctx, bool agitated);

} // namespace assetgen::env
