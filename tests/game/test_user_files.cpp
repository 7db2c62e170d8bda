// Where each file a player writes goes, for a game root that may or may not be written and any
// environment.
#include "settings/UserFiles.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

TEST(UserFiles, EachFileGoesBesideTheGameOrToThePlayersOwnFolders)
{
    using Env = std::map<std::string, std::string>;
    const struct {
        const char* what;
        bool root_writable;
        Env env;
        const char* settings;
        const char* replays;
        const char* error_log;
    } cases[] = {
        {"a build tree", true, {{"HOME", "/home/player"}, {"XDG_CONFIG_HOME", "/x/config"}},
         "/games/gull/data/settings.json", "/games/gull/data/replays", "/games/gull/data/log.txt"},
        {"installed, XDG set", false, {{"HOME", "/home/player"}, {"XDG_CONFIG_HOME", "/x/config"}, {"XDG_DATA_HOME", "/x/data"}},
         "/x/config/gullstrike/settings.json", "/x/data/gullstrike/replays", "/x/data/gullstrike/log.txt"},
        {"installed, XDG unset", false, {{"HOME", "/home/player"}},
         "/home/player/.config/gullstrike/settings.json", "/home/player/.local/share/gullstrike/replays",
         "/home/player/.local/share/gullstrike/log.txt"},
        {"installed, XDG empty or relative", false, {{"HOME", "/home/player"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "rel"}},
         "/home/player/.config/gullstrike/settings.json", "/home/player/.local/share/gullstrike/replays",
         "/home/player/.local/share/gullstrike/log.txt"},
    };
    for (const auto& c : cases) {
        const auto env = [&](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        const UserFiles files =
            UserFiles::of("/games/gull", env, [&](const std::filesystem::path&) { return c.root_writable; });
        EXPECT_EQ(files.settings, c.settings) << c.what;
        EXPECT_EQ(files.replays, c.replays) << c.what;
        EXPECT_EQ(files.error_log, c.error_log) << c.what;
        EXPECT_EQ(files.beside_game, c.root_writable) << c.what;
    }
}

} // namespace
