#include "audio/generate_music.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Chunks never last longer than the base length: the mixer takes anything longer on the music
// channel for a stray effect. Resampling may round a few frames over it.
std::size_t chunk_frame_limit(const AudioClip& clip, int sound_offset)
{
    return static_cast<std::size_t>(static_cast<long long>(clip.frame_rate()) * sound_offset / 1000);
}

std::size_t slot_bytes_for(const AudioClip& clip, int sound_offset)
{
    return chunk_frame_limit(clip, sound_offset) * static_cast<std::size_t>(clip.channels()) * AudioClip::sample_width;
}

// The speeds libsamplerate re-times reliably; the game itself writes factors from 1 to 3.
constexpr double min_speed = 1.0 / 64.0;
constexpr double max_speed = 64.0;

} // namespace

generator::generator(const std::filesystem::path& music_file)
    : musique_original(AudioClip::load(music_file)),
      Sounds_buffer(queue_capacity, slot_bytes_for(musique_original, sound_offset))
{
}

generator::~generator() { p.terminate(); }

void generator::start()
{
    if (p.running()) {
        std::printf("%s\n", p.describe().c_str());
        std::fflush(stdout);
        return;
    }
    p = plat::ChildProcess::spawn("music worker", [this]() -> int {
        worker(Sounds_buffer, sound_factor, musique_original, sound_offset);
    });
}

void generator::reset()
{
    p.kill_now();
    p = plat::ChildProcess();
    sound_factor.set(1.0);
    // The worker may have died between claiming room and putting its chunk; renewing the queue
    // empties it and gives that room back.
    Sounds_buffer.reinitialize();
    start();
}

AudioClip generator::speed_change(const AudioClip& clip, double speed)
{
    Retimer retimer(clip.channels());
    std::vector<std::int16_t> out;
    retimer.retime(clip.samples(), clip.frame_rate(), speed, 0.0, static_cast<std::size_t>(-1), out);
    return AudioClip(std::move(out), clip.frame_rate(), clip.channels());
}

double generator::gain_db(double factor) { return std::min(5.0 * factor - 15.0, 0.0); }

MusicChunkInfo generator::cut_chunk(const AudioClip& music, std::size_t& start, double local_factor, int sound_offset,
                                    Retimer& retimer, std::vector<std::int16_t>& out)
{
    const std::size_t total = music.frames();
    const double rate = music.frame_rate();
    const double length = sound_offset * local_factor;
    if (start >= total)
        start = 0;
    const std::size_t left = total - start;
    const long long left_ms = std::llround(static_cast<double>(left) * 1000.0 / rate);
    const std::size_t first = start;
    std::size_t count = left;
    if (static_cast<double>(left_ms) > length) {
        count = std::min(left, static_cast<std::size_t>(length * rate / 1000.0));
        start += count;
    } else {
        start = 0; // the music loops without a gap
    }
    const auto ch = static_cast<std::size_t>(music.channels());
    const std::span<const std::int16_t> piece(music.samples().data() + first * ch, count * ch);
    retimer.retime(piece, music.frame_rate(), local_factor, gain_db(local_factor), chunk_frame_limit(music, sound_offset),
                   out);
    return MusicChunkInfo{local_factor, first, count};
}

void generator::worker(MusicQueue& buffer, plat::SharedValue<double>& factor, const AudioClip& musique_original,
                       int sound_offset)
{
    std::size_t start = 0; // the remainder is [start, end of music)
    Retimer retimer(musique_original.channels());
    std::vector<std::int16_t> samples;
    double local_factor = std::clamp(factor.get(), min_speed, max_speed);
    for (;;) {
        buffer.claim_room();
        // The factor is read only now that there is room, so each chunk carries the factor of the
        // moment it is cut.
        const double target = factor.get();
        if (std::isfinite(target))
            local_factor = std::clamp(local_factor + (target - local_factor) / 3.0, min_speed, max_speed);
        const MusicChunkInfo info = cut_chunk(musique_original, start, local_factor, sound_offset, retimer, samples);
        buffer.put_claimed(info, std::span(reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2));
    }
}
