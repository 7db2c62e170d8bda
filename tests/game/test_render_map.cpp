/*
 * Checks how the map reacts to craters and to frame updates. Craters made by add_damage hole the
 * terrain image, its collision mask and the cave wall, and lower water_target; update then moves
 * water_level towards that target, switches the sea animation, sets the music tempo and may spawn
 * a shield at a spot found by place. Heights are y coordinates growing downwards, so a rising sea
 * means a smaller number. The fixtures change process-wide state (PATH, the shared random
 * generator, MixeurAudio::gn) and put it back in teardown, so setup and teardown order matters
 * throughout.
 */
#include "map/render_map.hpp"

#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "map/object_map.hpp"
#include "platform/Sources.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"
#include "audio/generate_music.hpp"

#include "audio_fixtures.hpp"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

constexpr plat::Color opaque{90, 60, 30, 255};
constexpr double rest = 864 - 30;

std::vector<std::uint8_t> pixels(const plat::Surface& s)
{
    std::vector<std::uint8_t> out;
    s.to_rgba(out);
    return out;
}

// PATH is read at call time, so inside a fixture this goes through the temporary root's link to
// the shield image.
plat::Mask shield_mask() { return plat::Mask::from_surface(plat::Surface::load(PATH / "assets/weapons/shield.png")); }

// A game root beside the real one that holds the generated island, cave and shield but a calm and a
// rough sea of one frame each: stretching the real sheets' 24 frames to the world's size would cost
// every map built here over a second.
class LightRoot {
public:
    // real_ has to copy PATH before the body redirects it, since the destructor restores from that
    // copy.
    LightRoot() : real_(PATH), dir_(audio_fixtures::make_temp_dir("gull-map-root"))
    {
        const auto env = dir_ / "assets/environnement";
        std::filesystem::create_directories(env);
        std::filesystem::create_directories(dir_ / "assets/weapons");
        for (const char* file : {"map.png", "cave.png"})
            std::filesystem::create_symlink(real_ / "assets/environnement" / file, env / file);
        std::filesystem::create_symlink(real_ / "assets/weapons/shield.png", dir_ / "assets/weapons/shield.png");
        for (const char* file : {"water_idle.png", "water_agitated.png"}) {
            // 448 by 252 has the same 16:9 shape as the 1536 by 864 world.
            plat::Surface frame(448, 252, true);
            frame.fill({0, 80, 160, 200});
            if (IMG_SavePNG(frame.sdl(), (env / file).c_str()) != 0)
                throw std::runtime_error("cannot write the sea fixture");
        }
        // PATH changes last, so a throw above leaves it pointing at the real root; the destructor
        // would not run to restore it.
        PATH = dir_;
    }
    ~LightRoot()
    {
        PATH = real_;
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path real_;
    std::filesystem::path dir_;
};

// The generated island, fresh for every test; chance seeded so every run draws the same.
class MapTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so the seed governs the draws of the test
    // body, not any made while map was being constructed.
    void SetUp() override { plat::rng().seed(7); }
    void TearDown() override { plat::rng().seed(0x6a11u); }

    // Ground everywhere: every pixel a crater should hole is solid beforehand.
    void make_solid()
    {
        // Image and mask are filled together because the tests expect the mask to match the image
        // at all times; filling one alone would break that.
        map.image().fill(opaque);
        map.mask.fill();
    }

    // Declaration order matters: root redirects PATH before map loads its pictures, and map is
    // destroyed before root deletes the directory.
    LightRoot root;
    Map map;
    Game game;
};

TEST(MapAssets, StartsWithTheWorldsSizeTheSeaAtRestAndTheCaveInPlace)
{
    // No LightRoot here, so this map loads the full set of real assets.
    Map map;
    EXPECT_EQ(map.rect, plat::Rect(0, 0, 1536, 864));
    EXPECT_EQ(map.mask, plat::Mask::from_surface(map.image()));
    EXPECT_GT(map.mask.count(), 0);
    EXPECT_EQ(map.water_level, rest);
    EXPECT_EQ(map.water_target, rest);
    EXPECT_EQ(map.water_manager.loaded_name(), "idle");
    EXPECT_EQ(map.water_manager.surface().size(), (plat::Point{1536, 864}));
    EXPECT_EQ(map.cave_bg.rect, plat::Rect(927, 221, 260, 146));
    EXPECT_EQ(map.seil, 0);
}

TEST_F(MapTest, OnlyLauncherSizedCratersRaiseTheTargetByAFullStep)
{
    const struct {
        double radius;
        double raise;
    } cases[] = {{50, 15}, {49.9, 1.5}, {70, 15}, {35, 1.5}, {5, 1.5}};
    for (const auto& c : cases) {
        // The target keeps moving from case to case, so each raise is measured from the value just
        // before its own crater. The step switches between radius 49.9 (1.5) and 50 (15).
        const double before = map.water_target;
        map.add_damage(300, 300, c.radius);
        EXPECT_DOUBLE_EQ(before - map.water_target, c.raise) << "radius " << c.radius;
    }
}

TEST_F(MapTest, ACraterHolesOnlyTheDiscAndClipsWhatLiesOutsideTheImage)
{
    make_solid();
    // The first disc runs over the left and bottom edges, the second is centred above the top
    // right corner, and the third lies wholly inside.
    const struct {
        double x, y, radius;
    } craters[] = {{10, 850, 50}, {1535.7, -20.2, 45.5}, {700.4, 400.9, 30}};
    for (const auto& c : craters) {
        // Truncation goes towards zero, so the centre (1535.7, -20.2) becomes (1535, -20), not
        // -21, and radius 45.5 becomes 45.
        map.add_damage(c.x, c.y, c.radius);
        // Inside the disc (truncated to whole pixels) nothing is solid; well outside it all is.
        const double cx = std::trunc(c.x), cy = std::trunc(c.y), r = std::trunc(c.radius);
        int holed = 0;
        for (int y = 0; y < map.rect.h; ++y)
            for (int x = 0; x < map.rect.w; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                // Pixels between r - 1 and r + 1 are left unchecked, as the exact rim depends on
                // how the circle is drawn.
                if (d < r - 1) {
                    EXPECT_FALSE(map.mask.get_at(x, y)) << x << "," << y;
                    EXPECT_EQ(map.image().get_at(x, y).a, 0) << x << "," << y;
                    ++holed;
                }
            }
        // Guards against a loop that checked nothing, as would happen if a disc missed the image.
        EXPECT_GT(holed, 0);
    }
    // Holes accumulate over the three craters, so solid ground is only expected where a pixel is
    // clear of all of them.
    for (int y = 0; y < map.rect.h; ++y)
        for (int x = 0; x < map.rect.w; ++x) {
            const bool far = std::all_of(std::begin(craters), std::end(craters), [&](const auto& c) {
                return std::hypot(x - std::trunc(c.x), y - std::trunc(c.y)) > std::trunc(c.radius) + 1;
            });
            if (far) {
                ASSERT_TRUE(map.mask.get_at(x, y)) << x << "," << y;
            }
        }
}

TEST_F(MapTest, RebuildingOnlyTheCratersRowsGivesTheSameMaskAsAFullRebuild)
{
    // On the real terrain, with fractional centres and radii, at the edges and past them.
    const struct {
        double x, y, radius;
    } craters[] = {{400, 500, 50},  {0, 0, 30},       {1535, 863, 60}, {768.9, 863.9, 12.7},
                   {-30, 400, 45},  {900, -40, 41.2}, {1000, 700, 0.5}, {1200.5, 600.5, 70}};
    for (const auto& c : craters) {
        map.add_damage(c.x, c.y, c.radius);
        // Stopping at the first mismatch matters: the craters share one map, so a stale row would
        // otherwise be blamed on later craters too.
        ASSERT_EQ(map.mask, plat::Mask::from_surface(map.image())) << c.x << "," << c.y << " r " << c.radius;
    }
}

// The layers a match frame starts from are the cave wall under the terrain, composed again after
// each crater: made ahead of the match or not, they are what a plain composition gives.
TEST_F(MapTest, TheComposedLayersAreTheTerrainOverTheWallAfterEveryCrater)
{
    // Composes from the current images at each call, wall first and terrain over it, so it gives a
    // fresh reference after every crater.
    const auto plain = [this] {
        plat::Surface s(map.rect.w, map.rect.h, true);
        s.blit(map.cave_bg.image(), map.cave_bg.rect.x, map.cave_bg.rect.y);
        s.blit(map.image(), 0, 0);
        return pixels(s);
    };
    map.prepare_pictures();
    EXPECT_EQ(pixels(map.static_layers()), plain());
    // The first crater lies on the wall, which spans x 927 to 1186 and y 221 to 366; the second is
    // far from it.
    for (const auto& [x, y, radius] : {std::tuple{1000.0, 280.0, 40.0}, std::tuple{300.0, 300.0, 60.0}}) {
        map.add_damage(x, y, radius);
        ASSERT_EQ(pixels(map.static_layers()), plain()) << x << "," << y;
    }
}

TEST_F(MapTest, TheCaveWallIsHoledWhereACraterOverlapsItAndNowhereElse)
{
    const auto untouched = pixels(map.cave_bg.image());
    map.add_damage(300, 300, 60);
    // The disc reaches x 920 and y 220, while the wall starts at 927 and 221.
    map.add_damage(900, 200, 20); // close to the wall's corner, not on it
    EXPECT_EQ(pixels(map.cave_bg.image()), untouched);

    const struct {
        double x, y, radius;
    } craters[] = {{1000, 280, 40}, {926.6, 230.7, 20}, {1180, 360, 30}};
    for (const auto& c : craters) {
        // Terrain and wall both start fully opaque, so after the crater their alpha must agree
        // pixel by pixel; the real pictures have their own differing transparency.
        make_solid();
        map.cave_bg.image().fill(opaque);
        map.add_damage(c.x, c.y, c.radius);
        const plat::Rect& wall = map.cave_bg.rect;
        int holed = 0;
        for (int v = 0; v < wall.h; ++v)
            for (int u = 0; u < wall.w; ++u) {
                const auto a = map.cave_bg.image().get_at(u, v).a;
                // Wall pixel (u, v) lies over terrain pixel (wall.x + u, wall.y + v): the first
                // crater's centre (1000, 280) is wall pixel (73, 59).
                ASSERT_EQ(a, map.image().get_at(wall.x + u, wall.y + v).a) << c.x << "," << c.y << ": " << u << "," << v;
                holed += a == 0;
            }
        EXPECT_GT(holed, 0) << c.x << "," << c.y;
    }
}

TEST_F(MapTest, WithinOnePixelOfTheTargetTheSeaRestsCalmOtherwiseItMovesAgitated)
{
    // The factor scales the speed: 0.14 a frame upwards and 0.3 downwards become the 0.28 and 0.6
    // of the table. A gap of exactly 1 still counts as at rest.
    game.serialized = 2;
    const struct {
        double offset; // water_level - water_target
        double moved;  // change of water_level in one frame at f = 2
        const char* animation;
    } cases[] = {{0, 0, "idle"},        {1, 0, "idle"},          {-1, 0, "idle"},           {0.6, 0, "idle"},
                 {1.01, -0.28, "agitated"}, {5, -0.28, "agitated"}, {-1.01, 0.6, "agitated"}, {-5, 0.6, "agitated"}};
    for (const auto& c : cases) {
        // Start from the other state, so each case shows a switch or its absence.
        map.water_manager.load(std::string(c.animation) == "idle" ? "agitated" : "idle");
        // Both values are set again for each case because update moves the level.
        map.water_target = 600;
        map.water_level = 600 + c.offset;
        map.update(game);
        EXPECT_NEAR(map.water_level, 600 + c.offset + c.moved, 1e-9) << "offset " << c.offset;
        EXPECT_EQ(map.water_manager.loaded_name(), c.animation) << "offset " << c.offset;
    }
}

TEST_F(MapTest, TenLauncherImpactsRaiseTheSeaByOneHundredFiftyAndADeathLetsItSinkFaster)
{
    game.serialized = 1;
    for (int i = 0; i < 10; ++i)
        map.add_damage(200 + 100 * i, 300, launcher_rayon);
    EXPECT_DOUBLE_EQ(map.water_target, rest - 150);

    int frames = 0;
    // The sea is still idle before the first update, so the frames == 0 test lets the loop start;
    // it then ends when the sea calms down.
    while (map.water_manager.loaded_name() != "idle" || frames == 0) {
        map.update(game);
        ASSERT_LT(++frames, 2000);
    }
    EXPECT_NEAR(map.water_level, rest - 150, 1);
    // The sea stops 1 pixel short, so it covers 149 of the 150 pixels at 0.14 a frame, about
    // 1064.3. That takes 1065 moving frames plus the one that switches to idle, within the
    // tolerance of 2.
    EXPECT_NEAR(frames, 149 / 0.14, 2);

    map.water_target = map.rect.h - 30; // what the match does on every death
    const double level = map.water_level;
    game.serialized = 1.5;
    map.update(game);
    // The target is now below the level, so the sea sinks at 0.3 times the factor, here 0.45 in
    // one frame.
    EXPECT_NEAR(map.water_level, level + 0.3 * 1.5, 1e-9);
    EXPECT_EQ(map.water_manager.loaded_name(), "agitated");
}

// The map writes the music tempo into the music worker's shared factor (no worker runs here).
class MapMusic : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        dir = audio_fixtures::make_temp_dir("gull-map-music");
        audio_fixtures::write_wav(dir / "music.wav", audio_fixtures::constant(4410, 2, 1000), 44100, 2);
        gn = std::make_unique<generator>(dir / "music.wav");
        // MixeurAudio::gn only borrows the generator; the fixture's unique_ptr owns it.
        MixeurAudio::gn = gn.get();
    }
    void TearDown() override
    {
        // The shared pointer is cleared before the generator dies, so it never dangles, and the
        // directory goes last.
        MixeurAudio::gn = nullptr;
        gn.reset();
        std::filesystem::remove_all(dir);
        MapTest::TearDown();
    }

    std::filesystem::path dir;
    std::unique_ptr<generator> gn;
};

TEST_F(MapMusic, TheLowerSeaSetsTheTempoCappedAtThree)
{
    // The factor is 3 - 2 * y / 864, with y the larger of target and level. At 432 that gives 2;
    // at -2000 it would give about 7.6, hence the cap at 3.
    const struct {
        double target, level, factor;
    } cases[] = {{rest, rest, 3 - 2 * rest / 864}, {500, rest, 3 - 2 * rest / 864}, {rest, 500, 3 - 2 * rest / 864},
                 {432, 432, 2},                    {0, 0, 3},                        {-2000, -5000, 3}};
    for (const auto& c : cases) {
        // No case expects -1, so a match proves that update wrote the factor.
        gn->sound_factor.set(-1);
        map.water_target = c.target;
        map.water_level = c.level;
        map.update(game);
        EXPECT_DOUBLE_EQ(gn->sound_factor.get(), c.factor) << c.target << " / " << c.level;
    }
    // Pins the resting tempo to a plain number, as the table above repeats the formula.
    EXPECT_NEAR(3 - 2 * rest / 864, 1.0694, 1e-4);
}

TEST_F(MapTest, APlacedItemHoversTenPixelsAboveTheFirstGroundOfItsColumn)
{
    const plat::Mask item = shield_mask();
    for (int i = 0; i < 20; ++i) {
        const auto pos = map.place(item);
        ASSERT_TRUE(pos);
        // The item touches ground ten pixels below the returned position, and the loop below shows
        // that it touches none at any height from 0 down to there.
        EXPECT_TRUE(map.mask.overlap(item, pos->x, pos->y + 10)) << pos->x;
        for (int y = 0; y < pos->y + 10; ++y)
            ASSERT_FALSE(map.mask.overlap(item, pos->x, y)) << pos->x << "," << y;
    }
}

TEST_F(MapTest, GroundAtTheTopGivesMinusTenAndColumnsAreDrawnFromOneHundredToWidthMinusOneHundred)
{
    map.mask.fill();
    const plat::Mask item = shield_mask();
    int lowest = map.rect.w, highest = 0;
    // There are 1337 possible columns, 100 to 1436. With even draws, 20000 of them miss a given
    // end with a chance of about 3 in 10 million, and the fixed seed makes the result repeatable.
    for (int i = 0; i < 20000; ++i) {
        const auto pos = map.place(item);
        ASSERT_TRUE(pos);
        ASSERT_EQ(pos->y, -10);
        lowest = std::min(lowest, pos->x);
        highest = std::max(highest, pos->x);
    }
    EXPECT_EQ(lowest, 100);
    EXPECT_EQ(highest, map.rect.w - 100);
}

TEST_F(MapTest, WithoutGroundBetweenTheLimitsThePlacementGivesUp)
{
    const plat::Mask item = shield_mask();
    map.mask.clear();
    EXPECT_FALSE(map.place(item));

    // Ground only where no drawn column can reach it: left of 100 and right of the item's span at width - 100.
    for (int y = 0; y < map.rect.h; ++y) {
        for (int x = 0; x < 100; ++x)
            map.mask.set_at(x, y);
        // An item placed at the last column, width - 100, covers pixels up to width - 100 +
        // item.width() - 1, so ground from the next pixel on stays out of reach.
        for (int x = map.rect.w - 100 + item.width(); x < map.rect.w; ++x)
            map.mask.set_at(x, y);
    }
    EXPECT_FALSE(map.place(item));
}

// Heal spawning goes through the match, which owns the objects.
class MapSpawn : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::rng().seed(11);
        // The root must exist before Partie, which holds the map and its pictures; teardown
        // releases them in the opposite order.
        root = std::make_unique<LightRoot>();
        game.partie = std::make_unique<Partie>();
        game.serialized = 1;
    }
    void TearDown() override
    {
        game.partie.reset();
        root.reset();
        plat::rng().seed(0x6a11u);
    }

    Map& map() { return *game.partie->map; }
    plat::Group<Object_map>& objects() { return game.partie->group_object; }

    std::unique_ptr<LightRoot> root;
    Game game;
};

TEST_F(MapSpawn, AShieldSpawnsWhenTheDrawFallsStrictlyBelowTheChance)
{
    const struct {
        double seil_minus_draw;
        bool spawns;
    } cases[] = {{1e-12, true}, {0, false}, {-1e-12, false}};
    for (const auto& c : cases) {
        objects().clear();
        // A copy of the generator, so looking at the next draw does not advance the shared one and
        // update gets the same number.
        plat::Random next = plat::rng(); // the draw the update is about to make
        const double r = next.random();
        map().seil = r + c.seil_minus_draw;
        // Read back after the addition, so the expected growth starts from the value actually
        // stored, rounding included.
        const double seil = map().seil;
        map().update(game);
        EXPECT_EQ(objects().size(), c.spawns ? 1u : 0u) << c.seil_minus_draw;
        // A spawn resets the chance to zero; otherwise it grows by one step, as the frame factor
        // is 1 here.
        EXPECT_EQ(map().seil, c.spawns ? 0 : seil + Map::seil_step) << c.seil_minus_draw;
    }
}

TEST_F(MapSpawn, TheChanceGrowsWithTheFrameFactorAndTheShieldRestsOnTheGround)
{
    game.serialized = 2.5;
    map().update(game);
    EXPECT_DOUBLE_EQ(map().seil, Map::seil_step * 2.5);
    EXPECT_TRUE(objects().empty());

    // With the chance at 1 the test counts on the draw falling below it, whatever the seed.
    map().seil = 1;
    map().update(game);
    ASSERT_EQ(objects().size(), 1u);
    const auto shield = objects().sprites()[0];
    EXPECT_EQ(shield->name, "heal");
    EXPECT_EQ(shield->rect.size(), (plat::Point{18, 21}));
    EXPECT_GE(shield->rect.x, 100);
    EXPECT_LE(shield->rect.x, map().rect.w - 100);
    const plat::Mask item = shield_mask();
    EXPECT_TRUE(map().mask.overlap(item, shield->rect.x, shield->rect.y + 10));
    // Contact at 10 but not at 9 fixes the hover height exactly.
    EXPECT_FALSE(map().mask.overlap(item, shield->rect.x, shield->rect.y + 9));
    EXPECT_EQ(map().seil, 0);
}

TEST_F(MapSpawn, OnAMapWithNoGroundLeftNoShieldSpawnsThatTime)
{
    map().mask.clear();
    map().seil = 1;
    map().update(game);
    EXPECT_TRUE(objects().empty());
    // The chance is spent even though no place was found, so it has to build up again from zero
    // before another try is likely.
    EXPECT_EQ(map().seil, 0);
}

} // namespace
