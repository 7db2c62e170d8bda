#pragma once
// Decoded pictures kept for the next load of the same file. Every scene is rebuilt from its files
// when it is entered, and decoding the PNGs was most of the time a scene switch took; a picture is
// decoded again only when its file changed (size or modification time) or when it did not fit in
// the cache's budget. Loads get their own copy, so nothing a scene draws reaches the cache.
// Thread-safe: the first menu is built, and the match's pictures decoded, on a thread of its own.
#include "platform/Surface.hpp"

#include <cstddef>
#include <filesystem>

namespace plat {

class PictureCache {
public:
    // What the cache may hold at most, in decoded bytes.
    static constexpr std::size_t budget_bytes = 48u << 20;

    // The picture of the file, from the cache when its file is unchanged. Throws FileNotFound naming
    // the file when it cannot be read.
    static Surface load(const std::filesystem::path& path, bool alpha);
    // Bytes held now.
    static std::size_t held_bytes();
    static void clear();
};

} // namespace plat
