#include "crew_ai/Crew.hpp"
#include "game_manager/Partie.hpp"
#include "menu_fixture.hpp"
#include "platform/Errors.hpp"
#include "settings/Settings.hpp"
#include "settings/SideChoice.hpp"
#include "support/log_capture.hpp"

#include <set>
#include <utility>
#include <vector>

namespace {

using Teams = std::vector<std::pair<std::string, std::string>>;

class MainMenu : public MenuScene {
protected:
    // Sounds the toolkit's buttons play, in order.
    std::vector<std::string> sounds;

    vellum::Menu_Manager& build_recording()
    {
        vellum::Menu_Manager& m = build();
        m.play_effect = [this](const std::string& s) { sounds.push_back(std::filesystem::path(s).filename().string()); };
        return m;
    }
    std::string preview(const std::string& name)
    {
        auto perso = std::dynamic_pointer_cast<menu_main::animated_sprite>(current().get_sprite(name));
        EXPECT_NE(perso, nullptr) << name;
        return perso ? perso->manager->loaded_name().value_or("") : "";
    }
    // Frames until the match starts; the explosion sheet decides how many.
    bool frames_until_match(int limit)
    {
        for (int i = 0; i < limit && !game.partie; ++i)
            frame();
        return game.partie != nullptr;
    }
};

TEST_F(MainMenu, TheTreeOpensOnThePrincipalMenu)
{
    vellum::Menu_Manager& m = build();
    std::vector<std::string> names;
    for (vellum::Menu* menu : m.menus())
        names.push_back(menu->name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Principal", "Settings", "Credits", "Keybinds", "Play", "Rules", "Online"}));
    EXPECT_EQ(current().name, "Principal");
    EXPECT_EQ(current().get_sprite("play")->rect.center(), (plat::Point{960, 432}));
}

TEST_F(MainMenu, InteractTwiceStartsPerso1AgainstPerso2AndTheFirstPressIsSilent)
{
    build_recording();
    key(SDLK_e);
    frame();
    EXPECT_EQ(current().name, "Play");
    EXPECT_TRUE(sounds.empty());
    key(SDLK_e);
    frame();
    // Every widget flipped: only the explosion is left, and nothing reacts any more.
    for (const auto& w : current().sprites())
        EXPECT_EQ(w->isactive, w->name == "explosion") << w->name;
    click("namearrow2");
    ASSERT_TRUE(frames_until_match(200));
    EXPECT_EQ(game.partie->teams,
              (Teams{{"j1.1", "perso_1"}, {"j2.1", "perso_2"}, {"j1.2", "perso_1"}, {"j2.2", "perso_2"}}));
}

TEST_F(MainMenu, AHeldInteractKeyOpensTheTeamChoiceAndStartsNoMatch)
{
    build_recording();
    key(SDLK_e);
    frame();
    // The desktop repeats the held key over the next frames.
    for (int i = 0; i < 20; ++i) {
        key(SDLK_e, true);
        frame();
    }
    EXPECT_EQ(current().name, "Play");
    EXPECT_FALSE(current().get_sprite("explosion")->isactive);
    EXPECT_TRUE(current().get_sprite("playbutton")->isactive);
    EXPECT_FALSE(frames_until_match(100));
}

TEST_F(MainMenu, ArrowsSkipTheOtherSidesTeamAndWrap)
{
    build_recording();
    open("Play");
    const struct {
        const char* arrow;
        const char* preview;
        const char* team;
    } steps[] = {
        {"namearrow2", "perso1", "perso_3"}, // right from perso_1 skips perso_2
        {"namearrow3", "perso2", "perso_1"}, // left from perso_2
        {"namearrow3", "perso2", "perso_4"}, // left again skips perso_3 and wraps
        {"namearrow1", "perso1", "perso_2"},
    };
    for (const auto& s : steps) {
        click(s.arrow);
        frame();
        EXPECT_EQ(preview(s.preview), s.team) << s.arrow;
        EXPECT_NE(preview("perso1"), preview("perso2"));
    }
    EXPECT_EQ(sounds.size(), 4u);
    // Back to the main menu and again: the choice stands, and starts the match.
    click("gobackbutton");
    frame();
    EXPECT_EQ(current().name, "Principal");
    click("play");
    frame();
    EXPECT_EQ(preview("perso1"), "perso_2");
    click("playbutton");
    ASSERT_TRUE(frames_until_match(200));
    EXPECT_EQ(game.partie->teams.front(), (std::pair<std::string, std::string>{"j1.1", "perso_2"}));
    EXPECT_EQ(sounds.back(), "explosion.wav");
}

// A sign under each plate turns its side through a person and the three levels of computer crew, a
// click each; the last choice is kept in the settings file, and a new menu tree starts from it.
TEST_F(MainMenu, ASideSignTurnsThroughThePlayerAndTheThreeLevelsAndTheSettingsKeepTheLast)
{
    const auto pixels = [this](const char* name) {
        std::vector<std::uint8_t> out;
        current().get_sprite(name)->image().to_rgba(out);
        return out;
    };
    const auto saved = [this] { return SettingsFile::load_document(root).value("sides", nlohmann::ordered_json()).dump(); };
    build_recording();
    open("Play");
    EXPECT_EQ(saved(), "null") << "nothing is saved before a click";
    const auto person = pixels("side2");
    EXPECT_EQ(pixels("side1"), person);
    const struct {
        Side who;
        const char* saved;
    } turns[] = {
        {Side::easy, R"(["player","easy"])"},
        {Side::normal, R"(["player","normal"])"},
        {Side::hard, R"(["player","hard"])"},
        {Side::player, R"(["player","player"])"},
    };
    std::set<std::vector<std::uint8_t>> shown{person};
    for (const auto& t : turns) {
        click("side2");
        frame();
        EXPECT_EQ(saved(), t.saved);
        shown.insert(pixels("side2"));
    }
    EXPECT_EQ(shown.size(), 4u) << "each choice has a sign of its own";
    EXPECT_EQ(pixels("side2"), person) << "the fourth click gives the side back to a person";
    EXPECT_EQ(sounds, std::vector<std::string>(4, "button-menu.wav"));

    // Side 1 hard, side 2 easy: the match is played by those crews, and its record says so.
    for (const char* sign : {"side1", "side1", "side1", "side2"}) {
        click(sign);
        frame();
    }
    EXPECT_EQ(saved(), R"(["hard","easy"])");
    const auto hard = pixels("side1"), easy = pixels("side2");
    click("playbutton");
    ASSERT_TRUE(frames_until_match(200));
    ASSERT_TRUE(game.partie->crew(0) && game.partie->crew(1));
    EXPECT_TRUE(game.partie->crew(0)->skill().sea_ahead);
    EXPECT_TRUE(game.partie->crew(1)->skill().walks.empty());
    EXPECT_EQ(game.partie->record.side1, Side::hard);
    EXPECT_EQ(game.partie->record.side2, Side::easy);

    // The next menu tree starts where this one was left.
    game.partie.reset();
    build();
    open("Play");
    EXPECT_EQ(pixels("side1"), hard);
    EXPECT_EQ(pixels("side2"), easy);
    click("playbutton");
    ASSERT_TRUE(frames_until_match(200));
    EXPECT_EQ(game.partie->record.side1, Side::hard);
    EXPECT_EQ(game.partie->record.side2, Side::easy);
}

// A "sides" value the game cannot read is named in the log, and both sides start with a person.
TEST_F(MainMenu, UnreadableSavedSidesStartWithPeopleAndAreNamed)
{
    for (const char* value : {R"("hard")", R"(["hard"])", R"(["hard", "expert"])", R"([1, 2])"}) {
        SCOPED_TRACE(value);
        auto document = SettingsFile::load_document(root);
        document["sides"] = nlohmann::ordered_json::parse(value);
        SettingsFile::save_document(root, document);
        test_support::LogCapture log;
        EXPECT_EQ(side_choice::saved(root), (std::array<Side, 2>{Side::player, Side::player}));
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(std::string("\"sides\" are not two of")), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(nlohmann::ordered_json::parse(value).dump()), std::string::npos) << lines[0];
    }
}

TEST_F(MainMenu, ExitEndsTheProgramBeforeItsSound)
{
    build_recording();
    click("exit");
    EXPECT_THROW(frame(), plat::ExitRequest);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(MainMenu, ComingBackToPrincipalReloadsVolumesAndBindings)
{
    build();
    open("Settings");
    MixeurAudio::volume_musique = 0.2;
    Keyboard::jump = Key(SDLK_x);
    open("Principal");
    EXPECT_EQ(MixeurAudio::volume_musique, 0.5); // the shipped settings file
    EXPECT_EQ(Keyboard::jump.key, SDLK_SPACE);
}

} // namespace
