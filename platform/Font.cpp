/*
 * Opens TrueType fonts through SDL_ttf, measures and draws text with them, and cuts UTF-8 text by
 * code point. Font::open looks for the path and size in one cache, then for the file's bytes in a
 * second one, so a new size of a known file reads nothing from disk. Each font shares ownership of
 * those bytes and remembers the sizes it has measured.
 */
#include "platform/Font.hpp"

#include "platform/Errors.hpp"

#include <SDL2/SDL_ttf.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace plat {

namespace {

void ensure_ttf()
{
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("Cannot start the font library: ") + TTF_GetError());
}

} // namespace

std::shared_ptr<Font> Font::open(const std::filesystem::path& path, int size)
{
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, std::shared_ptr<Font>> cache;
    // Clamped before the key is built, so sizes 0 and 1 share one cache entry.
    if (size < 1)
        size = 1;
    // Held to the end of the call: it covers both caches and the start of the font library.
    const std::lock_guard<std::mutex> guard(lock);
    auto key = std::make_pair(path.string(), size);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    ensure_ttf();
    // The file is read once and every size reads its glyphs from memory: through a file, each glyph
    // costs the font library a seek and a read, and text fitting loads hundreds of them.
    static std::map<std::string, std::shared_ptr<const std::vector<char>>> files;
    // This inserts an empty entry for a new path; a failed read erases it again, so a later call
    // tries the file afresh.
    auto& bytes = files[path.string()];
    if (!bytes) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            data.clear();
        if (data.empty()) {
            files.erase(path.string());
            throw FileNotFound("Cannot open font " + path.string() + ": cannot read the file");
        }
        bytes = std::make_shared<const std::vector<char>>(std::move(data));
    }
    // SDL reads the bytes in place without copying them, so they must outlive the font; the 1
    // hands the stream to the font library, which closes it.
    TTF_Font* raw = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, size);
    if (!raw)
        throw FileNotFound("Cannot open font " + path.string() + ": " + TTF_GetError());
    std::shared_ptr<Font> font(new Font(path, size, raw, bytes));
    cache.emplace(std::move(key), font);
    return font;
}

Font::Font(std::filesystem::path path, int size, TTF_Font* font, std::shared_ptr<const std::vector<char>> bytes)
    : path_(std::move(path)), size_(size), font_(font), bytes_(std::move(bytes))
{
}

Font::~Font()
{
    // The cache is destroyed at exit, possibly after TTF_Quit has already freed every font.
    if (TTF_WasInit())
        TTF_CloseFont(font_);
}

int Font::height() const { return TTF_FontHeight(font_); }

Point Font::size(const std::string& text) const
{
    // An empty text is 0 wide but one line high, in agreement with render.
    if (text.empty())
        return {0, height()};
    const std::lock_guard<std::mutex> guard(sizes_lock_);
    if (auto it = sizes_.find(text); it != sizes_.end())
        return it->second;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font_, text.c_str(), &w, &h) != 0)
        throw std::runtime_error(std::string("Cannot measure text: ") + TTF_GetError());
    sizes_.emplace(text, Point{w, h});
    return {w, h};
}

Surface Font::render(const std::string& text, Color color) const
{
    if (text.empty())
        return Surface(0, height());
    SDL_Surface* s = TTF_RenderUTF8_Blended(font_, text.c_str(), SDL_Color{color.r, color.g, color.b, color.a});
    if (!s)
        throw std::runtime_error(std::string("Cannot render text: ") + TTF_GetError());
    return Surface(s, true);
}

const std::filesystem::path& default_font_path()
{
    static const std::filesystem::path path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    return path;
}

std::size_t utf8_length(const std::string& text)
{
    // Continuation bytes have the form 10xxxxxx and are skipped: "é" is C3 A9, and only C3 counts.
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string utf8_drop_last(const std::string& text)
{
    if (text.empty())
        return text;
    // Steps back over continuation bytes to the start of the last character: in "aé" (61 C3 A9)
    // end goes from 2 to 1, which leaves "a".
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace plat
