/*
 * Rebuilds a mask by undoing recorded row ranges. reset() notes the target's stamp, draw() renews
 * it after each layer, and a mismatch sends the next reset() down the full-copy path.
 */
#include "platform/MaskLayers.hpp"

#include <algorithm>

namespace plat {

void MaskLayers::reset(Mask& target, const Mask& base)
{
    if (target_stamp_ != 0 && target.stamp() == target_stamp_ && base.stamp() == base_stamp_) {
        for (const auto& [y0, y1] : rows_)
            target.copy_rows(base, y0, y1);
    } else {
        target = base;
    }
    rows_.clear();
    base_stamp_ = base.stamp();
    target_stamp_ = target.stamp();
}

void MaskLayers::draw(Mask& target, const Mask& other, int dx, int dy)
{
    // Drawing into a mask this object did not build leaves nothing it could restore cheaply.
    const bool ours = target_stamp_ != 0 && target.stamp() == target_stamp_;
    target.draw(other, dx, dy);
    if (!ours) {
        target_stamp_ = 0;
        return;
    }
    // Clipped to the target: a 20 high layer at dy = -5 records rows 0 to 15, and one wholly
    // outside records nothing.
    const int y0 = std::max(0, dy);
    const int y1 = std::min(target.height(), dy + other.height());
    if (y0 < y1)
        rows_.emplace_back(y0, y1);
    target_stamp_ = target.stamp();
}

} // namespace plat
