/*
 * Holds interleaved 16-bit sound and derives new clips from it: slices, other rates, other
 * volumes. The clip operations shown leave the source clip unchanged and return a new one. Retimer
 * does the rate conversion, for whole clips through resampled() and for chunks through retime(),
 * and both paths meet in convert(). It works in floating point, in buffers kept between calls, so
 * one Retimer must not run two conversions at once.
 */
#include "audio/AudioClip.hpp"

#include "platform/Errors.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Fast band-limited conversion: the worker must re-time a chunk well within its half second.
constexpr int resampler = SRC_SINC_FASTEST;

} // namespace

AudioClip::AudioClip(std::vector<std::int16_t> samples, int frame_rate, int channels)
    : samples_(std::move(samples)), frame_rate_(frame_rate), channels_(channels)
{
    if (frame_rate <= 0 || channels <= 0)
        throw std::invalid_argument("audio clip needs a positive frame rate and channel count");
    // Drops a trailing incomplete frame, so 7 stereo samples become 6 and the size stays a
    // multiple of the channel count.
    samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels));
}

AudioClip AudioClip::load(const std::filesystem::path& file)
{
    if (!std::filesystem::is_regular_file(file))
        throw plat::FileNotFound("No such sound file: '" + file.string() + "'");
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf)
        throw std::runtime_error("Cannot decode sound file '" + file.string() + "': " + sf_strerror(nullptr));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    // Counts frames, not samples, so the result compares directly with info.frames.
    const sf_count_t got = sf_readf_short(sf, samples.data(), info.frames);
    // Closed before the length check, so that its throw does not leave the file open.
    sf_close(sf);
    if (got != info.frames)
        throw std::runtime_error("Sound file '" + file.string() + "' ends before its announced length");
    return AudioClip(std::move(samples), info.samplerate, info.channels);
}

long long AudioClip::length_ms() const
{
    return std::llround(static_cast<double>(frames()) * 1000.0 / frame_rate_);
}

std::size_t AudioClip::frame_at(double ms) const
{
    const double f = ms * frame_rate_ / 1000.0;
    // Written as a negation so that NaN gives 0 as well as negative times do.
    if (!(f > 0))
        return 0;
    // At 44100 frames per second, 250 ms is frame 11025. Times past the end give frames(), one
    // past the last frame.
    return std::min(frames(), static_cast<std::size_t>(f));
}

AudioClip AudioClip::slice(std::size_t first_frame, std::size_t frame_count) const
{
    // The start is clamped first, because the unsigned subtraction below would wrap round if it
    // lay past the end. A start beyond the clip therefore gives an empty slice.
    first_frame = std::min(first_frame, frames());
    frame_count = std::min(frame_count, frames() - first_frame);
    const auto ch = static_cast<std::size_t>(channels_);
    const auto begin = samples_.begin() + static_cast<std::ptrdiff_t>(first_frame * ch);
    return AudioClip(std::vector<std::int16_t>(begin, begin + static_cast<std::ptrdiff_t>(frame_count * ch)),
                     frame_rate_, channels_);
}

AudioClip AudioClip::with_frame_rate(int frame_rate) const
{
    AudioClip out = *this;
    if (frame_rate <= 0)
        throw std::invalid_argument("frame rate must be positive, not " + std::to_string(frame_rate));
    // Only the declared rate changes, not the samples: a 22050 clip declared as 44100 lasts half
    // as long and sounds an octave higher. resampled() is the one that keeps duration and pitch.
    out.frame_rate_ = frame_rate;
    return out;
}

AudioClip AudioClip::resampled(int frame_rate) const
{
    if (frame_rate <= 0)
        throw std::invalid_argument("frame rate must be positive, not " + std::to_string(frame_rate));
    if (frame_rate == frame_rate_ || samples_.empty())
        return with_frame_rate(frame_rate);
    Retimer retimer(channels_);
    std::vector<std::int16_t> out;
    // The ratio is output rate over input rate, so 22050 to 44100 doubles the frame count. The
    // largest size_t stands for no frame limit.
    retimer.convert(samples_, static_cast<double>(frame_rate) / frame_rate_, 1.0, static_cast<std::size_t>(-1), out);
    return AudioClip(std::move(out), frame_rate, channels_);
}

AudioClip AudioClip::gained(double db) const
{
    AudioClip out = *this;
    if (db == 0.0)
        return out;
    const double factor = std::pow(10.0, db / 20.0);
    // Clamped before narrowing, since a loud sample would otherwise wrap to the opposite sign:
    // 20000 at +6 dB is about 39905 and becomes 32767.
    for (auto& s : out.samples_)
        s = static_cast<std::int16_t>(std::clamp(std::lround(s * factor), -32768L, 32767L));
    return out;
}

std::vector<std::uint8_t> AudioClip::raw_data() const
{
    std::vector<std::uint8_t> bytes(samples_.size() * sizeof(std::int16_t));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(bytes.data(), samples_.data(), bytes.size());
    return bytes;
}

Retimer::Retimer(int channels) : channels_(channels)
{
    int err = 0;
    state_ = src_new(resampler, channels, &err);
    if (!state_)
        throw std::runtime_error(std::string("cannot make a resampler: ") + src_strerror(err));
}

Retimer::~Retimer() { src_delete(state_); }

void Retimer::retime(std::span<const std::int16_t> in, int rate, double speed, double gain_db, std::size_t frame_limit,
                     std::vector<std::int16_t>& out)
{
    const auto ch = static_cast<std::size_t>(channels_);
    const std::size_t frames_in = in.size() / ch;
    const double gain = std::pow(10.0, gain_db / 20.0);
    // Speed works by pretending the input has another rate and converting that back to the real
    // one, so pitch moves with tempo. At rate 44100, speed 1.5 declares 66150, the ratio is 2/3,
    // and 3 frames become 2.
    const int declared = static_cast<int>(rate * speed);
    // A speed change too small to move the truncated rate by 1 Hz is a plain copy with gain. Empty
    // input also ends here, before the speed is checked.
    if (declared == rate || frames_in == 0) {
        const std::size_t frames = std::min(frames_in, frame_limit);
        out.resize(frames * ch);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(std::lround(in[i] * gain), -32768L, 32767L));
        return;
    }
    // Reached for zero or negative speeds, and for ones so small that rate * speed truncates to 0;
    // the division below needs a positive value.
    if (declared <= 0)
        throw std::invalid_argument("cannot re-time audio to speed " + std::to_string(speed));
    convert(in, static_cast<double>(rate) / declared, gain, frame_limit, out);
}

void Retimer::convert(std::span<const std::int16_t> in, double ratio, double gain, std::size_t frame_limit,
                      std::vector<std::int16_t>& out)
{
    const auto ch = static_cast<std::size_t>(channels_);
    const std::size_t frames_in = in.size() / ch;
    if (src_is_valid_ratio(ratio) == 0)
        throw std::invalid_argument("cannot resample by a ratio of " + std::to_string(ratio));

    in_.resize(frames_in * ch);
    src_short_to_float_array(in.data(), in_.data(), static_cast<int>(in_.size()));
    // Rounded up with 16 frames to spare: 1000 frames at ratio 2 get room for 2016.
    const auto room = static_cast<std::size_t>(std::ceil(static_cast<double>(frames_in) * ratio)) + 16;
    out_.resize(room * ch);

    // Each chunk is re-timed on its own, from a clean converter.
    src_reset(state_);
    SRC_DATA data{};
    data.data_in = in_.data();
    data.input_frames = static_cast<long>(frames_in);
    data.data_out = out_.data();
    data.output_frames = static_cast<long>(room);
    data.src_ratio = ratio;
    // Tells the converter that no more input follows, so it also gives out the tail its filter
    // still holds.
    data.end_of_input = 1;
    std::size_t made = 0;
    // One call need not use all the input, so the loop goes on until a call yields nothing or the
    // room is full.
    for (;;) {
        const int err = src_process(state_, &data);
        if (err != 0)
            throw std::runtime_error(std::string("resampling failed: ") + src_strerror(err));
        made += static_cast<std::size_t>(data.output_frames_gen);
        // The library counts in frames while the pointers step over samples, hence the channel
        // factor.
        data.data_in += data.input_frames_used * channels_;
        data.input_frames -= data.input_frames_used;
        data.data_out += data.output_frames_gen * channels_;
        data.output_frames -= data.output_frames_gen;
        if (data.output_frames_gen == 0 || data.output_frames <= 0)
            break;
    }
    // The limit cuts the finished result, so it does not change how the frames before it sound.
    const std::size_t frames = std::min(made, frame_limit);
    // Gain is applied while the samples are still floats, so they are rounded to 16 bits just
    // once; the library's conversion below clips what exceeds the range.
    if (gain != 1.0)
        for (std::size_t i = 0; i < frames * ch; ++i)
            out_[i] = static_cast<float>(out_[i] * gain);
    out.resize(frames * ch);
    src_float_to_short_array(out_.data(), out.data(), static_cast<int>(out.size()));
}
