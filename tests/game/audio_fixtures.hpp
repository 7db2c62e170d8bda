/*
 * Builds 16-bit sample buffers, writes them as WAV files and reads raw samples back, so a test can
 * compare what was played with what it made. Buffers are interleaved, with a length of frames
 * times channels, and at_db() predicts a sample after a gain.
 */
#pragma once
// Small sound files made on the spot, a temporary game root, and a capture of the program's log.
#include "platform/Log.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace audio_fixtures {

namespace fs = std::filesystem;

// The mixer's sample rate, at which the music files here are written.
constexpr int rate = 44100;

inline fs::path make_temp_dir(const char* stem)
{
    // mkdtemp overwrites the X's in place, so it needs a writable string, which then holds the
    // real path. Removing the directory is left to the caller.
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Interleaved 16-bit samples that never repeat within a clip, so any piece names its place.
inline std::vector<std::int16_t> noise(std::size_t frames, int channels, std::uint32_t seed = 12345)
{
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    std::uint32_t x = seed;
    for (auto& s : samples) {
        // Unsigned arithmetic wraps, so a seed gives the same samples on every run.
        x = x * 1664525u + 1013904223u;
        // Values span -20000 to 19999: a high half of 45000 leaves 5000, stored as -15000.
        s = static_cast<std::int16_t>(static_cast<int>((x >> 16) % 40000) - 20000);
    }
    return samples;
}

inline std::vector<std::int16_t> constant(std::size_t frames, int channels, std::int16_t value)
{
    return std::vector<std::int16_t>(frames * static_cast<std::size_t>(channels), value);
}

inline void write_wav(const fs::path& file, const std::vector<std::int16_t>& samples, int rate, int channels)
{
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    // The count is in frames, not samples: 88200 stereo samples are 44100 frames.
    sf_writef_short(sf, samples.data(), static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels)));
    sf_close(sf);
}

inline std::vector<std::int16_t> read_raw_s16(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd last byte is dropped: 5 bytes give 2 samples. A file that cannot be opened gives
    // none.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

inline std::int16_t at_db(std::int16_t s, double db)
{
    // Clamping comes before the narrowing cast: 5000 at +20 dB is 50000, held to 32767 instead of
    // wrapping.
    return static_cast<std::int16_t>(std::clamp(std::lround(s * std::pow(10.0, db / 20.0)), -32768L, 32767L));
}

using test_support::LogCapture;

} // namespace audio_fixtures
