/*
 * Composes RGBA layers into a frame of X pixels on the CPU, taking for each screen pixel the texel
 * the renderer takes. A Sampling works out the texel column and row of each screen line from the
 * quad's placement and keeps lines that fall too near a texel edge apart, with both candidates.
 * settle() closes those whose candidates look alike in the picture and returns the others, which
 * are answered through set_column() and set_row() or copied by take_answers(). compose() reads the
 * layers through their samplings, row by row, and blends them bottom to top.
 */
#include "tools/soft_frame.hpp"

#include <algorithm>
#include <emmintrin.h>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace soft_frame {

namespace {

// Copied rather than cast, as the bytes need not be aligned. On a little-endian machine red is
// then the lowest byte and alpha the highest, which the masks and shifts below rely on.
std::uint32_t load(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The texel under a texture coordinate (in texels); near a texel edge, the texels on both sides of it.
struct Under {
    int texel;
    bool near_edge;
    // Filled only when near_edge is set, with the lower coordinate first. Clamping can make the
    // two equal.
    std::pair<int, int> sides;
};

// In a picture 100 texels wide, a coordinate just below 100 has the sides 99 and 0 if it repeats,
// and 99 and 99 if it is clamped.
Under under(double u, int size, bool repeat)
{
    const double f = std::floor(u);
    const auto at = [&](double t) {
        long i = static_cast<long>(t);
        if (repeat)
            i = ((i % size) + size) % size;
        else
            i = std::clamp<long>(i, 0, size - 1);
        return static_cast<int>(i);
    };
    Under out{at(f), false, {}};
    if (u - f < Sampling::edge) {
        out.near_edge = true;
        out.sides = {at(f - 1), out.texel};
    } else if (f + 1 - u < Sampling::edge) {
        out.near_edge = true;
        out.sides = {out.texel, at(f + 1)};
    }
    return out;
}

} // namespace

// Needs only the placement; the pixels come in with settle(). Lines near a texel edge start as
// open, so complete() is false until each of them is settled or answered.
Sampling::Sampling(const QuadPlacement& q, bool repeat) : q_(q), repeat_(repeat)
{
    // The same quad as the compositor draws: its edges in normalised device coordinates.
    const double left = -q.zoom * q.kx + q.ox;
    const double width = 2 * q.zoom * q.kx;
    const double top = q.zoom * q.ky + q.oy;
    const double height = 2 * q.zoom * q.ky;
    const double left_px = (left + 1) * q.screen_w / 2;
    const double right_px = (left + width + 1) * q.screen_w / 2;
    const double top_px = (1 - top) * q.screen_h / 2;
    const double bottom_px = (1 - (top - height)) * q.screen_h / 2;
    // Pixel centres lie half a pixel inside the screen: an edge a quarter pixel past them is no
    // question of the renderer's fill rule.
    covers_ = left_px <= 0.25 && right_px >= q.screen_w - 0.25 && top_px <= 0.25 && bottom_px >= q.screen_h - 0.25;

    cols_.resize(static_cast<std::size_t>(q.screen_w));
    // -1 stands for a column whose texel is certain. Any other value is an index into odd_cols_,
    // col_sides_, col_state_ and col_answers_, which run in parallel.
    col_odd_.assign(static_cast<std::size_t>(q.screen_w), -1);
    for (int x = 0; x < q.screen_w; ++x) {
        const double ndc = (x + 0.5) * 2 / q.screen_w - 1;
        const Under t = under((q.x + (ndc - left) / width) * q.texture_w, q.texture_w, repeat);
        cols_[static_cast<std::size_t>(x)] = t.texel;
        if (t.near_edge) {
            col_odd_[static_cast<std::size_t>(x)] = static_cast<int>(odd_cols_.size());
            odd_cols_.push_back(x);
            col_sides_.push_back(t.sides);
        }
    }
    rows_.resize(static_cast<std::size_t>(q.screen_h));
    row_odd_.assign(static_cast<std::size_t>(q.screen_h), -1);
    for (int y = 0; y < q.screen_h; ++y) {
        const double ndc = 1 - (y + 0.5) * 2 / q.screen_h;
        const Under t = under((q.y + (top - ndc) / height) * q.texture_h, q.texture_h, repeat);
        rows_[static_cast<std::size_t>(y)] = t.texel;
        if (t.near_edge) {
            row_odd_[static_cast<std::size_t>(y)] = static_cast<int>(odd_rows_.size());
            odd_rows_.push_back(y);
            row_sides_.push_back(t.sides);
        }
    }
    col_state_.assign(odd_cols_.size(), State::open);
    row_state_.assign(odd_rows_.size(), State::open);
    col_answers_.resize(odd_cols_.size());
    row_answers_.resize(odd_rows_.size());
}

// k is an index among the uncertain columns, as returned by settle(), not a screen column. The
// vector has one entry per screen row, and its size is checked before anything is stored. An
// answer stays through later settle() calls.
void Sampling::set_column(std::size_t k, std::vector<std::uint16_t> columns)
{
    if (k >= col_answers_.size() || columns.size() != static_cast<std::size_t>(q_.screen_h))
        throw std::invalid_argument("soft_frame: a column's answers do not fit its sampling");
    col_answers_[k] = std::move(columns);
    col_state_[k] = State::answered;
}

// One entry per screen column here; compose() reads each as the texel row to take in that column.
void Sampling::set_row(std::size_t k, std::vector<std::uint16_t> rows)
{
    if (k >= row_answers_.size() || rows.size() != static_cast<std::size_t>(q_.screen_w))
        throw std::invalid_argument("soft_frame: a row's answers do not fit its sampling");
    row_answers_[k] = std::move(rows);
    row_state_[k] = State::answered;
}

// Columns and rows are judged apart: when only y differs, as after a vertical move, the column
// answers are still taken. Placements are compared exactly, since the least shift can move a line
// to the other side of a texel edge. Returns the number of lines copied.
std::size_t Sampling::take_answers(const Sampling& other)
{
    const QuadPlacement& a = q_;
    const QuadPlacement& b = other.q_;
    // The quad's corners, the screen and the wrap: what both directions' answers depend on.
    const bool corners = a.zoom == b.zoom && a.kx == b.kx && a.ky == b.ky && a.ox == b.ox && a.oy == b.oy &&
                         a.screen_w == b.screen_w && a.screen_h == b.screen_h && repeat_ == other.repeat_;
    if (!corners)
        return 0;
    // Equal placements give equal edge lines; the lines are compared all the same, since the answers
    // are taken by index.
    std::size_t taken = 0;
    if (a.x == b.x && a.texture_w == b.texture_w && odd_cols_ == other.odd_cols_) {
        // A settled line takes an answer as well: settled holds only for the pixels last examined,
        // while an answer stays when they change.
        for (std::size_t k = 0; k < odd_cols_.size(); ++k)
            if (col_state_[k] != State::answered && other.col_state_[k] == State::answered) {
                col_answers_[k] = other.col_answers_[k];
                col_state_[k] = State::answered;
                ++taken;
            }
    }
    if (a.y == b.y && a.texture_h == b.texture_h && odd_rows_ == other.odd_rows_) {
        for (std::size_t k = 0; k < odd_rows_.size(); ++k)
            if (row_state_[k] != State::answered && other.row_state_[k] == State::answered) {
                row_answers_[k] = other.row_answers_[k];
                row_state_[k] = State::answered;
                ++taken;
            }
    }
    return taken;
}

// Has to be called again whenever the pixels change, because a line settled for one picture may be
// open for the next. Answered lines are passed over. pitch is in bytes, and the numbers returned
// are those set_column() and set_row() take.
Sampling::Questions Sampling::settle(const std::uint8_t* rgba, std::size_t pitch, bool blended)
{
    const auto at = [&](int i, int j) {
        return load(rgba + static_cast<std::size_t>(j) * pitch + static_cast<std::size_t>(i) * 4);
    };
    // A texel with alpha 0 leaves the picture under it alone when blended, so the colours of two
    // such texels do not matter.
    const auto alike = [&](std::uint32_t a, std::uint32_t b) {
        return a == b || (blended && (a >> 24) == 0 && (b >> 24) == 0);
    };
    // Whether texels a and b of the other direction look alike across every candidate of every pixel
    // of a line: `sides` gives a pixel's one or two candidates along the line, `pick` the texel at
    // (line candidate, candidate along the line).
    const auto alike_along = [&](int a, int b, int n, auto sides, auto pick) {
        if (a == b)
            return true;
        int last = -1;
        for (int p = 0; p < n; ++p) {
            const auto [lo, hi] = sides(p);
            if (lo == hi && lo == last)
                continue; // a magnified texture gives the same texel to neighbouring pixels
            last = lo == hi ? lo : -1;
            // Where two uncertain lines cross, the pixel may show any of four texels, so both
            // candidates along the line are compared.
            if (!alike(pick(a, lo), pick(b, lo)) || (hi != lo && !alike(pick(a, hi), pick(b, hi))))
                return false;
        }
        return true;
    };
    const auto row_sides = [&](int y) {
        const int r = row_odd_[static_cast<std::size_t>(y)];
        return r >= 0 ? row_sides_[static_cast<std::size_t>(r)]
                      : std::pair{rows_[static_cast<std::size_t>(y)], rows_[static_cast<std::size_t>(y)]};
    };
    const auto col_sides = [&](int x) {
        const int c = col_odd_[static_cast<std::size_t>(x)];
        return c >= 0 ? col_sides_[static_cast<std::size_t>(c)]
                      : std::pair{cols_[static_cast<std::size_t>(x)], cols_[static_cast<std::size_t>(x)]};
    };

    Questions out;
    for (std::size_t k = 0; k < odd_cols_.size(); ++k) {
        if (col_state_[k] == State::answered)
            continue;
        const auto [a, b] = col_sides_[k];
        if (!alike_along(a, b, q_.screen_h, row_sides, [&](int i, int j) { return at(i, j); })) {
            // Written even if the column was settled before, as that may have been for other
            // pixels.
            col_state_[k] = State::open;
            out.columns.push_back(k);
            continue;
        }
        col_state_[k] = State::settled;
    }
    for (std::size_t k = 0; k < odd_rows_.size(); ++k) {
        if (row_state_[k] == State::answered)
            continue;
        const auto [a, b] = row_sides_[k];
        if (!alike_along(a, b, q_.screen_w, col_sides, [&](int j, int i) { return at(i, j); })) {
            row_state_[k] = State::open;
            out.rows.push_back(k);
            continue;
        }
        row_state_[k] = State::settled;
    }
    return out;
}

// Settled counts as done, since either candidate then gives the same look. Also true if no line is
// near a texel edge.
bool Sampling::complete() const
{
    const auto has = [](State s) { return s != State::open; };
    return std::all_of(col_state_.begin(), col_state_.end(), has) &&
           std::all_of(row_state_.begin(), row_state_.end(), has);
}

// Counts the room set aside for answers, not the tables of texel columns and rows.
std::size_t Sampling::bytes() const
{
    std::size_t n = 0;
    for (const auto& t : col_answers_)
        n += t.capacity() * sizeof(std::uint16_t);
    for (const auto& t : row_answers_)
        n += t.capacity() * sizeof(std::uint16_t);
    return n;
}

namespace {

// mul8 for every pair of bytes.
struct Products {
    // The alpha comes first, so blend() needs just two rows of the table for its three channels.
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

// 0xFF332211, with red 0x11, becomes 0x00112233: red and blue change places, green stays and alpha
// is dropped.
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

// blend() for four pixels at once, alpha byte aside.
__m128i blend4(__m128i src, __m128i dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i k128 = _mm_set1_epi16(128);
    __m128i a = _mm_srli_epi32(src, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16)); // each pixel's alpha in both halves of its word
    const __m128i a_lo = _mm_unpacklo_epi32(a, a);
    const __m128i a_hi = _mm_unpackhi_epi32(a, a);
    // Stands in for a division by 255: channel 200 at alpha 128 is 25600, plus 128 and 100 is
    // 25828, and the upper byte is 100. A factor of 255 gives back the other factor, so the two
    // weighted parts add up to at most 255.
    const auto mul = [&](__m128i x, __m128i y) {
        const __m128i t = _mm_mullo_epi16(x, y); // at most 65025, and the sum below at most 65407
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, k128), _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = _mm_add_epi16(mul(_mm_unpacklo_epi8(src, zero), a_lo),
                                     mul(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(k255, a_lo)));
    const __m128i hi = _mm_add_epi16(mul(_mm_unpackhi_epi8(src, zero), a_hi),
                                     mul(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(k255, a_hi)));
    return _mm_packus_epi16(lo, hi);
}

// Texels v[x0..x1) over c: transparent ones leave c, opaque ones replace it.
void over(const std::uint32_t* v, std::uint32_t* c, std::size_t x0, std::size_t x1)
{
    std::size_t x = x0;
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= x1; x += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
        const __m128i a = _mm_and_si128(src, alpha);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF)
            continue;
        __m128i* to = reinterpret_cast<__m128i*>(c + x);
        // Four opaque texels are stored as they are; a mixed group goes through blend4(), which is
        // exact for alpha 0 and 255 too.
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

} // namespace

// Each call has its own buffers and writes only the rows of its own bands, so the parts together
// fill the frame without overlap. parts must be at least 1 and part from 0 to parts - 1. stride
// counts pixels, a layer's pitch bytes. Layer 0 is copied without blending, and each layer's
// sampling has to fit the screen's size.
void compose(const std::vector<Layer>& layers, std::uint32_t* out, std::size_t stride, int screen_w, int screen_h,
             int part, int parts)
{
    const std::size_t n = layers.size();
    if (n == 0 || screen_w <= 0)
        return;
    const auto w = static_cast<std::size_t>(screen_w);
    // Per layer, the byte offset of each screen column's texel in a texel row.
    std::vector<std::vector<std::uint32_t>> offset(n, std::vector<std::uint32_t>(w));
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t x = 0; x < w; ++x)
            offset[k][x] = static_cast<std::uint32_t>(layers[k].sampling->column(static_cast<int>(x))) * 4;
    // The topmost layer that hides what is under its opaque texels.
    std::size_t hiding = 0;
    // Starts at 1: 0 means that no layer hides anything, and layer 0 has nothing under it.
    for (std::size_t k = 1; k < n; ++k)
        if (layers[k].hides)
            hiding = k;

    // Each layer's texels along the current screen row, from column lo to hi: a layer under the scene
    // is read only between the first and the last pixel where the scene is not opaque. A magnified
    // layer samples the same texel row for several screen rows: the row is read again only when its
    // texel row changes, or where it was not read.
    std::vector<std::vector<std::uint32_t>> texels(n, std::vector<std::uint32_t>(w));
    std::vector<long> texel_row_read(n, -1);
    std::vector<std::pair<std::size_t, std::size_t>> read_span(n);
    const auto fetch = [&](std::size_t k, int y, std::size_t lo, std::size_t hi) {
        const Layer& l = layers[k];
        const Sampling& s = *l.sampling;
        std::uint32_t* v = texels[k].data();
        const std::uint32_t* off = offset[k].data();
        if (const std::uint16_t* rows = s.answered_rows(y)) {
            for (std::size_t x = lo; x < hi; ++x)
                v[x] = load(l.rgba + static_cast<std::size_t>(rows[x]) * l.pitch + off[x]);
            // The columns may have come from different texel rows, so the next screen row must not
            // take them for a single one.
            texel_row_read[k] = -1;
        } else if (texel_row_read[k] != s.row(y) || lo < read_span[k].first || hi > read_span[k].second) {
            const std::uint8_t* row = l.rgba + static_cast<std::size_t>(s.row(y)) * l.pitch;
            for (std::size_t x = lo; x < hi; ++x)
                v[x] = load(row + off[x]);
            texel_row_read[k] = s.row(y);
            read_span[k] = {lo, hi};
        }
        // Done on each call, even when the row was not read again, since the answer for such a
        // column can differ between screen rows that share a texel row.
        for (const int x : s.odd_columns()) { // these follow the renderer, row by row
            if (static_cast<std::size_t>(x) < lo || static_cast<std::size_t>(x) >= hi)
                continue;
            const std::uint32_t t = s.texel(x, y);
            v[x] = load(l.rgba + static_cast<std::size_t>(texel_row(t)) * l.pitch +
                        static_cast<std::size_t>(texel_column(t)) * 4);
        }
    };

    std::vector<std::uint32_t> c(w);
    std::vector<std::pair<std::size_t, std::size_t>> runs; // where the hiding layer is not opaque
    // Bands of rows taken in turn by the parts: the sky's rows and the island's cost unlike amounts.
    constexpr int band = 16;
    // With 3 parts, part 1 takes rows 16 to 31 and jumps from 31 by 33 to 64.
    for (int y = part * band; y < screen_h; y += (y + 1) % band == 0 ? (parts - 1) * band + 1 : 1) {
        runs.clear();
        // The hiding layer is read first, over the full width: its opaque pixels go straight to c,
        // and the gaps between them become the runs that the layers under it have to fill.
        if (hiding > 0) {
            fetch(hiding, y, 0, w);
            const std::uint32_t* top = texels[hiding].data();
            const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            std::size_t x = 0;
            std::size_t open = w; // start of the run being measured, or w when none is
            const auto opaque_at = [&](std::size_t at) {
                if (open != w)
                    runs.emplace_back(open, at);
                open = w;
            };
            for (; x + 4 <= w; x += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
                const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha));
                if (opaque == 0xFFFF) {
                    opaque_at(x);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.data() + x), v);
                    continue;
                }
                if (opaque == 0) {
                    if (open == w)
                        open = x;
                    continue;
                }
                for (std::size_t i = x; i < x + 4; ++i) {
                    if (top[i] >> 24 == 0xFF) {
                        opaque_at(i);
                        c[i] = top[i];
                    } else if (open == w) {
                        open = i;
                    }
                }
            }
            for (; x < w; ++x) {
                if (top[x] >> 24 == 0xFF) {
                    opaque_at(x);
                    c[x] = top[x];
                } else if (open == w) {
                    open = x;
                }
            }
            opaque_at(w);
        } else {
            // With nothing hidden the whole row is one run, which layer 0 fills.
            runs.emplace_back(0, w);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const bool under = k <= hiding;
            // A row without gaps needs neither the lower layers nor the hiding one, whose pixels
            // are all in c.
            if (under && runs.empty())
                continue;
            // Both candidate rows must be clear, as either may be the one sampled. Layer 0 is left
            // out because its copy is what sets c for this row, and the hiding layer because its
            // texels are already read.
            if (layers[k].clear && !layers[k].opaque && k != hiding && k != 0) {
                const auto [r0, r1] = layers[k].sampling->row_candidates(y);
                const std::vector<std::uint8_t>& clear = *layers[k].clear;
                if (clear[static_cast<std::size_t>(r0)] && clear[static_cast<std::size_t>(r1)])
                    continue;
            }
            // The hiding layer was read above; with hiding at 0, layer 0 was not, hence the second
            // condition.
            if (k != hiding || k == 0)
                fetch(k, y, under ? runs.front().first : 0, under ? runs.back().second : w);
            const std::uint32_t* v = texels[k].data();
            if (k == 0 || layers[k].opaque) {
                if (!under)
                    std::copy(v, v + w, c.data());
                else
                    for (const auto& [x0, x1] : runs)
                        std::copy(v + x0, v + x1, c.data() + x0);
            } else if (under) {
                // The hiding layer comes through here too, blending its translucent texels over
                // what the runs hold by now.
                for (const auto& [x0, x1] : runs)
                    over(v, c.data(), x0, x1);
            } else {
                over(v, c.data(), 0, w);
            }
        }
        to_x(c.data(), out + static_cast<std::size_t>(y) * stride, w);
    }
}

// One flag per texel row, in the form compose() reads through a layer's clear: 1 if alpha is 0
// throughout. A picture without width counts as clear in each row, and a negative height gives an
// empty list.
void clear_rows(const std::uint8_t* rgba, std::size_t pitch, int w, int h, std::vector<std::uint8_t>& out)
{
    out.assign(static_cast<std::size_t>(std::max(h, 0)), 1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int j = 0; j < h; ++j) {
        const std::uint8_t* row = rgba + static_cast<std::size_t>(j) * pitch;
        int i = 0;
        bool clear = true;
        for (; clear && i + 4 <= w; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + static_cast<std::size_t>(i) * 4));
            clear = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), _mm_setzero_si128())) == 0xFFFF;
        }
        for (; clear && i < w; ++i)
            clear = row[static_cast<std::size_t>(i) * 4 + 3] == 0;
        out[static_cast<std::size_t>(j)] = clear ? 1 : 0;
    }
}

// The rectangle has the same place in the picture and in out and is not clipped, so it must lie
// inside both. pitch counts bytes, stride pixels.
void over_black(const std::uint8_t* rgba, std::size_t pitch, int x0, int y0, int w, int h, std::uint32_t* out,
                std::size_t stride)
{
    if (w <= 0)
        return;
    const auto n = static_cast<std::size_t>(w);
    std::vector<std::uint32_t> texels(n);
    std::vector<std::uint32_t> c(n);
    for (int y = y0; y < y0 + h; ++y) {
        std::memcpy(texels.data(), rgba + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x0) * 4, n * 4);
        // over() leaves c as it is under transparent texels, so the row has to be made black again
        // before each call.
        std::fill(c.begin(), c.end(), 0u);
        over(texels.data(), c.data(), 0, n);
        to_x(c.data(), out + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0), n);
    }
}

} // namespace soft_frame
