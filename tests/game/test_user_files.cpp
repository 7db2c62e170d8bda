// Where each file a player writes goes, for a game root that may or may not be written and any
// environment; and an installed game's settings played from a temporary system root.
#include "settings/Settings.hpp"
#include "settings/UserFiles.hpp"

#include "input/Keyboard.hpp"
#include "platform/JsonFile.hpp"
#include "platform/Log.hpp"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The environment and the test for a writable root are passed in as functions, so this table needs
// neither real variables nor real folders. A writable root keeps the files beside the game even
// with XDG_CONFIG_HOME set, except under the Debian layout.
TEST(UserFiles, EachFileGoesBesideTheGameOrToThePlayersOwnFolders)
{
    using Env = std::map<std::string, std::string>;
    const struct {
        const char* what;
        const char* root;
        bool root_writable;
        Env env;
        const char* settings;
        const char* replays;
        const char* error_log;
    } cases[] = {
        {"a build tree", "/games/gull", true, {{"HOME", "/home/player"}, {"XDG_CONFIG_HOME", "/x/config"}},
         "/games/gull/data/settings.json", "/games/gull/data/replays", "/games/gull/data/log.txt"},
        {"installed, XDG set", "/games/gull", false,
         {{"HOME", "/home/player"}, {"XDG_CONFIG_HOME", "/x/config"}, {"XDG_DATA_HOME", "/x/data"}},
         "/x/config/gullstrike/settings.json", "/x/data/gullstrike/replays", "/x/data/gullstrike/log.txt"},
        {"installed, XDG unset", "/games/gull", false, {{"HOME", "/home/player"}},
         "/home/player/.config/gullstrike/settings.json", "/home/player/.local/share/gullstrike/replays",
         "/home/player/.local/share/gullstrike/log.txt"},
        {"installed, XDG empty or relative", "/games/gull", false,
         {{"HOME", "/home/player"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "rel"}},
         "/home/player/.config/gullstrike/settings.json", "/home/player/.local/share/gullstrike/replays",
         "/home/player/.local/share/gullstrike/log.txt"},
        // The administrator may write there, and still keeps their files in their own folders.
        {"Debian's games layout, writable", "/usr/share/games/gullstrike/", true, {{"HOME", "/root"}},
         "/root/.config/gullstrike/settings.json", "/root/.local/share/gullstrike/replays",
         "/root/.local/share/gullstrike/log.txt"},
    };
    for (const auto& c : cases) {
        // An unset variable gives nullopt and one set to nothing gives an empty string; the table
        // expects both to fall back to the folders under HOME.
        const auto env = [&](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        const UserFiles files = UserFiles::of(c.root, env, [&](const fs::path&) { return c.root_writable; });
        EXPECT_EQ(files.settings, c.settings) << c.what;
        EXPECT_EQ(files.replays, c.replays) << c.what;
        EXPECT_EQ(files.error_log, c.error_log) << c.what;
        // The expected flag is derived from the row: it is true only when the settings path is the
        // root followed by /data/settings.json, as in the build tree row.
        EXPECT_EQ(files.beside_game, c.settings == std::string(c.root) + "/data/settings.json") << c.what;
    }
}

// A temporary folder holding a system-like tree; the game's environment points the XDG folders into it.
class InstalledGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/gull-user-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top = pattern;
        root = top / "usr/share/games/gullstrike";
        fs::create_directories(root / "data");
        fs::create_directories(top / "usr/games");
        fs::create_directories(root / "assets");
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it.
        std::ofstream(root / "data/settings.json") << shipped;
        // The old values have to be taken before the setenv calls below replace them. A variable
        // that was not set is kept as nullopt, so that TearDown unsets it instead of leaving it
        // empty.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_env[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        setenv("HOME", (top / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (top / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (top / "share").c_str(), 1);
        capture = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
        // Only the message text is written, without time or level, so tests can search for exact
        // wording.
        capture->set_pattern("%v");
        plat::log().sinks().push_back(capture);
    }

    void TearDown() override
    {
        // The logger outlives the fixture, and the sink writes into the fixture's own stream. Left
        // in the list, it would write to a destroyed object at the next message.
        auto& sinks = plat::log().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), capture), sinks.end());
        for (const auto& [name, value] : saved_env)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        fs::remove_all(top);
    }

    // A file that cannot be read gives a marker that differs from the text of an empty file.
    std::string read(const fs::path& file) const { return plat::read_file(file).value_or("<none>"); }

    // Copies are compared with this as plain text, so even a change of spacing would count as a
    // difference.
    const std::string shipped = R"({"keys": {}, "volume_musique": 0.25, "volume_effect": 0.75})";
    fs::path top, root;
    std::map<std::string, std::optional<std::string>> saved_env;
    // Declared before the sink that refers to it, and therefore destroyed after it.
    std::ostringstream logged;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> capture;
};

TEST_F(InstalledGame, TheProgramInUsrGamesFindsItsDataInUsrShareGames)
{
    EXPECT_EQ(UserFiles::root_of_program(top / "usr/games"), root);
    EXPECT_EQ(UserFiles::root_of_program(top / "usr/games/"), root);
    // A build tree: the assets beside the program win.
    fs::create_directories(top / "usr/games/assets");
    EXPECT_EQ(UserFiles::root_of_program(top / "usr/games"), top / "usr/games");
    // Neither: the program's folder, whose missing assets are named when loaded.
    EXPECT_EQ(UserFiles::root_of_program(top / "elsewhere"), top / "elsewhere");
}

TEST_F(InstalledGame, APlayersFirstSettingsAreACopyOfTheShippedOnesAndTheirChangesStayTheirs)
{
    const fs::path own = top / "config/gullstrike/settings.json";
    // The first load is what creates the player's own file, which the next check but one reads
    // back.
    auto document = SettingsFile::load_document(root);
    EXPECT_EQ(document["volume_musique"], 0.25);
    EXPECT_EQ(read(own), shipped);

    document["volume_musique"] = 0.5;
    SettingsFile::save_document(root, document);
    // Loading again shows that the saved file, and not the shipped one with 0.25, is now the
    // source.
    EXPECT_EQ(SettingsFile::load_document(root)["volume_musique"], 0.5);
    EXPECT_EQ(read(root / "data/settings.json"), shipped) << "the shipped file was changed";
    EXPECT_FALSE(fs::exists(root / "data/log.txt"));
}

TEST_F(InstalledGame, AFolderThatCannotBeMadeIsNamedOnceAndTheGamePlaysOn)
{
    // Both base folders lie under a file: nothing can be made there. The shipped settings hold a
    // binding the game cannot read, which goes to the error log.
    std::ofstream(top / "blocked") << "not a folder";
    // A folder cannot be created below a regular file, so this fails whatever rights the user
    // running the tests has.
    setenv("XDG_CONFIG_HOME", (top / "blocked/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (top / "blocked/data").c_str(), 1);
    std::ofstream(root / "data/settings.json") << R"({"keys": {"jump": "nonsense"}, "volume_musique": 0.25})";
    // SDL's dummy driver lets the video part start on a machine without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();

    // Two rounds of loading and saving stand for two starts, so a message repeated at each attempt
    // would be counted twice. The second round still reads 0.25 from the shipped file, as the save
    // had nowhere to go.
    for (int start = 0; start < 2; ++start) {
        Keyboard::load(root);
        auto document = SettingsFile::load_document(root);
        EXPECT_EQ(document["volume_musique"], 0.25) << "the shipped settings still apply";
        document["volume_effect"] = 0.1;
        SettingsFile::save_document(root, document);
    }
    // The key bindings are shared by the whole program, so they are put back for the tests that
    // follow.
    Keyboard::reset_defaults();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    const std::string text = logged.str();
    // Counts the places where the text occurs, moving on one character after each find.
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // The match stops at the opening bracket, so the reason given after it may vary between
    // systems.
    EXPECT_EQ(count("Cannot make the folder " + (top / "blocked/config/gullstrike").string() + " for the settings ("), 1u)
        << text;
    EXPECT_EQ(count("Cannot make the folder " + (top / "blocked/data/gullstrike").string() + " for the error log ("), 1u)
        << text;
    // One message for the settings and one for the error log make two; a third would mean a repeat
    // or another folder.
    EXPECT_EQ(count("Cannot make the folder"), 2u) << text;
    EXPECT_EQ(count("is missing"), 0u) << text;
}

} // namespace
