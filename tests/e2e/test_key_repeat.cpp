// The real game on an X server that repeats held keys, as a desktop's does: a held key counts as one
// press. The suite's own server runs without key repeat (-r), so these tests run on a server of
// their own (see tests/CMakeLists.txt).
#include "game_e2e.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using e2e::GameE2E;

constexpr std::size_t rate = 44100; // the mixer's frames per second

class KeyRepeatE2E : public GameE2E {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.repeats_held_keys()) << "this X server does not repeat held keys (started with -r?)";
        GameE2E::SetUp();
    }
    // Holds the key as a player does who keeps a finger on it.
    void hold(unsigned long keysym, std::chrono::milliseconds span)
    {
        x.key_down(keysym);
        std::this_thread::sleep_for(span);
        x.key_up(keysym);
    }
};

TEST_F(KeyRepeatE2E, HoldingInteractOnTheMainMenuOpensTheTeamChoiceAndStartsNoMatch)
{
    const e2e::Screenshot menu = x.screenshot();
    hold(XK_e, 1500ms);
    const e2e::Screenshot play = x.screenshot();
    EXPECT_GT(play.difference(menu, 0, 0, 1920, 1080), 0.2) << "the team choice replaces the main menu";
    EXPECT_FALSE(peer->wait_for("in game : 2 - 2", 4s)) << "a held key started the match";
    EXPECT_FALSE(game->wait_exit(0ms).has_value()) << game->err();
    game->signal(SIGTERM);
    expect_clean_exit();
}

// The refusal sound's opening, left channel, as the generator wrote it.
std::vector<double> refusal_opening(std::size_t frames)
{
    SF_INFO info{};
    SNDFILE* file = sf_open((fs::path(GULL_BUILD_DIR) / "assets/sound/button-key-fail.wav").c_str(), SFM_READ, &info);
    if (!file || info.samplerate != static_cast<int>(rate) || info.channels != 2)
        throw std::runtime_error("the refusal sound is not 44.1 kHz stereo");
    std::vector<short> samples(frames * 2);
    sf_readf_short(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    std::vector<double> left(frames);
    for (std::size_t i = 0; i < frames; ++i)
        left[i] = samples[2 * i];
    return left;
}

// How many times a sound starts in the left channel of `played` between two frames: the places
// where its opening matches the recording closely (normalised correlation), a sound's length apart
// at least.
int starts_of(const std::vector<double>& opening, std::size_t length, const std::vector<std::int16_t>& played,
              std::size_t from, std::size_t to)
{
    double opening_norm = 0;
    for (double v : opening)
        opening_norm += v * v;
    opening_norm = std::sqrt(opening_norm);
    const std::size_t frames = played.size() / 2;
    to = std::min(to, frames > opening.size() ? frames - opening.size() : 0);
    int starts = 0;
    for (std::size_t k = from; k < to; ++k) {
        double dot = 0, energy = 0;
        for (std::size_t j = 0; j < opening.size(); ++j) {
            const double v = played[2 * (k + j)];
            dot += opening[j] * v;
            energy += v * v;
        }
        if (energy > 0 && dot / (opening_norm * std::sqrt(energy)) > 0.7) {
            ++starts;
            k += length;
        }
    }
    return starts;
}

class HeldRefusedKey : public KeyRepeatE2E {
protected:
    void prepare(e2e::GameRun& run) override
    {
        run.record_sound();
        // No music, and the effects low, so the refusal (played four times louder) stands out.
        std::ofstream(run.root() / "data/settings.json")
            << R"({"keys": {"right": [100, 1073741903], "left": [113, 1073741904], "up": [122, 1073741906], )"
               R"("down": [115, 1073741905], "jump": [32, -1], "interact": [101, -1], "pause": [27, -1], )"
               R"("end_turn": [13, -1], "inventory": [105, -1]}, "volume_musique": 0, "volume_effect": 0.25})";
    }
};

TEST_F(HeldRefusedKey, SoundsItsRefusalOnce)
{
    x.click(960, 745); // Settings
    std::this_thread::sleep_for(700ms);
    x.click(960, 756); // Key bindings
    std::this_thread::sleep_for(700ms);
    x.click(1021, 456); // Jump's main key waits for a key
    std::this_thread::sleep_for(700ms);
    const std::size_t before = game->sound().size() / 2;
    hold(XK_e, 1500ms); // interact's own key: refused
    std::this_thread::sleep_for(800ms);
    const auto played = game->sound();
    ASSERT_GT(played.size() / 2, before + 2 * rate) << "the game played no sound";

    const std::size_t length = static_cast<std::size_t>(0.42 * rate);
    const int starts = starts_of(refusal_opening(1024), length, played, before > rate / 4 ? before - rate / 4 : 0,
                                 played.size() / 2);
    EXPECT_EQ(starts, 1);
    game->signal(SIGTERM);
    expect_clean_exit();
}

} // namespace
