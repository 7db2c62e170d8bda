// The generator writes the same bytes every time: a second run of a few makers that use chance
// (noise, random choices) gives files identical to the ones the build wrote.
#include "assetgen/Manifest.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AssetGenerator, SecondRunWritesIdenticalFiles)
{
    const fs::path out = fs::temp_directory_path() / ("gull-assets-" + std::to_string(::getpid()));
    for (const std::string path : {"environnement/map.png", "perso/perso_2/run.png", "sound/explosion.wav"}) {
        ASSERT_NE(assetgen::manifest().find(path), nullptr) << path;
        ASSERT_EQ(run({GULL_ASSETGEN, "--out", out.string(), "--font", GULL_FONT, "--soundfont", GULL_SOUNDFONT,
                       "--only", path}),
                  0)
            << path;
        const fs::path built = fs::path(GULL_ASSET_DIR) / path;
        ASSERT_TRUE(fs::exists(out / path)) << path;
        EXPECT_EQ(bytes(out / path), bytes(built)) << path;
    }
    fs::remove_all(out);
}

} // namespace
