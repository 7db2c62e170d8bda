#pragma once
// Where on the screen each layer of a frame has to be drawn. The software renderer pays for every
// screen pixel a quad covers, so a layer is drawn only on the screen tiles where it can change a
// pixel: not where it is fully transparent, and not under tiles that a later opaque layer covers.
// The quads themselves stay as they are (same vertices, same texture coordinates); the tiles only
// become scissor rectangles, so every pixel that is drawn is the pixel the whole quad would give.
#include "platform/Rect.hpp"
#include "platform/Surface.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace gl_compositor {

enum class Cover : std::uint8_t { Empty, Opaque, Mixed };

// A picture's alpha by blocks of 8 x 8 pixels, summed so that any rectangle of texels is answered at
// once: nothing visible in it, all of it opaque, or some of each. A picture without per-pixel alpha is
// opaque everywhere.
class AlphaSummary {
public:
    static constexpr int block = 8;

    void build(const plat::Surface& surface);
    // The same summary after the pixels inside `changed` (texel rectangles) changed, the picture's
    // size staying; anything else is built afresh.
    void update(const plat::Surface& surface, const std::vector<plat::Rect>& changed);
    int width() const { return w_; }
    int height() const { return h_; }
    // Texels x0..x1 and y0..y1, both ends included, all inside the picture.
    Cover cover(int x0, int y0, int x1, int y1) const;

private:
    std::uint32_t sum(const std::vector<std::uint32_t>& table, int bx0, int by0, int bx1, int by1) const;
    // Reads blocks bx0..bx1 x by0..by1 (ends excluded) of the picture into the per-block flags.
    void scan(const plat::Surface& surface, int bx0, int bx1, int by0, int by1);
    void sum_up();

    int w_ = 0;
    int h_ = 0;
    int bw_ = 0;
    int bh_ = 0;
    bool alpha_ = false;
    // Per block: a visible texel, a texel that is not opaque.
    std::vector<std::uint8_t> block_visible_;
    std::vector<std::uint8_t> block_holes_;
    // Summed-area tables of (bw_ + 1) x (bh_ + 1): blocks with a visible texel, blocks with a texel
    // that is not opaque.
    std::vector<std::uint32_t> visible_;
    std::vector<std::uint32_t> holes_;
};

// How a textured quad lies on the screen, as the compositor draws it: texture coordinate x at the
// quad's left edge -zoom * kx + ox and x + 1 at its right edge, y at its top edge zoom * ky + oy
// and y + 1 at its bottom, in a viewport of screen_w x screen_h pixels.
struct QuadPlacement {
    double x = 0;
    double y = 0;
    double zoom = 1;
    double kx = 1;
    double ky = 1;
    double ox = 0;
    double oy = 0;
    int texture_w = 1;
    int texture_h = 1;
    int screen_w = 1;
    int screen_h = 1;
};

// Texels first..last (whole texture-space texel numbers, which may lie outside the texture) that the
// centres of a span of screen pixels sample, widened by a margin for the renderer's rounding.
struct TexelSpan {
    long first = 0;
    long last = 0;
    bool inside(int size) const { return first >= 0 && last < size; }
};
TexelSpan columns_sampled(const QuadPlacement& q, int px0, int px1); // screen columns px0..px1-1
TexelSpan rows_sampled(const QuadPlacement& q, int py0, int py1);    // screen rows py0..py1-1, top first

// The screen cut into square tiles, with a value per tile, rows from the top.
class TileGrid {
public:
    static constexpr int tile = 32;

    TileGrid() = default;
    TileGrid(int screen_w, int screen_h);
    int columns() const { return cols_; }
    int rows() const { return rows_; }
    int screen_w() const { return w_; }
    int screen_h() const { return h_; }
    // The screen pixels of a tile (the last column and row are cut at the screen's edge).
    plat::Rect tile_rect(int col, int row) const;
    // The fewest rectangles, in screen pixels with the top row first, that cover exactly the tiles
    // where `wanted` holds: runs along each tile row, joined with the same run in the row above.
    std::vector<plat::Rect> regions(const std::function<bool(int col, int row)>& wanted) const;

private:
    int w_ = 0;
    int h_ = 0;
    int cols_ = 0;
    int rows_ = 0;
};

// What a picture drawn as `q` covers on each tile of `grid`. Where a tile samples texels outside the
// picture, `repeat` says the texture wraps there (the tile is then Mixed, whatever it shows); without
// it the edge texels are what the tile samples, as with clamping.
std::vector<Cover> tile_covers(const AlphaSummary& alpha, const QuadPlacement& q, const TileGrid& grid, bool repeat);

// Which blocks of a picture's texels changed since the copy it keeps. A frame that shows the same
// picture at the same place as the last one, over a back buffer that still holds that frame, needs
// to redraw only the screen tiles that sample a changed block, and to refill only those blocks.
class TexelDamage {
public:
    explicit TexelDamage(int block = 32) : block_(block) {}

    int block() const { return block_; }
    // Keeps the picture as it is now, with every block counted as changed.
    void reset(const plat::Surface& surface);
    // Compares the picture with the kept copy, marks the blocks that differ and keeps the new pixels.
    // A picture of another size counts as changed everywhere. True when any block changed.
    bool compare(const plat::Surface& surface);
    bool any() const { return any_; }
    // The changed blocks as texel rectangles inside the picture, runs along each row of blocks.
    std::vector<plat::Rect> rects() const;
    // Whether texels xs x ys hold a changed block. Texels outside the picture are those the texture
    // gives there: the other edge's on a repeating texture, the nearest edge's on a clamped one.
    bool touches(TexelSpan xs, TexelSpan ys, bool repeat = true) const;

private:
    int block_;
    int w_ = 0;
    int h_ = 0;
    int bw_ = 0;
    int bh_ = 0;
    std::vector<std::uint8_t> copy_; // the picture's visible bytes, rows packed
    std::vector<std::uint8_t> changed_;
    bool any_ = false;
};

// The tiles of `grid` whose pixels sample, through `q`, a block that `damage` holds as changed;
// `repeat` as for the texture the picture is drawn from.
std::vector<bool> damaged_tiles(const TexelDamage& damage, const QuadPlacement& q, const TileGrid& grid,
                                bool repeat = true);

} // namespace gl_compositor
