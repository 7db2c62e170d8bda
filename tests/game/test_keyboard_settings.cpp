/*
 * Checks how key bindings and the settings document are loaded, repaired and saved, and how a
 * binding answers to held keys. The fixture tests write a settings file under a temporary root,
 * call Keyboard::load or SettingsFile::load_document, then compare the bindings, the exact file
 * text, the error log and the captured warnings. Bindings, key state source and logger are shared
 * by the whole process, so the fixture sets them up before a test and puts them back after it.
 * Cases that differ only in their data run as parameterised tests over small structs.
 */
#include "input/Keyboard.hpp"
#include "settings/Settings.hpp"

#include "platform/JsonFile.hpp"
#include "platform/Log.hpp"
#include "platform/Sources.hpp"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A pair is main key then alias, as SDL keycodes, with -1 for no alias: 100 is SDLK_d and
// 1073741903 is SDLK_RIGHT. Saved files are compared as text, so the order of the bindings and the
// spaces count too.
const std::string default_keys =
    R"({"right": [100, 1073741903], "left": [113, 1073741904], "up": [122, 1073741906], )"
    R"("down": [115, 1073741905], "jump": [32, -1], "interact": [101, -1], "pause": [27, -1], )"
    R"("end_turn": [13, -1], "inventory": [105, -1], "fast_forward": [102, -1]})";
// Built from default_keys, so it must stay below it: globals in one source file are initialised in
// the order they are written.
const std::string default_document =
    R"({"keys": )" + default_keys + R"(, "volume_musique": 0.5, "volume_effect": 0.7})";
// It holds no line break, so two failures in one load give this text twice in a row.
const std::string error_text = "Error while loading key from the settings";

// A game root in a fresh temporary folder, the default bindings, hand-held keys and the
// warnings the settings code logs.
class KeyboardSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Keycode-to-scancode lookups need SDL's keymap, which the video subsystem sets up.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // Pairs with the SDL_InitSubSystem of the set-up, as SDL counts the users of a subsystem.
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/gull-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Bindings are static: without this, a test would start with what the one before it loaded
        // or assigned.
        Keyboard::reset_defaults();
        plat::set_key_state_source(&keys);
        capture = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
        // The message alone, without time or level. The sink ends each message with a line break,
        // which warnings() relies on to split them.
        capture->set_pattern("%v");
        plat::log().sinks().push_back(capture);
    }

    void TearDown() override
    {
        auto& sinks = plat::log().sinks();
        // The logger outlives the fixture. A sink left in it would go on writing to `logged` after
        // that stream is destroyed. Comparing with `capture` removes this test's sink and leaves
        // the others.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), capture), sinks.end());
        // `keys` is a member of the fixture, so its address must not stay registered once the test
        // is over.
        plat::set_key_state_source(nullptr);
        Keyboard::reset_defaults();
        fs::remove_all(root);
    }

    // Puts `text` in the settings file byte for byte. A fresh root has no data folder, so that is
    // made first; a second call in the same test finds it there and replaces the file.
    void write_settings(const std::string& text)
    {
        fs::create_directories(root / "data");
        plat::write_file_atomic(SettingsFile::settings_path(root), text);
    }
    std::string settings_text() const { return plat::read_file(SettingsFile::settings_path(root)).value_or("<none>"); }
    // A missing error log counts as empty: a case without failures passes whether or not the file
    // was created.
    std::string log_text() const { return plat::read_file(SettingsFile::error_log_path(root)).value_or(""); }

    // Splits the captured log into lines without their line breaks. With nothing logged the result
    // is an empty list.
    std::vector<std::string> warnings() const
    {
        std::vector<std::string> lines;
        std::istringstream in(logged.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Each repair is one warning, and each names the file.
    void expect_warnings_naming_the_file(std::size_t count) const
    {
        const auto lines = warnings();
        EXPECT_EQ(lines.size(), count) << logged.str();
        for (const auto& line : lines)
            EXPECT_NE(line.find(SettingsFile::settings_path(root).string()), std::string::npos) << line;
    }

    fs::path root;
    plat::ManualKeyState keys;
    std::ostringstream logged;
    // The sink keeps a reference to `logged`, so it is declared after it and destroyed before it.
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> capture;
};

// The save keeps top-level members in the file's order but writes the bindings in their fixed
// order. "jump" and "fast_forward" are not in the file, so they come out with the defaults set by
// SetUp. The alias 0 becomes -1, the non-ASCII letter becomes an escape, and the whole number 1 is
// not turned into 1.0.
TEST_F(KeyboardSettings, SaveRewritesTheDocumentOnOneLineKeepingOtherMembers)
{
    // Pretty-printed, members and bindings out of order, "jump" absent, an alias of 0,
    // a whole-number volume and a member of the player's own with a non-ASCII character.
    write_settings("{\n"
                   "  \"volume_effect\": 0.3,\n"
                   "  \"keys\": {\"inventory\": [105, -1], \"up\": [122, 0], \"right\": [100, 1073741903],\n"
                   "           \"left\": [113, 1073741904], \"down\": [115, 1073741905], \"interact\": [101, -1],\n"
                   "           \"pause\": [27, -1], \"end_turn\": [13, -1]},\n"
                   "  \"pseudo\": \"Ga\xc3\xabl\",\n"
                   "  \"volume_musique\": 1\n"
                   "}\n");
    Keyboard::load(root);
    // Changes the main key alone: "right" goes from 100 to 108 and keeps its alias 1073741903.
    Keyboard::right.key = SDLK_l;
    Keyboard::save(root);

    EXPECT_EQ(settings_text(),
              R"({"volume_effect": 0.3, "keys": {"right": [108, 1073741903], "left": [113, 1073741904], )"
              R"("up": [122, -1], "down": [115, 1073741905], "jump": [32, -1], "interact": [101, -1], )"
              R"("pause": [27, -1], "end_turn": [13, -1], "inventory": [105, -1], "fast_forward": [102, -1]}, "pseudo": "Ga\u00ebl", )"
              R"("volume_musique": 1})");
    // Bindings missing inside "keys" are no repair, so they give no warning.
    expect_warnings_naming_the_file(0);
}

// One "keys" object to load, with the binding `jump` must then have and the full text the error
// log must then hold.
struct LoadCase {
    const char* name;
    const char* members; // inside "keys"
    Key jump;
    std::string log;
};

// GoogleTest finds this through the argument's type, so it must stand in the same namespace as the
// struct. Failure messages then show the case's name.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class KeyboardLoad : public KeyboardSettings, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(KeyboardLoad, ReadsUsableBindingsAndLogsTheOthers)
{
    // A value that is not the default, so "kept its value" cannot pass by chance.
    Keyboard::jump = Key(7, 8);
    write_settings(std::string(R"({"keys": {)") + GetParam().members +
                   R"(}, "volume_musique": 0.5, "volume_effect": 0.7})");
    Keyboard::load(root);

    EXPECT_EQ(Keyboard::jump.key, GetParam().jump.key);
    EXPECT_EQ(Keyboard::jump.alias, GetParam().jump.alias);
    // A bad "jump" must not disturb its neighbours. Where "pause" is absent or unusable, it still
    // has the default from SetUp.
    EXPECT_EQ(Keyboard::pause, Key(SDLK_ESCAPE));
    EXPECT_EQ(log_text(), GetParam().log);
}

// A pair is taken whole or not at all: [33, "a"] leaves 7 and 8, not 33 and 8. A real number is
// refused instead of being cut to 33, and 4294967296 is 2 to the power 32, one more than 32 bits
// can hold. The cases leave out most bindings, and the empty logs expected for the first five show
// that absence is not a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardLoad,
    ::testing::Values(LoadCase{"main_and_alias", R"("jump": [33, 44])", Key(33, 44), ""},
                      LoadCase{"minus_one_is_no_alias", R"("jump": [32, -1])", Key(32, -1), ""},
                      LoadCase{"zero_is_no_alias", R"("jump": [32, 0])", Key(32, -1), ""},
                      LoadCase{"extra_elements_ignored", R"("jump": [33, 44, 55])", Key(33, 44), ""},
                      LoadCase{"absent_binding_keeps_its_value", R"("pause": [27, -1])", Key(7, 8), ""},
                      LoadCase{"not_an_array", R"("jump": 5)", Key(7, 8), error_text},
                      LoadCase{"two_failures_on_one_line", R"("jump": 5, "pause": "Escape")", Key(7, 8),
                               error_text + error_text},
                      LoadCase{"too_short", R"("jump": [33])", Key(7, 8), error_text},
                      LoadCase{"not_a_code", R"("jump": [33, "a"])", Key(7, 8), error_text},
                      LoadCase{"real_code", R"("jump": [33.5, -1])", Key(7, 8), error_text},
                      LoadCase{"code_out_of_range", R"("jump": [4294967296, -1])", Key(7, 8), error_text}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardSettings, ExtraBindingIsCountedAndSavedAfterTheNamedOnes)
{
    // "dash" comes first here, so that the saved text can show it moved behind the named bindings.
    const auto settings_with_dash = [](int code) {
        return R"({"keys": {"dash": [)" + std::to_string(code) +
               R"(, -1], "right": [100, 1073741903]}, "volume_musique": 0.5, "volume_effect": 0.7})";
    };
    write_settings(settings_with_dash(SDLK_w));
    EXPECT_FALSE(Keyboard::key_used(SDLK_w));
    Keyboard::load(root);
    EXPECT_TRUE(Keyboard::key_used(SDLK_w));

    // The main menu loads each time it shows: the extra binding is updated, not added again.
    write_settings(settings_with_dash(SDLK_x));
    Keyboard::load(root);
    // Were the binding added a second time, the old entry would still make this code count as
    // used.
    EXPECT_FALSE(Keyboard::key_used(SDLK_w));
    EXPECT_TRUE(Keyboard::key_used(SDLK_x));
    Keyboard::save(root);

    // The default bindings without their closing brace, then the extra one. SDLK_x is 120, the
    // code from the second load.
    EXPECT_EQ(settings_text(), R"({"keys": )" + default_keys.substr(0, default_keys.size() - 1) +
                                   R"(, "dash": [120, -1]}, "volume_musique": 0.5, "volume_effect": 0.7})");

    // A reset must also drop the extra bindings, or they would reach the next test.
    Keyboard::reset_defaults();
    EXPECT_FALSE(Keyboard::key_used(SDLK_x));
}

struct UsedCase {
    int code;
    bool used;
};

void PrintTo(const UsedCase& c, std::ostream* os) { *os << "code " << c.code; }

class KeyboardKeyUsed : public KeyboardSettings, public ::testing::WithParamInterface<UsedCase> {};

// With the default bindings from SetUp, SDLK_d is the main key of "right", SDLK_LEFT the alias of
// "left" and SDLK_i the main key of "inventory".
TEST_P(KeyboardKeyUsed, CountsMainKeysAndAliases)
{
    EXPECT_EQ(Keyboard::key_used(GetParam().code), GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(Defaults, KeyboardKeyUsed,
                         ::testing::Values(UsedCase{SDLK_d, true}, UsedCase{SDLK_LEFT, true},
                                           UsedCase{SDLK_i, true}, UsedCase{SDLK_x, false},
                                           UsedCase{SDLK_F1, false}));

// Held keys are given as scancodes, while bindings store keycodes, so is_pressed has to translate
// between the two.
struct PressCase {
    const char* name;
    std::vector<SDL_Scancode> held;
    bool pressed;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class KeyboardPress : public KeyboardSettings, public ::testing::WithParamInterface<PressCase> {};

// A main key abandoned during a capture: the binding answers to its alias only.
TEST_P(KeyboardPress, BindingWithoutMainKeyAnswersToItsAlias)
{
    write_settings(R"({"keys": {"left": [-1, 1073741904]}, "volume_musique": 0.5, "volume_effect": 0.7})");
    Keyboard::load(root);
    // The rest means nothing unless -1 was accepted as a main key, so the test stops here if it
    // was not.
    ASSERT_EQ(Keyboard::left, Key(-1, SDLK_LEFT));

    for (const auto code : GetParam().held)
        keys.press(code);
    EXPECT_EQ(Keyboard::left.is_pressed(), GetParam().pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardPress,
    ::testing::Values(PressCase{"nothing_held", {}, false},
                      PressCase{"alias_held", {SDL_SCANCODE_LEFT}, true},
                      // -1 has no scancode; a lookup would land on "unknown", which must not count.
                      PressCase{"unknown_scancode_held", {SDL_SCANCODE_UNKNOWN}, false},
                      PressCase{"old_main_key_held", {SDL_SCANCODE_Q}, false},
                      PressCase{"other_binding_held", {SDL_SCANCODE_RIGHT, SDL_SCANCODE_D}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardSettings, DefaultBindingAnswersToMainKeyAndAlias)
{
    EXPECT_FALSE(Keyboard::right.is_pressed());
    keys.press(SDL_SCANCODE_D);
    EXPECT_TRUE(Keyboard::right.is_pressed());
    // Lets go of the main key, so that the next check passes through the alias alone.
    keys.release_all();
    keys.press(SDL_SCANCODE_RIGHT);
    EXPECT_TRUE(Keyboard::right.is_pressed());
}

TEST_F(KeyboardSettings, MissingFileGivesTheDefaultsAndWritesThem)
{
    // Unlike a binding absent from an existing file, which keeps its value, a missing file must
    // bring the defaults back over this one.
    Keyboard::jump = Key(7, 8);
    Keyboard::load(root); // no data/ folder at all

    EXPECT_EQ(Keyboard::jump, Key(SDLK_SPACE));
    EXPECT_EQ(settings_text(), default_document);
    expect_warnings_naming_the_file(1);
}

class SettingsUnparsable : public KeyboardSettings, public ::testing::WithParamInterface<const char*> {};

TEST_P(SettingsUnparsable, IsKeptAsBackupAndReplacedByTheDefaults)
{
    write_settings(GetParam());
    Keyboard::jump = Key(7, 8);
    Keyboard::load(root);

    EXPECT_EQ(Keyboard::jump, Key(SDLK_SPACE));
    // read_file gives an optional, so a missing backup fails the comparison even for the empty
    // content.
    EXPECT_EQ(plat::read_file(root / "data" / "settings.json.bak"), GetParam());
    EXPECT_EQ(settings_text(), default_document);
    expect_warnings_naming_the_file(1);
}

// "[1, 2]" and "\"keys\"" are valid JSON but not objects, and they are treated like broken text.
INSTANTIATE_TEST_SUITE_P(Contents, SettingsUnparsable,
                         ::testing::Values("{\"keys\": {\"jump\": [32,", "[1, 2]", "", "\"keys\"",
                                           "{\"keys\": {}} trailing",
                                           // Well-formed, but the number is beyond any double.
                                           "{\"keys\": {}, \"volume_musique\": 1e999, \"volume_effect\": 1}"));

TEST_F(KeyboardSettings, UnreadableFileIsMovedAsideAndReplaced)
{
    // A folder in the file's place cannot be read as a file, whatever rights the user running the
    // tests has. The inner folder shows afterwards that the original was moved and not made anew.
    fs::create_directories(SettingsFile::settings_path(root) / "inside");

    EXPECT_EQ(plat::dump_compact(SettingsFile::load_document(root)), default_document);
    EXPECT_TRUE(fs::is_directory(root / "data" / "settings.json.bak" / "inside"));
    EXPECT_EQ(settings_text(), default_document);
    expect_warnings_naming_the_file(1);
}

// The file before and after one load, both as exact text, and the number of warnings that load
// must give.
struct RepairCase {
    const char* name;
    std::string file;
    std::string repaired;
    std::size_t warnings;
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class SettingsRepair : public KeyboardSettings, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(SettingsRepair, FillsWhatIsMissingInPlaceOrAtTheEnd)
{
    write_settings(GetParam().file);
    const auto document = SettingsFile::load_document(root);

    EXPECT_EQ(settings_text(), GetParam().repaired);
    // The document handed back must be the repaired one, not the one first read.
    EXPECT_EQ(document, nlohmann::ordered_json::parse(settings_text()));
    expect_warnings_naming_the_file(GetParam().warnings);
}

// A member of the wrong type is replaced where it stands, while a missing one is added at the end.
// The warnings count members: with both volumes missing there are two. An empty "keys" object is
// complete as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRepair,
    ::testing::Values(
        RepairCase{"no_keys", R"({"volume_musique": 0.2, "volume_effect": 1})",
                   R"({"volume_musique": 0.2, "volume_effect": 1, "keys": )" + default_keys + "}", 1},
        RepairCase{"keys_not_an_object", R"({"keys": [1, 2], "volume_musique": 0.2, "volume_effect": 1})",
                   R"({"keys": )" + default_keys + R"(, "volume_musique": 0.2, "volume_effect": 1})", 1},
        RepairCase{"no_volumes", R"({"keys": {}, "other": null})",
                   R"({"keys": {}, "other": null, "volume_musique": 0.5, "volume_effect": 0.7})", 2},
        RepairCase{"volume_not_a_number", R"({"keys": {}, "volume_musique": "loud", "volume_effect": 1})",
                   R"({"keys": {}, "volume_musique": 0.5, "volume_effect": 1})", 1},
        // Nothing to repair: the file is not rewritten, even in another layout.
        RepairCase{"complete_file_untouched", "{\n \"keys\": {},\n \"volume_musique\": 0,\n \"volume_effect\": 1\n}\n",
                   "{\n \"keys\": {},\n \"volume_musique\": 0,\n \"volume_effect\": 1\n}\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the shipped file and the built-in defaults in step: a change to one must be made in the
// other and in default_document above. The comparison is exact, so even a final line break in the
// file would fail it.
TEST(ShippedSettings, HoldTheDefaultsInTheOneLineForm)
{
    EXPECT_EQ(plat::read_file(fs::path(GULL_SOURCE_DIR) / "data" / "settings.json"), default_document);
    EXPECT_EQ(plat::dump_compact(SettingsFile::default_document()), default_document);
}

} // namespace
