#pragma once
// The game's one sound mixer, over SDL_mixer: 12 mixing channels for effects and looping effects,
// the streaming player for the menu music, and channel 1 for the match music, which the music
// tempo worker delivers in chunks of at most half a second (one playing, one queued: no gaps).
// Static: one per program.
//
// Without an audio device the game runs silent: every operation then does nothing (warned once).
// A sound that cannot be loaded is logged once with its path and skipped. The match music never
// waits without end: a music worker that died or gives no chunk within `chunk_wait_limit` is
// started again and the match goes on with the music silent until its chunks come.
#include "vellum/Number.hpp"
#include "audio/generate_music.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class MixeurAudio {
public:
    MixeurAudio() = delete;

    static constexpr int channel_count = 12;
    static constexpr int music_channel = 1;
    static constexpr int fallback_channel = 2;

    static double volume_musique;
    static double volume_effect;
    // The music tempo worker's controller, set at start-up; not owned.
    static generator* gn;
    // How long the match waits for the worker's next chunk before calling it stalled.
    static std::chrono::milliseconds chunk_wait_limit;

    // Brings the mixer up at the given output format (the match music's own, so its chunks play
    // as they are). Called on first use with the format of `gn`'s music, or 44.1 kHz stereo.
    // False when there is no audio device: the game then runs silent.
    static bool open(int frequency, int channels);
    static bool is_open();
    // From now on nothing opens the device and every sound is skipped: a match stepped headless.
    static void stay_silent();
    // Stops every sound and releases the device and every loaded sound.
    static void close();

    static void load(const std::filesystem::path& root);
    static void save(const std::filesystem::path& root);
    static void set_musique(const std::filesystem::path& file, bool loops = true, bool queue = false);
    static void update_musique();
    static void play_effect(const std::filesystem::path& file, double factor = 1.0);
    static std::function<void()> play_until_Stop(const std::filesystem::path& file, double factor = 1.0);
    static void stop(std::string_view selector = "all");
    static void update_volume();
    // Sets a volume and the form save writes it in: a whole number as an integer (0, 1), a real as a
    // real (0.7, 1.0).
    static void set_volume(bool music, vellum::Number value);
    // Starts menu music queued behind a piece that has ended; the main loop calls it every frame.
    static void pump();

    // What is playing, for tests and diagnostics.
    struct MusicPiece {
        std::filesystem::path file;
        bool loops = false;
        friend bool operator==(const MusicPiece&, const MusicPiece&) = default;
    };
    // The piece the music stream plays now, and the one queued to follow it, if any.
    static std::optional<MusicPiece> music_playing();
    static std::optional<MusicPiece> music_queued();
    static std::vector<int> looping_channels();
    static int channel_volume(int channel); // 0 to 128
    static int music_volume();              // 0 to 128
    static bool music_stalled();
};
