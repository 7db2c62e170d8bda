/*
 * Checks how a sprite sheet is cut into frames and how an animation manager plays them. The
 * pictures are PNG files generated at run time whose red channel encodes the frame number, so
 * reading one pixel tells which frame came back. An animation has to be loaded by name before its
 * pictures are read; surface() and read() then move the position on, while actual_surface() leaves
 * it where it is.
 */
#include "platform/Errors.hpp"
#include "animation/animation_Manager.hpp"
#include "animation/sprite_sheet.hpp"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// A sheet whose frame k (row-major) is a solid colour with red channel 10 * (k + 1).
std::filesystem::path make_sheet(const std::string& name, int w, int h, int tile)
{
    plat::Surface s(w, h, true);
    // Red is 10 * (k + 1) in eight bits, so a sheet can hold at most 25 tiles before the colour
    // wraps; the 220 x 20 one has 11.
    int k = 0;
    // Only whole tiles are painted: a 50 x 20 sheet with 20-pixel tiles gets two and leaves its
    // last ten columns untouched.
    for (int y = 0; y + tile <= h; y += tile)
        for (int x = 0; x + tile <= w; x += tile, ++k)
            s.fill({static_cast<std::uint8_t>(10 * (k + 1)), 0, 0, 255}, plat::Rect(x, y, tile, tile));
    // The process id keeps test programs running at the same time from overwriting each other's
    // pictures.
    const auto path = std::filesystem::temp_directory_path() / ("gull-" + std::to_string(::getpid()) + "-" + name + ".png");
    if (IMG_SavePNG(s.sdl(), path.c_str()) != 0)
        throw std::runtime_error("cannot write fixture");
    return path;
}

// Undoes the colouring of make_sheet: red 30 gives 30 / 10 - 1 = 2. A red below 10 gives -1, which
// matches no frame.
int frame_of(const plat::Surface& s) { return s.get_at(0, 0).r / 10 - 1; }

// Tests make their pictures through sheet(), which records each path so that TearDown can delete
// the file even after a failed assertion.
class SheetTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const auto& p : made)
            std::filesystem::remove(p);
    }
    std::filesystem::path sheet(const std::string& name, int w, int h, int tile = 20)
    {
        made.push_back(make_sheet(name, w, h, tile));
        return made.back();
    }
    std::vector<std::filesystem::path> made;
};

TEST_F(SheetTest, LookupWrapsRowMajorAndCallsTheEndHookOnComingBackToFrameZero)
{
    sprite_sheet strip(sheet("strip", 100, 20), 20, 20);
    int ends = 0;
    strip.add_on_end([&] { ++ends; });
    // The rows form one sequence, since ends_after is a running total. With five frames, key 7
    // gives 2 and key -1 gives 4. The hook runs for 5, 10 and -5, which wrap to frame 0, but not
    // for key 0 itself.
    const struct {
        long long key;
        int frame;
        int ends_after;
    } cases[] = {{7, 2, 0}, {0, 0, 0}, {5, 0, 1}, {-1, 4, 1}, {10, 0, 2}, {-5, 0, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(frame_of(strip[c.key]), c.frame) << c.key;
        EXPECT_EQ(ends, c.ends_after) << c.key;
    }

    sprite_sheet square(sheet("square", 40, 40), 20, 20);
    EXPECT_EQ(square.count(), 4u);
    EXPECT_EQ(frame_of(square[2]), 2);
    EXPECT_EQ(square[2].get_at(0, 0), square.surface().get_at(0, 20)); // bottom-left tile
    EXPECT_EQ(frame_of(square[6]), 2);
}

TEST_F(SheetTest, PartialColumnsAreNeverUsedAndConfigRescalesEveryFrame)
{
    sprite_sheet s(sheet("partial", 50, 20), 20, 20);
    EXPECT_EQ(s.count(), 2u);
    EXPECT_EQ(s.x_nb, 2);
    // The fraction is dropped, not rounded: 60.9 gives frames 60 pixels wide.
    s.config(60.9, 60);
    for (std::size_t k = 0; k < s.count(); ++k)
        EXPECT_EQ(s.frame(k).size(), (plat::Point{60, 60}));
    EXPECT_EQ(frame_of(s[1]), 1);
}

// Frames too big to keep all at once (here 4 x 1200 x 1000 x 4 bytes) are still the right frames at
// the right size in any order of lookup, and a rescale applies to the frame already kept.
TEST_F(SheetTest, AFullScreenSheetDeliversEveryFrameInAnyOrder)
{
    sprite_sheet s(sheet("big", 40, 40), 20, 20);
    s.config(1200, 1000);
    // The order repeats a key and jumps backwards, so a frame kept from one lookup must not be
    // handed out for a different key.
    for (long long key : {0, 3, 1, 1, 2, 0, 3})
        EXPECT_EQ(frame_of(s[key]), key) << key;
    EXPECT_EQ(s[2].size(), (plat::Point{1200, 1000}));
    EXPECT_EQ(s[2].get_at(1199, 999), s.surface().get_at(0, 20));
    s.config(30, 30);
    EXPECT_EQ(s[2].size(), (plat::Point{30, 30}));
    EXPECT_EQ(frame_of(s[2]), 2);
}

TEST_F(SheetTest, DicoKeysMapToFramesAndOtherTextKeysFail)
{
    sprite_sheet digits(sheet("digits", 220, 20), 20, 20);
    for (long long n = 0; n < 10; ++n)
        digits.dico[n] = n;
    digits.dico[std::string("%")] = 10;
    digits.dico[1073741903LL] = 3; // a key code
    EXPECT_EQ(frame_of(digits["%"]), 10);
    EXPECT_EQ(frame_of(digits[1073741903LL]), 3);
    try {
        // A whole-number key without an entry wraps round the frames, but a text key has no such
        // fallback and throws.
        digits["x"];
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "You must pass an integer or define a dictionary");
    }
}

TEST_F(SheetTest, MissingOrTooSmallPicturesFailNamingTheFile)
{
    EXPECT_THROW(sprite_sheet("/nonexistent/sheet.png", 20, 20), plat::FileNotFound);
    const auto small = sheet("small", 10, 10, 10);
    try {
        // A 10 x 10 picture holds no whole 20 x 20 frame, so the constructor itself must throw.
        sprite_sheet s(small, 20, 20);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(small.string()), std::string::npos);
    }
}

TEST_F(SheetTest, AnimationAdvancesPerReadAndChainsIntoItsLink)
{
    auto jump = std::make_shared<sprite_sheet>(sheet("jump", 60, 20), 20, 20);   // 3 frames
    auto fall = std::make_shared<sprite_sheet>(sheet("fall", 40, 20), 20, 20);   // 2 frames
    animation_Manager anim;
    anim.add_annimation("jump", jump, 1);
    // The last argument is the number of reads a frame lasts: 2 moves the position by 1 / 2 a
    // read, so frames of "fall" show twice.
    anim.add_annimation("fall", fall, 2);
    anim.add_link("jump", "fall");
    EXPECT_THROW(anim.surface(), std::logic_error);
    EXPECT_THROW(anim.load("swim"), std::out_of_range);
    anim.load("jump");

    // Frames 1, 2, then 0 at position n (not yet wrapped), then past the end: "fall" from frame 0.
    std::vector<std::pair<std::string, int>> seen;
    for (int i = 0; i < 6; ++i) {
        // The read comes before the name is asked for, because the read itself may switch to the
        // linked animation.
        const int f = frame_of(anim.surface());
        seen.emplace_back(*anim.loaded_name(), f);
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"jump", 1}, {"jump", 2}, {"jump", 0}, {"fall", 0}, {"fall", 0}, {"fall", 1}};
    EXPECT_EQ(seen, expected);

    // Loading the current animation keeps its place; the speed factor multiplies the step.
    const double before = anim.frame;
    anim.load("fall");
    EXPECT_EQ(anim.frame, before);
    anim.annim_speed_factor = 2;
    anim.surface();
    EXPECT_DOUBLE_EQ(anim.frame, before + 1.0);
    // The position has gone from 1.0 to 2.0, past the last of two frames, and 2 % 2 shows frame 0.
    EXPECT_EQ(frame_of(anim.actual_surface()), static_cast<int>(anim.frame) % 2);
}

TEST_F(SheetTest, SurfaceIsACopyTheOwnerMayChange)
{
    auto idle = std::make_shared<sprite_sheet>(sheet("idle", 40, 20), 20, 20);
    animation_Manager anim;
    anim.add_annimation("", idle, 10); // unnamed: "animation-<ticks>"
    ASSERT_EQ(anim.spritesheets.size(), 1u);
    const std::string name = anim.spritesheets.begin()->first;
    EXPECT_EQ(name.rfind("animation-", 0), 0u);
    anim.load(name);
    plat::Surface mine = anim.surface();
    // Red 1 would decode as -1, so a fill that reached the sheet's own frame would show in the
    // next check.
    mine.fill({1, 2, 3, 4});
    EXPECT_EQ(frame_of(anim.actual_surface()), 0);
    EXPECT_NEAR(anim.frame, 0.1, 1e-12);
}

TEST_F(SheetTest, ReadAdvancesLikeSurfaceAndGivesTheFrameItself)
{
    auto run = std::make_shared<sprite_sheet>(sheet("run", 80, 20), 20, 20); // 4 frames
    animation_Manager copies, reads;
    for (auto* anim : {&copies, &reads}) {
        anim->add_annimation("run", run, 2);
        anim->load("run");
        // The step is 1.5 / 2 = 0.75 a read, so nine reads cover 6.75 positions and run past the
        // fourth frame.
        anim->annim_speed_factor = 1.5;
    }
    for (int i = 0; i < 9; ++i) {
        const int copied = frame_of(copies.surface());
        const plat::Surface& read = reads.read();
        EXPECT_EQ(frame_of(read), copied) << "read " << i;
        // Comparing addresses proves that read() hands out the stored frame and not an equal copy.
        EXPECT_EQ(&read, &reads.actual_surface()) << "read " << i;
        EXPECT_DOUBLE_EQ(reads.frame, copies.frame) << "read " << i;
    }
}

} // namespace
