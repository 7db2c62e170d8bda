#pragma once
// A match frame composed by the CPU exactly as the software renderer draws its layers' quads.
//
// The software renderer pays CPU time for every screen pixel a quad covers: when the camera moves,
// every layer moves and every pixel is drawn again, about 28 ms of its CPU per frame, more than a
// frame's time on two cores. Composed here from tables of the texel that each screen column and
// row samples, the same picture takes a few milliseconds and is shown without any quad. Its pixels
// are the renderer's own:
//  - nearest sampling picks the texel under each pixel centre; where a centre lies so near a texel
//    edge that the renderer's float rounding decides (and its triangles may decide differently),
//    the pixel's texel is the one the renderer reports for it (see `Sampling::set_column`);
//  - blending is the renderer's own 8-bit arithmetic for GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA.
#include "tools/screen_cover.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soft_frame {

using gl_compositor::QuadPlacement;

// x * y / 255, rounded as the renderer rounds it (not always to the nearest: 191 * 253 gives 189).
constexpr int mul8(int x, int y)
{
    const int t = x * y;
    return (t + 128 + (t >> 8)) >> 8;
}
// One 8-bit channel of `src` with alpha `a` blended over `dst`.
constexpr int blend8(int src, int dst, int a) { return mul8(src, a) + mul8(dst, 255 - a); }

// A texel as a pixel's sample: column and row packed into one word.
constexpr std::uint32_t pack(int i, int j) { return static_cast<std::uint32_t>(i) | static_cast<std::uint32_t>(j) << 16; }
constexpr int texel_column(std::uint32_t t) { return static_cast<int>(t & 0xFFFF); }
constexpr int texel_row(std::uint32_t t) { return static_cast<int>(t >> 16); }

// Which texel of a texture each screen pixel of a quad samples: a texel column per screen column and
// a texel row per screen row, except on the "odd" columns and rows whose pixel centres lie within
// `edge` texels of a texel edge, where the renderer's float rounding decides between the texels on both
// sides of it, pixel by pixel.
//
// The renderer interpolates the two texture coordinates apart: which texel column a pixel samples
// depends on the quad's corners and on its horizontal texture coordinates only, not on the vertical
// ones. So an odd column's answers hold for every placement that differs only in those (the same
// camera panned up or down), and an odd row's for every one that differs only in the horizontal.
class Sampling {
public:
    // The renderer's own rounding stays below 2e-4 texel; beyond five times that, its texel is the
    // one under the centre.
    static constexpr double edge = 1.0 / 1024;

    Sampling() = default;
    // `repeat`: the texture repeats (GL_REPEAT); otherwise its edge texels extend (GL_CLAMP_TO_EDGE).
    Sampling(const QuadPlacement& q, bool repeat);

    const QuadPlacement& placement() const { return q_; }
    bool repeat() const { return repeat_; }
    // Whether the quad covers every pixel of the screen, a quarter pixel past each pixel centre.
    bool covers() const { return covers_; }
    const std::vector<int>& odd_columns() const { return odd_cols_; }
    const std::vector<int>& odd_rows() const { return odd_rows_; }
    // The renderer's texel columns down odd column k (one per screen row, top first), and its texel
    // rows along odd row k: kept for good, whatever the texels hold.
    void set_column(std::size_t k, std::vector<std::uint16_t> columns);
    void set_row(std::size_t k, std::vector<std::uint16_t> rows);
    bool answered_column(std::size_t k) const { return col_state_[k] == State::answered; }
    bool answered_row(std::size_t k) const { return row_state_[k] == State::answered; }
    // Takes the answers of `other` that hold for this placement too (see above); how many lines.
    std::size_t take_answers(const Sampling& other);

    // The odd lines, by index, that the renderer has to answer for these texels (RGBA, rows top
    // first, `pitch` bytes apart). The renderer picks one of the two texels beside the edge, or one
    // of four where an odd column crosses an odd row; where they all look the same on every pixel of
    // a line, its choice cannot show, and the line takes one of them until the texels change.
    // `blended`: the layer is blended, so texels of alpha 0 look the same whatever their colour.
    struct Questions {
        std::vector<std::size_t> columns;
        std::vector<std::size_t> rows;
    };
    Questions settle(const std::uint8_t* rgba, std::size_t pitch, bool blended);
    // Whether every odd line is answered, or settled by the texels last given.
    bool complete() const;
    // Bytes held for the renderer's answers.
    std::size_t bytes() const;

    // The texel that screen pixel (x, y) samples, y counted from the top.
    std::uint32_t texel(int x, int y) const
    {
        return pack(column_at(x, y), row_at(x, y));
    }
    // The texel column of a pixel on no odd column, and the texel row of a pixel on no answered odd row.
    int column(int x) const { return cols_[static_cast<std::size_t>(x)]; }
    int row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
    bool odd_column(int x) const { return col_odd_[static_cast<std::size_t>(x)] >= 0; }
    bool odd_row(int y) const { return row_odd_[static_cast<std::size_t>(y)] >= 0; }
    // The texel rows that pixels of screen row y may sample: the row's own twice, or the two beside
    // its edge.
    std::pair<int, int> row_candidates(int y) const
    {
        const int r = row_odd_[static_cast<std::size_t>(y)];
        return r >= 0 ? row_sides_[static_cast<std::size_t>(r)]
                      : std::pair{rows_[static_cast<std::size_t>(y)], rows_[static_cast<std::size_t>(y)]};
    }
    // The renderer's texel rows along screen row y (one per screen column) when it answered for it,
    // else none.
    const std::uint16_t* answered_rows(int y) const
    {
        const int r = row_odd_[static_cast<std::size_t>(y)];
        return r >= 0 && row_state_[static_cast<std::size_t>(r)] == State::answered
                   ? row_answers_[static_cast<std::size_t>(r)].data()
                   : nullptr;
    }

private:
    int column_at(int x, int y) const
    {
        const int c = col_odd_[static_cast<std::size_t>(x)];
        if (c < 0)
            return cols_[static_cast<std::size_t>(x)];
        const auto k = static_cast<std::size_t>(c);
        return col_state_[k] == State::answered ? col_answers_[k][static_cast<std::size_t>(y)] : cols_[static_cast<std::size_t>(x)];
    }
    int row_at(int x, int y) const
    {
        const int r = row_odd_[static_cast<std::size_t>(y)];
        if (r < 0)
            return rows_[static_cast<std::size_t>(y)];
        const auto k = static_cast<std::size_t>(r);
        return row_state_[k] == State::answered ? row_answers_[k][static_cast<std::size_t>(x)] : rows_[static_cast<std::size_t>(y)];
    }

    QuadPlacement q_;
    bool repeat_ = false;
    bool covers_ = false;
    std::vector<int> cols_; // the texel under each pixel centre, one of the two sides on odd lines
    std::vector<int> rows_;
    std::vector<int> col_odd_; // index into odd_cols_, or -1
    std::vector<int> row_odd_;
    std::vector<int> odd_cols_;
    std::vector<int> odd_rows_;
    // The two texels beside each odd line's edge (the same one where the edge is clamped).
    std::vector<std::pair<int, int>> col_sides_;
    std::vector<std::pair<int, int>> row_sides_;
    enum class State : std::uint8_t { open, settled, answered };
    std::vector<State> col_state_;
    std::vector<State> row_state_;
    std::vector<std::vector<std::uint16_t>> col_answers_;
    std::vector<std::vector<std::uint16_t>> row_answers_;
};

// One layer of a frame: RGBA texels, rows top first, as its texture holds them.
struct Layer {
    const std::uint8_t* rgba = nullptr;
    std::size_t pitch = 0; // bytes from one row to the next
    const Sampling* sampling = nullptr;
    bool opaque = false; // drawn without blending
    // Where its texels are opaque, the layers under it are not composed (they would not show).
    bool hides = false;
    // For a blended layer, per texel row: whether all its texels are see-through (see clear_rows);
    // such rows are not composed (they change nothing).
    const std::vector<std::uint8_t>* clear = nullptr;
};

// Per row of an RGBA picture (rows top first, `pitch` bytes apart): 1 where every texel's alpha is 0.
void clear_rows(const std::uint8_t* rgba, std::size_t pitch, int w, int h, std::vector<std::uint8_t>& out);

// Composes the layers, bottom first, into `out`: screen_w x screen_h pixels, rows top first, `stride`
// pixels apart, each 0x00RRGGBB (a 24-bit X visual's 32-bit pixel). The bottom layer must be opaque
// and every layer's sampling must cover the screen and be complete. The rows are shared out in bands
// among `parts` callers, which may run at once: this one composes part `part` (from 0).
void compose(const std::vector<Layer>& layers, std::uint32_t* out, std::size_t stride, int screen_w, int screen_h,
             int part = 0, int parts = 1);

// Texels x0..x0+w-1 of rows y0..y0+h-1 of an RGBA picture drawn one texel per pixel over black,
// into the same pixels of `out` (as compose writes them).
void over_black(const std::uint8_t* rgba, std::size_t pitch, int x0, int y0, int w, int h, std::uint32_t* out,
                std::size_t stride);

} // namespace soft_frame
