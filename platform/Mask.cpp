/*
 * Packs pixels into 64-bit words, pixel x at bit x & 63 of word x >> 6, and combines two masks by
 * lining up shifted windows of one with the words of the other. for_each_word() clips the
 * rectangles and feeds word pairs to overlap(), overlap_area() and draw(), which differ in their
 * callbacks. Changes to the bits zero stamp_, and the next stamp() call takes a new number from a
 * shared counter. Counting and comparing work on whole words, so fill() and draw() trim the last
 * word with tail_mask().
 */
#include "platform/Mask.hpp"

#include "platform/Surface.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace plat {

namespace {

// The 64 bits of a row starting at bit position p (which may be negative); bits outside are zero.
inline std::uint64_t window(const std::uint64_t* row, int stride, int p)
{
    if (p < 0) {
        // At -64 or below no bit of the row is in reach, and shifting a 64-bit word by 64 or more
        // is undefined. For p = -3 the row's bit 0 lands at bit 3.
        if (p <= -64)
            return 0;
        return row[0] << (-p);
    }
    const int q = p >> 6;
    const int r = p & 63;
    const std::uint64_t lo = q < stride ? row[q] : 0;
    // An aligned window must return here, since the shift by 64 - r below would be 64. For p = 70,
    // q is 1 and r is 6: 58 bits come from word 1 and 6 from word 2.
    if (r == 0)
        return lo;
    const std::uint64_t hi = q + 1 < stride ? row[q + 1] : 0;
    return (lo >> r) | (hi << (64 - r));
}

std::atomic<std::uint64_t> last_stamp{0};

} // namespace

// Calls other.stamp() instead of copying the field, so an unstamped source is numbered first.
// Copying a 0 would let the two masks draw different numbers later.
Mask::Mask(const Mask& other)
    : width_(other.width_), height_(other.height_), stride_(other.stride_), words_(other.words_),
      stamp_(other.stamp())
{
}

Mask& Mask::operator=(const Mask& other)
{
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        stride_ = other.stride_;
        words_ = other.words_;
        stamp_ = other.stamp();
    }
    return *this;
}

Mask::Mask(Mask&& other) noexcept
    : width_(other.width_), height_(other.height_), stride_(other.stride_), words_(std::move(other.words_)),
      stamp_(other.stamp_)
{
    other.stamp_ = 0;
}

Mask& Mask::operator=(Mask&& other) noexcept
{
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        stride_ = other.stride_;
        words_ = std::move(other.words_);
        stamp_ = other.stamp_;
        other.stamp_ = 0;
    }
    return *this;
}

// Numbers are drawn lazily, so many edits between two calls use up one stamp. Different stamps do
// not prove different bits: two masks filled separately get separate numbers. Relaxed order
// suffices because the numbers need only be unique.
std::uint64_t Mask::stamp() const
{
    if (stamp_ == 0)
        stamp_ = last_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
    return stamp_;
}

std::uint64_t Mask::digest() const
{
    // FNV-1a over 64-bit words, each first mixed so that nearby bits spread.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    const auto mix = [&h](std::uint64_t v) {
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdULL;
        v ^= v >> 33;
        h = (h ^ v) * 0x100000001b3ULL;
    };
    // The size goes in first, so masks whose words agree but whose shapes differ feed different
    // input to the hash.
    mix(static_cast<std::uint64_t>(width_));
    mix(static_cast<std::uint64_t>(height_));
    for (int y = 0; y < height_; ++y) {
        const std::uint64_t* row = row_words(y);
        for (int i = 0; i < stride_; ++i)
            mix(i + 1 == stride_ ? row[i] & tail_mask() : row[i]);
    }
    return h;
}

void Mask::copy_rows(const Mask& from, int y0, int y1)
{
    if (from.width_ != width_ || from.height_ != height_)
        throw std::invalid_argument("Masks differ in size");
    y0 = std::max(0, y0);
    y1 = std::min(height_, y1);
    if (y0 >= y1)
        return;
    stamp_ = 0;
    // Rows lie back to back, so one copy covers the range. The end is the last row plus its
    // stride, and equal widths mean the source's padding is already right.
    std::copy(from.row_words(y0), from.row_words(y1 - 1) + stride_, row_words(y0));
}

Mask::Mask(int width, int height, bool filled)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("Mask size cannot be negative: " + std::to_string(width) + "x" + std::to_string(height));
    width_ = width;
    height_ = height;
    // Rounds up to whole words: width 64 takes one word, 65 takes two and 0 takes none.
    stride_ = (width + 63) / 64;
    words_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0);
    if (filled)
        fill();
}

// Selects the bits of a row's last word that lie inside the width. Width 70 gives r = 6 and the
// mask 0x3f. A multiple of 64 needs its own case, because the last word is then full while the
// formula would yield 0.
std::uint64_t Mask::tail_mask() const
{
    const int r = width_ & 63;
    return r == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << r) - 1;
}

Mask Mask::from_surface(const Surface& surface, std::uint8_t threshold)
{
    Mask m(surface.width(), surface.height());
    m.update_rows(surface, 0, surface.height(), threshold);
    return m;
}

void Mask::update_rows(const Surface& surface, int y0, int y1, std::uint8_t threshold)
{
    if (surface.width() != width_ || surface.height() != height_)
        throw std::invalid_argument("Mask and surface differ in size");
    y0 = std::max(0, y0);
    y1 = std::min(height_, y1);
    stamp_ = 0;
    std::optional<std::uint32_t> key;
    Uint32 raw_key = 0;
    // A failing SDL_GetColorKey means no key is set; key then stays empty and each pixel without
    // alpha counts as solid.
    if (!surface.has_alpha() && SDL_GetColorKey(surface.sdl(), &raw_key) == 0)
        key = raw_key & 0x00ffffffu; // only R, G, B take part
    for (int y = y0; y < y1; ++y) {
        std::uint64_t* out = row_words(y);
        // The pixel loop only sets bits, so the old ones have to be cleared first.
        std::fill(out, out + stride_, 0);
        const std::uint8_t* px = surface.row(y);
        for (int x = 0; x < width_; ++x, px += 4) {
            bool solid;
            // The comparison is strict: with threshold 127, alpha 127 is clear and 128 is solid.
            if (surface.has_alpha())
                solid = px[3] > threshold;
            else if (key) {
                Uint32 v = 0;
                std::memcpy(&v, px, 4);
                solid = (v & 0x00ffffffu) != *key;
            } else
                solid = true;
            if (solid)
                out[x >> 6] |= std::uint64_t{1} << (x & 63);
        }
    }
}

bool Mask::get_at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    return (row_words(y)[x >> 6] >> (x & 63)) & 1u;
}

// Positions outside are ignored and keep the stamp; a position inside drops it even if the bit
// already had that value.
void Mask::set_at(int x, int y, bool value)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    stamp_ = 0;
    std::uint64_t& w = row_words(y)[x >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (x & 63);
    w = value ? (w | bit) : (w & ~bit);
}

void Mask::fill()
{
    stamp_ = 0;
    for (int y = 0; y < height_; ++y) {
        std::uint64_t* r = row_words(y);
        std::fill(r, r + stride_, ~std::uint64_t{0});
        // With no words in a row the index would be -1, hence the check.
        if (stride_ > 0)
            r[stride_ - 1] &= tail_mask();
    }
}

void Mask::clear()
{
    stamp_ = 0;
    std::fill(words_.begin(), words_.end(), 0);
}

// Counting bits is these functions' whole work: a clone for processors with the popcnt instruction
// is picked at load time, instead of the portable bit-twiddling routine.
[[gnu::target_clones("popcnt", "default")]] long long Mask::count() const
{
    // Padding bits are zero, so whole words can be counted without trimming.
    long long n = 0;
    for (std::uint64_t w : words_)
        n += std::popcount(w);
    return n;
}

// Inlined into its callers, so each clone of a caller counts bits its own way.
template <class Fn>
[[gnu::always_inline]] inline bool Mask::for_each_word(const Mask& other, int dx, int dy, Fn&& fn) const
{
    // The shared rectangle in this mask's coordinates. With width 200 and a 50 wide other at dx =
    // 100, x runs from 100 to 150 and words 1 and 2 are visited, with windows at 64 - 100 = -36
    // and 128 - 100 = 28.
    const int y0 = std::max(0, dy);
    const int y1 = std::min(height_, dy + other.height_);
    const int x0 = std::max(0, dx);
    const int x1 = std::min(width_, dx + other.width_);
    if (y0 >= y1 || x0 >= x1)
        return false;
    const int w0 = x0 >> 6;
    const int w1 = (x1 - 1) >> 6;
    for (int y = y0; y < y1; ++y) {
        const std::uint64_t* mine = row_words(y);
        const std::uint64_t* theirs = other.row_words(y - dy);
        // Rows go top to bottom and words left to right; a callback returning true ends the whole
        // walk.
        for (int i = w0; i <= w1; ++i)
            if (fn(y, i, mine[i], window(theirs, other.stride_, i * 64 - dx)))
                return true;
    }
    return false;
}

// The visiting order and the lowest set bit make the hit the topmost shared row's leftmost point.
// Bit 3 of word 1 gives x = 67.
std::optional<Point> Mask::overlap(const Mask& other, int dx, int dy) const
{
    std::optional<Point> hit;
    for_each_word(other, dx, dy, [&](int y, int i, std::uint64_t a, std::uint64_t b) {
        const std::uint64_t both = a & b;
        if (!both)
            return false;
        hit = Point{i * 64 + std::countr_zero(both), y};
        return true;
    });
    return hit;
}

[[gnu::target_clones("popcnt", "default")]] long long Mask::overlap_area(const Mask& other, int dx, int dy) const
{
    long long n = 0;
    for_each_word(other, dx, dy, [&](int, int, std::uint64_t a, std::uint64_t b) {
        n += std::popcount(a & b);
        return false;
    });
    return n;
}

void Mask::draw(const Mask& other, int dx, int dy)
{
    stamp_ = 0;
    const std::uint64_t tail = tail_mask();
    const int last = stride_ - 1;
    for_each_word(other, dx, dy, [&](int y, int i, std::uint64_t, std::uint64_t b) {
        std::uint64_t& w = row_words(y)[i];
        // The window can carry bits of other that lie past this mask's width; left in, they would
        // upset count() and operator==.
        w |= (i == last) ? (b & tail) : b;
        return false;
    });
}

} // namespace plat
