/*
 * Runs the music generator's worker process on a short noise file and compares the chunks it
 * queues with the source samples. The worker cuts ahead of the reader into a bounded queue, so a
 * change of the shared factor shows only after the chunks already made. Each chunk carries its
 * factor and source position, which lets the tests follow the cutting across the loop point. The
 * last tests call the speed and gain functions directly, with no worker.
 */
#include "audio/generate_music.hpp"

#include "audio_fixtures.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace audio_fixtures;

namespace {

constexpr std::size_t half_second = rate / 2;

// The bytes hold interleaved 16-bit samples, so a stereo frame takes 4 bytes and gives 2 values
// here.
std::vector<std::int16_t> samples_of(const MusicQueue::Item& item)
{
    std::vector<std::int16_t> s(item.bytes.size() / 2);
    std::memcpy(s.data(), item.bytes.data(), s.size() * 2);
    return s;
}

// A 2.3 s stereo music of noise: four full half-second chunks, then a 300 ms one at the loop point.
class MusicWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = make_temp_dir("gull-music");
        music = noise(101430, 2);
        write_wav(dir / "music.wav", music, rate, 2);
        gn = std::make_unique<generator>(dir / "music.wav");
    }
    void TearDown() override
    {
        // The controller goes before the directory, so its worker has ended by the time the music
        // file is deleted.
        gn.reset();
        fs::remove_all(dir);
    }

    MusicQueue::Item take()
    {
        // The time limit turns a stuck worker into a failed test instead of an endless wait.
        auto item = gn->Sounds_buffer.get(std::chrono::seconds(20));
        if (!item)
            throw std::runtime_error("the music worker gave no chunk");
        return std::move(*item);
    }
    void wait_until_full()
    {
        // Polls for at least 10 s in all (2000 waits of 5 ms) before the size is checked.
        for (int i = 0; i < 2000 && gn->Sounds_buffer.size() < generator::queue_capacity; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(gn->Sounds_buffer.size(), generator::queue_capacity);
    }

    fs::path dir;
    std::vector<std::int16_t> music;
    std::unique_ptr<generator> gn;
};

TEST_F(MusicWorker, AtFactorOneChunksAreTheMusicsConsecutiveHalfSecondsAtMinusTenDecibels)
{
    gn->start();
    struct Expected {
        std::size_t first, frames;
    };
    // The fifth chunk reaches the loop point and is shorter; the sixth starts the music again.
    const Expected table[] = {{0, half_second},          {half_second, half_second}, {2 * half_second, half_second},
                              {3 * half_second, half_second}, {4 * half_second, 13230},  {0, half_second}};
    for (const auto& [first, frames] : table) {
        const auto item = take();
        EXPECT_DOUBLE_EQ(item.meta.factor, 1.0);
        EXPECT_EQ(item.meta.source_frame, first);
        const auto got = samples_of(item);
        ASSERT_EQ(got.size(), frames * 2) << "chunk from frame " << first;
        // Wrong samples are counted so that a bad chunk gives one message, not thousands. A
        // difference of 1 is allowed for rounding.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            wrong += std::abs(got[i] - at_db(music[first * 2 + i], -10)) > 1;
        EXPECT_EQ(wrong, 0u) << "chunk from frame " << first;
    }
}

TEST_F(MusicWorker, AJumpOfTheSharedFactorIsApproachedByThirdsAndRetimesTheChunks)
{
    gn->start();
    // With the queue full before the jump, the first two chunks are known to be at 1.0. Each later
    // one closes a third of the gap to 3: 1 + 2/3 = 1.6667, then 1.6667 + 1.3333/3 = 2.1111.
    wait_until_full();
    gn->sound_factor.set(3.0);
    const double expected[] = {1.0, 1.0, 1.6667, 2.1111, 2.4074, 2.6049, 2.7366};
    const std::size_t total = music.size() / 2;
    std::size_t next_frame = 0;
    for (double factor : expected) {
        const auto item = take();
        const double f = item.meta.factor;
        EXPECT_NEAR(f, factor, 1e-4);
        // The chunk covers 500 ms x factor of the music, or what is left of it before the loop point.
        const double length_ms = 500 * f;
        const std::size_t left = total - next_frame;
        const bool full = std::llround(left * 1000.0 / rate) > length_ms;
        // The third chunk starts at frame 44100 with 1300 ms left, more than its 833 ms, so it
        // takes about 36750 frames. The fourth wants 1056 ms but only 467 ms remain, so it takes
        // the rest and the fifth starts again at 0.
        const std::size_t count = full ? static_cast<std::size_t>(length_ms * rate / 1000) : left;
        EXPECT_EQ(item.meta.source_frame, next_frame);
        EXPECT_EQ(item.meta.source_frames, count);
        next_frame = full ? next_frame + count : 0;
        // Played `factor` times faster: full chunks last half a second, never more.
        const std::size_t frames = item.bytes.size() / 4;
        // The speed is applied as a whole-number frame rate, hence the cast: 36750 frames at 73500
        // Hz become 22050 at 44100 Hz, half a second.
        const double expected_frames = count * static_cast<double>(rate) / static_cast<int>(rate * f);
        EXPECT_LE(frames, half_second);
        EXPECT_NEAR(static_cast<double>(frames), std::min(expected_frames, double(half_second)), 8) << "factor " << f;
    }
}

TEST_F(MusicWorker, TheFactorIsNotReadWhileTheQueueIsFull)
{
    gn->start();
    wait_until_full();
    gn->sound_factor.set(3.0);
    // Leaves a worker that wrongly read the factor time to pick up 3.0. One such reading would
    // show as a chunk above 1.0 among the four taken below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gn->sound_factor.set(1.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(take().meta.factor, 1.0) << "chunk " << i;
}

TEST_F(MusicWorker, ResetStartsAgainFromTheBeginningAtFactorOneWhereverTheWorkerWas)
{
    gn->start();
    gn->sound_factor.set(2.0);
    for (int i = 0; i < 3; ++i)
        take();
    // Kill it at many different moments of its work: cutting, re-timing, putting, waiting.
    for (int round = 0; round < 12; ++round) {
        gn->sound_factor.set(2.5);
        (void)gn->Sounds_buffer.get_nowait();
        // The wait grows from 0 to 3.3 ms over the rounds, and the chunk just taken gives the
        // worker room to make another, so the reset lands at varying points of its work.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        const pid_t old = gn->p.pid();
        gn->reset();
        EXPECT_NE(gn->p.pid(), old);
        EXPECT_DOUBLE_EQ(gn->sound_factor.get(), 1.0);
        // The first chunk after the reset must come from the new worker; one left in the queue by
        // the old worker could show a later frame or a higher factor.
        const auto first = take();
        EXPECT_EQ(first.meta.source_frame, 0u) << "round " << round;
        EXPECT_DOUBLE_EQ(first.meta.factor, 1.0) << "round " << round;
    }
}

TEST_F(MusicWorker, StartWhileAWorkerRunsStartsNoSecondOneAndSaysSo)
{
    gn->start();
    const pid_t first = gn->p.pid();
    // Only the second start is captured, so the single line expected must be its notice, with the
    // running worker's pid in it.
    testing::internal::CaptureStdout();
    gn->start();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gn->p.pid(), first);
    EXPECT_NE(said.find(std::to_string(first)), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

TEST_F(MusicWorker, TheWorkerEndsWithItsController)
{
    gn->start();
    const pid_t pid = gn->p.pid();
    gn.reset();
    // Signal 0 sends nothing and only asks whether the process exists. A dead child not yet waited
    // for still answers, so -1 also means the controller has reaped it.
    EXPECT_EQ(kill(pid, 0), -1) << "the worker outlived its controller";
}

TEST(MusicFile, AMissingOrUndecodableFileIsNamed)
{
    const auto dir = make_temp_dir("gull-music");
    {
        std::ofstream(dir / "broken.wav") << "not a sound";
    }
    for (const char* name : {"missing.wav", "broken.wav"}) {
        try {
            generator gn(dir / name);
            ADD_FAILURE() << name << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    fs::remove_all(dir);
}

// Counts rising zero crossings of the left channel: twice the speed, twice the crossings.
int crossings(const AudioClip& clip)
{
    // A step of 2 stays on the left channel. The sine's start at zero has no sample before it and
    // is not counted, so one second at 441 Hz gives 440, within the tolerance of 2.
    int n = 0;
    const auto& s = clip.samples();
    for (std::size_t i = 2; i < s.size(); i += 2)
        n += s[i - 2] < 0 && s[i] >= 0;
    return n;
}

TEST(SpeedChange, KeepsTheRateShortensByTheSpeedAndRaisesThePitch)
{
    const std::size_t frames = rate; // one second of a 441 Hz sine
    std::vector<std::int16_t> sine(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        sine[2 * i] = sine[2 * i + 1] = static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * 441.0 * i / rate));
    const AudioClip clip(sine, rate, 2);
    for (double speed : {1.0, 1.5, 2.0, 3.0}) {
        const AudioClip out = generator::speed_change(clip, speed);
        EXPECT_EQ(out.frame_rate(), rate);
        EXPECT_NEAR(static_cast<double>(out.frames()), frames / speed, 4) << "speed " << speed;
        // The same number of periods in a shorter time: the pitch went up by the speed.
        EXPECT_NEAR(crossings(out), 441, 2) << "speed " << speed;
    }
    // The checks above allow small differences, but at speed 1 the samples must come back
    // unchanged.
    EXPECT_EQ(generator::speed_change(clip, 1.0).samples(), clip.samples());
}

TEST(SpeedChange, GainFollowsTheFactor)
{
    // The gain climbs 5 dB per unit of factor from -10 dB at 1 and stops at 0 dB from 3 on, so 4
    // gives no more.
    const std::pair<double, double> table[] = {{1, -10}, {2, -5}, {3, 0}, {4, 0}};
    for (const auto& [factor, db] : table)
        EXPECT_DOUBLE_EQ(generator::gain_db(factor), db) << "factor " << factor;
}

} // namespace
