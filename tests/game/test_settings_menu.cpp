/*
 * Clicks through the Settings menu and checks what each click leaves behind: the volumes in
 * MixeurAudio, the text of data/settings.json, the cursors' positions and the sounds asked for. A
 * test that needs other starting volumes writes the settings file first, because open_settings
 * builds the menu tree and the volumes are expected to come from that file. It then clicks a
 * widget by name and runs a frame before looking at the results. Steps run from 0 to 10 and stand
 * for volumes in tenths, so step 7 is 0.7.
 */
#include "menu_fixture.hpp"

#include "settings_text.hpp"

#include "menu_main/menu_main.hpp"

#include <utility>
#include <vector>

namespace {

using settings_text::shipped;
using settings_text::shipped_with;

// The Settings menu of a freshly built tree, with every click sound recorded together with the
// effect volume it would play at.
class SettingsScene : public MenuScene {
protected:
    void open_settings()
    {
        vellum::Menu_Manager& m = build();
        // The volume is read when the sound is requested, not when the test checks it, so a click
        // that played before applying its step would record the old volume. The hook is in place
        // before the menu opens, so a sound made by opening is caught too.
        m.play_effect = [this](const std::string& sound) {
            sounds.emplace_back(std::filesystem::path(sound).filename().string(), MixeurAudio::volume_effect);
        };
        open("Settings");
    }
    std::string settings() const { return settings_text::read(root / "data/settings.json"); }

    // Where a scale's cursor belongs over step n: the step's centre, nudged inwards at the ends.
    plat::Point cursor_spot(const std::string& scale, int n)
    {
        const plat::Point centre = centre_of(scale + "_volume" + std::to_string(n));
        // Step 0 shifts 3 to the right and step 10 shifts 3 to the left: a centre at x 100 gives
        // 103 or 97, and steps 1 to 9 give 100.
        return {centre.x + (n == 0 ? 3 : n == 10 ? -3 : 0), centre.y};
    }
    plat::Point cursor_of(const std::string& scale) { return centre_of(scale + "_cursor"); }

    std::vector<std::pair<std::string, double>> sounds;
};

struct StepCase {
    const char* scale;
    int step;
    const char* saved;     // the file's text for the scale's volume afterwards
    // A music click leaves this at the shipped 0.7; an effects click already plays at its new
    // volume.
    double click_volume;   // the effect volume the click sound plays at
};

class StepClick : public SettingsScene, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepClick, AppliesSavesAndMovesTheCursorBeforeTheClickSound)
{
    const StepCase c = GetParam();
    open_settings();
    click(std::string(c.scale) + "_volume" + std::to_string(c.step));
    frame();

    const bool music = std::string(c.scale) == "music";
    EXPECT_DOUBLE_EQ(music ? MixeurAudio::volume_musique : MixeurAudio::volume_effect, c.step / 10.0);
    const std::string key = music ? "\"volume_musique\": " : "\"volume_effect\": ";
    // The whole file is compared, so a click may change its own volume's text and nothing else.
    // The shipped values are 0.5 for music and 0.7 for effects.
    EXPECT_EQ(settings(), shipped_with(key + (music ? "0.5" : "0.7"), key + c.saved));
    EXPECT_EQ(cursor_of(c.scale), cursor_spot(c.scale, c.step));
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].first, "button-menu.wav");
    EXPECT_DOUBLE_EQ(sounds[0].second, c.click_volume);
}

// The saved value is matched as text, so spelling counts: step 10 is expected as 1.0 for effects
// but as 1 for music.
INSTANTIATE_TEST_SUITE_P(Steps, StepClick,
                         ::testing::Values(StepCase{"music", 7, "0.7", 0.7}, StepCase{"music", 3, "0.3", 0.7},
                                           StepCase{"effects", 10, "1.0", 1.0},
                                           StepCase{"effects", 4, "0.4", 0.4}, StepCase{"music", 10, "1", 0.7},
                                           StepCase{"music", 0, "0", 0.7}));

// The ends keep their cursor on the rail; step 0 silences its own click.
TEST_F(SettingsScene, EffectsStepZeroSilencesItsOwnClickAndKeepsTheCursorInside)
{
    open_settings();
    click("effects_volume0");
    frame();
    EXPECT_EQ(MixeurAudio::volume_effect, 0);
    EXPECT_EQ(cursor_of("effects"), cursor_spot("effects", 0));
    // The sound is still requested once; it is the volume of 0 that makes it silent.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].second, 0);
}

struct OpenCase {
    const char* musique;
    const char* effect;
    int music_step;
    int effect_step;
};

class CursorsOnOpen : public SettingsScene, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(CursorsOnOpen, StandOnTheStepOfTheVolumesReadFromTheFile)
{
    const OpenCase c = GetParam();
    settings_text::write(root / "data/settings.json", shipped_with("\"volume_musique\": 0.5, \"volume_effect\": 0.7",
                        std::string("\"volume_musique\": ") + c.musique + ", \"volume_effect\": " + c.effect));
    open_settings();
    EXPECT_EQ(cursor_of("music"), cursor_spot("music", c.music_step));
    EXPECT_EQ(cursor_of("effects"), cursor_spot("effects", c.effect_step));
    // Opening the menu changes no volume.
    EXPECT_DOUBLE_EQ(MixeurAudio::volume_musique, std::stod(c.musique));
    EXPECT_TRUE(sounds.empty());
}

// A volume between two steps belongs to the lower one: 0.55 stands on step 5 and 0.99 on step 9,
// not 10.
INSTANTIATE_TEST_SUITE_P(Volumes, CursorsOnOpen,
                         ::testing::Values(OpenCase{"0.55", "0.7", 5, 7}, OpenCase{"1", "0", 10, 0},
                                           OpenCase{"0.3", "0.99", 3, 9}));

TEST_F(SettingsScene, ACursorFollowsAStepClickAndComesBackWithTheMenu)
{
    open_settings();
    click("music_volume9");
    frame();
    open("Principal");
    // Reopened with open, not open_settings, which would build a new tree and read the file again.
    open("Settings");
    EXPECT_EQ(cursor_of("music"), cursor_spot("music", 9));
}

TEST_F(SettingsScene, AClickOnACursorSetsTheStepBeneathIt)
{
    // At 0.55 the cursor stands over step 5, so clicking it must set 0.5, which is the shipped
    // volume; the saved file then equals the shipped text again.
    settings_text::write(root / "data/settings.json", shipped_with("\"volume_musique\": 0.5", "\"volume_musique\": 0.55"));
    open_settings();
    click("music_cursor");
    frame();
    EXPECT_DOUBLE_EQ(MixeurAudio::volume_musique, 0.5);
    EXPECT_EQ(settings(), shipped());
}

// Each pair holds the button to click and the name of the menu it must lead to.
class SettingsWayOut : public SettingsScene, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(SettingsWayOut, OpensItsMenuWithTheClickSound)
{
    const auto [button, menu] = GetParam();
    open_settings();
    click(button);
    frame();
    EXPECT_EQ(current().name, menu);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].first, "button-menu.wav");
}

INSTANTIATE_TEST_SUITE_P(Buttons, SettingsWayOut,
                         ::testing::Values(std::pair{"go back", "Principal"}, std::pair{"credits_button", "Credits"},
                                           std::pair{"keybinds_button", "Keybinds"}));

} // namespace
