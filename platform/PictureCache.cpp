/*
 * Serves pictures from a process-wide map keyed by path and alpha flag, checking each entry
 * against the file's current size and time. load() looks up under the lock, decodes without it so
 * other loads can go on, then locks again to store. The bytes total must change with each insert
 * and erase.
 */
#include "platform/PictureCache.hpp"

#include "platform/Errors.hpp"

#include <SDL2/SDL_image.h>

#include <map>
#include <mutex>
#include <system_error>
#include <utility>

namespace plat {

namespace {

struct Entry {
    std::uintmax_t file_size = 0;
    std::filesystem::file_time_type modified;
    Surface picture;
};

struct Cache {
    std::mutex lock;
    std::map<std::pair<std::string, bool>, Entry> entries;
    std::size_t bytes = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

std::size_t bytes_of(const Surface& s) { return static_cast<std::size_t>(s.width()) * s.height() * 4; }

} // namespace

Surface PictureCache::load(const std::filesystem::path& path, bool alpha)
{
    std::error_code error;
    // The error_code forms do not throw: a file that cannot be examined bypasses the cache, and
    // IMG_Load decides whether the load fails.
    const auto file_size = std::filesystem::file_size(path, error);
    const auto modified = error ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, error);
    const bool known_file = !error;
    auto key = std::make_pair(path.string(), alpha);
    Cache& c = cache();
    if (known_file) {
        const std::lock_guard<std::mutex> guard(c.lock);
        if (auto it = c.entries.find(key); it != c.entries.end()) {
            if (it->second.file_size == file_size && it->second.modified == modified)
                return it->second.picture.copy();
            // Subtracted before the erase, while the stale picture's size can still be read.
            c.bytes -= bytes_of(it->second.picture);
            c.entries.erase(it);
        }
    }
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        throw FileNotFound("Cannot load picture " + path.string() + ": " + IMG_GetError());
    Surface picture(loaded, alpha);
    if (known_file) {
        const std::lock_guard<std::mutex> guard(c.lock);
        // Another thread may have stored this key during the decode; skipping it keeps the bytes
        // from being counted twice. Nothing is evicted to make room.
        if (c.bytes + bytes_of(picture) <= budget_bytes && !c.entries.count(key)) {
            c.bytes += bytes_of(picture);
            c.entries.emplace(std::move(key), Entry{file_size, modified, picture.copy()});
        }
    }
    return picture;
}

std::size_t PictureCache::held_bytes()
{
    const std::lock_guard<std::mutex> guard(cache().lock);
    return cache().bytes;
}

void PictureCache::clear()
{
    const std::lock_guard<std::mutex> guard(cache().lock);
    cache().entries.clear();
    cache().bytes = 0;
}

} // namespace plat
