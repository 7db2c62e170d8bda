/*
 * Checks a map object, here a shield, by what shows from outside: its rectangle, its place in a
 * sprite group, the sounds it starts and the pixels it draws. The fixture owns the group and the
 * game; most tests add shields to the group, hand them events directly and read destruction as
 * absence from the group. The sound test opens the mixer itself, and the teardown closes it. The
 * drawing test writes its own small picture and compares what lands on a coloured background.
 */
#include "map/object_map.hpp"

#include "game/Game.hpp"
#include "platform/Group.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"

#include "audio_fixtures.hpp"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

std::filesystem::path shield_png() { return PATH / "assets/weapons/shield.png"; }

plat::Event impact_at(double x, double y, double radius)
{
    SDL_Event raw{};
    raw.type = IMPACT;
    auto payload = std::make_shared<ImpactEvent>();
    payload->x = x;
    payload->y = y;
    payload->radius = radius;
    return plat::Event(raw, payload);
}

class ObjectTest : public ::testing::Test {
protected:
    void TearDown() override { MixeurAudio::close(); }

    std::shared_ptr<Object_map> shield(plat::Point pos)
    {
        auto o = std::make_shared<Object_map>("heal", pos, shield_png());
        group.add(o);
        return o;
    }

    plat::Group<Object_map> group;
    Game game;
};

TEST_F(ObjectTest, AnImpactCloserThanTwiceItsRadiusToTheCentreBlowsTheShieldUp)
{
    // The comparison is strict: (6, 8) lies exactly 10 pixels away, so radius 5 spares the shield,
    // while (35, 35) is about 49.5 away and falls inside 70. At radius 0 even a hit on the centre
    // does nothing, since 0 is not less than 0.
    const struct {
        double dx, dy; // from the rectangle's centre
        double radius;
        bool destroyed;
    } cases[] = {{9, 0, 5, true},     {10, 0, 5, false},  {0, -9.9, 5, true}, {6, 8, 5, false},
                 {-99.5, 0, 50, true}, {0, 100, 50, false}, {35, 35, 35, true}, {0, 0, 0, false}};
    for (const auto& c : cases) {
        auto o = shield({300, 400});
        ASSERT_EQ(o->rect.center(), (plat::Point{309, 410})); // 18 x 21: the centre rounds down
        o->handle(impact_at(309 + c.dx, 410 + c.dy, c.radius), game);
        EXPECT_EQ(group.has(o.get()), !c.destroyed) << c.dx << "," << c.dy << " r " << c.radius;
        EXPECT_EQ(o->alive(), !c.destroyed);
        // Rows that spare the shield leave it in the group, so it is emptied before the next one.
        group.clear();
    }
}

TEST_F(ObjectTest, AGrenadeBlowsUpEveryShieldWithinAHundredPixelsEachWithItsOwnExplosion)
{
    ASSERT_TRUE(MixeurAudio::open(44100, 2));
    // Distances from the blast at (500, 500) are 0, 60, 99, 100 and 150; with radius 50 the limit
    // is 100, so the fourth just survives.
    const plat::Point centres[] = {{500, 500}, {560, 500}, {500, 401}, {600, 500}, {500, 650}};
    std::vector<std::shared_ptr<Object_map>> shields;
    for (auto c : centres)
        shields.push_back(shield({c.x - 9, c.y - 10}));
    for (auto& s : group.sprites())
        s->handle(impact_at(500, 500, 50), game);
    const bool kept[] = {false, false, false, true, true};
    for (std::size_t i = 0; i < shields.size(); ++i)
        EXPECT_EQ(group.has(shields[i].get()), kept[i]) << i;
    int playing = 0;
    for (int channel = 0; channel < MixeurAudio::channel_count; ++channel)
        playing += Mix_Playing(channel) != 0;
    EXPECT_EQ(playing, 3);
}

TEST_F(ObjectTest, EventsOtherThanImpactAndInteractLeaveItInPlace)
{
    auto o = shield({100, 200});
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    SDL_Event gravity{};
    gravity.type = GRAVITY;
    SDL_Event charging{};
    charging.type = CHARGING;
    // These events carry no payload, so handling them must not depend on one.
    for (const auto& raw : {key, gravity, charging})
        o->handle(plat::Event(raw), game);
    EXPECT_TRUE(group.has(o.get()));
    EXPECT_EQ(o->rect, plat::Rect(100, 200, 18, 21));
}

TEST_F(ObjectTest, PixelsOfTheTopLeftPixelsExactColourAreNotDrawn)
{
    const auto dir = audio_fixtures::make_temp_dir("gull-object");
    plat::Surface picture(4, 1, true);
    picture.set_at(0, 0, {10, 20, 30, 0});    // the key, itself clear
    picture.set_at(1, 0, {10, 20, 30, 255});  // same colour, opaque: keyed out all the same
    picture.set_at(2, 0, {10, 20, 31, 255});  // one step off: drawn
    picture.set_at(3, 0, {200, 100, 0, 255}); // drawn
    ASSERT_EQ(IMG_SavePNG(picture.sdl(), (dir / "pick.png").c_str()), 0);

    Object_map o("heal", {5, 7}, dir / "pick.png");
    EXPECT_EQ(o.rect, plat::Rect(5, 7, 4, 1));
    const plat::Color sea{0, 0, 255, 255};
    plat::Surface scene(4, 1, true);
    // An opaque background makes a skipped pixel recognisable: it keeps the sea colour.
    scene.fill(sea);
    scene.blit(o.image(), 0, 0);
    EXPECT_EQ(scene.get_at(0, 0), sea);
    EXPECT_EQ(scene.get_at(1, 0), sea);
    EXPECT_EQ(scene.get_at(2, 0), (plat::Color{10, 20, 31, 255}));
    EXPECT_EQ(scene.get_at(3, 0), (plat::Color{200, 100, 0, 255}));
    std::filesystem::remove_all(dir);
}

} // namespace
