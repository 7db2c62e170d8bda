/*
 * Keeps the two sides' choice as an array of two names under "sides" in the settings document.
 * save() writes the names side_name() gives and saved() turns them back with side_named(); saving
 * starts from the loaded document, so the other settings survive.
 */
#include "settings/SideChoice.hpp"

#include "platform/Log.hpp"
#include "settings/Settings.hpp"

#include <string>

namespace side_choice {

std::array<Side, 2> saved(const std::filesystem::path& root)
{
    std::array<Side, 2> sides{Side::player, Side::player};
    const auto document = SettingsFile::load_document(root);
    const auto found = document.find("sides");
    if (found == document.end())
        return sides;
    // The order matters: kind and size are checked before indexing, and strings before get(),
    // which would throw on another type. Passing also means both names are known, so the
    // dereferences below hold.
    const bool readable = found->is_array() && found->size() == 2 && (*found)[0].is_string() && (*found)[1].is_string() &&
                          side_named((*found)[0].get<std::string>()) && side_named((*found)[1].get<std::string>());
    if (!readable) {
        plat::log_warning("The settings' \"sides\" are not two of \"player\", \"easy\", \"normal\", \"hard\" (" +
                          found->dump() + "): both sides start with a player");
        return sides;
    }
    for (std::size_t i = 0; i < 2; ++i)
        sides[i] = *side_named((*found)[i].get<std::string>());
    return sides;
}

void save(const std::filesystem::path& root, const std::array<Side, 2>& sides)
{
    auto document = SettingsFile::load_document(root);
    const nlohmann::ordered_json value = {std::string(side_name(sides[0])), std::string(side_name(sides[1]))};
    const auto found = document.find("sides");
    // An unchanged choice costs no file write.
    if (found != document.end() && *found == value)
        return;
    document["sides"] = value;
    try {
        SettingsFile::save_document(root, document);
    } catch (const std::exception& e) {
        plat::log_error(std::string("Cannot save who plays each side: ") + e.what());
    }
}

} // namespace side_choice
