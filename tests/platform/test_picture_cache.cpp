// Decoded pictures kept between loads: a load must give what the file holds now, as its own copy.
#include "platform/Errors.hpp"
#include "platform/PictureCache.hpp"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::PictureCache::clear();
        dir = fs::temp_directory_path() / ("gull-cache-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        plat::PictureCache::clear();
    }
    // A w x h picture filled with one colour, written as PNG.
    fs::path write(const std::string& name, int w, plat::Color colour, int h = 1)
    {
        plat::Surface s(w, h, true);
        s.fill(colour);
        const fs::path path = dir / name;
        EXPECT_EQ(IMG_SavePNG(s.sdl(), path.c_str()), 0);
        return path;
    }

    fs::path dir;
};

TEST_F(PictureCacheTest, ALoadIsItsOwnCopyOfTheFilesPixels)
{
    const auto path = write("a.png", 3, {10, 20, 30, 255});
    plat::Surface first = plat::Surface::load(path);
    EXPECT_GT(plat::PictureCache::held_bytes(), 0u);
    first.fill({0, 0, 0, 0}); // what a scene draws on its picture stays there
    const plat::Surface second = plat::Surface::load(path);
    EXPECT_EQ(second.get_at(2, 0), (plat::Color{10, 20, 30, 255}));
}

TEST_F(PictureCacheTest, AChangedFileIsDecodedAgain)
{
    const auto path = write("b.png", 2, {1, 1, 1, 255});
    (void)plat::Surface::load(path);
    // Another size, and another time: either would tell the cache the file changed.
    write("b.png", 4, {200, 1, 1, 255});
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    const plat::Surface again = plat::Surface::load(path);
    EXPECT_EQ(again.width(), 4);
    EXPECT_EQ(again.get_at(0, 0), (plat::Color{200, 1, 1, 255}));
}

TEST_F(PictureCacheTest, AFileThatGoesAwayIsReportedByName)
{
    const auto path = write("c.png", 2, {1, 2, 3, 255});
    (void)plat::Surface::load(path);
    fs::remove(path);
    try {
        (void)plat::Surface::load(path);
        FAIL() << "no exception";
    } catch (const plat::FileNotFound& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
}

TEST_F(PictureCacheTest, APictureBeyondTheBudgetIsLoadedButNotKept)
{
    // 4 bytes a pixel, 4096 a row: one row more than the whole budget.
    const int rows = static_cast<int>(plat::PictureCache::budget_bytes / (4 * 4096)) + 1;
    const auto path = write("big.png", 4096, {5, 6, 7, 255}, rows);
    const plat::Surface big = plat::Surface::load(path);
    EXPECT_EQ(big.height(), rows);
    EXPECT_EQ(plat::PictureCache::held_bytes(), 0u);
}

} // namespace
