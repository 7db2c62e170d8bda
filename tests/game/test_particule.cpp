/*
 * Checks the life of a particle: what its constructor draws at random, the picture it prepares,
 * how updates move, age and remove it, and how it answers events. Expected values come either from
 * replaying the same seeded draws on a second generator or from tables of cases. The fixture seeds
 * the shared generator and puts PATH back after a test, so a test may point PATH at a directory
 * with pictures of its own. The replays depend on the number, ranges and order of the
 * constructor's draws, so a change there has to be mirrored here.
 */
#include "game_effect/particule.hpp"

#include "platform/Errors.hpp"
#include "platform/Group.hpp"
#include "platform/Sources.hpp"
#include "game/constant.hpp"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// White is neutral under a multiplying tint: a white pixel multiplied by a channel of 175 shows
// 175, so a test can read the tint straight off the picture.
constexpr plat::Color white{255, 255, 255, 255};

void save_png(const plat::Surface& s, const fs::path& path)
{
    // A test's root does not exist on disk until its first picture is saved; for later pictures in
    // the same directory this call does nothing.
    fs::create_directories(path.parent_path());
    // IMG_SavePNG returns 0 on success. Throwing stops the test here, before a particle could fail
    // on a picture that was not written.
    if (IMG_SavePNG(s.sdl(), path.c_str()) != 0)
        throw std::runtime_error("cannot write fixture " + path.string());
}

plat::Surface opaque_square(int side)
{
    plat::Surface s(side, side, true);
    s.fill(white);
    return s;
}

plat::Event event_of(Uint32 type)
{
    // The event is zeroed and then given its type alone, so a handler can tell two such events
    // apart by nothing else.
    SDL_Event raw{};
    raw.type = type;
    return plat::Event(raw);
}

// Every test starts from the same chance; some get a game root of their own, so pictures can be made,
// removed or missed without touching the generated assets.
class ParticuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::rng().seed(7);
        saved_root_ = PATH;
        // The process id and the test's name keep tests run in parallel processes from sharing a
        // directory. This builds the path and creates nothing.
        own_root_ = fs::temp_directory_path() /
                    ("gull-particule-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        // PATH is global, so a root left in place would send the next test to a directory that the
        // following line deletes. remove_all accepts a path that was never created, as in tests
        // that make no pictures.
        PATH = saved_root_;
        fs::remove_all(own_root_);
        // Seeding again with a constant leaves later tests a generator state that does not depend
        // on how many draws this one made.
        plat::rng().seed(0x6a11u);
    }
    // Switches to the test's own root, holding assets/<form>.png for each picture given.
    void use_own_root(const std::vector<std::pair<std::string, int>>& squares)
    {
        for (const auto& [form, side] : squares)
            save_png(opaque_square(side), own_root_ / "assets" / (form + ".png"));
        // From here on, lookups through PATH see the pictures saved under this root and none of
        // the generated assets, so a form left out of the list counts as missing.
        PATH = own_root_;
    }
    fs::path own_root_;

private:
    fs::path saved_root_;
};

// The last case crosses the bounds to fix the order: 5 in 10..0 is first cut to the upper bound 0,
// then raised to the lower bound 10. Clamping in the other order would give 0.
TEST(ParticuleBound, ClampsWithTheUpperBoundFirst)
{
    const struct {
        double val, low, high, expected;
    } cases[] = {{5, 0, 10, 5}, {-3, 0, 255, 0}, {300, 0, 255, 255}, {0.5, 0, 1, 0.5}, {5, 10, 0, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(bound(c.val, c.low, c.high), c.expected) << c.val << " in " << c.low << ".." << c.high;
}

TEST_F(ParticuleTest, CreationDrawsLifetimeSpreadJitterTurnAndTintInThatOrder)
{
    use_own_root({{"white", 6}});
    // This generator has the seed given to the shared one below, so it yields the same values as
    // long as the draws are made in the constructor's order and with its ranges.
    plat::Random replay(42);
    const double factor = replay.uniform(0.9, 1.1);
    // A range of 3 spreads over -3..2, both ends included: six places, one more to the left than
    // to the right.
    const auto shift = static_cast<double>(replay.randint(-3, 2));
    const auto j1 = static_cast<double>(replay.randint(-1, 0));
    const auto j2 = static_cast<double>(replay.randint(-1, 0));
    const auto degrees = static_cast<double>(replay.randint(0, 89));
    const plat::Color teinte{200, 100, 50, 255};
    double c1[3] = {200, 100, 50};
    // The channels take separate draws and are clamped before the common loss is taken off. With
    // 50, a draw of 25 and a loss of 54, the channel goes to 25 and then to 0.
    for (double& c : c1)
        c = bound(c - static_cast<double>(replay.randint(-25, 25)), 0, 255);
    const auto loss = static_cast<double>(replay.randint(0, 54));

    // Seeding comes right before the construction, because a draw made in between would shift the
    // values the particle receives.
    plat::rng().seed(42);
    Particule p(10, {100, 50}, 3, {2, -1}, 1.5, teinte, false, {6, 6}, "white");

    EXPECT_DOUBLE_EQ(p.lifetime, 10 * factor);
    // The position is moved back by half the requested size, 6 / 2 = 3 on both axes, and the
    // random spread touches x alone: y is 50 - 3 = 47.
    EXPECT_EQ(p.position, (Vec2{100 + shift - 3, 47}));
    EXPECT_EQ(p.direction, (Vec2{2 + j1, -1 + j2}));
    // A turned square needs a larger picture than 6 by 6. The rectangle takes the turned size but
    // keeps its corner at the position, so it is not centred again after the turn.
    const plat::Point turned = opaque_square(6).rotated(degrees).size();
    EXPECT_EQ(p.rect, plat::Rect(static_cast<int>(100 + shift - 3), 47, turned.x, turned.y));
    // The centre of a turned white square is still white, so after the multiplication it holds the
    // tint itself, free of the edges' transparency.
    const plat::Color centre = p.image().get_at(turned.x / 2, turned.y / 2);
    EXPECT_EQ(centre, (plat::Color{static_cast<std::uint8_t>(bound(c1[0] - loss, 0, 255)),
                                   static_cast<std::uint8_t>(bound(c1[1] - loss, 0, 255)),
                                   static_cast<std::uint8_t>(bound(c1[2] - loss, 0, 255)), 255}));
}

// Particles of one form and size share their prepared turns: each one must still show exactly its own
// turn of the picture, tinted once, whether the turn was made for it or for an earlier particle.
TEST_F(ParticuleTest, EveryPixelIsTheScaledPictureTurnedAndTintedForThatParticle)
{
    // Red and blue change by column and green by row, so a shifted, mirrored or wrongly turned
    // picture differs somewhere. The diagonal's alpha of 90 checks that partial transparency
    // survives the scaling, turning and tinting.
    plat::Surface stripes(5, 5, true);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            stripes.set_at(x, y, {static_cast<std::uint8_t>(40 * x + 10), static_cast<std::uint8_t>(50 * y),
                                  static_cast<std::uint8_t>(200 - 30 * x), static_cast<std::uint8_t>(x == y ? 90 : 255)});
    save_png(stripes, own_root_ / "assets" / "stripes.png");
    PATH = own_root_;
    // Scaling to 7 by 6 comes before the turn. Turning first and scaling afterwards would give
    // other pixels and another size.
    const plat::Surface scaled = plat::Surface::load(own_root_ / "assets" / "stripes.png").scaled(7, 6);
    const plat::Color teinte{230, 120, 60, 255};
    // Seeds 3 and 17 come back, so their second particle asks for a turn that has been made
    // before. Had the tint been applied to the shared picture, the repeat would come out tinted
    // twice and darker.
    for (int seed : {3, 3, 17, 250, 17}) {
        plat::Random replay;
        // The lifetime, the spread and the two jitters are drawn and thrown away: the turn is the
        // fifth value of the sequence, so skipping one of them would give another angle.
        replay.seed(static_cast<std::uint64_t>(seed));
        (void)replay.uniform(0.9, 1.1);
        (void)replay.randint(-1, 0);
        (void)replay.randint(-1, 0);
        (void)replay.randint(-1, 0);
        const auto degrees = static_cast<double>(replay.randint(0, 89));
        double c1[3] = {230, 120, 60};
        for (double& c : c1)
            c = bound(c - static_cast<double>(replay.randint(-25, 25)), 0, 255);
        const auto loss = static_cast<double>(replay.randint(0, 54));
        // The turn gives a new surface, so the multiplication leaves the scaled picture untouched
        // for the next seed.
        plat::Surface expected = scaled.rotated(degrees);
        expected.multiply({static_cast<std::uint8_t>(bound(c1[0] - loss, 0, 255)),
                           static_cast<std::uint8_t>(bound(c1[1] - loss, 0, 255)),
                           static_cast<std::uint8_t>(bound(c1[2] - loss, 0, 255)), 255});

        plat::rng().seed(static_cast<std::uint64_t>(seed));
        Particule p(10, {100, 50}, 1, {0, 0}, 1, teinte, false, {7, 6}, "stripes");
        plat::Surface& image = p.image();
        // The sizes must agree before the pixels are compared, since the loops below take their
        // limits from the expected picture.
        ASSERT_EQ(image.size(), expected.size()) << "seed " << seed;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                ASSERT_EQ(image.get_at(x, y), expected.get_at(x, y)) << "seed " << seed << " at " << x << "," << y;
    }
}

TEST_F(ParticuleTest, SpawnSpreadsLeftOfTheCentreAndJitterOnlyPushesLeftAndUp)
{
    // The offsets are minus half the width plus the spread. For range 1 and width 3: -1 + (-1..0)
    // gives -2 and -1. For range 3 and width 16: -8 + (-3..2) gives -11..-6.
    const struct {
        int range;
        std::pair<int, int> size;
        const char* form;
        std::set<double> offsets; // x - spawn x
    } cases[] = {{1, {3, 3}, "particle", {-2, -1}}, {3, {16, 16}, "particle_round", {-11, -10, -9, -8, -7, -6}}};
    for (const auto& c : cases) {
        std::set<double> offsets;
        std::set<std::pair<double, double>> directions;
        // The sets are compared for equality, so 200 seeds must reach each listed value as well as
        // stay within them; a much smaller number could miss one.
        for (int seed = 0; seed < 200; ++seed) {
            plat::rng().seed(static_cast<std::uint64_t>(seed));
            const Particule p(10, {100, 50}, c.range, {2, -1}, 1, white, false, c.size, c.form);
            offsets.insert(p.position.x - 100);
            directions.insert({p.direction.x, p.direction.y});
            EXPECT_EQ(p.position.y, 50 - c.size.second / 2) << c.form;
            EXPECT_EQ(p.rect.topleft(), (plat::Point{static_cast<int>(p.position.x), static_cast<int>(p.position.y)}));
            // A lifetime of 10 is scaled by a factor between 0.9 and 1.1, hence 9 to 11.
            EXPECT_GE(p.lifetime, 9) << c.form;
            EXPECT_LE(p.lifetime, 11) << c.form;
        }
        EXPECT_EQ(offsets, c.offsets) << c.form;
        // Either component loses 0 or 1: x is 2 or 1 and y is -1 or -2, which makes four pairs.
        EXPECT_EQ(directions, (std::set<std::pair<double, double>>{{1, -2}, {1, -1}, {2, -2}, {2, -1}})) << c.form;
    }

    // An animated particle is not centred: range 1 gives x or one pixel left, y unchanged.
    auto sheet = std::make_shared<sprite_sheet>(PATH / "assets" / "explosion" / "explosion-1.png", 32, 32);
    std::set<double> offsets;
    for (int seed = 0; seed < 50; ++seed) {
        plat::rng().seed(static_cast<std::uint64_t>(seed));
        const AnimatedParticule a(sheet, 7, {100, 50}, 1, {0, 0}, 0, false);
        offsets.insert(a.position.x - 100);
        // The rectangle has the size of one frame of the sheet, 32 by 32: no turn enlarges it.
        EXPECT_EQ(a.rect, plat::Rect(static_cast<int>(a.position.x), 50, 32, 32));
    }
    EXPECT_EQ(offsets, (std::set<double>{-1, 0}));
}

TEST_F(ParticuleTest, TintChannelsStayInRangeForExtremeColours)
{
    // The lowest value is the channel less 25 less 54, the highest the channel plus 25 with no
    // loss, both clamped. For 128 that is 49 and 153; for 255 it is 176 and 255.
    const struct {
        plat::Color teinte;
        int low[3];
        int high[3];
    } cases[] = {
        {{0, 0, 0, 255}, {0, 0, 0}, {25, 25, 25}},
        {{255, 255, 255, 255}, {176, 176, 176}, {255, 255, 255}},
        {{255, 0, 128, 255}, {176, 0, 49}, {255, 25, 153}},
    };
    for (const auto& c : cases) {
        // The minimum starts at the top and the maximum at the bottom, so the first picture
        // replaces both.
        int seen_low[3] = {255, 255, 255};
        int seen_high[3] = {0, 0, 0};
        for (int seed = 0; seed < 300; ++seed) {
            plat::rng().seed(static_cast<std::uint64_t>(seed));
            Particule p(10, {100, 50}, 1, {0, 0}, 0, c.teinte, false, {16, 16}, "particle_round");
            plat::Surface& image = p.image();
            // The picture is white, so its centre shows the tint itself; the tint keeps the alpha.
            const plat::Color centre = image.get_at(image.width() / 2, image.height() / 2);
            ASSERT_EQ(centre.a, 255);
            const int channels[3] = {centre.r, centre.g, centre.b};
            for (int k = 0; k < 3; ++k) {
                seen_low[k] = std::min(seen_low[k], channels[k]);
                seen_high[k] = std::max(seen_high[k], channels[k]);
            }
        }
        // The bounds are limits, not values that must be met: the extremes need rare pairs of
        // draws that 300 seeds may not contain.
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(seen_low[k], c.low[k]) << "channel " << k;
            EXPECT_LE(seen_high[k], c.high[k]) << "channel " << k;
        }
    }
}

TEST_F(ParticuleTest, MovesTruncateEachFramesDisplacementTowardZero)
{
    // A frame moves by direction * speed * serialized, cut to whole pixels with the fraction
    // dropped. So 1.5 a frame makes 5 pixels in five frames, not 7, and -1.9 makes -5, where
    // rounding down would make -10.
    const struct {
        Vec2 direction;
        double speed;
        double serialized;
        plat::Point after_five; // displacement after five updates
    } cases[] = {
        {{0, -1}, 0.5, 1.0, {0, 0}},   // -0.5 a frame is lost every frame
        {{0, -1}, 0.5, 2.1, {0, -5}},  // -1.05 a frame keeps one pixel
        {{1, 0}, 0.5, 2.1, {5, 0}},
        {{3, 0.9}, 0.5, 1.0, {5, 0}},  // 1.5 and 0.45
        {{-1.9, 1}, 1, 1.0, {-5, 5}},
        {{2, -2}, 1, 0.0, {0, 0}},     // the very first frame has no duration
    };
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<ParticuleBase>()>>> kinds = {
        {"Particule", [] { return std::make_shared<Particule>(100, Vec2{100, 50}, 1, Vec2{}, 0, white); }},
        {"textParticle",
         [] { return std::make_shared<textParticle>(100, std::pair{100, 50}, Vec2{}, 0, "4", std::pair{7.0, 7.0}); }},
    };
    for (const auto& [kind, make] : kinds)
        for (const auto& c : cases) {
            auto p = make();
            // Setting the direction after construction wipes out the random jitter, which would
            // otherwise change the displacement.
            p->direction = c.direction;
            p->speed = c.speed;
            // The spawn position is random as well, so the displacement is measured from where
            // this particle really starts.
            const plat::Point start = p->rect.topleft();
            for (int frame = 0; frame < 5; ++frame)
                p->update(c.serialized);
            EXPECT_EQ(p->rect.x - start.x, c.after_five.x) << kind << " " << c.direction.x << " f=" << c.serialized;
            EXPECT_EQ(p->rect.y - start.y, c.after_five.y) << kind << " " << c.direction.y << " f=" << c.serialized;
        }
}

TEST_F(ParticuleTest, ParticuleDiesAtTheFirstUpdateThatFindsItsLifetimeBelowZero)
{
    // The check comes before the subtraction, and zero still counts as alive. With lifetime 3 and
    // step 1, four updates leave 2, 1, 0 and -1, and the fifth finds -1 and removes the particle.
    const struct {
        double lifetime;
        double serialized;
        int removed_at;
    } cases[] = {{3, 1, 5}, {3, 2, 3}, {2.5, 1, 4}, {0, 1, 2}, {-0.5, 1, 1}};
    for (const auto& c : cases) {
        plat::Group<ParticuleBase> group;
        auto p = std::make_shared<Particule>(1, Vec2{100, 50}, 1, Vec2{0, 0}, 1, white);
        // The constructor scales the lifetime by a random factor, so the exact value is put in
        // afterwards.
        p->lifetime = c.lifetime;
        group.add(p);
        int updates = 0;
        // The local pointer keeps the particle valid after the group drops it, so alive() can
        // still be asked. The limit of 20 ends the loop if it is not removed.
        while (p->alive() && updates < 20) {
            group.update(c.serialized);
            ++updates;
        }
        EXPECT_EQ(updates, c.removed_at) << c.lifetime << " f=" << c.serialized;
        EXPECT_TRUE(group.empty());
    }
}

TEST_F(ParticuleTest, DigitFadesOutAndIsRemovedTwoUpdatesAfterItsLifetime)
{
    // The alpha is 255 times the share of lifetime left, cut to an integer: with lifetime 4, 255 *
    // 3 / 4 gives 191, then 127, 63 and 0. The last update shown would go below zero and stays at
    // 0.
    const struct {
        int lifetime;
        std::vector<int> alphas; // after each update while it is still in the group
    } cases[] = {
        {30, {246, 238, 229, 221, 212, 204, 195, 187, 178, 170, 161, 153, 144, 136, 127,
              119, 110, 102, 93, 85, 76, 68, 59, 51, 42, 34, 25, 17, 8, 0, 0}},
        {4, {191, 127, 63, 0, 0}},
        {1, {0, 0}},
    };
    for (const auto& c : cases) {
        plat::Group<ParticuleBase> group;
        auto digit = std::make_shared<textParticle>(c.lifetime, std::pair{40, 80}, Vec2{0, -1}, 1, "4",
                                                    std::pair{7.82, 7.82});
        group.add(digit);
        // A digit appears exactly where it is asked for, without spread or centring, and its size
        // of 7.82 is cut to 7.
        EXPECT_EQ(digit->rect, plat::Rect(40, 80, 7, 7));
        std::vector<int> alphas;
        while (true) {
            group.update(1.0);
            // The update that removes the digit records nothing, so the list holds lifetime + 1
            // values.
            if (!digit->alive())
                break;
            alphas.push_back(*digit->image().get_alpha());
            EXPECT_EQ(digit->rect.y, 80 - static_cast<int>(alphas.size()));
        }
        EXPECT_EQ(alphas, c.alphas) << c.lifetime;
        EXPECT_EQ(alphas.size() + 1, static_cast<std::size_t>(c.lifetime + 2)); // removed at update L + 2
    }
}

TEST_F(ParticuleTest, DigitShowsTheFrameOfItsTextFromTheDigitsSheet)
{
    const plat::Surface sheet = plat::Surface::load(PATH / "assets" / "UI" / "numbers.png");
    const struct {
        const char* text;
        int frame;
    } cases[] = {{"0", 0}, {"4", 4}, {"9", 9}, {"%", 10}};
    for (const auto& c : cases) {
        textParticle digit(30, {0, 0}, {0, -1}, 1, c.text, {20, 22});
        // Frames are 10 by 11 and lie in one row, so frame 9 starts at x = 90 and the percent
        // sign, frame 10, at x = 100.
        const plat::Surface expected = sheet.copy_rect(plat::Rect(10 * c.frame, 0, 10, 11)).scaled(20, 22);
        plat::Surface& image = digit.image();
        ASSERT_EQ(image.size(), (plat::Point{20, 22})) << c.text;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(image.get_at(x, y), expected.get_at(x, y)) << c.text << " at " << x << "," << y;
    }
    // The HUD looks digits up by number, the damage numbers by text: both reach the same frame.
    EXPECT_EQ(&SP(), &SP());
    EXPECT_EQ(SP().count(), 11u);
    // Addresses are compared, not pixels: both keys must lead to the same stored frame, not to
    // equal copies.
    EXPECT_EQ(&SP()[7LL], &SP()["7"]);
    EXPECT_EQ(&SP()["%"], &SP()[10LL]);
}

TEST_F(ParticuleTest, AnimatedParticuleShowsTheFrameAtItsCounterUntilTheCounterReachesItsLifetime)
{
    // Eight 4 x 4 frames in one row; frame k is red 10 * (k + 1).
    plat::Surface strip(32, 4, true);
    // Frame k can be read back from its red value as red / 10 - 1: frame 0 is 10 and frame 7 is
    // 80.
    for (int k = 0; k < 8; ++k)
        strip.fill({static_cast<std::uint8_t>(10 * (k + 1)), 0, 0, 255}, plat::Rect(4 * k, 0, 4, 4));
    save_png(strip, own_root_ / "strip.png");
    auto sheet = std::make_shared<sprite_sheet>(own_root_ / "strip.png", 4, 4);

    // At serialized 1 the counter grows by 8 / lifetime per update, and an update that finds it at
    // the lifetime removes the particle. With lifetime 4 it goes 2, 4 and is then removed; with 16
    // it grows by 0.5 and passes through the strip twice. Lifetime 0 is reached at the start, so
    // nothing is shown.
    const struct {
        double lifetime;
        std::vector<int> frames; // shown after each update while it is still in the group
    } cases[] = {
        {7, {1, 2, 3, 4, 5, 6, 7}},    // the counter ends just under 8
        {8, {1, 2, 3, 4, 5, 6, 7, 0}}, // 8 wraps to the first frame
        {4, {2, 4}},
        {16, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0}},
        {0, {}},
    };
    for (const auto& c : cases) {
        plat::Group<ParticuleBase> group;
        auto boom = std::make_shared<AnimatedParticule>(sheet, c.lifetime, Vec2{10, 10}, 1, Vec2{0, 0}, 0, false);
        group.add(boom);
        EXPECT_EQ(boom->image().get_at(0, 0).r, 10);
        std::vector<int> frames;
        // The longest list has 32 entries, so 40 leaves room to notice a particle that stays too
        // long and still ends the loop.
        while (frames.size() < 40) {
            group.update(1.0);
            if (!boom->alive())
                break;
            frames.push_back(boom->image().get_at(0, 0).r / 10 - 1);
            EXPECT_EQ(boom->image().get_at(0, 0).r / 10 - 1, frames.back()) << "a read does not advance";
        }
        EXPECT_EQ(frames, c.frames) << c.lifetime;
    }
}

TEST_F(ParticuleTest, GravityBendsOnlyParticlesCreatedWithTheFlag)
{
    auto sheet = std::make_shared<sprite_sheet>(PATH / "assets" / "explosion" / "explosion-1.png", 32, 32);
    // A flagged particle loses 9.81 / speed from direction.y per event: 4.905 at speed 2, 2.4525
    // at speed 4. At speed 0 the direction must stay as it is instead of being divided by zero.
    const struct {
        const char* name;
        std::function<std::shared_ptr<ParticuleBase>()> make;
        Uint32 event;
        double change; // of direction.y
    } cases[] = {
        {"flagged dot", [] { return std::make_shared<Particule>(9, Vec2{}, 1, Vec2{}, 2, white, true); }, GRAVITY,
         -4.905},
        {"flagged explosion",
         [&] { return std::make_shared<AnimatedParticule>(sheet, 7, Vec2{}, 1, Vec2{}, 4, true); }, GRAVITY, -2.4525},
        {"plain dot", [] { return std::make_shared<Particule>(9, Vec2{}, 1, Vec2{}, 2, white, false); }, GRAVITY, 0},
        {"flagged dot, other event",
         [] { return std::make_shared<Particule>(9, Vec2{}, 1, Vec2{}, 2, white, true); }, IMPACT, 0},
        {"flagged dot standing still",
         [] { return std::make_shared<Particule>(9, Vec2{}, 1, Vec2{}, 0, white, true); }, GRAVITY, 0},
        {"digit",
         [] {
             auto digit = std::make_shared<textParticle>(30, std::pair{0, 0}, Vec2{}, 2, "1", std::pair{7.0, 7.0});
             // The digit has the flag set by hand to show that its kind ignores the event even
             // then.
             digit->gravity = true;
             return digit;
         },
         GRAVITY, 0},
    };
    for (const auto& c : cases) {
        auto p = c.make();
        // The constructor jitters the direction, so the comparison starts from the value this
        // particle really has.
        const Vec2 before = p->direction;
        p->handle(event_of(c.event));
        // A second event shows that the change adds up: at speed 2 the two together make -9.81.
        p->handle(event_of(c.event));
        EXPECT_EQ(p->direction.x, before.x) << c.name;
        EXPECT_NEAR(p->direction.y, before.y + 2 * c.change, 1e-12) << c.name;
    }
}

TEST_F(ParticuleTest, EachPictureIsReadOnceAndAMissingOneFailsNamingIt)
{
    use_own_root({{"probe", 4}});
    // This particle is gone at the end of the statement, so the decoded picture used below must be
    // kept outside it.
    EXPECT_NO_THROW(Particule(5, {0, 0}, 1, {}, 0, white, false, {4, 4}, "probe"));
    fs::remove(own_root_ / "assets" / "probe.png");
    // Later particles of the form, at its size or another, come from the decoded picture.
    for (const auto& size : {std::pair{4, 4}, std::pair{2, 2}}) {
        Particule again(5, {0, 0}, 1, {}, 0, white, false, size, "probe");
        // A turned square is at most about 1.42 times as wide as its side, so one to two times the
        // side leaves room for rounding at whatever angle was drawn.
        EXPECT_GE(again.image().width(), size.first);
        EXPECT_LE(again.image().width(), size.first * 2);
    }
    try {
        // This form was not loaded before in the test and has no picture in this root, so the
        // constructor has to go to the disk and fail.
        Particule missing(5, {0, 0}, 1, {}, 0, white, false, {3, 3}, "absent");
        FAIL() << "no exception";
    } catch (const plat::FileNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("absent.png"), std::string::npos) << e.what();
    }
}

} // namespace
