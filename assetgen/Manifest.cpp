/*
 * Collects assets into a list that refuses duplicate paths and missing makers, and builds the
 * shared list by passing one Manifest through each area in turn.
 */
#include "assetgen/Manifest.hpp"

#include <stdexcept>

namespace assetgen {

void Manifest::add(Asset asset)
{
    if (find(asset.path))
        throw std::logic_error("Asset listed twice: " + asset.path);
    if (!asset.make)
        throw std::logic_error("Asset without a maker: " + asset.path);
    assets_.push_back(std::move(asset));
}

// The pointer leads into the vector, so a later add may invalidate it.
const Asset* Manifest::find(const std::string& path) const
{
    for (const auto& a : assets_)
        if (a.path == path)
            return &a;
    return nullptr;
}

const Manifest& manifest()
{
    // Built on the first call only; registration order is the order of all().
    static const Manifest all = [] {
        Manifest m;
        register_characters_1_2(m);
        register_characters_3_4(m);
        register_environment(m);
        register_effects_and_hud(m);
        register_weapons(m);
        register_menus_main(m);
        register_menus_options(m);
        register_audio(m);
        register_font(m);
        return m;
    }();
    return all;
}

} // namespace assetgen
