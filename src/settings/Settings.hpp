#pragma once
// The settings document (settings.json where UserFiles says), shared by the key bindings, the mixer's
// volumes and the window's mode ("full_screen", written once the player chooses one). Loading always
// yields a usable document: whatever is missing or broken is replaced by the defaults and written back
// at once, and a file that cannot be understood is kept beside it as settings.json.bak first, so
// nothing the player had is lost. A player's first file of an installed game is a copy of the one
// shipped in root/data.
#include <filesystem>

#include <nlohmann/json.hpp>

class SettingsFile {
public:
    SettingsFile() = delete;

    static constexpr double default_volume_musique = 0.5;
    static constexpr double default_volume_effect = 0.7;

    static std::filesystem::path settings_path(const std::filesystem::path& root);
    static std::filesystem::path error_log_path(const std::filesystem::path& root);

    // The shipped content: the default bindings and volumes.
    static nlohmann::ordered_json default_document();

    // The whole document, an object holding "keys" (an object), "volume_musique" and
    // "volume_effect" (numbers), other members kept as read. Each repair logs a warning.
    static nlohmann::ordered_json load_document(const std::filesystem::path& root);

    // Replaces the file atomically with the document's one-line form, creating data/ if needed.
    // Throws std::runtime_error when the file cannot be written; the old one is then untouched.
    static void save_document(const std::filesystem::path& root, const nlohmann::ordered_json& document);
};
