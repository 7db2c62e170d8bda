#pragma once
// The music tempo worker and its controller. During a match the map writes a speed factor; a
// worker process cuts the match music into chunks of 500 ms x the smoothed factor, plays each one
// that many times faster (same samples at a higher declared rate, resampled back), louder as it
// speeds up, and queues the raw samples for the mixer. Two chunks at most wait in the queue.
//
// The queue and the factor live in shared memory mapped when the controller is built, before any
// worker is forked. The controller owns the worker process: `reset` and the destructor end it.
#include "platform/Process.hpp"
#include "platform/Shared.hpp"
#include "audio/AudioClip.hpp"

#include <filesystem>

// What a queued chunk was cut from: the factor it was re-timed with and its place in the music.
struct MusicChunkInfo {
    double factor = 1.0;
    std::uint64_t source_frame = 0;
    std::uint64_t source_frames = 0;
};

using MusicQueue = plat::SharedBufferQueue<MusicChunkInfo>;

class generator {
public:
    static constexpr std::size_t queue_capacity = 2;

    // Decodes the music (throws plat::FileNotFound or std::runtime_error naming the file) and maps
    // the queue and the factor. Starts no worker.
    explicit generator(const std::filesystem::path& music_file);
    ~generator();
    generator(const generator&) = delete;
    generator& operator=(const generator&) = delete;

    // Starts the worker unless one runs; then says so on stdout and starts nothing.
    void start();
    // Ends the worker wherever it is, empties the queue, puts the factor back to 1 and starts a
    // new worker from the beginning of the music.
    void reset();
    bool worker_running() { return p.running(); }

    // The clip re-timed to `speed`: its samples declared at int(rate x speed) frames per second,
    // resampled back to its own rate. It lasts 1/speed of the time, pitched up by `speed`.
    static AudioClip speed_change(const AudioClip& clip, double speed = 1.0);
    // The gain of a chunk re-timed with `factor`, in decibels: quieter when slow.
    static double gain_db(double factor);
    // One chunk cut from the remainder [start, end of music) of `music` at the smoothed factor,
    // re-timed and amplified; `start` moves on (back to 0 at the loop point).
    // The samples go to `out`; `retimer` carries the converter and buffers from chunk to chunk.
    static MusicChunkInfo cut_chunk(const AudioClip& music, std::size_t& start, double local_factor, int sound_offset,
                                    Retimer& retimer, std::vector<std::int16_t>& out);
    // The worker process's loop; never returns.
    [[noreturn]] static void worker(MusicQueue& buffer, plat::SharedValue<double>& factor,
                                    const AudioClip& musique_original, int sound_offset);

    AudioClip musique_original;
    int sound_offset = 500;
    MusicQueue Sounds_buffer;
    plat::SharedValue<double> sound_factor{1.0};
    plat::ChildProcess p;
};
