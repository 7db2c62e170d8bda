#pragma once
// A collision mask: one bit per pixel, packed in 64-bit words per row. Overlap, overlap area and
// or-draw work a word at a time, because bodies rebuild and probe their solid every frame.
// Bits past the width of a row are always zero. Every content carries a stamp: two masks with the
// same stamp hold the same bits, so a cached result built from a mask can tell that it still holds.
#include "platform/Rect.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace plat {

class Surface;

class Mask {
public:
    Mask() = default;
    Mask(int width, int height, bool filled = false);
    // A copy shares the stamp of the bits it copied.
    Mask(const Mask& other);
    Mask& operator=(const Mask& other);
    // A moved-from mask may have lost its bits, so it gives up the stamp that named them.
    Mask(Mask&& other) noexcept;
    Mask& operator=(Mask&& other) noexcept;

    // A bit is set where the pixel's alpha is above the threshold; a picture without alpha is solid
    // except where its colour key matches.
    static Mask from_surface(const Surface& surface, std::uint8_t threshold = 127);
    // Re-reads rows [y0, y1) from a surface of the same size (after a crater, say).
    void update_rows(const Surface& surface, int y0, int y1, std::uint8_t threshold = 127);

    int width() const { return width_; }
    int height() const { return height_; }
    Point size() const { return {width_, height_}; }

    bool get_at(int x, int y) const;
    void set_at(int x, int y, bool value = true);
    void fill();
    void clear();
    long long count() const;
    // Copies rows [y0, y1) (clipped) of a mask of the same size over this mask's.
    void copy_rows(const Mask& from, int y0, int y1);

    // Equal stamps mean equal bits; any change gives the mask a new stamp (a copy keeps it).
    std::uint64_t stamp() const;
    // A hash of the size and the bits, the same in every process for the same mask.
    std::uint64_t digest() const;

    // Other placed with its top-left at (dx, dy) of this mask. Fractional offsets truncate toward zero.
    // overlap gives one shared point in this mask's coordinates, or nothing.
    std::optional<Point> overlap(const Mask& other, int dx, int dy) const;
    std::optional<Point> overlap(const Mask& other, double dx, double dy) const
    {
        return overlap(other, trunc_px(dx), trunc_px(dy));
    }
    long long overlap_area(const Mask& other, int dx, int dy) const;
    long long overlap_area(const Mask& other, double dx, double dy) const
    {
        return overlap_area(other, trunc_px(dx), trunc_px(dy));
    }
    // Bitwise or of other into this mask; the parts outside are dropped.
    void draw(const Mask& other, int dx, int dy);
    void draw(const Mask& other, double dx, double dy) { draw(other, trunc_px(dx), trunc_px(dy)); }

    friend bool operator==(const Mask& a, const Mask& b)
    {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.words_ == b.words_;
    }

private:
    // Visits, for each row and word of this mask that other can touch, this word and the 64 bits of
    // other that lie under it.
    template <class Fn>
    bool for_each_word(const Mask& other, int dx, int dy, Fn&& fn) const;

    std::uint64_t* row_words(int y) { return words_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint64_t* row_words(int y) const { return words_.data() + static_cast<std::size_t>(y) * stride_; }
    std::uint64_t tail_mask() const;

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0; // words per row
    std::vector<std::uint64_t> words_;
    mutable std::uint64_t stamp_ = 0; // 0: changed since the last stamp() was given out
};

} // namespace plat
