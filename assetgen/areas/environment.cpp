// The island, the cave wall behind it, the dusk sky, its two cloud layers and the sea.
#include "assetgen/Manifest.hpp"
#include "assetgen/areas/environment_makers.hpp"

namespace assetgen {

// Adds seven pictures to the manifest, each with a path, a maker function and a text of what the
// game needs from it, plus a fixed size or a frame grid where one applies. Nothing is drawn here;
// the makers are only stored. The two cloud layers share one maker and the two seas another, and a
// small lambda fixes the flag that tells each pair apart.
void register_environment(Manifest& m)
{
    using namespace env;
    // The columns and limits in this text repeat kStarts, the respawn band and the limits in
    // check_terrain, so they have to change together.
    m.add({.path = "environnement/map.png",
           .width = kMapW,
           .height = kMapH,
           .requires_ = "the world's size with alpha, ground where alpha > 127: under x 160, 400, 1030, 1235 and all "
                        "of x 100..1336, walkable slopes, nothing above y 50 (its maker checks all this)",
           .make = make_map});
    // No size is given, because make_cave takes its canvas from the hollow that build_island
    // measures. The position in the text repeats kCaveX and kCaveY and has to move with them.
    m.add({.path = "environnement/cave.png",
           .requires_ = "per-pixel alpha (craters hole it); drawn behind the terrain at (927, 221), covering its hollow",
           .make = make_cave});
    m.add({.path = "environnement/background_sheet.png",
           .alpha = false,
           .tile_w = kSkyTileW,
           .tile_h = kSkyTileH,
           .frames = kSkyFrames,
           .requires_ = "opaque 448x252 frames, 12 in rows of 4 (row-major), each shown 150 ms in a loop",
           .make = make_background});
    m.add({.path = "environnement/cloud_back_sheet.png",
           .width = kCloudW,
           .height = kCloudH,
           .requires_ = "one 896x252 picture with alpha, repeating every 448 px so its scroll wraps seamlessly",
           .make = [](const Context& c) { make_clouds(c, false); }});
    m.add({.path = "environnement/cloud_front_sheet.png",
           .width = kCloudW,
           .height = kCloudH,
           .requires_ = "one 896x252 picture with alpha, repeating every 448 px so its scroll wraps seamlessly",
           .make = [](const Context& c) { make_clouds(c, true); }});
    m.add({.path = "environnement/water_idle.png",
           .tile_w = kSkyTileW,
           .tile_h = kSkyTileH,
           .frames = kSeaFrames,
           .requires_ = "448x252 frames with alpha, 12 in rows of 4 (row-major), a looping calm sea whose top row is the "
                        "water line once stretched to the world",
           .make = [](const Context& c) { make_water(c, false); }});
    m.add({.path = "environnement/water_agitated.png",
           .tile_w = kSkyTileW,
           .tile_h = kSkyTileH,
           .frames = kSeaFrames,
           .requires_ = "448x252 frames with alpha, 12 in rows of 4 (row-major), a looping rough sea whose top row is "
                        "the water line once stretched to the world",
           .make = [](const Context& c) { make_water(c, true); }});
}

} // namespace assetgen
