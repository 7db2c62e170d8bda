#pragma once
// Small synthesis kit for the game's sound effects and the tools the music shares with them: mono
// sample buffers at the mixer's rate, chance from the asset's own engine, filters, envelopes,
// loops built on a circular buffer so that they join without a click, and levelling so that no
// effect stands out from the others.
#include "assetgen/Audio.hpp"
#include "assetgen/Manifest.hpp"

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace assetgen::synth {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

using Mono = std::vector<float>;

inline std::size_t frames_of(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kRate)); }
inline double db_to_gain(double db) { return std::pow(10.0, db / 20.0); }

// Every random choice comes from the asset's engine through here, with our own mapping to reals so
// that the output does not depend on the standard library's distributions.
class Dice {
public:
    explicit Dice(std::mt19937& rng) : rng_(rng) {}
    double unit() { return (rng_() >> 8) * (1.0 / 16777216.0); } // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    double bipolar() { return 2 * unit() - 1; }
    int below(int n) { return static_cast<int>(unit() * n); }

private:
    std::mt19937& rng_;
};

// Zero-delay-feedback state-variable filter: stable under fast cutoff sweeps, which most effects use.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    void set(double cutoff, double q);
    Out step(float x);
    float low(float x) { return step(x).low; }
    float high(float x) { return step(x).high; }
    // Band-pass with unity gain at the centre.
    float band(float x) { return step(x).band * static_cast<float>(k_); }

private:
    double g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
    double ic1_ = 0, ic2_ = 0;
};

class OnePole {
public:
    void set(double cutoff) { a_ = 1 - std::exp(-kTau * cutoff / kRate); }
    float low(float x) { return y_ += static_cast<float>(a_) * (x - y_); }
    float high(float x) { return x - low(x); }

private:
    double a_ = 1;
    float y_ = 0;
};

// Attack then exponential decay; t, attack and decay in seconds.
inline double env_ad(double t, double attack, double decay)
{
    if (t < 0)
        return 0;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Raised-cosine step from 0 (x <= 0) to 1 (x >= 1).
inline double smooth01(double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    return 0.5 - 0.5 * std::cos(kPi * x);
}

Mono white(Dice& dice, std::size_t n);

// dst += gain * src starting at `at`, growing dst when needed.
void add(Mono& dst, const Mono& src, std::size_t at, float gain = 1);
// Same into a loop buffer: what passes the end comes back in at the start.
void add_wrapped(Mono& loop, const Mono& src, std::size_t at, float gain = 1);

void fade(Mono& x, double in_seconds, double out_seconds);
void soft_clip(Mono& x, double drive);
// Cuts the silent tail (below -70 dBFS) and fades the last few milliseconds.
void trim_tail(Mono& x);

// Runs a filter over a loop buffer as if it had always been looping: a first pass warms the
// filter's state up, the second writes, so the state at the end matches the one at the start.
template <class Step> void filter_wrapped(Mono& loop, Step&& step)
{
    for (float x : loop)
        step(x);
    for (float& x : loop)
        x = step(x);
}

// Loudness as the loudest 50 ms window's RMS of the ear-weighted signal, in dB: what the ear
// takes from a short effect.
double loudness_db(const Mono& x);
double peak_db(const Mono& x);
// Brings the loudness to target_db, then limits the peaks to ceiling with a smooth gain curve.
void level(Mono& x, double target_db, float ceiling = 0.94f);

Pcm to_pcm(const Mono& left, const Mono& right);
inline Pcm to_pcm(const Mono& mono) { return to_pcm(mono, mono); }

// A small hall (the Freeverb layout: parallel damped combs, then allpasses) added to a stereo
// buffer. For a loop it runs twice over the buffer, so the tail of the end rings into the start.
void add_reverb(Pcm& pcm, double room, double damp, double wet, bool looped);

// The largest step between the last frame and the first compared with the largest steps between
// neighbouring frames just inside both ends: a loop that joins cleanly has jump <= typical.
struct Join {
    double jump = 0, typical = 0;
};
Join join_of(const Pcm& pcm);
// Stops the generation when a loop would click at its join: better no build than a broken loop.
void require_clean_join(const Context& ctx, const Pcm& pcm);

// One line per written sound: length, loudness, peak and, for loops, the join.
void report(const Context& ctx, const Pcm& pcm, bool loop);

} // namespace assetgen::synth
