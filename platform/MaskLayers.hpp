#pragma once
// Keeps a mask equal to a base mask with other masks or-drawn over it, for results rebuilt many times
// over a large, mostly unchanging base (the bodies' solid: the terrain with the other characters drawn
// in, once per character and frame). A rebuild copies back only the rows the last layers covered, as
// long as neither the base nor the result has changed since; otherwise it copies the whole base.
#include "platform/Mask.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace plat {

class MaskLayers {
public:
    // target becomes equal to base, with nothing drawn over it.
    void reset(Mask& target, const Mask& base);
    // Or-draws other into target with its top-left at (dx, dy), as Mask::draw does.
    void draw(Mask& target, const Mask& other, int dx, int dy);

private:
    std::uint64_t base_stamp_ = 0;
    std::uint64_t target_stamp_ = 0; // the result as this object last left it
    std::vector<std::pair<int, int>> rows_; // row ranges drawn over since the last reset
};

} // namespace plat
