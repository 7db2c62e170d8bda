/*
 * Composes a frame's layers into rows of X pixels on the CPU. prepare() runs first, once per
 * frame, and turns each visible layer into texel pointers and per-column offsets; compose() then
 * fills its share of the rows from them. Each row is walked twice: from the top layer down to find
 * which columns still show, then from the bottom up to paint only those. compose() changes no
 * member, so several parts can run at once, but the pictures must stay alive and unchanged until
 * the last part is done.
 */
#include "render/Compose.hpp"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <set>

namespace render {

namespace {

std::uint32_t load(const std::uint8_t* p)
{
    // memcpy reads the word whatever the pointer's alignment; red lands in the low byte and alpha
    // in the top one.
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// mul8 for every pair of bytes.
struct Products {
    // Indexed by alpha first, so blend() picks two rows once and then does plain lookups for its
    // three channels.
    std::uint8_t of[256][256];
    Products()
    {
        for (int a = 0; a < 256; ++a)
            for (int v = 0; v < 256; ++v)
                of[a][v] = static_cast<std::uint8_t>(mul8(a, v));
    }
};
const Products products;

// RGBA bytes (as a little-endian word) with alpha `a` over `dst`; the alpha byte is not shown.
std::uint32_t blend(std::uint32_t src, std::uint32_t dst, int a)
{
    const std::uint8_t* s = products.of[a];
    const std::uint8_t* d = products.of[255 - a];
    return static_cast<std::uint32_t>(s[src & 0xFF] + d[dst & 0xFF]) |
           static_cast<std::uint32_t>(s[src >> 8 & 0xFF] + d[dst >> 8 & 0xFF]) << 8 |
           static_cast<std::uint32_t>(s[src >> 16 & 0xFF] + d[dst >> 16 & 0xFF]) << 16;
}

// blend() for four pixels at once, alpha byte aside.
__m128i blend4(__m128i src, __m128i dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i k128 = _mm_set1_epi16(128);
    __m128i a = _mm_srli_epi32(src, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16)); // each pixel's alpha in both halves of its word
    // Doubling each pixel's word gives four 16-bit lanes of its alpha, one for each channel of the
    // two pixels in this half.
    const __m128i a_lo = _mm_unpacklo_epi32(a, a);
    const __m128i a_hi = _mm_unpackhi_epi32(a, a);
    const auto mul = [&](__m128i x, __m128i y) {
        // Divides by 255 without a division. With alpha 128, source 200 gives 25600, then 25828 >>
        // 8 = 100; destination 50 under 127 gives 6350, then 6502 >> 8 = 25; the blended channel
        // is 125.
        const __m128i t = _mm_mullo_epi16(x, y); // at most 65025, and the sum below at most 65407
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, k128), _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = _mm_add_epi16(mul(_mm_unpacklo_epi8(src, zero), a_lo),
                                     mul(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(k255, a_lo)));
    const __m128i hi = _mm_add_epi16(mul(_mm_unpackhi_epi8(src, zero), a_hi),
                                     mul(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(k255, a_hi)));
    // The two products of a channel add up to 255 at most, so packing to bytes clamps nothing.
    return _mm_packus_epi16(lo, hi);
}

// Texels v[x0..x1) over c: transparent ones leave c, opaque ones replace it.
void over(const std::uint32_t* v, std::uint32_t* c, std::size_t x0, std::size_t x1)
{
    std::size_t x = x0;
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Only whole groups of four go through here; the loop below takes the last one to three, so
    // nothing at or past x1 is read or written.
    for (; x + 4 <= x1; x += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
        const __m128i a = _mm_and_si128(src, alpha);
        // All four alphas are zero: c is neither read nor written, which makes see-through
        // stretches cheap.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF)
            continue;
        __m128i* to = reinterpret_cast<__m128i*>(c + x);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF)
            _mm_storeu_si128(to, src);
        else
            _mm_storeu_si128(to, blend4(src, _mm_loadu_si128(to)));
    }
    for (; x < x1; ++x) {
        const std::uint32_t a = v[x] >> 24;
        if (a != 0)
            c[x] = a == 0xFF ? v[x] : blend(v[x], c[x], static_cast<int>(a));
    }
}

// Swaps red and blue, keeps green in place and drops alpha: 0xFF332211 becomes 0x00112233.
std::uint32_t to_x(std::uint32_t c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu); }

// RGBA words to X pixels, n of them.
void to_x(const std::uint32_t* c, std::uint32_t* dst, std::size_t n)
{
    std::size_t x = 0;
    const __m128i green = _mm_set1_epi32(0xFF00);
    const __m128i red_blue = _mm_set1_epi32(0xFF);
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
        const __m128i px = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, red_blue), 16), _mm_and_si128(v, green)),
            _mm_and_si128(_mm_srli_epi32(v, 16), red_blue));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), px);
    }
    for (; x < n; ++x)
        dst[x] = to_x(c[x]);
}

// Per row of an RGBA picture: 1 where every texel's alpha is 0.
void find_clear_rows(const plat::Surface& p, std::vector<std::uint8_t>& out)
{
    const int w = p.width();
    const int h = p.height();
    out.assign(static_cast<std::size_t>(std::max(h, 0)), 1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int j = 0; j < h; ++j) {
        const std::uint8_t* row = p.row(j);
        int i = 0;
        bool clear = true;
        for (; clear && i + 4 <= w; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + static_cast<std::size_t>(i) * 4));
            // One texel with any alpha settles the row, so both loops stop at the first group or
            // texel that has it.
            clear = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), _mm_setzero_si128())) == 0xFFFF;
        }
        for (; clear && i < w; ++i)
            clear = row[static_cast<std::size_t>(i) * 4 + 3] == 0;
        out[static_cast<std::size_t>(j)] = clear ? 1 : 0;
    }
}

using Run = std::pair<std::size_t, std::size_t>; // screen columns first..last-1

// Appends to `open` the parts of x0..x1 where texels v are not opaque.
void not_opaque(const std::uint32_t* v, std::size_t x0, std::size_t x1, std::vector<Run>& open)
{
    std::size_t start = x1; // start of the run being measured, or x1 when none is
    // Ends the run being measured, if there is one, just before column `at`. A real start is
    // always below x1, so x1 can stand for none.
    const auto opaque_at = [&](std::size_t at) {
        if (start != x1)
            open.emplace_back(start, at);
        start = x1;
    };
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t x = x0;
    for (; x + 4 <= x1; x += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(t, alpha), alpha));
        if (opaque == 0xFFFF) {
            opaque_at(x);
        } else if (opaque == 0) {
            if (start == x1)
                start = x;
        } else {
            // A mixed group goes texel by texel. For columns 4 to 7 with 5 and 6 opaque, it closes
            // (4, 5) at column 5 and starts a new run at 7.
            for (std::size_t i = x; i < x + 4; ++i)
                if (v[i] >> 24 == 0xFF)
                    opaque_at(i);
                else if (start == x1)
                    start = i;
        }
    }
    for (; x < x1; ++x)
        if (v[x] >> 24 == 0xFF)
            opaque_at(x);
        else if (start == x1)
            start = x;
    // Closes a run that reaches the right end, such as (7, 8) when x1 is 8.
    opaque_at(x1);
}

} // namespace

void Composer::prepare(const Frame& frame, int screen_w, int screen_h)
{
    w_ = std::max(screen_w, 0);
    h_ = std::max(screen_h, 0);
    layers_.clear();
    std::set<const plat::Surface*> shown;
    for (const Layer& l : frame.layers) {
        if (!l.picture || !l.picture->valid() || l.picture->width() <= 0 || l.picture->height() <= 0)
            continue;
        Prepared p;
        // A pointer into the picture, not a copy: the picture has to outlive every compose_row()
        // that uses this layer.
        p.texels = l.picture->row(0);
        p.pitch = static_cast<std::size_t>(l.picture->sdl()->pitch);
        // A picture without alpha counts as opaque even when its layer asks for blending, so it is
        // copied and hides what lies under it.
        p.blended = l.blend == Blend::Alpha && l.picture->has_alpha();
        p.sampling = sample(l.at, l.picture->width(), l.picture->height(), l.edge, w_, h_);
        if (p.sampling.empty())
            continue;
        // Byte offsets within a texel row, indexed by screen column. Columns outside the layer's
        // range stay 0 and are never looked up.
        p.offsets.resize(static_cast<std::size_t>(w_));
        for (int x = p.sampling.columns.first; x < p.sampling.columns.last; ++x)
            p.offsets[static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(p.sampling.columns.texel[static_cast<std::size_t>(x)]) * 4;
        if (p.blended) {
            ClearRows& c = clear_[l.picture];
            // The scan for clear rows touches every row of the picture, so its result is kept
            // between frames and redone only when the picture's version changes.
            if (c.rows.empty() || c.version != l.picture->version()) {
                find_clear_rows(*l.picture, c.rows);
                c.version = l.picture->version();
            }
            // Points into clear_, so the entries of this frame's layers have to stay where they
            // are until composing is done.
            p.clear = &c.rows;
            shown.insert(l.picture);
        }
        layers_.push_back(std::move(p));
    }
    // Forgets pictures that no blended layer shows in this frame. It comes after the loop, when
    // `shown` holds every picture whose rows a layer points to.
    std::erase_if(clear_, [&](const auto& kept) { return !shown.contains(kept.first); });
}

void Composer::compose_row(int y, std::uint32_t* out, std::vector<std::uint32_t>& c,
                           std::vector<std::vector<std::uint32_t>>& texels) const
{
    // `c` holds the row being painted and `texels` one row per layer, all indexed by screen
    // column; what earlier rows left in them is overwritten before it is read.
    const std::size_t n = layers_.size();
    const auto w = static_cast<std::size_t>(w_);
    // From the top down: the pixels each layer is composed on, those that no layer above it hides.
    thread_local std::vector<std::vector<Run>> need;
    // Kept per thread so that the vectors hold on to their memory from row to row and parts
    // running at once do not share them.
    thread_local std::vector<Run> open;
    thread_local std::vector<Run> next;
    need.resize(n);
    open.assign(1, Run{0, w});
    std::size_t lowest = n;
    for (std::size_t k = n; k-- > 0;) {
        // Runs left by an earlier row must go before any `continue`, since the second pass takes
        // an empty list to mean that the layer adds nothing here.
        need[k].clear();
        // Everything is already hidden by opaque texels above, so this layer and those under it
        // are skipped; `lowest` stays at the layer above.
        if (open.empty())
            break;
        lowest = k;
        const Prepared& l = layers_[k];
        const AxisSampling& rows = l.sampling.rows;
        if (y < rows.first || y >= rows.last)
            continue;
        const std::int32_t ty = rows.texel[static_cast<std::size_t>(y)];
        if (l.clear && (*l.clear)[static_cast<std::size_t>(ty)])
            continue; // a see-through row changes nothing
        const auto x0 = static_cast<std::size_t>(l.sampling.columns.first);
        const auto x1 = static_cast<std::size_t>(l.sampling.columns.last);
        next.clear();
        for (const auto& [a, b] : open) {
            const std::size_t lo = std::max(a, x0);
            const std::size_t hi = std::min(b, x1);
            // The layer misses this run, which passes on unchanged to the layers below.
            if (lo >= hi) {
                next.emplace_back(a, b);
                continue;
            }
            // With (0, 100) open and an opaque layer on columns 20 to 60, the layer needs (20, 60)
            // and leaves (0, 20) and (60, 100) open. An unblended layer adds nothing to `next`
            // between lo and hi, so all below it is hidden there.
            need[k].emplace_back(lo, hi);
            if (a < lo)
                next.emplace_back(a, lo);
            if (l.blended) {
                const std::uint8_t* row = l.texels + static_cast<std::size_t>(ty) * l.pitch;
                std::uint32_t* v = texels[k].data();
                const std::uint32_t* off = l.offsets.data();
                // The texels are gathered here because their alpha decides what stays open; the
                // second pass reads them again from `texels`.
                for (std::size_t x = lo; x < hi; ++x)
                    v[x] = load(row + off[x]);
                not_opaque(v, lo, hi, next);
            }
            if (hi < b)
                next.emplace_back(hi, b);
        }
        std::swap(open, next);
    }
    // Columns still open after the bottom layer have nothing opaque under them. They start from
    // black, or blending would mix in the previous row's pixels. With no layers at all, the whole
    // row is cleared.
    if (lowest == 0)
        for (const auto& [a, b] : open)
            std::fill(c.begin() + static_cast<std::ptrdiff_t>(a), c.begin() + static_cast<std::ptrdiff_t>(b), 0u);
    // From the bottom up, each layer over what is under it.
    for (std::size_t k = lowest; k < n; ++k) {
        const Prepared& l = layers_[k];
        if (need[k].empty())
            continue;
        const std::uint32_t* v = texels[k].data();
        if (l.blended) {
            for (const auto& [a, b] : need[k])
                over(v, c.data(), a, b);
            continue;
        }
        // A layer with runs to paint covers row y, as the first pass checked, so this lookup stays
        // within its rows.
        const std::uint8_t* row = l.texels + static_cast<std::size_t>(l.sampling.rows.texel[static_cast<std::size_t>(y)]) * l.pitch;
        const std::uint32_t* off = l.offsets.data();
        for (const auto& [a, b] : need[k])
            for (std::size_t x = a; x < b; ++x)
                c[x] = load(row + off[x]);
    }
    to_x(c.data(), out, w);
}

void Composer::compose(std::uint32_t* out, std::size_t stride, int part, int parts) const
{
    if (w_ == 0 || h_ == 0)
        return;
    // The scratch rows belong to this call and are reused for all its rows; `stride` counts
    // pixels, not bytes.
    const auto w = static_cast<std::size_t>(w_);
    std::vector<std::uint32_t> c(w);
    std::vector<std::vector<std::uint32_t>> texels(layers_.size(), std::vector<std::uint32_t>(w));
    // Bands of rows taken in turn by the parts: the sky's rows and the island's cost unlike amounts.
    constexpr int band = 16;
    // After the last row of a band, y jumps over the other parts' bands. With 4 parts, part 1 does
    // rows 16 to 31, then adds 49 to reach 80. No row is done by two parts, so they need no
    // locking.
    for (int y = part * band; y < h_; y += (y + 1) % band == 0 ? (parts - 1) * band + 1 : 1)
        compose_row(y, out + static_cast<std::size_t>(y) * stride, c, texels);
}

} // namespace render
