// Sound effects synthesised from noise, oscillators and filters. Every random choice comes from the
// asset's own engine, so each file is the same on every run.
#include "assetgen/areas/audio_makers.hpp"
#include "assetgen/areas/audio_synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace assetgen::sounds {

using namespace synth;

namespace {

// The effects are levelled to one loudness; `intent_db` sets a sound apart on purpose (the surf is
// an ambience, the error buzz repeats every frame). The game multiplies each effect by a factor and
// by the player's effect volume, clamped to full: with the shipped volume of 0.7, a factor of 1.5 is
// heard only 1.43 times louder, so the compensation uses the clamped product.
constexpr double kEffectLoudness = -13.0;
constexpr double kShippedEffectVolume = 0.7;

double compensation_db(double factor)
{
    const double heard = std::min(factor * kShippedEffectVolume, 1.0) / kShippedEffectVolume;
    return -20 * std::log10(heard);
}

void finish(const Context& ctx, Mono x, double intent_db, double factor)
{
    trim_tail(x);
    level(x, kEffectLoudness + intent_db + compensation_db(factor));
    const Pcm pcm = to_pcm(x);
    write_wav(pcm, ctx.out);
    report(ctx, pcm, false);
}

// Loops get one gain for the whole buffer: a limiter would break the join.
void finish_loop(const Context& ctx, Mono left, Mono right, double intent_db, double factor)
{
    Mono mid(left.size());
    for (std::size_t i = 0; i < mid.size(); ++i)
        mid[i] = 0.5f * (left[i] + right[i]);
    double gain = db_to_gain(kEffectLoudness + intent_db + compensation_db(factor) - loudness_db(mid));
    const double top = std::max(db_to_gain(peak_db(left)), db_to_gain(peak_db(right))) * gain;
    if (top > 0.94)
        gain *= 0.94 / top;
    for (float& s : left)
        s *= static_cast<float>(gain);
    for (float& s : right)
        s *= static_cast<float>(gain);
    const Pcm pcm = to_pcm(left, right);
    require_clean_join(ctx, pcm);
    write_wav(pcm, ctx.out);
    report(ctx, pcm, true);
}

// x[i] = f(t) for t from 0 over `seconds`, in order, so f may keep filter and phase state.
template <class F> Mono make(double seconds, F&& f)
{
    Mono x(frames_of(seconds));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(f(static_cast<double>(i) / kRate));
    return x;
}

// A sine whose frequency may change every sample, keeping its phase continuous.
class Osc {
public:
    explicit Osc(double phase = 0) : phase_(phase) {}
    double sine(double freq)
    {
        const double v = std::sin(phase_);
        phase_ = std::fmod(phase_ + kTau * freq / kRate, kTau);
        return v;
    }
    // A plain saw: the buzzes that use it are low and filtered afterwards, so its aliasing stays
    // out of earshot.
    double saw(double freq)
    {
        const double v = phase_ / kPi - 1;
        phase_ = std::fmod(phase_ + kTau * freq / kRate, kTau);
        return v;
    }

private:
    double phase_;
};

// Decaying partials (frequency, decay in seconds, amplitude) struck at t = 0: wood, metal, bells.
struct Mode {
    double freq, decay, amp;
};
Mono struck(const std::vector<Mode>& modes, double seconds, double attack = 0.0004)
{
    std::vector<Osc> osc(modes.size());
    return make(seconds, [&](double t) {
        double v = 0;
        for (std::size_t m = 0; m < modes.size(); ++m)
            v += modes[m].amp * env_ad(t, attack, modes[m].decay) * osc[m].sine(modes[m].freq);
        return v;
    });
}

enum class Pass { low, band, high };

// Filtered noise under an envelope; cutoff(t) and env(t) are functions of time. The band-pass has
// unity gain at its centre.
template <class Cut, class Env>
Mono noise_band(Dice& dice, double seconds, double q, Cut&& cutoff, Env&& env, Pass pass)
{
    Svf f;
    return make(seconds, [&](double t) {
        f.set(cutoff(t), q);
        const Svf::Out o = f.step(static_cast<float>(dice.bipolar()));
        const double v = pass == Pass::low ? o.low : pass == Pass::band ? o.band / q : o.high;
        return v * env(t);
    });
}

// Short bursts of grit scattered in time, denser at the start: dirt and splinters settling.
Mono debris(Dice& dice, double seconds, int count, double lo_hz, double hi_hz, double spread)
{
    Mono out(frames_of(seconds), 0.0f);
    for (int i = 0; i < count; ++i) {
        const double u = dice.unit();
        const double at = spread * u * u;
        const double centre = dice.range(lo_hz, hi_hz);
        const double amp = dice.range(0.3, 1.0) * (1 - 0.7 * u);
        const double decay = dice.range(0.002, 0.006);
        const Mono tick = noise_band(
            dice, 0.03, 2.5, [&](double) { return centre; }, [&](double t) { return amp * env_ad(t, 0.0003, decay); }, Pass::band);
        add(out, tick, frames_of(at));
    }
    out.resize(frames_of(seconds));
    return out;
}

Mono sum(std::initializer_list<std::pair<const Mono*, double>> parts)
{
    Mono out;
    for (const auto& [m, g] : parts)
        add(out, *m, 0, static_cast<float>(g));
    return out;
}

} // namespace

void rifle_shot(const Context& ctx, double factor)
{
    // Fired up to once a frame: a hard crack, a short woody body and almost no tail, so that a
    // stream of shots stays a rattle instead of a wash and does not hold many mixing channels.
    Dice dice(ctx.rng);
    const double len = 0.12;
    const Mono crack = noise_band(
        dice, len, 0.7, [](double) { return 2500.0; }, [](double t) { return env_ad(t, 0.0002, 0.004); }, Pass::high);
    const Mono body = noise_band(
        dice, len, 0.9, [](double t) { return 450 + 3800 * std::exp(-t / 0.018); },
        [](double t) { return env_ad(t, 0.0008, 0.032); }, Pass::low);
    Osc o;
    const Mono thump = make(len, [&](double t) { return env_ad(t, 0.0006, 0.02) * o.sine(80 + 160 * std::exp(-t / 0.01)); });
    const Mono ring = noise_band(
        dice, len, 4, [](double) { return 1150.0; }, [](double t) { return env_ad(t, 0.001, 0.035); }, Pass::band);
    Mono x = sum({{&crack, 1.0}, {&body, 1.3}, {&thump, 0.9}, {&ring, 0.35}});
    soft_clip(x, 2.2);
    fade(x, 0, 0.025);
    finish(ctx, std::move(x), 0.0, factor);
}

void bullet_impact(const Context& ctx, double factor)
{
    // A bullet striking sand and rock: a smack, a dull thud and a few grains thrown up.
    Dice dice(ctx.rng);
    const double len = 0.22;
    const Mono smack = noise_band(
        dice, len, 1.1, [](double) { return 1900.0; }, [](double t) { return env_ad(t, 0.0004, 0.012); }, Pass::band);
    const Mono dirt = noise_band(
        dice, len, 0.8, [](double t) { return 500 + 2500 * std::exp(-t / 0.03); },
        [](double t) { return env_ad(t, 0.001, 0.05); }, Pass::low);
    Osc o;
    const Mono thud = make(len, [&](double t) { return env_ad(t, 0.0008, 0.045) * o.sine(70 + 160 * std::exp(-t / 0.008)); });
    const Mono grit = debris(dice, len, 9, 2000, 6000, 0.15);
    Mono x = sum({{&smack, 1.0}, {&dirt, 1.1}, {&thud, 0.9}, {&grit, 0.35}});
    soft_clip(x, 1.8);
    fade(x, 0, 0.04);
    finish(ctx, std::move(x), -1.0, factor);
}

void grenade_launch(const Context& ctx, double factor)
{
    // The launcher's "thoonk": a pop from the tube, a low thump, the tube ringing and the grenade
    // whooshing away.
    Dice dice(ctx.rng);
    const double len = 0.75;
    const Mono pop = noise_band(
        dice, len, 0.7, [](double) { return 900.0; }, [](double t) { return env_ad(t, 0.0004, 0.007); }, Pass::high);
    Osc o;
    const Mono thump = make(len, [&](double t) { return env_ad(t, 0.002, 0.07) * o.sine(48 + 95 * std::exp(-t / 0.03)); });
    const Mono ring = struck({{318, 0.12, 0.35}, {745, 0.08, 0.22}, {1296, 0.05, 0.14}, {2113, 0.03, 0.08}}, len, 0.001);
    const Mono whoosh = noise_band(
        dice, len, 2.2, [](double t) { return 450 * std::pow(2.0, 2.4 * std::min(t, 0.5) / 0.5); },
        [](double t) { return smooth01((t - 0.01) / 0.06) * std::exp(-t / 0.17); }, Pass::band);
    const Mono hiss = noise_band(
        dice, len, 0.7, [](double) { return 3500.0; }, [](double t) { return env_ad(t, 0.002, 0.06); }, Pass::high);
    Mono x = sum({{&pop, 0.9}, {&thump, 1.0}, {&ring, 0.5}, {&whoosh, 3.0}, {&hiss, 0.3}});
    soft_clip(x, 1.6);
    finish(ctx, std::move(x), 0.0, factor);
}

namespace {

// An explosion: `size` 1 is a grenade, smaller is tighter and brighter.
Mono blast(Dice& dice, double size, double len, int grit)
{
    const Mono crack = noise_band(
        dice, len, 0.7, [](double) { return 1300.0; }, [](double t) { return env_ad(t, 0.0003, 0.007); }, Pass::high);
    const Mono boom = noise_band(
        dice, len, 0.75, [&](double t) { return 85 / size + 2200 * std::exp(-t / (0.05 * size)); },
        [&](double t) { return env_ad(t, 0.003, 0.33 * size); }, Pass::low);
    Osc o;
    const Mono sub = make(len, [&](double t) {
        return env_ad(t, 0.004, 0.24 * size) * o.sine(30 / size + 75 * std::exp(-t / (0.05 * size)));
    });
    // Brown noise, slowly wavering, for the rumble that rolls on after the bang.
    double brown = 0;
    Svf rumble_filter, waver_filter;
    rumble_filter.set(170, 0.7);
    waver_filter.set(9, 0.6);
    const Mono rumble = make(len, [&](double t) {
        brown = 0.985 * brown + 0.15 * dice.bipolar();
        const double waver = 0.6 + 2.5 * waver_filter.low(static_cast<float>(dice.bipolar()));
        return rumble_filter.low(static_cast<float>(brown)) * waver * smooth01(t / 0.04) * std::exp(-t / (0.65 * size));
    });
    const Mono bits = debris(dice, len, grit, 1500, 5500, 1.0 * size);
    Mono x = sum({{&crack, 0.8}, {&boom, 1.7}, {&sub, 1.0}, {&rumble, 0.9}, {&bits, 0.3}});
    soft_clip(x, 2.4);
    fade(x, 0, 0.15);
    return x;
}

} // namespace

void grenade_explosion(const Context& ctx, double factor)
{
    Dice dice(ctx.rng);
    finish(ctx, blast(dice, 1.0, 1.9, 45), 1.0, factor);
}

void cannon_blast(const Context& ctx, double factor)
{
    // Shields bursting and the "start the match" button: a cannon's bark, shorter than a grenade.
    Dice dice(ctx.rng);
    finish(ctx, blast(dice, 0.62, 1.2, 18), 0.0, factor);
}

void launcher_charge_loop(const Context& ctx, double factor)
{
    // A tone that seems to rise for ever (octave-spaced partials gliding up under a fixed bell of
    // loudness) with a ratchet clicking over it: the spring winding tighter while the key is held.
    // One loop is one second, about a full charge. Every partial ends the loop where the next one
    // up began, with matching phase, so the join is exact.
    Dice dice(ctx.rng);
    const double period = 1.0;
    const std::size_t n = frames_of(period);
    const int partials = 7;
    const double base = 55;
    const std::array<double, 2> series{1.0, 1.5}; // octaves, and fifths above them for bite
    Mono loop(n, 0.0f);
    for (std::size_t s = 0; s < series.size(); ++s) {
        std::vector<double> start(partials);
        for (int k = 1; k < partials; ++k)
            start[k] = std::fmod(start[k - 1] + kTau * base * series[s] * std::pow(2.0, k - 1) * period / std::log(2.0), kTau);
        for (int k = 0; k < partials; ++k) {
            const double f0 = base * series[s] * std::pow(2.0, k);
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double pos = k + t / period;
                const double weight = 0.5 - 0.5 * std::cos(kTau * pos / partials);
                const double phase = start[k] + kTau * f0 * period * (std::pow(2.0, t / period) - 1) / std::log(2.0);
                loop[i] += static_cast<float>((s == 0 ? 1.0 : 0.3) * weight * weight * std::sin(phase));
            }
        }
    }
    // Tremolo: 16 whole cycles per loop.
    for (std::size_t i = 0; i < n; ++i)
        loop[i] *= static_cast<float>(0.78 + 0.22 * std::sin(kTau * 16 * static_cast<double>(i) / n));
    const int clicks = 10;
    for (int c = 0; c < clicks; ++c) {
        const double accent = c % 2 ? 0.7 : 1.0;
        const Mono tick = noise_band(
            dice, 0.03, 3, [](double) { return 3200.0; }, [](double t) { return env_ad(t, 0.0002, 0.003); }, Pass::band);
        const Mono knock = struck({{880, 0.008, 0.6}, {2010, 0.004, 0.3}}, 0.03);
        add_wrapped(loop, tick, n * c / clicks, static_cast<float>(0.9 * accent));
        add_wrapped(loop, knock, n * c / clicks, static_cast<float>(0.5 * accent));
    }
    Mono right = loop;
    finish_loop(ctx, std::move(loop), std::move(right), -2.0, factor);
}

namespace {

// One combustion of a small two-stroke engine: an exhaust pop ringing the saw's body.
Mono engine_pulse(Dice& dice, double amp, double brightness)
{
    const double len = 0.03;
    const Mono pop = noise_band(
        dice, len, 1.4, [](double) { return 190.0; }, [](double t) { return env_ad(t, 0.0004, 0.006); }, Pass::band);
    const Mono body = struck({{138 * dice.range(0.97, 1.03), 0.009, 0.8},
                              {610 * dice.range(0.97, 1.03), 0.004, 0.35 * brightness},
                              {1790, 0.002, 0.2 * brightness}},
                             len, 0.0006);
    const Mono rattle = noise_band(
        dice, len, 2, [](double) { return 3800.0; }, [](double t) { return env_ad(t, 0.0005, 0.008); }, Pass::band);
    Mono x = sum({{&pop, 1.2}, {&body, 1.0}, {&rattle, 0.25 * brightness}});
    for (float& s : x)
        s *= static_cast<float>(amp);
    return x;
}

// Idle firing rate in pulses per loop of 1.2 s, one engine note per crew.
int idle_pulses(int crew)
{
    constexpr std::array<int, 4> pulses{54, 60, 48, 66}; // 45, 50, 40 and 55 Hz
    return pulses[static_cast<std::size_t>(std::clamp(crew, 1, 4) - 1)];
}

} // namespace

void chainsaw_idle_loop(const Context& ctx, double factor, int crew)
{
    // A rusty two-stroke idling: pulses at a steady rate, each a little early or late, weaker or
    // stronger, now and then a misfire, and the odd tick of a loose chain. Pulses are placed on a
    // circular buffer and the filter runs over it as a loop, so the join is seamless.
    Dice dice(ctx.rng);
    const double period = 1.2;
    const std::size_t n = frames_of(period);
    const int pulses = idle_pulses(crew);
    Mono loop(n, 0.0f);
    for (int p = 0; p < pulses; ++p) {
        const double jitter = dice.range(-0.05, 0.05);
        const bool misfire = dice.unit() < 0.07;
        const double amp = misfire ? 0.3 : dice.range(0.7, 1.0);
        const auto at = static_cast<std::size_t>((p + jitter + pulses) * static_cast<double>(n) / pulses) % n;
        add_wrapped(loop, engine_pulse(dice, amp, 1.0), at);
    }
    for (int k = 0; k < 7; ++k) {
        const Mono tick = struck({{dice.range(2200, 2600), 0.015, 0.5}, {dice.range(3500, 4100), 0.01, 0.3}}, 0.06);
        add_wrapped(loop, tick, static_cast<std::size_t>(dice.unit() * n), static_cast<float>(dice.range(0.1, 0.25)));
    }
    Svf tone;
    tone.set(4200, 0.6);
    filter_wrapped(loop, [&](float x) { return tone.low(x); });
    for (float& s : loop)
        s = static_cast<float>(std::tanh(2.0 * s));
    Mono right = loop;
    finish_loop(ctx, std::move(loop), std::move(right), -3.0, factor);
}

void chainsaw_bite(const Context& ctx, double factor, int crew)
{
    // The throttle opens as the chain bites: the engine climbs to a scream, the teeth grind and
    // the chain squeals, then it drops back towards idle.
    Dice dice(ctx.rng);
    const double len = 0.8;
    const double idle = idle_pulses(crew) / 1.2;
    const std::size_t n = frames_of(len);
    Mono x(n, 0.0f);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double rev = smooth01(t / 0.12) * (1 - smooth01((t - 0.52) / 0.25));
        phase += idle * (1 + 1.6 * rev) / kRate;
        if (phase >= 1) {
            phase -= 1;
            add(x, engine_pulse(dice, 0.8 + 0.2 * rev, 1 + rev), i);
        }
    }
    x.resize(n);
    const auto cut_env = [](double t) { return smooth01(t / 0.03) * (1 - smooth01((t - 0.45) / 0.2)); };
    // Teeth: noise chopped at the tooth rate.
    Osc teeth;
    Mono grind = noise_band(
        dice, len, 3, [](double t) { return 2100 + 500 * std::sin(kTau * 3 * t); }, cut_env, Pass::band);
    for (std::size_t i = 0; i < grind.size(); ++i)
        grind[i] *= static_cast<float>(0.55 + 0.45 * teeth.sine(190));
    // Squeal: a detuned pair of saws with a wobble, filtered to a metallic band.
    Osc s1, s2, wob;
    Svf squeal_filter;
    squeal_filter.set(1400, 4);
    const Mono squeal = make(len, [&](double t) {
        const double f = 930 * (1 + 0.012 * wob.sine(7));
        return cut_env(t) * squeal_filter.band(static_cast<float>(s1.saw(f) + s2.saw(f * 1.007)));
    });
    const Mono crunch = noise_band(
        dice, len, 0.8, [](double) { return 1600.0; }, [](double t) { return env_ad(t, 0.001, 0.035); }, Pass::low);
    const Mono chips = debris(dice, len, 16, 1800, 5000, 0.5);
    Mono all = sum({{&x, 1.0}, {&grind, 0.7}, {&squeal, 0.5}, {&crunch, 0.8}, {&chips, 0.25}});
    soft_clip(all, 2.5);
    fade(all, 0, 0.1);
    finish(ctx, std::move(all), 0.0, factor);
}

void splash(const Context& ctx, double factor)
{
    // A body hitting the sea: a slap, the water closing over it with a rising "bloop", a spray of
    // droplets and bubbles rising after it.
    Dice dice(ctx.rng);
    const double len = 1.6;
    const Mono slap = noise_band(
        dice, len, 0.7, [](double t) { return 900 + 2800 * std::exp(-t / 0.02); },
        [](double t) { return env_ad(t, 0.001, 0.035); }, Pass::low);
    Osc plunge_osc;
    const Mono plunge = make(len, [&](double t) {
        return env_ad(t - 0.015, 0.006, 0.07) * plunge_osc.sine(140 + 360 * (1 - std::exp(-t / 0.06)));
    });
    Svf drops;
    drops.set(35, 0.7);
    const Mono spray_raw = noise_band(
        dice, len, 0.6, [](double) { return 2300.0; },
        [](double t) { return smooth01(t / 0.025) * std::exp(-t / 0.28); }, Pass::high);
    Mono spray(spray_raw.size());
    for (std::size_t i = 0; i < spray.size(); ++i)
        spray[i] = spray_raw[i] * std::min(1.6f, 0.35f + 9 * std::abs(drops.low(static_cast<float>(dice.bipolar()))));
    const Mono wash = noise_band(
        dice, len, 0.7, [](double t) { return 700 - 300 * std::min(t, 1.0); },
        [](double t) { return smooth01(t / 0.08) * std::exp(-t / 0.4); }, Pass::low);
    Mono bubbles(frames_of(len), 0.0f);
    for (int b = 0; b < 26; ++b) {
        const double u = dice.unit();
        const double at = 0.05 + 1.0 * std::pow(u, 1.4);
        const double f0 = dice.range(450, 900) * (1 + 0.8 * u);
        const double decay = dice.range(0.012, 0.03);
        const double amp = dice.range(0.4, 1.0) * (1 - 0.6 * u);
        Osc o;
        const Mono blip = make(0.12, [&](double t) { return amp * env_ad(t, 0.001, decay) * o.sine(f0 * (1 + 6 * t)); });
        add(bubbles, blip, frames_of(at));
    }
    bubbles.resize(frames_of(len));
    Mono x = sum({{&slap, 1.2}, {&plunge, 0.7}, {&spray, 0.55}, {&wash, 0.8}, {&bubbles, 0.35}});
    soft_clip(x, 1.5);
    fade(x, 0, 0.2);
    finish(ctx, std::move(x), 0.0, factor);
}

void surf_loop(const Context& ctx, double factor)
{
    // Soft surf on the island's shore: three waves in twelve seconds, each swelling, breaking and
    // drawing back in foam, over a low wash. Waves are added on a circular buffer and the wash is
    // filtered as a loop, so the sea never stops at the join. Left and right share most of their
    // noise, enough to sound wide without a hole in the middle.
    Dice dice(ctx.rng);
    const double period = 12.0;
    const std::size_t n = frames_of(period);
    std::array<Mono, 2> side{Mono(n, 0.0f), Mono(n, 0.0f)};
    const std::array<double, 3> arrivals{0.3, 4.4, 8.1};
    for (double arrival : arrivals) {
        const double at = arrival + dice.range(-0.3, 0.3);
        const double crest = dice.range(2.0, 2.6);
        const double size = dice.range(0.75, 1.0);
        const double wave_len = 7.0;
        const Mono common = white(dice, frames_of(wave_len));
        for (auto& out : side) {
            const Mono own = white(dice, frames_of(wave_len));
            Svf body, foam;
            std::size_t i = 0;
            const Mono wave = make(wave_len, [&](double t) {
                const float src = 0.75f * common[i] + 0.45f * own[i];
                ++i;
                const double swell = t < crest ? std::pow(smooth01(t / crest), 2) : std::exp(-(t - crest) / 1.4);
                body.set(t < crest ? 250 + 1500 * smooth01(t / crest) : 400 + 1350 * std::exp(-(t - crest) / 1.2), 0.6);
                foam.set(3800, 0.5);
                const double fizz = t < crest ? 0 : smooth01((t - crest) / 0.15) * std::exp(-(t - crest) / 1.8);
                const double tail = 1 - smooth01((t - wave_len + 0.8) / 0.8);
                return size * tail * (swell * body.low(src) + 0.22 * fizz * foam.high(src));
            });
            add_wrapped(out, wave, frames_of(at));
        }
    }
    for (auto& out : side) {
        Mono bed = white(dice, n);
        Svf low;
        low.set(320, 0.6);
        double brown = 0;
        filter_wrapped(bed, [&](float x) {
            brown = 0.97 * brown + x;
            return low.low(static_cast<float>(brown * 0.12));
        });
        add(out, bed, 0, 0.18f);
    }
    finish_loop(ctx, std::move(side[0]), std::move(side[1]), -12.0, factor);
}

void pirate_grunt(const Context& ctx, double factor)
{
    // "Arrgh!": a glottal buzz shaped by vowel formants, its pitch jumping up on the blow and
    // falling off in a growl, the vowel closing towards an "r". Short, because a stream of rifle
    // bullets can draw one from every hit.
    Dice dice(ctx.rng);
    const double len = 0.34;
    struct Vowel {
        double f[4];
    };
    const Vowel ah{{780, 1220, 2550, 3400}}, arr{{560, 1180, 1650, 3100}};
    const double gains[4] = {1.0, 0.7, 0.35, 0.2};
    const double widths[4] = {90, 110, 150, 220};
    std::array<Svf, 4> formant;
    Svf jitter_filter, breath_filter;
    jitter_filter.set(30, 0.7);
    breath_filter.set(1400, 0.8);
    OnePole tilt;
    tilt.set(1800);
    Osc glottis, fry;
    const Mono x = make(len, [&](double t) {
        const double pitch = (t < 0.03 ? 150 + 75 * smooth01(t / 0.03) : 225 - 110 * smooth01((t - 0.03) / 0.27)) *
                             (1 + 0.3 * jitter_filter.low(static_cast<float>(dice.bipolar())));
        // The buzz of the vocal folds, its highs rolled off as in a real voice, roughened into a
        // growl (every other pulse weaker) as the breath runs out.
        const double growl = 1 - 0.55 * smooth01((t - 0.13) / 0.1) * (0.5 + 0.5 * fry.sine(pitch * 0.5));
        const double breath =
            breath_filter.band(static_cast<float>(dice.bipolar())) * (0.35 + 0.5 * smooth01((t - 0.21) / 0.07));
        const double src = tilt.low(static_cast<float>(glottis.saw(pitch) * growl)) * 3 + breath * 0.4;
        const double close = smooth01((t - 0.12) / 0.12);
        double v = 0;
        for (std::size_t k = 0; k < formant.size(); ++k) {
            const double f = ah.f[k] + (arr.f[k] - ah.f[k]) * close;
            formant[k].set(f, f / widths[k]);
            v += gains[k] * formant[k].band(static_cast<float>(src));
        }
        return v * smooth01(t / 0.02) * (1 - smooth01((t - 0.2) / 0.13));
    });
    Mono y = x;
    soft_clip(y, 1.8);
    finish(ctx, std::move(y), 0.0, factor);
}

void plank_click(const Context& ctx, double factor)
{
    // A wooden plank knocked and settling back: a dry "tok" with a softer rebound.
    Dice dice(ctx.rng);
    const double len = 0.18;
    const Mono tick = noise_band(
        dice, len, 0.7, [](double) { return 2600.0; }, [](double t) { return env_ad(t, 0.0002, 0.0015); }, Pass::high);
    const Mono knock = struck({{262, 0.04, 1.0}, {618, 0.026, 0.6}, {1163, 0.016, 0.4}, {2080, 0.008, 0.25}}, len);
    const Mono rebound = struck({{301, 0.02, 0.5}, {705, 0.014, 0.35}, {1390, 0.008, 0.2}}, len - 0.035);
    Mono x = sum({{&tick, 0.6}, {&knock, 1.0}});
    add(x, rebound, frames_of(0.035), 0.45f);
    x.resize(frames_of(len));
    finish(ctx, std::move(x), -2.0, factor);
}

namespace {

// A small bell: a fundamental with a few slightly stretched partials.
Mono bell(double freq, double decay, double len)
{
    return struck({{freq, decay, 1.0}, {freq * 2.01, decay * 0.6, 0.35}, {freq * 3.02, decay * 0.35, 0.12}, {freq * 4.17, decay * 0.2, 0.06}},
                  len, 0.0015);
}

} // namespace

void key_accepted(const Context& ctx, double factor)
{
    // A key clacks into place and two bright notes rise a fourth: taken.
    Dice dice(ctx.rng);
    const double len = 0.5;
    const Mono clack = struck({{1900, 0.006, 0.6}, {3300, 0.004, 0.35}}, 0.05);
    Mono x = clack;
    add(x, bell(880, 0.12, len), frames_of(0.015), 0.8f);
    add(x, bell(1174.66, 0.2, len), frames_of(0.1), 0.9f);
    const Mono air = noise_band(
        dice, 0.02, 0.7, [](double) { return 4000.0; }, [](double t) { return env_ad(t, 0.0002, 0.002); }, Pass::high);
    add(x, air, 0, 0.3f);
    x.resize(frames_of(len));
    finish(ctx, std::move(x), -2.0, factor);
}

void key_refused(const Context& ctx, double factor)
{
    // Two low, sour notes going down: "nuh-uh". Each is a pair of slightly detuned square-ish
    // tones, so they beat against each other.
    Dice dice(ctx.rng);
    const double len = 0.42;
    auto note = [&](double f, double dur) {
        Osc a, b;
        Svf tone;
        tone.set(1300, 0.8);
        return make(dur + 0.06, [&, f, dur](double t) {
            const double sq = std::tanh(4 * a.sine(f)) + std::tanh(4 * b.sine(f * 1.012));
            const double env = smooth01(t / 0.004) * (1 - smooth01((t - dur) / 0.05)) * (1 - 0.3 * t / dur);
            return env * tone.low(static_cast<float>(sq));
        });
    };
    Mono x = note(233.08, 0.1);
    add(x, note(164.81, 0.18), frames_of(0.14));
    const Mono thunk = noise_band(
        dice, 0.03, 0.8, [](double) { return 900.0; }, [](double t) { return env_ad(t, 0.0004, 0.006); }, Pass::low);
    add(x, thunk, 0, 0.4f);
    x.resize(frames_of(len));
    finish(ctx, std::move(x), -2.0, factor);
}

void error_buzz(const Context& ctx, double factor)
{
    // Played every frame while a refused key stays held, so it is short and kept below the others:
    // held, it becomes a steady low buzz instead of a barrage.
    Dice dice(ctx.rng);
    const double len = 0.11;
    Osc a, b;
    Svf tone;
    tone.set(1600, 0.9);
    const Mono x = make(len, [&](double t) {
        const double env = smooth01(t / 0.003) * (1 - smooth01((t - 0.075) / 0.03));
        return env * tone.low(static_cast<float>(a.saw(98) + b.saw(103.5) + 0.05 * dice.bipolar()));
    });
    finish(ctx, x, -5.0, factor);
}

void owl_hoot(const Context& ctx, double factor)
{
    // An owl in the palm: "hoo ... hu-hu-hoooo", a soft breathy tone with a quaver on the last
    // note, and the echo of the cove behind it.
    Dice dice(ctx.rng);
    struct Hoot {
        double at, dur, f_start, f_peak, f_end, quaver;
    };
    const std::array<Hoot, 4> hoots{{{0.0, 0.5, 370, 410, 385, 0},
                                     {0.85, 0.13, 390, 400, 385, 0},
                                     {1.03, 0.13, 395, 405, 388, 0},
                                     {1.22, 0.8, 385, 415, 350, 1}}};
    Mono dry;
    for (const Hoot& h : hoots) {
        Osc o, wobble;
        Svf breath;
        breath.set(h.f_peak * 2.2, 1.5);
        const Mono hoot = make(h.dur + 0.08, [&](double t) {
            const double u = std::min(t / h.dur, 1.0);
            const double f = u < 0.3 ? h.f_start + (h.f_peak - h.f_start) * smooth01(u / 0.3)
                                     : h.f_peak + (h.f_end - h.f_peak) * smooth01((u - 0.3) / 0.7);
            const double q = h.quaver ? 1 - 0.35 * smooth01((u - 0.25) / 0.2) * (0.5 + 0.5 * wobble.sine(22)) : 1;
            const double env = smooth01(t / 0.04) * (1 - smooth01((t - h.dur + 0.02) / 0.1)) * q;
            const double s = o.sine(f);
            const double tone = s + 0.12 * (2 * s * s - 1) + 0.2 * breath.band(static_cast<float>(dice.bipolar()));
            return env * tone;
        });
        add(dry, hoot, frames_of(h.at));
    }
    // The cove answers: a few damped echoes.
    Mono x = dry;
    x.resize(dry.size() + frames_of(0.9), 0.0f);
    const std::array<std::pair<double, double>, 3> echoes{{{0.19, 0.14}, {0.41, 0.07}, {0.66, 0.03}}};
    for (const auto& [delay, gain] : echoes) {
        Svf damp;
        damp.set(1500, 0.7);
        Mono e(dry.size());
        for (std::size_t i = 0; i < dry.size(); ++i)
            e[i] = damp.low(dry[i]);
        add(x, e, frames_of(delay), static_cast<float>(gain));
    }
    fade(x, 0, 0.3);
    finish(ctx, std::move(x), -1.0, factor);
}

} // namespace assetgen::sounds
