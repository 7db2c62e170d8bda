// Music composed as note lists and rendered with FluidSynth through a General MIDI soundfont.
// Loops are rendered with a lead-in (the last bars of the piece played before its first bar) and cut
// exactly one period long at a bar line, so whatever rings over the join is already sounding at the
// start; the reverb runs over the loop as a loop for the same reason.
#include "assetgen/areas/audio_makers.hpp"
#include "assetgen/areas/audio_synth.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen::sounds {

using namespace synth;

namespace {

// General MIDI programs (counted from 0) and percussion keys.
namespace gm {
constexpr int harpsichord = 6, glockenspiel = 9, marimba = 12, xylophone = 13, church_organ = 19, accordion = 21,
              bandoneon = 23, contrabass = 43, tremolo_strings = 44, pizzicato = 45, harp = 46, timpani = 47,
              orchestra_hit = 55, trumpet = 56, trombone = 57, tuba = 58, french_horn = 60, bassoon = 70, flute = 73,
              fiddle = 110;
} // namespace gm
namespace drum {
constexpr int bass_drum = 35, kick = 36, side_stick = 37, snare = 38, closed_hat = 42, crash = 49, tambourine = 54,
              maracas = 70, claves = 75, wood_high = 76, wood_low = 77, triangle = 81, castanets = 85;
} // namespace drum
constexpr int kDrums = 9;

// "C4" is middle C (60); sharps and flats as "F#3", "Bb2".
int pitch(std::string_view name)
{
    static constexpr int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        throw std::logic_error("Bad pitch " + std::string(name));
    int key = steps[name[0] - 'A'];
    std::size_t i = 1;
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i)
        key += name[i] == '#' ? 1 : -1;
    if (i >= name.size())
        throw std::logic_error("Pitch without octave " + std::string(name));
    return key + 12 * (std::stoi(std::string(name.substr(i))) + 1);
}

// Chord tones from a name such as "Dm", "Bb", "A7", "Edim", rooted in the given octave.
std::vector<int> chord(std::string_view name, int octave)
{
    std::size_t i = 1;
    while (i < name.size() && (name[i] == '#' || name[i] == 'b'))
        ++i;
    const int root = pitch(std::string(name.substr(0, i)) + std::to_string(octave));
    const std::string_view quality = name.substr(i);
    if (quality == "m")
        return {root, root + 3, root + 7};
    if (quality == "dim")
        return {root, root + 3, root + 6};
    if (quality == "7")
        return {root, root + 4, root + 7, root + 10};
    if (quality.empty())
        return {root, root + 4, root + 7};
    throw std::logic_error("Bad chord " + std::string(name));
}

// The chord's root moved into [lo, lo + 12).
int root_in(std::string_view name, int lo)
{
    int r = chord(name, 4)[0];
    while (r >= lo + 12)
        r -= 12;
    while (r < lo)
        r += 12;
    return r;
}

struct Note {
    double tick, len;
    int ch, key, vel;
    double hold; // the sounding part of the length: 1 legato, 0.5 staccato
};

struct Bend {
    double tick;
    int ch, value;
};

struct Voice {
    int ch, program, volume, pan;
};

// A piece: instruments, notes on a grid of ticks, and pitch bends.
class Score {
public:
    Score(double frames_per_tick, int ticks_per_bar, Dice& dice)
        : frames_per_tick_(frames_per_tick), bar_(ticks_per_bar), dice_(dice)
    {
    }

    double frames_per_tick() const { return frames_per_tick_; }
    int bar() const { return bar_; }
    const std::vector<Note>& notes() const { return notes_; }
    const std::vector<Bend>& bends() const { return bends_; }
    const std::vector<Voice>& voices() const { return voices_; }

    void voice(int ch, int program, int volume, int pan) { voices_.push_back({ch, program, volume, pan}); }

    // Velocities get a little life: a player never hits two notes exactly alike.
    void note(int ch, double tick, double len, int key, int vel, double hold = 0.9)
    {
        vel = std::clamp(vel + dice_.below(7) - 3, 1, 127);
        notes_.push_back({tick, len, ch, key, vel, hold});
    }
    void notes(int ch, double tick, double len, const std::vector<int>& keys, int vel, double hold = 0.9)
    {
        for (int k : keys)
            note(ch, tick, len, k, vel, hold);
    }
    void hit(double tick, int key, int vel) { note(kDrums, tick, 1, key, vel, 1.0); }
    void bend(int ch, double tick, int value) { bends_.push_back({tick, ch, value}); }

    // A line of tokens: pitch or "r" for a rest, then ":ticks" (kept for the next tokens), then
    // marks: "." staccato, "_" legato, "!" accent, "?" soft. "|" checks that a bar ends there.
    // `shift` transposes by semitones. Returns the tick after the last token.
    double line(int ch, double tick, std::string_view tokens, int vel, double hold = 0.9, int shift = 0)
    {
        const double start = tick;
        double len = 2;
        std::size_t at = 0;
        while (at < tokens.size()) {
            if (tokens[at] == ' ') {
                ++at;
                continue;
            }
            std::size_t end = tokens.find(' ', at);
            if (end == std::string_view::npos)
                end = tokens.size();
            std::string_view tok = tokens.substr(at, end - at);
            at = end;
            if (tok == "|") {
                if (std::fmod(tick - start, bar_) != 0)
                    throw std::logic_error("Bar of the wrong length before tick " + std::to_string(tick) + " in: " +
                                           std::string(tokens));
                continue;
            }
            int v = vel;
            double h = hold;
            while (!tok.empty() && std::string_view(".!_?").find(tok.back()) != std::string_view::npos) {
                switch (tok.back()) {
                case '.': h = 0.45; break;
                case '_': h = 1.0; break;
                case '!': v += 18; break;
                case '?': v -= 22; break;
                }
                tok.remove_suffix(1);
            }
            const std::size_t colon = tok.find(':');
            if (colon != std::string_view::npos) {
                len = std::stod(std::string(tok.substr(colon + 1)));
                tok = tok.substr(0, colon);
            }
            if (tok != "r")
                note(ch, tick, len, pitch(tok) + shift, v, h);
            tick += len;
        }
        return tick;
    }

    // The same notes of `ch` in [from, to) again on `to_ch`, moved `steps` degrees along `scale`
    // (pitch classes, ascending): a harmony part that stays in the mode. A note outside the scale
    // counts as the degree below it, so a C# in D minor gets the E a third above.
    void harmonize(int ch, int to_ch, double from, double to, const std::vector<int>& scale, int steps, int vel_shift)
    {
        std::vector<Note> added;
        for (const Note& n : notes_) {
            if (n.ch != ch || n.tick < from || n.tick >= to)
                continue;
            const int pc = n.key % 12, octave = n.key / 12;
            std::size_t degree = 0;
            while (degree + 1 < scale.size() && scale[degree + 1] <= pc)
                ++degree;
            const int moved = static_cast<int>(degree) + steps;
            const int wrap = moved >= 0 ? moved / static_cast<int>(scale.size())
                                        : -((-moved + static_cast<int>(scale.size()) - 1) / static_cast<int>(scale.size()));
            const int idx = moved - wrap * static_cast<int>(scale.size());
            Note h = n;
            h.ch = to_ch;
            h.key = 12 * (octave + wrap) + scale[static_cast<std::size_t>(idx)];
            h.vel = std::clamp(n.vel + vel_shift, 1, 127);
            added.push_back(h);
        }
        notes_.insert(notes_.end(), added.begin(), added.end());
    }

private:
    double frames_per_tick_;
    int bar_;
    Dice& dice_;
    std::vector<Note> notes_;
    std::vector<Bend> bends_;
    std::vector<Voice> voices_;
};

// Pitch classes from C upwards.
const std::vector<int> kDorian{0, 2, 4, 5, 7, 9, 11}; // D dorian: C D E F G A B
const std::vector<int> kMinor{0, 2, 4, 5, 7, 9, 10};  // D minor: C D E F G A Bb

// A chord in close position, its root in [lo, lo + 12): accompaniment under the tune.
std::vector<int> close_chord(std::string_view name, int lo)
{
    std::vector<int> tones = chord(name, 4);
    const int shift = root_in(name, lo) - tones[0];
    for (int& t : tones)
        t += shift;
    return tones;
}

// FluidSynth at the mixer's rate. Samples load with the first program that needs them, which keeps
// start-up short with a large soundfont; effects stay off because ours run over the loop.
class Synth {
public:
    explicit Synth(const std::filesystem::path& soundfont)
    {
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(settings_, "synth.polyphony", 256);
        synth_ = new_fluid_synth(settings_);
        if (!synth_ || fluid_synth_sfload(synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
            release();
            throw std::runtime_error("Cannot load soundfont " + soundfont.string());
        }
    }
    ~Synth() { release(); }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;
    fluid_synth_t* get() { return synth_; }

private:
    void release()
    {
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
        synth_ = nullptr;
        settings_ = nullptr;
    }
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

// Events placed at whole frames; FluidSynth starts notes on its 64-frame blocks, so a period of a
// whole number of blocks repeats sample for sample.
struct Event {
    long long frame;
    MidiEvent::Type type;
    int ch, a, b;
};

Pcm render(const std::filesystem::path& soundfont, const Score& score, std::vector<Event> events, std::size_t total)
{
    Synth synth(soundfont);
    fluid_synth_t* s = synth.get();
    for (const Voice& v : score.voices()) {
        if (v.ch != kDrums)
            fluid_synth_program_change(s, v.ch, v.program);
        fluid_synth_cc(s, v.ch, 7, v.volume);
        fluid_synth_cc(s, v.ch, 10, v.pan);
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    Pcm out;
    out.samples.assign(total * 2, 0.0f);
    std::size_t done = 0, next = 0;
    while (done < total) {
        while (next < events.size() && events[next].frame <= static_cast<long long>(done)) {
            const Event& e = events[next++];
            switch (e.type) {
            case MidiEvent::NoteOn: fluid_synth_noteon(s, e.ch, e.a, e.b); break;
            case MidiEvent::NoteOff: fluid_synth_noteoff(s, e.ch, e.a); break;
            case MidiEvent::PitchBend: fluid_synth_pitch_bend(s, e.ch, e.a); break;
            case MidiEvent::Program: fluid_synth_program_change(s, e.ch, e.a); break;
            case MidiEvent::Control: fluid_synth_cc(s, e.ch, e.a, e.b); break;
            }
        }
        std::size_t until = total;
        if (next < events.size())
            until = std::min(total, static_cast<std::size_t>(std::max<long long>(events[next].frame, 0)));
        until = std::max(until, done + 1);
        const int n = static_cast<int>(std::min<std::size_t>(until - done, 4096));
        float* at = out.samples.data() + done * 2;
        fluid_synth_write_float(s, n, at, 0, 2, at, 1, 2);
        done += static_cast<std::size_t>(n);
    }
    return out;
}

// Notes starting in [from, to) ticks, moved by `shift` ticks, as events counted from tick `origin`.
void add_events(std::vector<Event>& ev, const Score& score, double from, double to, double shift, double origin)
{
    const double fpt = score.frames_per_tick();
    auto frame = [&](double tick) { return static_cast<long long>(std::llround((tick + shift - origin) * fpt)); };
    for (const Note& n : score.notes()) {
        if (n.tick + shift < from || n.tick + shift >= to)
            continue;
        ev.push_back({frame(n.tick), MidiEvent::NoteOn, n.ch, n.key, n.vel});
        ev.push_back({frame(n.tick + n.len * n.hold) - 1, MidiEvent::NoteOff, n.ch, n.key, 0});
    }
    for (const Bend& b : score.bends())
        if (b.tick + shift >= from && b.tick + shift < to)
            ev.push_back({frame(b.tick), MidiEvent::PitchBend, b.ch, b.value, 0});
}

// One period of a looping piece of `bars` bars, rendered after a lead-in of its own last bars.
Pcm render_loop(const Context& ctx, const Score& score, int bars, int lead_bars)
{
    const double period = static_cast<double>(bars) * score.bar(), lead = static_cast<double>(lead_bars) * score.bar();
    const auto fpt = static_cast<long long>(score.frames_per_tick());
    if (static_cast<double>(fpt) != score.frames_per_tick() || (static_cast<long long>(period) * fpt) % 64 ||
        (static_cast<long long>(lead) * fpt) % 64)
        throw std::logic_error("A loop must last a whole number of synthesiser blocks");
    std::vector<Event> ev;
    for (double pass : {-period, 0.0, period})
        add_events(ev, score, -lead, period + 1, pass, -lead);
    const auto start = static_cast<std::size_t>(lead) * static_cast<std::size_t>(fpt);
    const auto length = static_cast<std::size_t>(period) * static_cast<std::size_t>(fpt);
    const std::size_t check = 4096;
    const Pcm all = render(ctx.soundfont, score, std::move(ev), start + length + check);
    // The render just after the period must repeat the start of the period: that is what the loop
    // will play there.
    double mismatch = 0;
    for (std::size_t i = 0; i < check * 2; ++i)
        mismatch = std::max(mismatch, static_cast<double>(std::abs(all.samples[(start + length) * 2 + i] -
                                                                   all.samples[start * 2 + i])));
    if (mismatch > 1e-2)
        throw std::runtime_error(ctx.out.filename().string() + " does not repeat after one period (difference " +
                                 std::to_string(mismatch) + "): a note rings longer than the lead-in");
    Pcm loop;
    loop.samples.assign(all.samples.begin() + static_cast<std::ptrdiff_t>(start * 2),
                        all.samples.begin() + static_cast<std::ptrdiff_t>((start + length) * 2));
    add_reverb(loop, 0.55, 0.5, 0.16, true);
    normalize(loop);
    require_clean_join(ctx, loop);
    return loop;
}

// A piece played once, with its reverb tail, cut after it has died away.
Pcm render_once(const Context& ctx, const Score& score, double end_tick, double max_seconds)
{
    std::vector<Event> ev;
    add_events(ev, score, 0, end_tick, 0, 0);
    const double tail = 2.5;
    const auto total = static_cast<std::size_t>(end_tick * score.frames_per_tick() + tail * kRate);
    Pcm pcm = render(ctx.soundfont, score, std::move(ev), total);
    add_reverb(pcm, 0.6, 0.45, 0.2, false);
    // Cut once the ring has fallen 48 dB under the peak, with a short fade.
    float top = 0;
    for (float v : pcm.samples)
        top = std::max(top, std::abs(v));
    std::size_t frames = pcm.frames();
    while (frames > 0 && std::max(std::abs(pcm.samples[2 * frames - 2]), std::abs(pcm.samples[2 * frames - 1])) <
                             top * static_cast<float>(db_to_gain(-48)))
        --frames;
    frames = std::min(frames, frames_of(max_seconds));
    pcm.samples.resize(frames * 2);
    const std::size_t fade_len = std::min(frames, frames_of(0.4));
    for (std::size_t i = 0; i < fade_len; ++i) {
        const auto g = static_cast<float>(smooth01(static_cast<double>(i) / fade_len));
        pcm.samples[(frames - 1 - i) * 2] *= g;
        pcm.samples[(frames - 1 - i) * 2 + 1] *= g;
    }
    normalize(pcm);
    return pcm;
}

} // namespace

void menu_shanty(const Context& ctx)
{
    // A relaxed shanty in D dorian, 6/8 at a dotted crotchet of 75: a semiquaver tick is 5880
    // frames and a bar 12 ticks (1.6 s); 32 bars make 51.2 s. Accordion tune (A), the fiddle joining
    // it with its own turns (A'), a fiddle-led middle in F and C (B), then both in thirds (A'').
    Dice dice(ctx.rng);
    Score s(5880, 12, dice);
    enum { accordion, fiddle, pizz, tuba, reeds, timpani };
    s.voice(accordion, gm::accordion, 100, 48);
    s.voice(fiddle, gm::fiddle, 96, 84);
    s.voice(pizz, gm::pizzicato, 66, 36);
    s.voice(tuba, gm::tuba, 78, 64);
    s.voice(reeds, gm::bandoneon, 84, 92);
    s.voice(timpani, gm::timpani, 84, 58);
    s.voice(kDrums, 0, 104, 64);
    const int bar = 12;

    const char* tune = "D5:4 A4:2 D5:4 E5:2 | F5:4 E5:2 D5:4 C5:2 | E5:4 D5:2 C5:4 E5:2 | A4:6 A4:4 C5:2 | "
                       "D5:4 A4:2 D5:4 E5:2 | B4:4 D5:2 G5:4 F5:2 | E5:4 D5:2 C5:4 A4:2 | D5:6 D5:4 r:2 |";
    const char* turns = "D5:4 A4:2 D5:2 E5:2 F5:2 | G5:2 F5:2 E5:2 D5:4 C5:2 | E5:4 D5:2 C5:2 D5:2 E5:2 | "
                        "A4:6 A4:2 B4:2 C5:2 | D5:4 A4:2 D5:2 E5:2 F5:2 | G5:4 B4:2 D5:2 G5:2 F5:2 | "
                        "E5:2 F5:2 E5:2 C5:4 A4:2 | D5:6 r:6 |";
    const char* middle = "A5:4 G5:2 F5:4 A5:2 | G5:4 E5:2 C5:6 | F5:4 E5:2 F5:4 G5:2 | A5:6 E5:6 | "
                         "G5:4 F5:2 E5:4 D5:2 | E5:4 F5:2 E5:4 C5:2 | D5:4 F5:2 A5:4 F5:2 | E5:6 C#5:4 A4:2 |";
    const std::array<const char*, 32> chords{"Dm", "Dm", "C", "Am", "Dm", "G", "C", "Dm",  //
                                             "Dm", "Dm", "C", "Am", "Dm", "G", "C", "Dm",  //
                                             "F",  "C",  "F", "Am", "G",  "Am", "Dm", "A", //
                                             "Dm", "Dm", "C", "Am", "Dm", "G", "C", "Dm"};

    s.line(accordion, 0, tune, 84);
    s.line(accordion, 8 * bar, tune, 78);
    s.line(fiddle, 8 * bar, turns, 74);
    s.line(fiddle, 16 * bar, middle, 86);
    s.line(accordion, 24 * bar, tune, 86);
    s.harmonize(accordion, fiddle, 24 * bar, 32 * bar, kDorian, 2, -6);

    for (int b = 0; b < 32; ++b) {
        const double t = b * bar;
        const std::string_view c = chords[static_cast<std::size_t>(b)];
        // Tuba: root on the first beat, the fifth below on the second; a walk back up at the end.
        const int root = root_in(c, 36);
        if (b == 31) {
            s.line(tuba, t, "D2:4 r:2 A1:4 C#2:2", 88);
        } else {
            s.note(tuba, t, 4, root, 90);
            s.note(tuba, t + 6, 4, root + 7 > 47 ? root - 5 : root + 7, 76);
        }
        // Pizzicato on the off-beats, the accordion's left hand in the middle.
        const std::vector<int> triad = close_chord(c, 50);
        for (double off : {2.0, 4.0, 8.0, 10.0})
            s.notes(pizz, t + off, 2, triad, off == 2.0 || off == 8.0 ? 58 : 48, 0.5);
        if (b >= 8 && b < 24)
            s.notes(reeds, t, bar, close_chord(c, 50), 44, 1.0);
        if (b >= 16 && b < 24) // accordion vamps on the off-beats while the fiddle leads
            for (double off : {2.0, 8.0})
                s.notes(accordion, t + off, 2, triad, 52, 0.6);
        // Drums: a soft heartbeat at first, then a shaker, a tambourine for the middle and the end.
        s.hit(t, drum::kick, b < 8 ? 56 : 66);
        if (b >= 24)
            s.hit(t + 6, drum::kick, 50);
        if (b >= 8)
            for (int e = 0; e < 6; ++e)
                s.hit(t + 2 * e, drum::maracas, e == 0 || e == 3 ? 44 : 28);
        if (b >= 16)
            for (double off : {4.0, 10.0})
                s.hit(t + off, drum::tambourine, b >= 24 ? 46 : 38);
    }
    // Timpani roll into the last verse, and one stroke on its first beat.
    for (int k = 0; k < 12; ++k)
        s.note(timpani, 23 * bar + k, 1, pitch("A1"), 30 + 5 * k, 1.0);
    s.note(timpani, 24 * bar, 6, pitch("D2"), 100, 1.0);
    s.hit(24 * bar, drum::crash, 60);

    Pcm pcm = render_loop(ctx, s, 32, 4);
    write_wav(pcm, ctx.out);
    report(ctx, pcm, true);
}

void match_loop(const Context& ctx)
{
    // Dark and driving, D minor, 2/4 at a crotchet of 150: a semiquaver tick is 4410 frames and a
    // bar 8 ticks (0.8 s); 32 bars make 25.6 s. A harpsichord ostinato over a bowed bass runs all
    // through; the organ enters with a slow line (B), the accordion sings a minor shanty (C), and
    // everyone plays it with the fiddle on top (D), ending on A to fall back into the start.
    // The game plays it up to three times faster, and so higher: the parts sit low.
    Dice dice(ctx.rng);
    Score s(4410, 8, dice);
    enum { harpsichord, organ, bass, strings, accordion, timpani, fiddle };
    s.voice(harpsichord, gm::harpsichord, 86, 40);
    s.voice(organ, gm::church_organ, 74, 84);
    s.voice(bass, gm::contrabass, 110, 60);
    s.voice(strings, gm::tremolo_strings, 70, 30);
    s.voice(accordion, gm::accordion, 104, 70);
    s.voice(timpani, gm::timpani, 90, 58);
    s.voice(fiddle, gm::fiddle, 98, 96);
    s.voice(kDrums, 0, 84, 64);
    const int bar = 8;
    const std::array<const char*, 32> chords{"Dm", "Dm", "Bb", "A", "Dm", "Dm", "Gm", "A",  //
                                             "Dm", "C",  "Bb", "A", "Gm", "Dm", "Bb", "A",  //
                                             "Dm", "Dm", "C",  "C", "Bb", "Gm", "A",  "A",  //
                                             "Dm", "Bb", "Gm", "A", "Dm", "Bb", "A",  "A7"};
    const char* organ_line = "A4:8_ | G4:8_ | F4:6_ E4:2 | E4:8_ | D4:4 Bb4:4 | A4:8_ | G4:4 F4:4 | E4:8_ |";
    const char* tune = "D5:2 D5:1 D5:1 A4:2 D5:2 | F5:2 E5:2 D5:2 C#5:2 | C5:2 C5:1 C5:1 G4:2 C5:2 | "
                       "E5:2 D5:2 C5:2 E5:2 | D5:2 C5:2 Bb4:2 D5:2 | Bb4:2 D5:2 G5:2 F5:2 | E5:3 F5:1 E5:2 D5:2 | "
                       "C#5:4 A4:4 |";
    s.line(organ, 8 * bar, organ_line, 70, 1.0);
    s.line(accordion, 16 * bar, tune, 84);
    s.line(accordion, 24 * bar, tune, 90);
    s.harmonize(accordion, fiddle, 24 * bar, 32 * bar, kMinor, 2, -8);

    for (int b = 0; b < 32; ++b) {
        const double t = b * bar;
        const std::string_view c = chords[static_cast<std::size_t>(b)];
        const std::vector<int> tones = chord(c, 3);
        // Ostinato: root, fifth, octave, fifth, tenth, fifth, octave, fifth, in the low register.
        const int r = root_in(c, 45);
        const int third = tones[1] - tones[0], fifth = tones[2] - tones[0];
        const std::array<int, 8> pattern{r, r + fifth, r + 12, r + fifth, r + 12 + third, r + fifth, r + 12, r + fifth};
        for (int k = 0; k < 8; ++k)
            s.note(harpsichord, t + k, 1, pattern[static_cast<std::size_t>(k)], k % 4 == 0 ? 92 : 74, 0.8);
        // Bowed bass in driving quavers, jumping the octave.
        const int low = root_in(c, 33);
        for (int k = 0; k < 4; ++k)
            s.note(bass, t + 2 * k, 2, k == 2 ? low + 12 : low, k == 0 ? 96 : 78, 0.6);
        if (b >= 8)
            s.notes(strings, t, bar, close_chord(c, 48), b >= 24 ? 70 : 58, 1.0);
        if (b >= 8 && b < 16) // the organ's chords under its line
            s.notes(organ, t, bar, {r, r + third, r + fifth}, 56, 1.0);
        if (b >= 24)
            s.notes(organ, t, bar, close_chord(c, 57), 54, 1.0);
        // Timpani on the downbeats of the outer sections.
        if (b < 8 || b >= 24)
            s.note(timpani, t, 4, root_in(c, 31), b % 2 ? 70 : 88, 1.0);
        // Drums: hats throughout, kick on the beats, the snare's backbeat from the middle on.
        for (int k = 0; k < 8; ++k)
            s.hit(t + k, drum::closed_hat, k % 2 ? 26 : (b >= 16 ? 44 : 36));
        s.hit(t, drum::kick, 92);
        if (b >= 16)
            s.hit(t + 4, drum::kick, 70);
        if (b >= 8 && b < 16)
            s.hit(t + 4, drum::side_stick, 60);
        if (b >= 16)
            s.hit(t + 4, drum::snare, b >= 24 ? 82 : 70);
    }
    // A snare run and a timpani roll hurl the last bar back into the first.
    for (int k = 0; k < 8; ++k) {
        s.hit(31 * bar + k, drum::snare, 50 + 6 * k);
        s.note(timpani, 31 * bar + k, 1, pitch("A1"), 50 + 6 * k, 1.0);
    }
    s.hit(0, drum::crash, 80);
    s.hit(24 * bar, drum::crash, 84);
    s.hit(16 * bar, drum::crash, 64);

    Pcm pcm = render_loop(ctx, s, 32, 4);
    write_wav(pcm, ctx.out);
    report(ctx, pcm, true);
}

namespace {

// Captain Clown Nose: a stout, pompous brass march in D with a trombone that cannot help sliding
// into the last chord, and the tuba's "pom-pom" for a round red nose.
Pcm captain_fanfare(const Context& ctx)
{
    Dice dice(ctx.rng);
    // 2/4 at a crotchet of 120: a semiquaver is 0.125 s.
    Score s(0.125 * kRate, 8, dice);
    enum { trumpet, trombone, tuba, horns, timpani };
    s.voice(trumpet, gm::trumpet, 100, 56);
    s.voice(trombone, gm::trombone, 92, 80);
    s.voice(tuba, gm::tuba, 100, 64);
    s.voice(horns, gm::french_horn, 84, 40);
    s.voice(timpani, gm::timpani, 96, 60);
    s.voice(kDrums, 0, 90, 64);
    for (int k = 0; k < 8; ++k) {
        s.hit(k, drum::snare, 40 + 8 * k);
        s.hit(k + 0.5, drum::snare, 36 + 8 * k);
    }
    s.line(timpani, 0, "A1:1 A1:1 A1:1 A1:1 A1:1 A1:1 A1:1 A1:1", 60, 1.0);
    s.line(trumpet, 8, "A4:1 A4:1 A4:2 D5:4! | F#5:3 E5:1 D5:2 F#5:2 | A5:6! F#5:2 | G5:2 E5:2 C#5:2 E5:2 |", 92);
    s.line(horns, 8, "F#4:1 F#4:1 F#4:2 A4:4 | A4:3 G4:1 F#4:2 A4:2 | D5:6 A4:2 | B4:2 G4:2 E4:2 G4:2 |", 80);
    s.line(trombone, 8, "D3:4 F#3:4 | D3:4 A3:4 | D3:4 F#3:4 | A3:4 C#3:4 |", 80);
    s.line(tuba, 8, "D2:2. A1:2. D2:2. A1:2. | D2:2. A1:2. D2:2. A1:2. | D2:2. A1:2. D2:2. A1:2. | A1:2. E2:2. A1:2. C#2:2. |", 90);
    for (int b = 1; b < 5; ++b) {
        s.hit(8 * b, drum::kick, 80);
        s.hit(8 * b + 4, drum::snare, 64);
    }
    // The slide: the trombone starts two semitones flat and glides up into the final chord.
    const double last = 40;
    s.bend(trombone, last - 0.01, 0);
    for (int k = 1; k <= 12; ++k)
        s.bend(trombone, last + k * 0.25, std::min(8192, k * 8192 / 12));
    s.notes(trumpet, last, 10, {pitch("D5"), pitch("F#5"), pitch("A5")}, 100, 0.95);
    s.notes(horns, last, 10, {pitch("A4"), pitch("D4")}, 90, 0.95);
    s.note(trombone, last, 10, pitch("D3"), 96, 0.95);
    s.note(tuba, last, 10, pitch("D2"), 100, 0.95);
    for (int k = 0; k < 9; ++k)
        s.note(timpani, last + k, 1, pitch("D2"), 60 + 3 * k, 1.0);
    s.hit(last, drum::crash, 100);
    s.hit(last, drum::kick, 100);
    // Pom-pom.
    s.line(tuba, last + 11, "A1:1. D2:1!.", 100);
    s.hit(last + 12, drum::kick, 90);
    return render_once(ctx, s, last + 13, 9.0);
}

// Crabby: a scuttling jig on xylophone with a grumbling bassoon, chromatic runs that go sideways,
// and castanets clacking like claws.
Pcm crab_fanfare(const Context& ctx)
{
    Dice dice(ctx.rng);
    // 6/8 with a quaver of 0.15 s: a semiquaver tick is 0.075 s, a bar 12 ticks.
    Score s(0.075 * kRate, 12, dice);
    enum { xylo, bassoon, pizz, marimba };
    s.voice(xylo, gm::xylophone, 104, 70);
    s.voice(bassoon, gm::bassoon, 100, 54);
    s.voice(pizz, gm::pizzicato, 90, 40);
    s.voice(marimba, gm::marimba, 90, 88);
    s.voice(kDrums, 0, 90, 64);
    const char* tune = "D5:2 E5:2 F5:2 E5:2 D5:2 C#5:2 | D5:2 F5:2 A5:2 G#5:2 A5:4 | B5:2 A5:2 G5:2 F5:2 E5:2 D5:2 | "
                       "C#5:2 D5:2 E5:2 A4:4 r:2 | D5:2 E5:2 F5:2 F#5:2 G5:2 G#5:2 | A5:4. r:2 D6:2!. r:2 D5:2!. | "
                       "D5:2 F#5:2 A5:2 D6:6! |";
    const double end = s.line(xylo, 0, tune, 92);
    s.harmonize(xylo, marimba, 0, 6 * 12, kDorian, -2, -14);
    s.notes(marimba, 6 * 12 + 6, 6, {pitch("F#4"), pitch("A4"), pitch("D5")}, 90);
    const std::array<const char*, 7> chords{"Dm", "Dm", "G", "A", "Dm", "A", "D"};
    for (int b = 0; b < 7; ++b) {
        const double t = b * 12;
        const std::string_view c = chords[static_cast<std::size_t>(b)];
        const int r = root_in(c, 38);
        if (b < 6) {
            s.note(bassoon, t, 2, r, 90, 0.5);
            s.note(bassoon, t + 4, 2, r - 5, 76, 0.5);
            s.note(bassoon, t + 6, 2, r, 86, 0.5);
            s.note(bassoon, t + 10, 2, r - 5, 76, 0.5);
            s.notes(pizz, t + 2, 2, close_chord(c, 55), 60, 0.5);
            s.notes(pizz, t + 8, 2, close_chord(c, 55), 60, 0.5);
        }
        // Claws: a pair of quick clacks on the off-beats.
        s.hit(t + 4, drum::castanets, 80);
        s.hit(t + 5, drum::castanets, 66);
        s.hit(t + 10, drum::castanets, 80);
        s.hit(t + 11, drum::castanets, 66);
        s.hit(t, drum::wood_low, 70);
        s.hit(t + 6, drum::wood_high, 60);
    }
    s.line(bassoon, 72, "A2:2. r:4 D2:6", 96);
    s.hit(78, drum::claves, 100);
    return render_once(ctx, s, end, 9.0);
}

// Fierce Tooth: menace in D minor, low brass stalking over tremolo strings and a timpani roll,
// two snaps of the jaws, then one crushing chord.
Pcm shark_fanfare(const Context& ctx)
{
    Dice dice(ctx.rng);
    // 4/4 at a crotchet of about 115: a semiquaver is 0.13 s, a bar 16 ticks.
    Score s(0.13 * kRate, 16, dice);
    enum { trombones, tuba, strings, horns, hit, timpani };
    s.voice(trombones, gm::trombone, 100, 72);
    s.voice(tuba, gm::tuba, 104, 60);
    s.voice(strings, gm::tremolo_strings, 84, 36);
    s.voice(horns, gm::french_horn, 90, 88);
    s.voice(hit, gm::orchestra_hit, 80, 64);
    s.voice(timpani, gm::timpani, 100, 56);
    s.voice(kDrums, 0, 90, 64);
    s.notes(strings, 0, 32, {pitch("D3"), pitch("A3")}, 70, 1.0);
    for (int k = 0; k < 32; ++k)
        s.note(timpani, k, 1, pitch("D2"), 40 + k, 1.0);
    s.line(trombones, 0, "D3:3 F3:1 Ab3:4 G3:8 | D3:3 F3:1 Bb3:4 A3:6 r:2 |", 96, 0.95);
    s.line(tuba, 0, "D2:3 F2:1 Ab2:4 G2:8 | D2:3 F2:1 Bb2:4 A2:6 r:2 |", 96, 0.95);
    s.line(horns, 16, "r:8 D4:2 F4:2 A4:4 |", 88);
    // The jaws: two snaps, then the chord.
    for (double t : {32.0, 34.0}) {
        s.notes(trombones, t, 1, {pitch("D3"), pitch("Ab3")}, 110, 0.6);
        s.note(tuba, t, 1, pitch("D2"), 110, 0.6);
        s.hit(t, drum::snare, 100);
    }
    const double last = 38;
    s.notes(trombones, last, 12, {pitch("D3"), pitch("F3"), pitch("A3")}, 112, 0.95);
    s.note(tuba, last, 12, pitch("D2"), 112, 0.95);
    s.notes(horns, last, 12, {pitch("D4"), pitch("A4")}, 100, 0.95);
    s.notes(strings, last, 12, {pitch("D2"), pitch("D3"), pitch("F3"), pitch("A3")}, 96, 0.95);
    s.notes(hit, last, 4, {pitch("D3"), pitch("F3"), pitch("A3")}, 110, 1.0);
    s.note(timpani, last, 4, pitch("D2"), 124, 1.0);
    s.hit(last, drum::crash, 110);
    s.hit(last, drum::bass_drum, 120);
    return render_once(ctx, s, last + 12, 9.0);
}

// Pink Star: a cheeky little dance on flute and glockenspiel, a harp sweeping up like a
// twinkle, a mixolydian wink in the last phrase and a high "ping" to finish.
Pcm star_fanfare(const Context& ctx)
{
    Dice dice(ctx.rng);
    // 6/8 with a quaver of 0.2 s: a semiquaver tick is 0.1 s, a bar 12 ticks.
    Score s(0.1 * kRate, 12, dice);
    enum { flute, glock, harp, pizz };
    s.voice(flute, gm::flute, 100, 74);
    s.voice(glock, gm::glockenspiel, 84, 90);
    s.voice(harp, gm::harp, 104, 40);
    s.voice(pizz, gm::pizzicato, 84, 56);
    s.voice(kDrums, 0, 80, 64);
    // The twinkle: a harp sweep up the D major scale.
    const char* sweep = "D4:0.5 E4:0.5 F#4:0.5 G4:0.5 A4:0.5 B4:0.5 C#5:0.5 D5:0.5 E5:0.5 F#5:0.5 G5:0.5 A5:0.5 "
                        "B5:0.5 C#6:0.5 D6:0.5 E6:0.5 F#6:0.5 G6:0.5 A6:1.0";
    s.line(harp, 0, sweep, 80, 1.0);
    s.hit(9, drum::triangle, 70);
    const char* tune = "A5:2 F#5:1 G5:1 A5:2 D6:4 A5:2 | G5:1 G#5:1 A5:4 F#5:2 E5:4 | D5:2 F#5:2 A5:2 C6:2 B5:2 A5:2 |";
    s.line(flute, 12, tune, 86);
    s.line(glock, 12, tune, 60, 0.9, 12);
    const std::array<const char*, 3> chords{"D", "A", "D"};
    for (int b = 0; b < 3; ++b) {
        const double t = 12 + b * 12;
        const std::string_view c = chords[static_cast<std::size_t>(b)];
        s.note(pizz, t, 2, root_in(c, 38), 80, 0.5);
        s.notes(pizz, t + 2, 2, close_chord(c, 55), 56, 0.5);
        s.notes(pizz, t + 4, 2, close_chord(c, 55), 50, 0.5);
        s.note(pizz, t + 6, 2, root_in(c, 38) + 7, 74, 0.5);
        s.notes(pizz, t + 8, 2, close_chord(c, 55), 56, 0.5);
        s.notes(pizz, t + 10, 2, close_chord(c, 55), 50, 0.5);
        s.hit(t + 6, drum::tambourine, 40);
    }
    // The bow: a rolled D major chord, the flute holding the third, then the ping.
    const double last = 48;
    const std::array<const char*, 6> roll{"D3", "A3", "D4", "F#4", "A4", "D5"};
    for (std::size_t k = 0; k < roll.size(); ++k)
        s.note(harp, last + 0.25 * static_cast<double>(k), 10, pitch(roll[k]), 86, 1.0);
    s.note(flute, last, 8, pitch("F#5"), 90, 0.95);
    s.line(glock, last, "D6:2 A5:2 F#6:4", 80, 1.0);
    s.note(glock, last + 10, 6, pitch("D7"), 96, 1.0);
    s.note(pizz, last + 10, 2, pitch("D3"), 90, 0.5);
    s.hit(last, drum::triangle, 90);
    s.hit(last + 10, drum::triangle, 70);
    return render_once(ctx, s, last + 16, 9.0);
}

} // namespace

void crew_fanfare(const Context& ctx, int crew)
{
    Pcm pcm;
    switch (crew) {
    case 1: pcm = captain_fanfare(ctx); break;
    case 2: pcm = crab_fanfare(ctx); break;
    case 3: pcm = shark_fanfare(ctx); break;
    default: pcm = star_fanfare(ctx); break;
    }
    write_mp3(pcm, ctx.out);
    report(ctx, pcm, false);
}

} // namespace assetgen::sounds
