#pragma once
// A decoded piece of PCM audio: interleaved signed 16-bit samples with a frame rate and a channel
// count. Clips are values; every operation gives a new clip. The music worker cuts, re-declares,
// resamples and amplifies clips; the mixer plays their raw bytes as they are.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

class AudioClip {
public:
    AudioClip() = default;
    AudioClip(std::vector<std::int16_t> samples, int frame_rate, int channels);

    // Decodes a sound file (WAV and the other formats libsndfile reads) into 16-bit samples.
    // Throws plat::FileNotFound when the file is missing, std::runtime_error when it cannot be
    // decoded; both name the file.
    static AudioClip load(const std::filesystem::path& file);

    int frame_rate() const { return frame_rate_; }
    int channels() const { return channels_; }
    static constexpr int sample_width = 2;
    std::size_t frames() const { return channels_ ? samples_.size() / static_cast<std::size_t>(channels_) : 0; }
    // Duration in milliseconds, to the nearest whole millisecond.
    long long length_ms() const;
    // The frame a position in milliseconds falls on: int(position x rate / 1000), within the clip.
    std::size_t frame_at(double ms) const;

    AudioClip slice(std::size_t first_frame, std::size_t frame_count) const;
    // The same samples, declared at another frame rate.
    AudioClip with_frame_rate(int frame_rate) const;
    // Converted to another frame rate (libsamplerate), keeping the duration.
    AudioClip resampled(int frame_rate) const;
    // Amplified by `db` decibels, clipped to the 16-bit range.
    AudioClip gained(double db) const;

    const std::vector<std::int16_t>& samples() const { return samples_; }
    // The interleaved sample bytes, in the machine's byte order.
    std::vector<std::uint8_t> raw_data() const;

private:
    std::vector<std::int16_t> samples_;
    int frame_rate_ = 44100;
    int channels_ = 2;
};

// Re-times interleaved 16-bit audio: the samples declared at int(rate x speed) frames per second,
// resampled back to `rate` with libsamplerate, then amplified. It keeps its converter and buffers
// from one call to the next, so the music worker allocates nothing per chunk once warmed up.
class Retimer {
public:
    explicit Retimer(int channels);
    ~Retimer();
    Retimer(const Retimer&) = delete;
    Retimer& operator=(const Retimer&) = delete;

    // Writes at most `frame_limit` frames into `out` (resized to what was written).
    void retime(std::span<const std::int16_t> in, int rate, double speed, double gain_db, std::size_t frame_limit,
                std::vector<std::int16_t>& out);
    // Resamples by `ratio` (output rate / input rate) and amplifies by `gain` (a factor).
    void convert(std::span<const std::int16_t> in, double ratio, double gain, std::size_t frame_limit,
                 std::vector<std::int16_t>& out);

private:
    int channels_;
    SRC_STATE* state_ = nullptr;
    std::vector<float> in_;
    std::vector<float> out_;
};
