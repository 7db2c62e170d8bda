/*
 * Works out, tile by tile, where on the screen a textured quad can show something and where its
 * texels have changed, so that drawing can be limited to rectangles. A picture's alpha is
 * condensed into flags per block and summed-area tables; columns_sampled() and rows_sampled() turn
 * screen tiles into texel spans, which tile_covers() looks up in those tables. damaged_tiles()
 * takes the same spans to the changed blocks of a TexelDamage. Both lookups tell of the pixels
 * last read by build(), update(), reset() or compare(), so these must come first.
 */
#include "tools/screen_cover.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gl_compositor {

namespace {

// The renderer interpolates texture coordinates in single precision: a pixel centre that falls
// within this many texels of a texel edge may land on either side of it.
constexpr double rounding_margin = 0.05;

// The ends may come in either order, since a negative zoom runs the coordinate backwards. At a
// size of 100, 0.25 to 0.5 widens to 24.95 and 50.05 and gives texels 24 to 50. A cast alone would
// round towards zero and put -0.05 in texel 0 instead of -1.
TexelSpan span(double t_first, double t_last, int size)
{
    const double a = std::min(t_first, t_last) * size;
    const double b = std::max(t_first, t_last) * size;
    return {static_cast<long>(std::floor(a - rounding_margin)), static_cast<long>(std::floor(b + rounding_margin))};
}

} // namespace

// The flags start out as opaque and are rewritten by scan() only where there is alpha to read.
// sum_up() has to come last, as cover() reads the tables and not the flags.
void AlphaSummary::build(const plat::Surface& surface)
{
    w_ = surface.width();
    h_ = surface.height();
    bw_ = (w_ + block - 1) / block;
    bh_ = (h_ + block - 1) / block;
    alpha_ = surface.has_alpha();
    const std::size_t blocks = static_cast<std::size_t>(bw_) * static_cast<std::size_t>(bh_);
    // A picture without per-pixel alpha is opaque everywhere.
    block_visible_.assign(blocks, 1);
    block_holes_.assign(blocks, 0);
    if (alpha_)
        scan(surface, 0, bw_, 0, bh_);
    sum_up();
}

// Rescans only the blocks that the rectangles touch, but sums the tables afresh, since one flag
// counts in every entry below and to the right of it. A change left out of the list goes
// unnoticed.
void AlphaSummary::update(const plat::Surface& surface, const std::vector<plat::Rect>& changed)
{
    if (surface.width() != w_ || surface.height() != h_ || surface.has_alpha() != alpha_) {
        build(surface);
        return;
    }
    if (changed.empty())
        return;
    if (alpha_)
        for (const plat::Rect& r : changed) {
            const int x0 = std::max(r.x, 0);
            const int y0 = std::max(r.y, 0);
            const int x1 = std::min(r.x + r.w, w_);
            const int y1 = std::min(r.y + r.h, h_);
            if (x1 <= x0 || y1 <= y0)
                continue;
            // Widened to whole blocks, because a block's flags depend on all its pixels: x from 10
            // up to 17 becomes blocks 1 up to 3, end excluded.
            scan(surface, x0 / block, (x1 + block - 1) / block, y0 / block, (y1 + block - 1) / block);
        }
    sum_up();
}

void AlphaSummary::scan(const plat::Surface& surface, int bx0, int bx1, int by0, int by1)
{
    // Per block, the OR and the AND of its pixels, eight at a time as four 64-bit words; the alpha
    // bytes are then read out of both: any visible texel, all texels opaque.
    constexpr std::uint64_t alpha_bytes = 0xff000000ff000000ull;
    // At a width of 20 this is at most 2. A wide read of block 2 would run past the row's last
    // pixel, so that block is read one pixel at a time.
    const int whole = std::min(bx1, w_ / block); // blocks of a full eight pixels
    const auto n = static_cast<std::size_t>(bx1 - bx0);
    std::vector<std::uint64_t> any(n, 0);
    std::vector<std::uint64_t> all(n, ~std::uint64_t{0});
    for (int by = by0; by < by1; ++by) {
        std::fill(any.begin(), any.end(), 0);
        std::fill(all.begin(), all.end(), ~std::uint64_t{0});
        const int y_end = std::min(h_, (by + 1) * block);
        for (int y = by * block; y < y_end; ++y) {
            const std::uint8_t* row = surface.row(y);
            for (int bx = bx0; bx < whole; ++bx) {
                std::uint64_t w[4];
                std::memcpy(w, row + static_cast<std::size_t>(bx) * block * 4, sizeof w);
                any[static_cast<std::size_t>(bx - bx0)] |= w[0] | w[1] | w[2] | w[3];
                all[static_cast<std::size_t>(bx - bx0)] &= w[0] & w[1] & w[2] & w[3];
            }
            if (whole < bx1) // the part block at the right edge
                for (int x = whole * block; x < w_; ++x) {
                    const std::uint64_t a = std::uint64_t{row[4 * x + 3]} << 24;
                    any[static_cast<std::size_t>(whole - bx0)] |= a;
                    all[static_cast<std::size_t>(whole - bx0)] &= a | ~(std::uint64_t{0xff} << 24);
                }
        }
        for (int bx = bx0; bx < bx1; ++bx) {
            // A part block's pixels went into the low half alone; its high half stays all ones.
            const std::size_t i = static_cast<std::size_t>(by) * static_cast<std::size_t>(bw_) + bx;
            block_visible_[i] = (any[static_cast<std::size_t>(bx - bx0)] & alpha_bytes) != 0;
            // A single texel with alpha 254 leaves a zero bit in the AND, which is enough for a
            // hole.
            block_holes_[i] = (all[static_cast<std::size_t>(bx - bx0)] & alpha_bytes) != alpha_bytes;
        }
    }
}

// Entry (bx, by) counts the flagged blocks among the first bx columns and by rows. Row 0 and
// column 0 stay zero, which spares the sums a special case at the edges.
void AlphaSummary::sum_up()
{
    const std::size_t cells = static_cast<std::size_t>(bw_ + 1) * static_cast<std::size_t>(bh_ + 1);
    visible_.assign(cells, 0);
    holes_.assign(cells, 0);
    // Running sums along rows, then down the columns.
    for (int by = 1; by <= bh_; ++by)
        for (int bx = 1; bx <= bw_; ++bx) {
            const std::size_t i = static_cast<std::size_t>(by) * (bw_ + 1) + bx;
            const std::size_t b = static_cast<std::size_t>(by - 1) * static_cast<std::size_t>(bw_) + (bx - 1);
            visible_[i] = block_visible_[b] + visible_[i - 1] + visible_[i - (bw_ + 1)] - visible_[i - (bw_ + 1) - 1];
            holes_[i] = block_holes_[b] + holes_[i - 1] + holes_[i - (bw_ + 1)] - holes_[i - (bw_ + 1) - 1];
        }
}

// Four reads answer for a rectangle of any size. Both block corners are included, hence the + 1:
// columns 2 to 4 are the entry at 5 less the entry at 2.
std::uint32_t AlphaSummary::sum(const std::vector<std::uint32_t>& t, int bx0, int by0, int bx1, int by1) const
{
    const auto at = [this](int bx, int by) { return static_cast<std::size_t>(by) * (bw_ + 1) + bx; };
    return t[at(bx1 + 1, by1 + 1)] - t[at(bx0, by1 + 1)] - t[at(bx1 + 1, by0)] + t[at(bx0, by0)];
}

// Answers for all blocks the rectangle touches, so texels just outside it can make the answer
// Mixed, but cannot make a mixed rectangle look Empty or Opaque.
Cover AlphaSummary::cover(int x0, int y0, int x1, int y1) const
{
    const int bx0 = x0 / block, by0 = y0 / block, bx1 = x1 / block, by1 = y1 / block;
    if (sum(visible_, bx0, by0, bx1, by1) == 0)
        return Cover::Empty;
    if (sum(holes_, bx0, by0, bx1, by1) == 0)
        return Cover::Opaque;
    return Cover::Mixed;
}

// The mapping is linear, so the first and the last pixel centre bound the span. With q.x at 0, the
// quad filling a screen 100 wide and a texture of 50, column 0 lies at 0.25 texels and column 99
// at 49.75, giving 0 to 49. px1 must be greater than px0 and zoom * kx not zero.
TexelSpan columns_sampled(const QuadPlacement& q, int px0, int px1)
{
    const double left = -q.zoom * q.kx + q.ox;
    const double width = 2 * q.zoom * q.kx;
    const auto u = [&](int px) {
        const double ndc = (px + 0.5) * 2 / q.screen_w - 1;
        return q.x + (ndc - left) / width;
    };
    return span(u(px0), u(px1 - 1), q.texture_w);
}

// Device y grows upwards while rows count downwards, so both the row and the distance from the top
// edge are turned round to make v grow down the screen.
TexelSpan rows_sampled(const QuadPlacement& q, int py0, int py1)
{
    const double top = q.zoom * q.ky + q.oy;
    const double height = 2 * q.zoom * q.ky;
    const auto v = [&](int py) {
        const double ndc = 1 - (py + 0.5) * 2 / q.screen_h;
        return q.y + (top - ndc) / height;
    };
    return span(v(py0), v(py1 - 1), q.texture_h);
}

TileGrid::TileGrid(int screen_w, int screen_h)
    : w_(screen_w), h_(screen_h), cols_((screen_w + tile - 1) / tile), rows_((screen_h + tile - 1) / tile)
{
}

plat::Rect TileGrid::tile_rect(int col, int row) const
{
    const int x = col * tile;
    const int y = row * tile;
    return {x, y, std::min(tile, w_ - x), std::min(tile, h_ - y)};
}

// The predicate is asked twice about the first tile of each run, so it has to give the same answer
// both times.
std::vector<plat::Rect> TileGrid::regions(const std::function<bool(int col, int row)>& wanted) const
{
    std::vector<plat::Rect> done;
    std::vector<plat::Rect> open; // the runs of the row above, still growing downward
    for (int row = 0; row < rows_; ++row) {
        std::vector<plat::Rect> runs;
        for (int col = 0; col < cols_;) {
            if (!wanted(col, row)) {
                ++col;
                continue;
            }
            const int first = col;
            while (col < cols_ && wanted(col, row))
                ++col;
            const plat::Rect a = tile_rect(first, row);
            const plat::Rect b = tile_rect(col - 1, row);
            runs.push_back({a.x, a.y, b.x + b.w - a.x, a.h});
        }
        std::vector<plat::Rect> next;
        for (const auto& run : runs) {
            // Only a run with the same left edge and width is joined; joining any other would take
            // in unwanted tiles or lose wanted ones.
            auto same = std::find_if(open.begin(), open.end(), [&](const plat::Rect& r) { return r.x == run.x && r.w == run.w; });
            if (same != open.end()) {
                plat::Rect grown = *same;
                grown.h += run.h;
                open.erase(same);
                next.push_back(grown);
            } else {
                next.push_back(run);
            }
        }
        // What is still open was not continued by this row and is complete.
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

std::vector<Cover> tile_covers(const AlphaSummary& alpha, const QuadPlacement& q, const TileGrid& grid, bool repeat)
{
    // Texel columns depend on a tile's column alone and texel rows on its row alone, so the spans
    // are worked out once per column and once per row.
    std::vector<TexelSpan> cols(static_cast<std::size_t>(grid.columns()));
    std::vector<TexelSpan> rows(static_cast<std::size_t>(grid.rows()));
    for (int c = 0; c < grid.columns(); ++c) {
        const plat::Rect r = grid.tile_rect(c, 0);
        cols[static_cast<std::size_t>(c)] = columns_sampled(q, r.x, r.x + r.w);
    }
    for (int row = 0; row < grid.rows(); ++row) {
        const plat::Rect r = grid.tile_rect(0, row);
        rows[static_cast<std::size_t>(row)] = rows_sampled(q, r.y, r.y + r.h);
    }
    const auto clamp = [](TexelSpan s, int size) {
        return TexelSpan{std::clamp<long>(s.first, 0, size - 1), std::clamp<long>(s.last, 0, size - 1)};
    };
    // Mixed is the cautious answer, kept by the tiles skipped below and by an empty picture, for
    // which clamping has no valid range.
    std::vector<Cover> out(static_cast<std::size_t>(grid.columns()) * static_cast<std::size_t>(grid.rows()), Cover::Mixed);
    if (alpha.width() == 0 || alpha.height() == 0)
        return out;
    for (int row = 0; row < grid.rows(); ++row) {
        TexelSpan ys = rows[static_cast<std::size_t>(row)];
        const bool ys_inside = ys.inside(alpha.height());
        if (!ys_inside && repeat)
            continue;
        ys = clamp(ys, alpha.height());
        for (int c = 0; c < grid.columns(); ++c) {
            TexelSpan xs = cols[static_cast<std::size_t>(c)];
            if (!xs.inside(alpha.width()) && repeat)
                continue;
            xs = clamp(xs, alpha.width());
            out[static_cast<std::size_t>(row) * grid.columns() + c] = alpha.cover(
                static_cast<int>(xs.first), static_cast<int>(ys.first), static_cast<int>(xs.last), static_cast<int>(ys.last));
        }
    }
    return out;
}

void TexelDamage::reset(const plat::Surface& surface)
{
    w_ = surface.width();
    h_ = surface.height();
    bw_ = (w_ + block_ - 1) / block_;
    bh_ = (h_ + block_ - 1) / block_;
    const auto row_bytes = static_cast<std::size_t>(w_) * 4;
    copy_.resize(row_bytes * static_cast<std::size_t>(h_));
    for (int y = 0; y < h_; ++y)
        std::memcpy(copy_.data() + row_bytes * static_cast<std::size_t>(y), surface.row(y), row_bytes);
    changed_.assign(static_cast<std::size_t>(bw_) * static_cast<std::size_t>(bh_), 1);
    // An empty picture has nothing changed, and touches() relies on that to stay clear of a size
    // of 0.
    any_ = bw_ > 0 && bh_ > 0;
}

// For a picture of the same size, the flags hold only what differs from the call before: they are
// cleared here and the copy is brought up to date, so they have to be used before the next call.
bool TexelDamage::compare(const plat::Surface& surface)
{
    if (surface.width() != w_ || surface.height() != h_) {
        reset(surface);
        return any_;
    }
    std::fill(changed_.begin(), changed_.end(), 0);
    any_ = false;
    const auto row_bytes = static_cast<std::size_t>(w_) * 4;
    for (int y = 0; y < h_; ++y) {
        const std::uint8_t* now = surface.row(y);
        std::uint8_t* kept = copy_.data() + row_bytes * static_cast<std::size_t>(y);
        if (std::memcmp(now, kept, row_bytes) == 0)
            continue;
        std::uint8_t* flags = changed_.data() + static_cast<std::size_t>(y / block_) * static_cast<std::size_t>(bw_);
        for (int b = 0; b < bw_; ++b) {
            const auto from = static_cast<std::size_t>(b) * block_ * 4;
            const auto bytes = static_cast<std::size_t>(std::min(block_, w_ - b * block_)) * 4;
            if (std::memcmp(now + from, kept + from, bytes) != 0) {
                std::memcpy(kept + from, now + from, bytes);
                flags[b] = 1;
                any_ = true;
            }
        }
    }
    return any_;
}

// With blocks of 32 and a width of 100, changed blocks 2 and 3 give x = 64 and a width of 36. Runs
// are not joined downwards.
std::vector<plat::Rect> TexelDamage::rects() const
{
    std::vector<plat::Rect> out;
    for (int by = 0; by < bh_; ++by) {
        const std::uint8_t* flags = changed_.data() + static_cast<std::size_t>(by) * static_cast<std::size_t>(bw_);
        for (int b = 0; b < bw_;) {
            if (!flags[b]) {
                ++b;
                continue;
            }
            const int first = b;
            while (b < bw_ && flags[b])
                ++b;
            const int x = first * block_;
            const int y = by * block_;
            out.push_back({x, y, std::min(b * block_, w_) - x, std::min(block_, h_ - y)});
        }
    }
    return out;
}

namespace {

// The texels inside a picture of `size` that a span samples: one or two runs (a repeating texture
// wraps a span across its edge), each as first..last.
struct SpanParts {
    int count = 0;
    long first[2] = {0, 0};
    long last[2] = {0, 0};
};

SpanParts parts_inside(TexelSpan s, int size, bool repeat)
{
    SpanParts out;
    if (!repeat) {
        out.count = 1;
        out.first[0] = std::clamp<long>(s.first, 0, size - 1);
        out.last[0] = std::clamp<long>(s.last, 0, size - 1);
        return out;
    }
    // A span as long as the picture holds all its texels; below that length it can cross the edge
    // once at most, so two parts are enough.
    if (s.last - s.first + 1 >= size) {
        out.count = 1;
        out.last[0] = size - 1;
        return out;
    }
    // At a size of 100, -3 to 5 becomes 97 to 105 and splits into 97 to 99 and 0 to 5. Adding size
    // lifts the negative remainder.
    const long first = ((s.first % size) + size) % size;
    const long last = first + (s.last - s.first);
    out.first[0] = first;
    out.last[0] = std::min<long>(last, size - 1);
    out.count = 1;
    if (last >= size) {
        out.first[1] = 0;
        out.last[1] = last - size;
        out.count = 2;
    }
    return out;
}

} // namespace

// Looks at whole blocks, so a changed texel beside the span but in the same block counts too.
bool TexelDamage::touches(TexelSpan xs, TexelSpan ys, bool repeat) const
{
    if (!any_)
        return false;
    const SpanParts px = parts_inside(xs, w_, repeat);
    const SpanParts py = parts_inside(ys, h_, repeat);
    for (int j = 0; j < py.count; ++j)
        for (int i = 0; i < px.count; ++i)
            for (long by = py.first[j] / block_; by <= py.last[j] / block_; ++by)
                for (long bx = px.first[i] / block_; bx <= px.last[i] / block_; ++bx)
                    if (changed_[static_cast<std::size_t>(by) * static_cast<std::size_t>(bw_) +
                                 static_cast<std::size_t>(bx)])
                        return true;
    return false;
}

// Tiles are numbered row by row from the top, as in tile_covers(). Without damage the answer is
// all false and no span is worked out.
std::vector<bool> damaged_tiles(const TexelDamage& damage, const QuadPlacement& q, const TileGrid& grid, bool repeat)
{
    std::vector<bool> out(static_cast<std::size_t>(grid.columns()) * static_cast<std::size_t>(grid.rows()), false);
    if (!damage.any())
        return out;
    std::vector<TexelSpan> cols(static_cast<std::size_t>(grid.columns()));
    for (int c = 0; c < grid.columns(); ++c) {
        const plat::Rect r = grid.tile_rect(c, 0);
        cols[static_cast<std::size_t>(c)] = columns_sampled(q, r.x, r.x + r.w);
    }
    for (int row = 0; row < grid.rows(); ++row) {
        const plat::Rect r = grid.tile_rect(0, row);
        const TexelSpan ys = rows_sampled(q, r.y, r.y + r.h);
        for (int c = 0; c < grid.columns(); ++c)
            out[static_cast<std::size_t>(row) * grid.columns() + c] =
                damage.touches(cols[static_cast<std::size_t>(c)], ys, repeat);
    }
    return out;
}

} // namespace gl_compositor
