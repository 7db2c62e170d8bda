/*
 * Cuts a picture into a grid of frames and delivers them scaled, making a frame only when a lookup
 * first needs it. Lookups by number or key end in frame_at(), which wraps the number and runs the
 * end hook, and then in frame(), which fills the cache slot. config() sets the delivered size and
 * empties that cache, so references handed out earlier end there.
 */
#include "animation/sprite_sheet.hpp"

#include <stdexcept>
#include <string>

sprite_sheet::sprite_sheet(const std::filesystem::path& path, int tile_w, int tile_h)
    : tile_size{tile_w, tile_h}, render_size{tile_w, tile_h}
{
    plat::Surface image = plat::Surface::load(path);
    sheet_ = plat::Surface(image.width(), image.height(), true);
    sheet_.blit(image, 0, 0);
    // Checked before the divisions below, which need non-zero tile sizes.
    if (tile_w <= 0 || tile_h <= 0)
        throw std::invalid_argument("Bad frame size for " + path.string());
    x_nb = sheet_.width() / tile_w;
    y_nb = sheet_.height() / tile_h;
    // A sheet without a whole frame has nothing to show, and every lookup would divide by zero.
    if (x_nb * y_nb == 0)
        throw std::invalid_argument("Sheet " + path.string() + " (" + std::to_string(sheet_.width()) + "x" +
                                    std::to_string(sheet_.height()) + ") is smaller than one " +
                                    std::to_string(tile_w) + "x" + std::to_string(tile_h) + " frame");
    config(tile_w, tile_h);
}

plat::Rect sprite_sheet::tile_rect(long long k) const
{
    // Frames run left to right, then down. With 4 columns and 2 rows, k = 5 is column 1, row 1,
    // and k = 9 wraps to column 1, row 0. A negative k is not wrapped here; frame_at() does that
    // first.
    const long long column = k % x_nb;
    const long long row = (k / x_nb) % y_nb;
    const auto [tw, th] = tile_size;
    return {static_cast<int>(column * tw), static_cast<int>(row * th), tw, th};
}

plat::Surface sprite_sheet::get(long long k) const
{
    plat::Surface out(render_size.first, render_size.second, sheet_.has_alpha());
    sheet_.scale_into(tile_rect(k), out);
    return out;
}

void sprite_sheet::config(double width, double height)
{
    render_size = {plat::trunc_px(width), plat::trunc_px(height)};
    const auto n = static_cast<std::size_t>(x_nb) * static_cast<std::size_t>(y_nb);
    frames_.clear();
    frames_.resize(n);
    // Four bytes per pixel: ten frames of 800x600 need 19,200,000 bytes, above the 16,777,216
    // limit, so just one would be kept.
    const std::size_t bytes = n * static_cast<std::size_t>(render_size.first) *
                              static_cast<std::size_t>(render_size.second) * 4;
    keep_one_ = bytes > frame_cache_bytes;
}

const plat::Surface& sprite_sheet::frame(std::size_t index)
{
    plat::Surface& slot = frames_.at(index);
    if (!slot.valid()) {
        // After config() the slots are empty, so the first request goes through get() to obtain
        // memory of the new size, and later ones pass it on.
        if (keep_one_ && frames_[kept_].valid()) {
            // The one frame kept gives its memory to the next: a large frame is not allocated anew
            // each time the picture changes.
            slot = std::move(frames_[kept_]);
            sheet_.scale_into(tile_rect(static_cast<long long>(index)), slot);
        } else {
            slot = get(static_cast<long long>(index));
        }
        kept_ = index;
    }
    return slot;
}

const plat::Surface& sprite_sheet::frame_at(long long key)
{
    const auto n = static_cast<long long>(frames_.size());
    const long long index = ((key % n) + n) % n; // always in 0 .. n-1: -1 is the last frame
    // In an 8-frame sheet keys 8, 16 and -8 run the hook, but key 0 does not. It runs before the
    // frame is fetched, so a hook that calls config() already affects the picture returned.
    if (index == 0 && key != 0 && on_end_)
        on_end_();
    return frame(static_cast<std::size_t>(index));
}

const plat::Surface& sprite_sheet::operator[](long long key)
{
    // The mapped number is what frame_at() tests for the end hook, not the number the caller
    // passed.
    if (auto it = dico.find(DicoKey{key}); it != dico.end())
        key = it->second;
    return frame_at(key);
}

const plat::Surface& sprite_sheet::operator[](std::string_view key)
{
    auto it = dico.find(DicoKey{std::string(key)});
    if (it == dico.end())
        throw std::invalid_argument("You must pass an integer or define a dictionary");
    return frame_at(it->second);
}

std::function<void()> sprite_sheet::add_on_end(std::function<void()> hook)
{
    on_end_ = hook;
    return hook;
}
