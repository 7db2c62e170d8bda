#pragma once
// A TrueType font at one point size: measuring and anti-aliased rendering of UTF-8 text.
// Fonts are opened through a cache keyed by file and size, because text fitting tries many sizes
// and opening a font reads its file; the cache lives until the program ends, and so do the sizes
// each font has measured.
#include "platform/Color.hpp"
#include "platform/Rect.hpp"
#include "platform/Surface.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace plat {

class Font {
public:
    // The font file at that size, shared with every other user of the same pair. Throws FileNotFound
    // naming the file when it cannot be opened. Sizes below 1 are taken as 1.
    static std::shared_ptr<Font> open(const std::filesystem::path& path, int size);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::filesystem::path& path() const { return path_; }
    int point_size() const { return size_; }
    // The height of a line: every measured text is this tall.
    int height() const;
    // Width and height of the text as render would draw it.
    Point size(const std::string& text) const;
    // The text anti-aliased in one colour on a transparent picture; an empty text gives a 0-wide picture.
    Surface render(const std::string& text, Color color) const;

private:
    Font(std::filesystem::path path, int size, TTF_Font* font, std::shared_ptr<const std::vector<char>> bytes);

    std::filesystem::path path_;
    int size_;
    TTF_Font* font_;
    std::shared_ptr<const std::vector<char>> bytes_; // the file, which the font reads its glyphs from
    // Text fitting measures the same texts at the same sizes every time a menu is built.
    mutable std::mutex sizes_lock_;
    mutable std::unordered_map<std::string, Point> sizes_;
};

// The font used when a widget names none (the platform's default font): a plain bold sans.
const std::filesystem::path& default_font_path();

// Number of characters (code points) in UTF-8 text.
std::size_t utf8_length(const std::string& text);
// The text without its last character (code point); empty stays empty.
std::string utf8_drop_last(const std::string& text);

} // namespace plat
