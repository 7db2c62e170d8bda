#include "settings/Settings.hpp"
#include "settings/UserFiles.hpp"

#include "input/Keyboard.hpp"

#include "platform/JsonFile.hpp"
#include "platform/Log.hpp"
#include "platform/Repr.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

nlohmann::ordered_json default_keys()
{
    auto keys = nlohmann::ordered_json::object();
    for (const auto& binding : Keyboard::default_bindings)
        keys[std::string(binding.name)] = {binding.key, binding.alias};
    return keys;
}

std::string describe(const std::filesystem::path& file) { return "Settings file " + file.string(); }

std::filesystem::path backup_path(const std::filesystem::path& file)
{
    auto backup = file;
    backup += ".bak";
    return backup;
}

// Writes a repaired document back; if that fails the game still plays with it in memory.
void write_back(const std::filesystem::path& root, const nlohmann::ordered_json& document)
{
    try {
        SettingsFile::save_document(root, document);
    } catch (const std::exception& error) {
        plat::log_warning(std::string(error.what()) + "; the repaired settings are kept in memory only");
    }
}

// Fills in a member the document lacks, or replaces one of the wrong kind in its place.
template <class IsValid>
bool repair_member(nlohmann::ordered_json& document, const std::filesystem::path& file, const char* name,
                   const nlohmann::ordered_json& fallback, const std::string& fallback_text, IsValid is_valid)
{
    const auto found = document.find(name);
    if (found == document.end()) {
        plat::log_warning(describe(file) + " lacks \"" + name + "\"; added " + fallback_text);
    } else if (!is_valid(*found)) {
        plat::log_warning(describe(file) + " holds a \"" + name + "\" of the wrong kind (" +
                          std::string(found->type_name()) + "); replaced it by " + fallback_text);
    } else {
        return false;
    }
    document[name] = fallback;
    return true;
}

// A copy of the shipped file as the player's own; if that fails the game still plays with it in memory.
void write_back_text(const std::filesystem::path& file, const std::string& text)
{
    try {
        plat::write_file_atomic(file, text);
    } catch (const std::exception& error) {
        plat::log_warning(std::string(error.what()) + "; the shipped settings are kept in memory only");
    }
}

} // namespace

std::filesystem::path SettingsFile::settings_path(const std::filesystem::path& root)
{
    return UserFiles::of(root).settings;
}

std::filesystem::path SettingsFile::error_log_path(const std::filesystem::path& root)
{
    return UserFiles::of(root).error_log;
}

nlohmann::ordered_json SettingsFile::default_document()
{
    auto document = nlohmann::ordered_json::object();
    document["keys"] = default_keys();
    document["volume_musique"] = default_volume_musique;
    document["volume_effect"] = default_volume_effect;
    return document;
}

nlohmann::ordered_json SettingsFile::load_document(const std::filesystem::path& root)
{
    const auto file = settings_path(root);
    const auto backup = backup_path(file);

    std::optional<std::string> text;
    try {
        text = plat::read_file(file);
    } catch (const std::runtime_error& error) {
        // Moving it aside keeps its content even though we cannot read it.
        std::error_code moved;
        std::filesystem::rename(file, backup, moved);
        if (moved) {
            plat::log_warning(std::string(error.what()) + "; using the default settings without saving them");
            return default_document();
        }
        plat::log_warning(std::string(error.what()) + "; moved it to " + backup.string() +
                          " and wrote the default settings");
        write_back(root, default_document());
        return default_document();
    }

    if (!text) {
        // A player's first start of an installed game: their own file begins as the one shipped.
        const auto shipped = root / "data" / "settings.json";
        if (shipped != file) {
            try {
                text = plat::read_file(shipped);
            } catch (const std::runtime_error&) {
                text.reset();
            }
        }
        // A folder that cannot be made has been named once already; the game plays with what it has.
        if (!UserFiles::make_folder(file.parent_path(), "the settings")) {
            if (!text)
                return default_document();
        } else if (text) {
            plat::log_warning(describe(file) + " is missing; made it from " + shipped.string());
            write_back_text(file, *text);
        } else {
            plat::log_warning(describe(file) + " is missing; wrote the default settings");
            write_back(root, default_document());
            return default_document();
        }
    }

    std::string fault;
    nlohmann::ordered_json document;
    try {
        document = nlohmann::ordered_json::parse(*text);
        if (!document.is_object())
            fault = "does not hold a JSON object";
    } catch (const nlohmann::json::exception& error) {
        // A parse_error for broken text, an out_of_range for a number no double can hold (1e999):
        // either way nothing can be loaded from it.
        fault = std::string("is not readable JSON (") + error.what() + ")";
    }
    if (!fault.empty()) {
        try {
            plat::write_file_atomic(backup, *text);
        } catch (const std::runtime_error& error) {
            plat::log_warning(describe(file) + " " + fault + " and could not be kept aside (" + error.what() +
                              "); using the default settings without saving them");
            return default_document();
        }
        plat::log_warning(describe(file) + " " + fault + "; kept it as " + backup.string() +
                          " and wrote the default settings");
        write_back(root, default_document());
        return default_document();
    }

    const auto is_object = [](const nlohmann::ordered_json& v) { return v.is_object(); };
    const auto is_number = [](const nlohmann::ordered_json& v) { return v.is_number(); };
    bool repaired = repair_member(document, file, "keys", default_keys(), "the default bindings", is_object);
    repaired |= repair_member(document, file, "volume_musique", default_volume_musique,
                              plat::repr_double(default_volume_musique), is_number);
    repaired |= repair_member(document, file, "volume_effect", default_volume_effect,
                              plat::repr_double(default_volume_effect), is_number);
    // The window's mode is written only once the player chooses one: absent, the game is full screen.
    if (const auto mode = document.find("full_screen"); mode != document.end() && !mode->is_boolean()) {
        plat::log_warning(describe(file) + " holds a \"full_screen\" of the wrong kind (" +
                          std::string(mode->type_name()) + "); replaced it by true");
        *mode = true;
        repaired = true;
    }
    if (repaired)
        write_back(root, document);
    return document;
}

void SettingsFile::save_document(const std::filesystem::path& root, const nlohmann::ordered_json& document)
{
    const auto file = settings_path(root);
    if (!UserFiles::make_folder(file.parent_path(), "the settings"))
        return;
    plat::write_file_atomic(file, plat::dump_compact(document));
}
