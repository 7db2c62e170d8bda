#pragma once
// Sound made in code: interleaved float samples, written as WAV or MP3 with libsndfile, and music
// rendered from note events through FluidSynth and a General MIDI soundfont.
#include <filesystem>
#include <vector>

namespace assetgen {

struct Pcm {
    int rate = 44100;
    int channels = 2;
    std::vector<float> samples; // interleaved, in [-1, 1]

    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
    double seconds() const { return static_cast<double>(frames()) / rate; }
};

// Scales so the loudest sample reaches peak.
void normalize(Pcm& pcm, float peak = 0.89f);

// Signed 16-bit PCM WAV (the mixer's own format when rate is 44100 and channels 2).
void write_wav(const Pcm& pcm, const std::filesystem::path& path);
// MPEG layer III.
void write_mp3(const Pcm& pcm, const std::filesystem::path& path);

// One MIDI event at a time in seconds.
struct MidiEvent {
    enum Type { NoteOn, NoteOff, Program, Control, PitchBend } type;
    double time;
    int channel;
    int a; // key, program, controller or bend value
    int b; // velocity or controller value
};

// Renders events with FluidSynth at 44.1 kHz stereo, for `seconds` (the tail after the last event
// included), with reverb and chorus off so that loops can join without a tail.
Pcm render_midi(const std::filesystem::path& soundfont, std::vector<MidiEvent> events, double seconds,
                bool effects = false);

} // namespace assetgen
