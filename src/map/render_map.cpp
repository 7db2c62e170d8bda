#include "map/render_map.hpp"

#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "platform/Sources.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"

#include <algorithm>
#include <memory>

namespace {

constexpr plat::Color air{0, 0, 0, 0};
// The sea rests this far above the bottom of the map.
constexpr int water_rest_margin = 30;
constexpr int water_tile_w = 448;
constexpr int water_tile_h = 252;
constexpr double water_reads_per_frame = 40;

std::filesystem::path environment(const std::filesystem::path& root, const char* file)
{
    return root / "assets" / "environnement" / file;
}
std::filesystem::path shield_path() { return PATH / "assets" / "weapons" / "shield.png"; }

} // namespace

Map::Map() : Map(PATH) {}

Map::Map(const std::filesystem::path& root)
{
    set_image(plat::Surface::load(environment(root, "map.png")));
    rect = image_.get_rect();
    mask = plat::Mask::from_surface(image_);
    water_level = rect.h - water_rest_margin;
    water_target = rect.h - water_rest_margin;

    for (const auto& [name, file] : {std::pair{"idle", "water_idle.png"}, std::pair{"agitated", "water_agitated.png"}}) {
        auto sheet = std::make_shared<sprite_sheet>(environment(root, file), water_tile_w, water_tile_h);
        // A sea frame covers the whole world; the match draws it with its top edge at water_level.
        sheet->config(rect.w, rect.h);
        water_manager.add_annimation(name, std::move(sheet), water_reads_per_frame);
    }
    water_manager.load("idle");

    cave_bg.set_image(plat::Surface::load(environment(root, "cave.png")));
    cave_bg.rect = cave_bg.image().get_rect();
    cave_bg.rect.set_topleft(927, 221);
}

const plat::Surface& Map::static_layers()
{
    if (static_revision_ != revision) {
        // Redrawn in its own memory: a fresh whole-map picture at every impact costs its pages again.
        if (static_layers_.width() != rect.w || static_layers_.height() != rect.h)
            static_layers_ = plat::Surface(rect.w, rect.h, true);
        static_layers_.fill({0, 0, 0, 0});
        static_layers_.blit(cave_bg.image(), cave_bg.rect.x, cave_bg.rect.y);
        static_layers_.blit(image(), 0, 0);
        static_revision_ = revision;
    }
    return static_layers_;
}

void Map::prepare_pictures()
{
    (void)static_layers();
    // A sheet keeps one frame and scales each next one into its memory: the first frame made now
    // leaves the match only frames to redraw, no pages to fault in.
    for (auto& [name, entry] : water_manager.spritesheets)
        (void)entry.sheet->frame(0);
}

void Map::add_damage(double x, double y, double radius)
{
    ++revision;
    // Whole pixels first, so the terrain and the cave wall are holed in exactly the same place.
    const int cx = plat::trunc_px(x);
    const int cy = plat::trunc_px(y);
    const int r = plat::trunc_px(radius);
    image_.fill_disc(cx, cy, r, air);
    cave_bg.image().fill_disc(cx - cave_bg.rect.x, cy - cave_bg.rect.y, r, air);
    // Only the rows the disc covers changed; re-reading the whole map would cost every impact 1536 x 864.
    mask.update_rows(image_, cy - r, cy + r + 1);

    water_target -= radius >= launcher_rayon ? 15 : 1.5;
}

void Map::update(Game& game)
{
    if (MixeurAudio::gn) {
        // The lower of the two heights counts, so the tempo never runs ahead of the sea.
        const double lowest = std::max(water_target, water_level);
        MixeurAudio::gn->sound_factor.set(std::min(3 - 2 * lowest / rect.h, 3.0));
    }

    const double f = game.serialized;
    if (water_target + 1 < water_level) {
        water_level -= 0.14 * f;
        water_manager.load("agitated");
    } else if (water_target - 1 > water_level) {
        // It sinks back faster than it rises, so a death calms the sea quickly.
        water_level += 0.3 * f;
        water_manager.load("agitated");
    } else {
        water_manager.load("idle");
    }

    if (plat::rng().random() < seil) {
        seil = 0;
        spawn_heal(game);
    } else {
        seil += seil_step * f;
    }
}

std::optional<plat::Point> Map::place(const plat::Mask& item) const
{
    const int floor_y = rect.h - 10;
    for (int draw = 0; draw < place_draws; ++draw) {
        const int x = static_cast<int>(plat::rng().randint(100, rect.w - 100));
        int y = 0;
        while (!mask.overlap(item, x, y) && y < floor_y)
            ++y;
        if (y < floor_y)
            return plat::Point{x, y - 10}; // hovering just above the first contact
    }
    return std::nullopt;
}

void Map::spawn_heal(Game& game)
{
    const plat::Mask item = plat::Mask::from_surface(plat::Surface::load(shield_path()));
    const auto pos = place(item);
    if (pos && game.partie)
        game.partie->add_object("heal", *pos, shield_path());
}
