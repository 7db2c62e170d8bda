#pragma once
// A frame composed by the CPU: every layer's texels, by the sampling rule of Sampling.hpp, blended in
// 8-bit arithmetic over black into 0x00RRGGBB pixels (a 24-bit X visual's 32-bit pixel). Rows are
// shared out in bands, so two threads compose one frame at once.
#include "render/Frame.hpp"
#include "render/Sampling.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace render {

// x * y / 255 in the blend's rounding, which is also the usual renderers' (191 * 253 gives 189).
constexpr int mul8(int x, int y)
{
    const int t = x * y;
    return (t + 128 + (t >> 8)) >> 8;
}
// One 8-bit channel of `src` with alpha `a` over `dst`.
constexpr int blend8(int src, int dst, int a) { return mul8(src, a) + mul8(dst, 255 - a); }

class Composer {
public:
    // Samples every layer for a screen of w x h pixels. The pictures must stay as they are until the
    // frame is composed.
    void prepare(const Frame& frame, int screen_w, int screen_h);
    // Composes part `part` of `parts` of the prepared frame into `out` (rows top first, `stride` pixels
    // apart); the parts may run at once.
    void compose(std::uint32_t* out, std::size_t stride, int part, int parts) const;

private:
    struct Prepared {
        const std::uint8_t* texels = nullptr; // RGBA bytes, rows top first
        std::size_t pitch = 0;
        bool blended = false;
        Sampling sampling;
        std::vector<std::uint32_t> offsets;      // per screen column: the byte offset of its texel in a row
        const std::vector<std::uint8_t>* clear = nullptr; // per texel row: 1 where every alpha is 0
    };
    struct ClearRows {
        std::uint64_t version = 0;
        std::vector<std::uint8_t> rows;
    };
    void compose_row(int y, std::uint32_t* out, std::vector<std::uint32_t>& c,
                     std::vector<std::vector<std::uint32_t>>& texels) const;

    std::vector<Prepared> layers_;
    int w_ = 0;
    int h_ = 0;
    // The see-through rows of the pictures composed lately, found again only when a picture changes.
    std::map<const plat::Surface*, ClearRows> clear_;
};

} // namespace render
