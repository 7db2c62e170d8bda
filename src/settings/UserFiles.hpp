#pragma once
// Where the game's own files are, and where the files a player writes live. A game whose root folder
// is writable (run from its build tree, or unpacked in the player's own folders) keeps them beside it,
// in root/data, as it always has. An installed game, whose root belongs to the system or sits in
// Debian's games layout (/usr/share/games/gullstrike), keeps each player's own under the XDG base
// folders: the settings in $XDG_CONFIG_HOME/gullstrike, the replays and the error log in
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

    // The game root of a program in `program_dir`: that folder when its assets are beside it (a build
    // tree, an unpacked game), else ../share/games/gullstrike when they are there (the program in
    // /usr/games), else the program's folder still, whose missing assets are then named when loaded.
    static std::filesystem::path root_of_program(const std::filesystem::path& program_dir);

    // Makes `dir` and its parents. When it cannot, the log says so once for that folder, naming it and
    // why, and the answer is false: the game plays on without keeping what would have gone there.
    static bool make_folder(const std::filesystem::path& dir, const char* what);
};
