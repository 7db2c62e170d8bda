#pragma once
// One picture cut into equal frames, scaled to the size they are delivered at, and looked up by
// number (wrapping around) or through a key map. A lookup that comes back round to frame 0 calls the
// end hook, which is how owners learn that an animation has finished a pass.
//
// A frame is cut and scaled the first time it is asked for and kept, so a sheet that is never
// played costs nothing. When all of a sheet's frames together would take more than
// frame_cache_bytes (a full-screen explosion, the sea), only the frame asked for last is kept:
// the reference a lookup returns is valid until the next lookup of that sheet.
#include "platform/Surface.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class sprite_sheet {
public:
    using DicoKey = std::variant<long long, std::string>;

    // Loads and cuts the picture; throws plat::FileNotFound for a missing file and
    // std::invalid_argument when the picture holds no whole frame.
    sprite_sheet(const std::filesystem::path& path, int tile_w, int tile_h);
    sprite_sheet(const sprite_sheet&) = delete;
    sprite_sheet& operator=(const sprite_sheet&) = delete;

    static constexpr std::size_t frame_cache_bytes = 16u << 20;

    // Frame k cut from the picture and scaled to render_size.
    plat::Surface get(long long k) const;

    // A frame by number (any integer, wrapped into 0 .. n-1) or through dico.
    const plat::Surface& operator[](long long key);
    // Only keys of dico; anything else fails with "You must pass an integer or define a dictionary".
    const plat::Surface& operator[](std::string_view key);
    // Frame `index` (0 .. n-1) as delivered, without the end hook.
    const plat::Surface& frame(std::size_t index);

    // Every frame is delivered at the new size (truncated to whole pixels) from now on.
    void config(double width, double height);

    // Sets the end hook and hands the function back, so it can wrap a definition.
    std::function<void()> add_on_end(std::function<void()> hook);

    std::size_t count() const { return frames_.size(); }
    const plat::Surface& surface() const { return sheet_; }

    std::pair<int, int> tile_size;
    std::pair<int, int> render_size;
    int x_nb = 0;
    int y_nb = 0;
    std::map<DicoKey, long long> dico;

private:
    const plat::Surface& frame_at(long long k);
    plat::Rect tile_rect(long long k) const;

    plat::Surface sheet_;
    std::vector<plat::Surface> frames_; // a frame not made yet is an invalid surface
    bool keep_one_ = false;
    std::size_t kept_ = 0;
    std::function<void()> on_end_;
};
