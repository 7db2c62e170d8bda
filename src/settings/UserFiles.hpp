#pragma once
// Where the files a player writes live. A game whose root folder is writable (run from its build
// tree, or unpacked in the player's own folders) keeps them beside it, in root/data, as it always
// has. An installed game, whose root belongs to the system, keeps each player's own under the XDG
// base folders: the settings in $XDG_CONFIG_HOME/gullstrike, the replays and the error log in
// $XDG_DATA_HOME/gullstrike, with ~/.config and ~/.local/share when those are unset.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct UserFiles {
    std::filesystem::path settings;  // the settings document
    std::filesystem::path error_log; // lines the game could not read from the settings
    std::filesystem::path replays;   // the replay store's folder
    bool beside_game = true;         // in root/data rather than the player's own folders

    using Environment = std::function<std::optional<std::string>(const char*)>;
    using Writable = std::function<bool(const std::filesystem::path&)>;
    // For the game at `root`, reading the environment through `env` (getenv by default) and asking
    // `writable` whether the root may be written (access(2) by default).
    static UserFiles of(const std::filesystem::path& root, const Environment& env = {}, const Writable& writable = {});
};
