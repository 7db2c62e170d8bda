/*
 * Synthesis code here works on mono float buffers: noise and filters supply material, mixing,
 * fading and clipping shape it, and level sets its loudness under a ceiling. to_pcm then
 * interleaves two such buffers into stereo, on which the reverb, the loop check and the printed
 * report operate. Filters and reverb delays carry state from one sample to the next, so samples
 * must go through in time order, with a separate filter for each signal.
 */
#include "assetgen/areas/audio_synth.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace assetgen::synth {

void Svf::set(double cutoff, double q)
{
    // The tangent below runs to infinity at half the sample rate, so the cutoff stops at 0.45 of
    // it. The floor on q likewise keeps k_ finite, at most 20.
    cutoff = std::clamp(cutoff, 10.0, 0.45 * kRate);
    g_ = std::tan(kPi * cutoff / kRate);
    k_ = 1 / std::max(q, 0.05);
    a1_ = 1 / (1 + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

Svf::Out Svf::step(float x)
{
    // One solve yields low, band and high outputs together. ic1_ and ic2_ are the only memory, and
    // set leaves them alone, so the cutoff can move between samples without restarting the filter.
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(x - k_ * v1 - v2)};
}

Mono white(Dice& dice, std::size_t n)
{
    Mono x(n);
    for (float& s : x)
        s = static_cast<float>(dice.bipolar());
    return x;
}

void add(Mono& dst, const Mono& src, std::size_t at, float gain)
{
    // Mixing past the end lengthens dst with silence first: 50 samples added at 80 to a buffer of
    // 100 make it 130 long.
    if (dst.size() < at + src.size())
        dst.resize(at + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[at + i] += gain * src[i];
}

void add_wrapped(Mono& loop, const Mono& src, std::size_t at, float gain)
{
    // The tail folds back to the start: with a loop of 100, 30 samples placed at 90 put their last
    // 20 on positions 0 to 19. The loop must not be empty, since n is the divisor.
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < src.size(); ++i)
        loop[(at + i) % n] += gain * src[i];
}

void fade(Mono& x, double in_seconds, double out_seconds)
{
    // Limiting both lengths to the buffer keeps the indices valid. A zero length skips its loop,
    // so no division by zero occurs, and where the two fades overlap their gains multiply.
    const std::size_t a = std::min(x.size(), frames_of(in_seconds));
    const std::size_t b = std::min(x.size(), frames_of(out_seconds));
    for (std::size_t i = 0; i < a; ++i)
        x[i] *= static_cast<float>(smooth01(static_cast<double>(i) / a));
    for (std::size_t i = 0; i < b; ++i)
        x[x.size() - 1 - i] *= static_cast<float>(smooth01(static_cast<double>(i) / b));
}

void soft_clip(Mono& x, double drive)
{
    // Dividing by tanh(drive) maps an input of 1 back to 1 whatever the drive, which must not be
    // zero. Louder inputs approach norm, about 1.04 at a drive of 2.
    const double norm = 1 / std::tanh(drive);
    for (float& s : x)
        s = static_cast<float>(std::tanh(s * drive) * norm);
}

void trim_tail(Mono& x)
{
    float top = 0;
    for (float s : x)
        top = std::max(top, std::abs(s));
    // The threshold follows the peak, so quiet sounds are trimmed like loud ones. In pure silence
    // it is 0, nothing is below it, and the length stays.
    const float floor = top * static_cast<float>(db_to_gain(-70));
    std::size_t end = x.size();
    while (end > 0 && std::abs(x[end - 1]) < floor)
        --end;
    x.resize(std::min(x.size(), end + frames_of(0.005)));
    fade(x, 0, 0.01);
}

double loudness_db(const Mono& x)
{
    // Weighted roughly as the ear hears: little below 80 Hz, a little more above 1.5 kHz.
    Svf rumble, presence;
    rumble.set(80, 0.6);
    presence.set(1500, 0.7);
    Mono w(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float y = rumble.high(x[i]);
        w[i] = y + 0.6f * presence.high(y);
    }
    const std::size_t win = frames_of(0.05), hop = frames_of(0.005);
    double best = 0;
    // The loudest 50 ms window decides, tried every 5 ms. The first window runs even when the
    // sound is shorter, still divided by the full window, so a steady 25 ms burst reads about 3 dB
    // lower than a sustained one.
    for (std::size_t at = 0; at == 0 || at + win <= w.size(); at += hop) {
        double sum = 0;
        const std::size_t end = std::min(w.size(), at + win);
        for (std::size_t i = at; i < end; ++i)
            sum += static_cast<double>(w[i]) * w[i];
        best = std::max(best, sum / win);
    }
    // The floor turns silence into -120 dB instead of minus infinity.
    return 10 * std::log10(std::max(best, 1e-12));
}

double peak_db(const Mono& x)
{
    float top = 0;
    for (float s : x)
        top = std::max(top, std::abs(s));
    return 20 * std::log10(std::max(top, 1e-9f));
}

void level(Mono& x, double target_db, float ceiling)
{
    const auto gain = static_cast<float>(db_to_gain(target_db - loudness_db(x)));
    for (float& s : x)
        s *= gain;
    // The gain each sample needs to stay under the ceiling, then released slowly forwards and
    // approached gently backwards so that the limiting itself makes no click.
    std::vector<float> g(x.size());
    // With a ceiling of 0.9, a sample at 1.8 needs a gain of 0.5.
    for (std::size_t i = 0; i < x.size(); ++i)
        g[i] = std::abs(x[i]) > ceiling ? ceiling / std::abs(x[i]) : 1.0f;
    const auto release = static_cast<float>(1 - std::exp(-1.0 / (0.06 * kRate)));
    const auto attack = static_cast<float>(1 - std::exp(-1.0 / (0.0015 * kRate)));
    // Both passes can only lower a gain, so the ceiling still holds after them. This one lets gain
    // recover over about 60 ms; the next starts the drop a few milliseconds before a peak.
    for (std::size_t i = 1; i < g.size(); ++i)
        g[i] = std::min(g[i], g[i - 1] + (1 - g[i - 1]) * release);
    for (std::size_t i = g.size(); i-- > 1;)
        g[i - 1] = std::min(g[i - 1], g[i] + (1 - g[i]) * attack);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::clamp(x[i] * g[i], -ceiling, ceiling);
}

Pcm to_pcm(const Mono& left, const Mono& right)
{
    Pcm pcm;
    pcm.rate = kRate;
    pcm.channels = 2;
    const std::size_t n = std::max(left.size(), right.size());
    pcm.samples.assign(n * 2, 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i)
        pcm.samples[2 * i] = left[i];
    for (std::size_t i = 0; i < right.size(); ++i)
        pcm.samples[2 * i + 1] = right[i];
    return pcm;
}

Join join_of(const Pcm& pcm)
{
    Join j;
    const std::size_t n = pcm.frames();
    const auto ch = static_cast<std::size_t>(pcm.channels);
    // The scans below read 65 frames at each end; this minimum keeps the two stretches apart and
    // inside the buffer.
    if (n < 256)
        return j;
    auto at = [&](std::size_t frame, std::size_t c) { return static_cast<double>(pcm.samples[frame * ch + c]); };
    for (std::size_t c = 0; c < ch; ++c) {
        // Looped playback goes from the last frame straight to the first, so that step is compared
        // with the largest ordinary step near either end, over every channel.
        j.jump = std::max(j.jump, std::abs(at(0, c) - at(n - 1, c)));
        for (std::size_t i = 0; i < 64; ++i) {
            j.typical = std::max(j.typical, std::abs(at(i + 1, c) - at(i, c)));
            j.typical = std::max(j.typical, std::abs(at(n - 1 - i, c) - at(n - 2 - i, c)));
        }
    }
    return j;
}

void require_clean_join(const Context& ctx, const Pcm& pcm)
{
    const Join j = join_of(pcm);
    if (j.jump > j.typical)
        throw std::runtime_error(ctx.out.filename().string() + " clicks where it loops: a step of " +
                                 std::to_string(j.jump) + " against " + std::to_string(j.typical) + " around it");
}

void report(const Context& ctx, const Pcm& pcm, bool loop)
{
    Mono mid(pcm.frames());
    for (std::size_t i = 0; i < mid.size(); ++i)
        mid[i] = 0.5f * (pcm.samples[2 * i] + pcm.samples[2 * i + 1]);
    std::string name = ctx.out.filename().string();
    // Takes the folder two levels above chainsaw as a prefix: a/b/chainsaw/x.wav prints as
    // a/x.wav.
    if (ctx.out.parent_path().filename() == "chainsaw")
        name = ctx.out.parent_path().parent_path().parent_path().filename().string() + "/" + name;
    std::printf("  %-26s %6.2f s  loudness %6.1f dBFS  peak %5.1f dBFS", name.c_str(), pcm.seconds(),
                loudness_db(mid), peak_db(mid));
    if (loop) {
        const Join j = join_of(pcm);
        std::printf("  join %.4f (neighbours %.4f)", j.jump, j.typical);
    }
    std::printf("\n");
}

} // namespace assetgen::synth

namespace assetgen::synth {

namespace {

// A delay line that feeds back on itself through a one-pole low-pass. A higher damp makes store_
// follow more slowly, so high frequencies die sooner with each trip round.
class Comb {
public:
    explicit Comb(std::size_t size) : buf_(size, 0.0f) {}
    float step(float x, float feedback, float damp)
    {
        const float out = buf_[at_];
        store_ = out * (1 - damp) + store_ * damp;
        buf_[at_] = x + store_ * feedback;
        at_ = (at_ + 1) % buf_.size();
        return out;
    }

private:
    std::vector<float> buf_;
    std::size_t at_ = 0;
    float store_ = 0;
};

class Allpass {
public:
    explicit Allpass(std::size_t size) : buf_(size, 0.0f) {}
    float step(float x)
    {
        const float held = buf_[at_];
        buf_[at_] = x + held * 0.5f;
        at_ = (at_ + 1) % buf_.size();
        return held - x;
    }

private:
    std::vector<float> buf_;
    std::size_t at_ = 0;
};

} // namespace

void add_reverb(Pcm& pcm, double room, double damp, double wet, bool looped)
{
    constexpr std::size_t combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr std::size_t allpasses[4] = {556, 441, 341, 225};
    // Both sides get the same mono input; delays 23 samples longer on the right make their echoes
    // differ, which gives width.
    constexpr std::size_t spread = 23;
    std::vector<Comb> comb_l, comb_r;
    std::vector<Allpass> pass_l, pass_r;
    for (std::size_t c : combs) {
        comb_l.emplace_back(c);
        comb_r.emplace_back(c + spread);
    }
    for (std::size_t a : allpasses) {
        pass_l.emplace_back(a);
        pass_r.emplace_back(a + spread);
    }
    // Room from 0 to 1 gives feedback from 0.70 to 0.98. It must stay below 1 or the combs would
    // never die away.
    const auto feedback = static_cast<float>(0.7 + 0.28 * room);
    const auto damping = static_cast<float>(0.4 * damp);
    const std::size_t n = pcm.frames();
    std::vector<float> wet_out(n * 2);
    // For a loop, the last seconds played first leave the hall ringing as it will at the join;
    // older sound has died away by then.
    const std::size_t warm = std::min(n, frames_of(4.0));
    // Pass 0 only charges the delay lines; pass 1 overwrites its output while keeping their state.
    // The dry samples stay unchanged until both passes end, so each reads the same input.
    for (int pass = looped ? 0 : 1; pass < 2; ++pass) {
        for (std::size_t i = pass == 0 ? n - warm : 0; i < n; ++i) {
            const float in = (pcm.samples[2 * i] + pcm.samples[2 * i + 1]) * 0.015f;
            float l = 0, r = 0;
            for (std::size_t c = 0; c < 8; ++c) {
                l += comb_l[c].step(in, feedback, damping);
                r += comb_r[c].step(in, feedback, damping);
            }
            for (std::size_t a = 0; a < 4; ++a) {
                l = pass_l[a].step(l);
                r = pass_r[a].step(r);
            }
            wet_out[2 * i] = l;
            wet_out[2 * i + 1] = r;
        }
    }
    const auto gain = static_cast<float>(3 * wet);
    for (std::size_t i = 0; i < n * 2; ++i)
        pcm.samples[i] += gain * wet_out[i];
}

} // namespace assetgen::synth
