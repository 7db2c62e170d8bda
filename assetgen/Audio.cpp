/*
 * Turns float samples into sound files and timed note events into samples. write_wav and write_mp3
 * differ only in the format code they hand to one shared writer, which takes rate, channels and
 * frame count from the Pcm and throws on failure. render_midi steps FluidSynth from event to event
 * and leaves the level as rendered, so a caller who wants a set peak runs normalize before
 * writing.
 */
#include "assetgen/Audio.hpp"

#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace assetgen {

void normalize(Pcm& pcm, float peak)
{
    float top = 0;
    for (float s : pcm.samples)
        top = std::max(top, std::abs(s));
    // Silence and an empty buffer give top 0 and stay as they are, since there is no gain that
    // would lift them. With peak 0.89, a loudest sample of 0.5 gives a gain of 1.78.
    if (top > 0)
        for (float& s : pcm.samples)
            s *= peak / top;
}

namespace {

void write(const Pcm& pcm, const std::filesystem::path& path, int format)
{
    std::filesystem::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = pcm.rate;
    info.channels = pcm.channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // There is no handle after a failed open, so null asks libsndfile for the error of that last
    // attempt.
    if (!f)
        throw std::runtime_error("Cannot write " + path.string() + ": " + sf_strerror(nullptr));
    const auto frames = static_cast<sf_count_t>(pcm.frames());
    const sf_count_t written = sf_writef_float(f, pcm.samples.data(), frames);
    // Closed before the count is checked, so the handle is released even when the short write
    // throws.
    sf_close(f);
    if (written != frames)
        throw std::runtime_error("Short write to " + path.string());
}

} // namespace

void write_wav(const Pcm& pcm, const std::filesystem::path& path) { write(pcm, path, SF_FORMAT_WAV | SF_FORMAT_PCM_16); }

void write_mp3(const Pcm& pcm, const std::filesystem::path& path)
{
    write(pcm, path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
}

Pcm render_midi(const std::filesystem::path& soundfont, std::vector<MidiEvent> events, double seconds, bool effects)
{
    // Stable, so events with equal times keep the caller's order: a Program listed before a NoteOn
    // at the same time still takes effect first.
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.time < b.time; });
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(settings, "synth.reverb.active", effects ? 1 : 0);
    fluid_settings_setint(settings, "synth.chorus.active", effects ? 1 : 0);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    auto cleanup = [&] {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    };
    if (fluid_synth_sfload(synth, soundfont.c_str(), 1) == FLUID_FAILED) {
        cleanup();
        throw std::runtime_error("Cannot load soundfont " + soundfont.string());
    }
    Pcm out;
    const auto total = static_cast<std::size_t>(std::llround(seconds * 44100));
    out.samples.assign(total * 2, 0.0f);
    std::size_t done = 0;
    std::size_t next = 0;
    while (done < total) {
        // Sends every event due by this frame before rendering on; an event at 0.5 s is due at
        // frame 22050.
        while (next < events.size() && static_cast<std::size_t>(std::llround(events[next].time * 44100)) <= done) {
            const MidiEvent& e = events[next++];
            switch (e.type) {
            case MidiEvent::NoteOn: fluid_synth_noteon(synth, e.channel, e.a, e.b); break;
            case MidiEvent::NoteOff: fluid_synth_noteoff(synth, e.channel, e.a); break;
            case MidiEvent::Program: fluid_synth_program_change(synth, e.channel, e.a); break;
            case MidiEvent::Control: fluid_synth_cc(synth, e.channel, e.a, e.b); break;
            case MidiEvent::PitchBend: fluid_synth_pitch_bend(synth, e.channel, e.a); break;
            }
        }
        std::size_t until = total;
        if (next < events.size())
            until = std::min(total, static_cast<std::size_t>(std::llround(events[next].time * 44100)));
        until = std::max(until, done + 1);
        // Stops at the next event or after 4096 frames, whichever is nearer: from frame 20480 to
        // an event at 22050, n is 1570.
        const int n = static_cast<int>(std::min<std::size_t>(until - done, 4096));
        // Both channels go to one buffer, left from offset 0 and right from offset 1, each in
        // steps of 2, which interleaves them.
        fluid_synth_write_float(synth, n, out.samples.data() + done * 2, 0, 2, out.samples.data() + done * 2, 1, 2);
        done += static_cast<std::size_t>(n);
    }
    cleanup();
    return out;
}

} // namespace assetgen
