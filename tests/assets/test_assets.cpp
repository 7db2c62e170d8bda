// Every generated file against what its loader requires, as the manifest states it.
#include "assetgen/Manifest.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;
using assetgen::Asset;
using assetgen::Kind;

namespace {

const fs::path kAssets = GULL_ASSET_DIR;

// Opens the audio device and the font library once for the whole suite: the Mix_Load and
// TTF_OpenFont calls in the checks need them, while IMG_Load needs neither.
class Assets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        ASSERT_EQ(TTF_Init(), 0);
    }
    static void TearDownTestSuite()
    {
        TTF_Quit();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }
};

// A zero width, height, tile width or frame count in the entry means no requirement, and its check
// is skipped.
void check_picture(const Asset& a, const fs::path& file)
{
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    // Copied out so that the surface is freed before the checks, whatever their outcome.
    const int w = s->w, h = s->h;
    const bool has_alpha = s->format->Amask != 0;
    SDL_FreeSurface(s);
    if (a.alpha) {
        EXPECT_TRUE(has_alpha) << "no alpha channel";
    }
    if (a.width) {
        EXPECT_EQ(w, a.width);
    }
    if (a.height) {
        EXPECT_EQ(h, a.height);
    }
    if (a.tile_w) {
        // Stops here on a zero height, which the modulo and the division below could not take.
        ASSERT_GT(a.tile_h, 0);
        EXPECT_EQ(w % a.tile_w, 0) << w << " is not a multiple of the frame width " << a.tile_w;
        EXPECT_EQ(h % a.tile_h, 0) << h << " is not a multiple of the frame height " << a.tile_h;
        // A 256 x 64 picture with 64 x 64 tiles holds 4 * 1 = 4 frames.
        const int frames = (w / a.tile_w) * (h / a.tile_h);
        if (a.frames) {
            EXPECT_EQ(frames, a.frames);
        } else {
            EXPECT_GE(frames, 1);
        }
    }
}

void check_sound(const Asset& a, const fs::path& file)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // Decode it all: a file that only has a valid header fails here.
    std::vector<float> buffer(4096 * static_cast<std::size_t>(info.channels));
    // sf_readf_float counts frames, one sample per channel, which is why the buffer holds 4096
    // times the channel count. It returns 0 at the end.
    sf_count_t decoded = 0, n = 0;
    while ((n = sf_readf_float(f, buffer.data(), 4096)) > 0)
        decoded += n;
    sf_close(f);
    EXPECT_GT(decoded, 0);
    if (a.rate) {
        EXPECT_EQ(info.samplerate, a.rate);
    }
    if (a.channels) {
        EXPECT_EQ(info.channels, a.channels);
    }
    if (a.pcm16) {
        // The mask drops the container type and leaves the sample encoding.
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    }
    // Measured on the frames really decoded, not on the header's count: 88200 at 44100 Hz is 2
    // seconds.
    const double seconds = static_cast<double>(decoded) / info.samplerate;
    if (a.min_seconds) {
        EXPECT_GE(seconds, a.min_seconds);
    }
    if (a.max_seconds) {
        EXPECT_LE(seconds, a.max_seconds);
    }

    // Reading through libsndfile does not prove that SDL_mixer accepts the file, so it is loaded
    // there too: a Wav as a chunk, an Mp3 as music.
    if (a.kind == Kind::Wav) {
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        EXPECT_NE(chunk, nullptr) << Mix_GetError();
        if (chunk)
            Mix_FreeChunk(chunk);
    } else {
        Mix_Music* music = Mix_LoadMUS(file.c_str());
        EXPECT_NE(music, nullptr) << Mix_GetError();
        if (music)
            Mix_FreeMusic(music);
    }
}

TEST_F(Assets, EveryFileMeetsWhatItsLoaderRequires)
{
    ASSERT_FALSE(assetgen::manifest().all().empty());
    for (const Asset& a : assetgen::manifest().all()) {
        SCOPED_TRACE(a.path + " (" + a.requires_ + ")");
        const fs::path file = kAssets / a.path;
        // A missing file ends the whole test, whereas a failed ASSERT inside check_picture or
        // check_sound only leaves that helper and the loop goes on.
        ASSERT_TRUE(fs::is_regular_file(file)) << "missing";
        switch (a.kind) {
        case Kind::Png: check_picture(a, file); break;
        case Kind::Wav:
        case Kind::Mp3: check_sound(a, file); break;
        case Kind::Font: {
            TTF_Font* font = TTF_OpenFont(file.c_str(), 24);
            EXPECT_NE(font, nullptr) << TTF_GetError();
            if (font)
                TTF_CloseFont(font);
            break;
        }
        }
    }
}

TEST_F(Assets, NothingUnlistedLiesInTheAssetFolder)
{
    std::set<std::string> listed;
    for (const Asset& a : assetgen::manifest().all())
        listed.insert(a.path);
    // The reverse of the test above: paths relative to the asset folder must match the manifest's
    // spelling exactly.
    for (const auto& entry : fs::recursive_directory_iterator(kAssets)) {
        if (!entry.is_regular_file() || entry.path().filename() == ".generated")
            continue;
        EXPECT_TRUE(listed.count(fs::relative(entry.path(), kAssets).string())) << entry.path();
    }
}

} // namespace
