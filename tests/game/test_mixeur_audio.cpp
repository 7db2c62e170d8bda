/*
 * Runs the static MixeurAudio mixer on real SDL_mixer output: volumes in the settings file,
 * effects and loops on channels, queued music, and match music that a worker process supplies in
 * chunks. Tests of what is heard let the mixer run, close it and compare the samples written to
 * disk; the others ask for channel states, volumes and log lines. A test opens the mixer itself,
 * after any change to the driver, and the fixture closes it and puts the shared state back. Match
 * music advances through repeated calls to update_musique, which is also where a dead or stalled
 * worker is noticed and replaced.
 */
#include "audio/MixeurAudio.hpp"
#include "settings/Settings.hpp"

#include "platform/JsonFile.hpp"

#include "audio_fixtures.hpp"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace audio_fixtures;
using namespace std::chrono_literals;

namespace {

// The size of half a second of sound: a frame is two channels of 16 bits, so 4 bytes. At 44100
// frames per second that is 22050 * 4 = 88200.
constexpr Uint32 half_second_bytes = rate / 2 * 4;

// The mixer on SDL's disk driver: what it plays is written, sample for sample, to a file.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = make_temp_dir("gull-mixer");
        // SDL reads both variables when the audio device is opened, so they must be set before
        // open().
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
        // Lengths matter below: the short sound lasts 0.2 s, the long one 1 s and the loop 0.5 s.
        // Constant samples make a sound easy to recognise in the output.
        write_wav(dir / "short.wav", constant(rate / 5, 2, 1000), rate, 2);
        write_wav(dir / "long.wav", constant(rate, 2, 1000), rate, 2);
        write_wav(dir / "loop.wav", noise(rate / 2, 2), rate, 2);
        // Full volumes, so that a channel's volume depends on the factor alone unless a test sets
        // its own.
        MixeurAudio::volume_musique = 1;
        MixeurAudio::volume_effect = 1;
    }
    void TearDown() override
    {
        MixeurAudio::close();
        // The mixer only borrows the worker, so it must forget the pointer before gn.reset()
        // destroys the object.
        MixeurAudio::gn = nullptr;
        // Static like the volumes: a limit shortened by one test would otherwise hold for the
        // next.
        MixeurAudio::chunk_wait_limit = 1000ms;
        MixeurAudio::volume_musique = 0;
        MixeurAudio::volume_effect = 0;
        gn.reset();
        // Leaves the disk driver before the folder that holds its output file is removed.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::remove_all(dir);
    }

    void open() { ASSERT_TRUE(MixeurAudio::open(rate, 2)); }
    // A music worker on 2.3 s of noise, handed to the mixer.
    void with_worker()
    {
        // 101430 frames are 2.3 s at 44100 per second: four chunks of half a second and a short
        // one of 0.3 s. The samples are kept in `music` to be compared with the output.
        music = noise(101430, 2, 777);
        write_wav(dir / "music.wav", music, rate, 2);
        gn = std::make_unique<generator>(dir / "music.wav");
        gn->start();
        MixeurAudio::gn = gn.get();
    }
    // Match frames at roughly 100 per second for `span`.
    void frames_for(std::chrono::milliseconds span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            MixeurAudio::update_musique();
            std::this_thread::sleep_for(10ms);
        }
    }
    // Closing comes first, so that the output file is finished when it is read. Nothing can be
    // played after this call without opening again.
    std::vector<std::int16_t> played()
    {
        MixeurAudio::close();
        return read_raw_s16(dir / "out.raw");
    }
    static bool playing(int channel) { return Mix_Playing(channel) != 0; }

    fs::path dir;
    std::vector<std::int16_t> music;
    std::unique_ptr<generator> gn;
};

// A volume out of range becomes 1, not the nearest bound: -0.2 loads as 1 and not as 0. The
// corrected value is then found in the file as well.
TEST_F(Mixer, VolumesOutsideZeroToOneLoadAsOneAndAreWrittenBack)
{
    // Complete bindings leave load() nothing to repair except the volumes, so the rest of the file
    // can be compared as text.
    const std::string keys = plat::dump_compact(SettingsFile::default_document()["keys"]);
    struct Case {
        std::string musique, effect;
        double want_musique, want_effect;
        std::string file_after;
    };
    const Case table[] = {
        {"1.5", "-0.2", 1, 1, R"(, "volume_musique": 1, "volume_effect": 1})"},
        {"0.55", "0.3", 0.55, 0.3, R"(, "volume_musique": 0.55, "volume_effect": 0.3})"},
        {"0", "1", 0, 1, R"(, "volume_musique": 0, "volume_effect": 1})"},
    };
    open();
    for (const auto& c : table) {
        fs::create_directories(dir / "data");
        plat::write_file_atomic(SettingsFile::settings_path(dir), R"({"keys": )" + keys + R"(, "volume_musique": )" +
                                                                    c.musique + R"(, "volume_effect": )" + c.effect + "}");
        MixeurAudio::load(dir);
        EXPECT_DOUBLE_EQ(MixeurAudio::volume_musique, c.want_musique) << c.musique;
        EXPECT_DOUBLE_EQ(MixeurAudio::volume_effect, c.want_effect) << c.effect;
        EXPECT_EQ(plat::read_file(SettingsFile::settings_path(dir)).value_or(""), R"({"keys": )" + keys + c.file_after);
        // SDL_mixer's full volume is 128 and the product is cut, not rounded: 0.55 * 128 = 70.4
        // gives 70.
        EXPECT_EQ(MixeurAudio::music_volume(), static_cast<int>(c.want_musique * 128));
    }
}

// The mixer is never opened here: saving needs only the two static volumes and the file.
TEST_F(Mixer, SavingWritesBothVolumesAndKeepsEveryOtherMember)
{
    fs::create_directories(dir / "data");
    plat::write_file_atomic(SettingsFile::settings_path(dir),
                            R"({"volume_effect": 0.7, "extra": [1, 2], "keys": {}, "volume_musique": 0.5})");
    MixeurAudio::volume_effect = 0.2;
    MixeurAudio::volume_musique = 0.9;
    MixeurAudio::save(dir);
    const auto saved = nlohmann::ordered_json::parse(plat::read_file(SettingsFile::settings_path(dir)).value_or("{}"));
    EXPECT_EQ(saved["volume_effect"], 0.2);
    EXPECT_EQ(saved["volume_musique"], 0.9);
    EXPECT_EQ(saved["extra"], nlohmann::json::parse("[1, 2]"));
    // The file starts with "volume_effect", so a save that rebuilt the document in a fixed order
    // would show up here.
    EXPECT_EQ(saved.begin().key(), "volume_effect") << "members keep their places";
}

TEST_F(Mixer, EffectsTakeTheLowestIdleChannelAtFactorTimesTheEffectVolumeClampedToFull)
{
    open();
    MixeurAudio::volume_effect = 0.5;
    // Volume is factor * 0.5 * 128, held to 128: the factor 4.0 would give 256. The factor 0.0 is
    // silent but still takes a channel.
    const std::pair<double, int> table[] = {{4.0, 128}, {1.0, 64}, {0.5, 32}, {0.0, 0}};
    int channel = 0;
    // The long sound outlasts the loop, so earlier channels stay busy and each effect lands one
    // channel higher.
    for (const auto& [factor, volume] : table) {
        MixeurAudio::play_effect(dir / "long.wav", factor);
        EXPECT_TRUE(playing(channel)) << "factor " << factor;
        EXPECT_EQ(MixeurAudio::channel_volume(channel), volume) << "factor " << factor;
        ++channel;
    }
}

TEST_F(Mixer, WithEveryChannelBusyANewEffectReplacesChannelTwo)
{
    open();
    // Fills every channel with a loop at 0.1 * 128 = 12.8, cut to 12. The effect that follows has
    // 0.5 * 128 = 64, so its volume shows which channel it took.
    for (int i = 0; i < MixeurAudio::channel_count; ++i)
        MixeurAudio::play_until_Stop(dir / "loop.wav", 0.1);
    MixeurAudio::play_effect(dir / "short.wav", 0.5);
    for (int i = 0; i < MixeurAudio::channel_count; ++i)
        EXPECT_EQ(MixeurAudio::channel_volume(i), i == 2 ? 64 : 12) << "channel " << i;
    // The short effect ends; the loop it cut does not come back.
    std::this_thread::sleep_for(600ms);
    // The short effect lasts 0.2 s, so channel 2 is idle by now while the other loops go on.
    for (int i = 0; i < MixeurAudio::channel_count; ++i)
        EXPECT_EQ(playing(i), i != 2) << "channel " << i;
}

TEST_F(Mixer, StopSelectsMusicEffectsBothOrNothing)
{
    open();
    struct Case {
        const char* selector;
        bool music_after, effect_after;
    };
    // "everything" is not a selector the mixer knows, so it must stop nothing.
    const Case table[] = {{"everything", true, true}, {"effect", true, false}, {"music", false, true}, {"all", false, false}};
    for (const auto& c : table) {
        MixeurAudio::set_musique(dir / "loop.wav");
        const auto stop_loop = MixeurAudio::play_until_Stop(dir / "loop.wav");
        MixeurAudio::stop(c.selector);
        EXPECT_EQ(Mix_PlayingMusic() != 0, c.music_after) << c.selector;
        EXPECT_EQ(playing(0), c.effect_after) << c.selector;
        // Stopped loops stay listed until their own stop function is called.
        EXPECT_EQ(MixeurAudio::looping_channels(), std::vector<int>{0}) << c.selector;
        // Takes the loop off the list, so that the next row again finds channel 0 free and a list
        // with one entry. The stop after it ends the music that some selectors leave playing.
        stop_loop();
        MixeurAudio::stop("all");
    }
}

TEST_F(Mixer, AStopFunctionStopsItsLoopOnceAndNeverAnotherSound)
{
    open();
    const auto stop_loop = MixeurAudio::play_until_Stop(dir / "loop.wav");
    EXPECT_EQ(MixeurAudio::looping_channels(), std::vector<int>{0});
    stop_loop();
    EXPECT_FALSE(playing(0));
    EXPECT_TRUE(MixeurAudio::looping_channels().empty());
    MixeurAudio::play_effect(dir / "long.wav");
    ASSERT_TRUE(playing(0));
    // The effect now has the channel the loop had, so a stop function that went by channel number
    // alone would cut it.
    stop_loop();
    EXPECT_TRUE(playing(0)) << "a second call stopped the effect that took the channel";

    // A loop silenced by a stop of all effects is still listed; its channel may carry another
    // sound by the time its own stop function is called.
    MixeurAudio::stop("all");
    const auto stop_other = MixeurAudio::play_until_Stop(dir / "loop.wav");
    MixeurAudio::stop("effect");
    MixeurAudio::play_effect(dir / "long.wav");
    // The loop is already silent and the long effect plays on its channel. The call must only take
    // the loop off the list.
    stop_other();
    EXPECT_TRUE(playing(0));
    EXPECT_TRUE(MixeurAudio::looping_channels().empty());
}

TEST_F(Mixer, UpdateVolumeGivesLoopsTheBareEffectVolumeAndMusicTheMusicVolume)
{
    open();
    MixeurAudio::volume_effect = 0.8;
    MixeurAudio::volume_musique = 0.25;
    const auto stop_loop = MixeurAudio::play_until_Stop(dir / "loop.wav", 0.35);
    MixeurAudio::set_musique(dir / "loop.wav");
    // 0.8 * 0.35 * 128 = 35.84, cut to 35.
    EXPECT_EQ(MixeurAudio::channel_volume(0), static_cast<int>(0.8 * 0.35 * 128));
    MixeurAudio::update_volume();
    // The loop's own factor 0.35 is dropped by the update: 0.8 * 128 = 102.4, cut to 102.
    EXPECT_EQ(MixeurAudio::channel_volume(0), static_cast<int>(0.8 * 128));
    // The music channel follows the music volume, 0.25 * 128 = 32, like the music itself.
    EXPECT_EQ(MixeurAudio::channel_volume(MixeurAudio::music_channel), 32);
    EXPECT_EQ(MixeurAudio::music_volume(), 32);
    stop_loop();
}

TEST_F(Mixer, QueuedMusicStartsWhenThePieceBeforeItEndsAndLoops)
{
    write_wav(dir / "theme.wav", constant(rate * 3 / 10, 2, 1000), rate, 2);
    write_wav(dir / "menu.wav", constant(rate / 5, 2, 2000), rate, 2);
    open();
    // The theme is to play once; the menu piece loops and is queued behind it.
    MixeurAudio::set_musique(dir / "theme.wav", false);
    MixeurAudio::set_musique(dir / "menu.wav", true, true);
    // The theme takes 0.3 s, which leaves about 0.9 s for a menu piece of 0.2 s: enough for
    // several rounds.
    const auto end = std::chrono::steady_clock::now() + 1200ms;
    while (std::chrono::steady_clock::now() < end) {
        MixeurAudio::pump();
        std::this_thread::sleep_for(5ms);
    }
    const auto out = played();
    // At full volume the samples reach the file unchanged, so 1000 marks the theme and 2000 the
    // menu piece.
    const auto first_theme = std::find(out.begin(), out.end(), 1000);
    const auto first_menu = std::find(out.begin(), out.end(), 2000);
    ASSERT_NE(first_theme, out.end());
    ASSERT_NE(first_menu, out.end());
    EXPECT_LT(first_theme, first_menu) << "the queued piece cut the one before it";
    // 13230 frames in two channels make 26460 samples. Fewer would mean a theme cut short, more a
    // theme played again.
    EXPECT_EQ(std::count(out.begin(), out.end(), 1000), rate * 3 / 10 * 2) << "the theme plays once, whole";
    // More than two whole rounds of the menu piece, 35280 samples, so it must have started at
    // least a third time.
    EXPECT_GT(std::count(out.begin(), out.end(), 2000), rate / 5 * 2 * 2) << "the queued piece loops";
}

TEST_F(Mixer, MatchMusicPlaysTheWorkersChunksBackToBackAcrossTheLoopPoint)
{
    with_worker();
    open();
    // Longer than the 2.4 s compared below, to leave room for the worker to deliver its first
    // chunk.
    frames_for(2700ms);
    const auto out = played();
    // The output is silent until the first chunk arrives, so the comparison starts at the first
    // sample that is not zero.
    const auto start = std::find_if(out.begin(), out.end(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(start, out.end());
    const std::size_t first = static_cast<std::size_t>(start - out.begin());
    // 2.4 s of output: four joins between chunks, the short chunk and the loop back to the start.
    const std::size_t span = music.size() + 0.1 * rate * 2;
    ASSERT_GE(out.size(), first + span);
    std::size_t wrong = 0, first_wrong = 0;
    for (std::size_t k = 0; k < span; ++k) {
        // The music is expected 10 dB below the source, with a difference of 1 allowed for
        // rounding. The index wraps at the end of the piece, so the last 0.1 s is compared with
        // its beginning. The counter is zero only at the first mismatch, so only that position is
        // kept.
        if (std::abs(out[first + k] - at_db(music[k % music.size()], -10)) > 1 && wrong++ == 0)
            first_wrong = k;
    }
    EXPECT_EQ(wrong, 0u) << "first difference at output frame " << first_wrong / 2;
}

TEST_F(Mixer, AnEffectLongerThanAChunkOnTheMusicChannelIsCutAtTheNextFrame)
{
    with_worker();
    open();
    // Takes the lowest channel, so that the effect after it lands on the music channel.
    const auto stop_loop = MixeurAudio::play_until_Stop(dir / "loop.wav");
    MixeurAudio::play_effect(dir / "long.wav");
    ASSERT_TRUE(playing(MixeurAudio::music_channel));
    // One second is 176400 bytes and a music chunk at most 88200, so the size tells which of the
    // two is on the channel.
    ASSERT_GT(Mix_GetChunk(MixeurAudio::music_channel)->alen, half_second_bytes);
    MixeurAudio::update_musique();
    ASSERT_TRUE(playing(MixeurAudio::music_channel));
    EXPECT_LE(Mix_GetChunk(MixeurAudio::music_channel)->alen, half_second_bytes) << "the music did not resume";
    stop_loop();
}

TEST_F(Mixer, ADeadMusicWorkerIsStartedAgainAndTheMatchGoesOn)
{
    with_worker();
    open();
    LogCapture log;
    MixeurAudio::update_musique();
    const pid_t old = gn->p.pid();
    // The process is gone at once, so the very next frame must notice it, start another and report
    // the music as stalled until it plays again.
    gn->p.kill_now();
    MixeurAudio::update_musique();
    EXPECT_TRUE(MixeurAudio::music_stalled());
    EXPECT_TRUE(gn->worker_running());
    EXPECT_NE(gn->p.pid(), old);
    // Leaves as soon as the music is back. The high limit only gives a slow machine time to start
    // the new worker.
    for (int i = 0; i < 1000 && MixeurAudio::music_stalled(); ++i)
        frames_for(10ms);
    EXPECT_FALSE(MixeurAudio::music_stalled()) << "the music never came back";
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(Mixer, AStalledMusicWorkerIsReplacedAfterTheWaitLimit)
{
    with_worker();
    open();
    // The music flows first, at the usual patience, however loaded the machine is.
    for (int i = 0; i < 1000 && !playing(MixeurAudio::music_channel); ++i)
        frames_for(10ms);
    ASSERT_TRUE(playing(MixeurAudio::music_channel));
    ASSERT_FALSE(MixeurAudio::music_stalled());
    // Shortened only now, so that a slow first start is not taken for a stall.
    MixeurAudio::chunk_wait_limit = 200ms;
    LogCapture log;
    const pid_t old = gn->p.pid();
    // A stopped process still exists but delivers nothing, so only the wait limit can reveal it,
    // not a check that the worker is running.
    kill(old, SIGSTOP);
    for (int i = 0; i < 500 && !MixeurAudio::music_stalled(); ++i)
        frames_for(10ms);
    ASSERT_TRUE(MixeurAudio::music_stalled());
    EXPECT_NE(gn->p.pid(), old);
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for still exists, so this also requires that the old worker was reaped.
    EXPECT_NE(kill(old, 0), 0) << "the stalled worker was left behind";
    for (int i = 0; i < 1000 && MixeurAudio::music_stalled(); ++i)
        frames_for(10ms);
    EXPECT_FALSE(MixeurAudio::music_stalled());
    ASSERT_GE(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("music worker"), std::string::npos);
}

TEST_F(Mixer, WithoutAnAudioDeviceTheGameRunsSilent)
{
    with_worker();
    // Replaces the driver chosen by SetUp, so that opening the device fails.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    EXPECT_FALSE(MixeurAudio::open(rate, 2));
    MixeurAudio::set_musique(dir / "loop.wav");
    MixeurAudio::play_effect(dir / "short.wav");
    // Without a device there is no loop, yet the function handed back must still be callable.
    MixeurAudio::play_until_Stop(dir / "loop.wav")();
    MixeurAudio::update_musique();
    MixeurAudio::stop();
    // The single line covers the failed opening and all the calls after it, so a silent game does
    // not fill the log.
    EXPECT_EQ(log.lines().size(), 1u);
    // Nobody takes the worker's chunks: the queue stays full and the worker waits.
    for (int i = 0; i < 1000 && gn->Sounds_buffer.size() < 2; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(gn->Sounds_buffer.size(), 2u);
}

TEST_F(Mixer, ASoundThatCannotBeLoadedIsLoggedOnceAndSkipped)
{
    open();
    LogCapture log;
    const auto missing = dir / "missing.wav";
    MixeurAudio::play_effect(missing);
    MixeurAudio::play_effect(missing);
    MixeurAudio::play_until_Stop(missing)();
    MixeurAudio::set_musique(dir / "missing-music.wav");
    MixeurAudio::set_musique(dir / "missing-music.wav");
    const auto lines = log.lines();
    // Five attempts on two missing files give two lines: one per file, shared between effects and
    // loops.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(missing.string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("missing-music.wav"), std::string::npos) << lines[1];
    for (int i = 0; i < MixeurAudio::channel_count; ++i)
        EXPECT_FALSE(playing(i));
}

} // namespace
