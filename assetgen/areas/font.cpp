// The menus' font comes from a Debian font package (Leckerli One, SIL Open Font License 1.1).
#include "assetgen/Manifest.hpp"

#include <filesystem>

namespace assetgen {

void register_font(Manifest& m)
{
    m.add({.path = "menu/rules/font.ttf",
           .kind = Kind::Font,
           .requires_ = "a TrueType font that SDL_ttf opens",
           .make = [](const Context& c) {
               std::filesystem::create_directories(c.out.parent_path());
               std::filesystem::copy_file(c.font, c.out, std::filesystem::copy_options::overwrite_existing);
           }});
}

} // namespace assetgen
