/*
 * Runs the end screen without a player: it builds the screen for a winner and a loser, clicks
 * widgets at their centres and steps a frame to see what follows. Layout tests compare rectangles
 * and pixels with the pictures on disk, while the button tests go through the game object to
 * follow the change to a menu or a replayed match. The screen, the camera, the log and the mixer
 * are shared by the whole process, so tests put back or close what they changed.
 */
#include "menu_fixture.hpp"

#include "end_menu/end_menu.hpp"
#include "game_manager/Partie.hpp"
#include "game_manager/Replay.hpp"
#include "menu_main/menu_main.hpp"
#include "vellum/textZone.hpp"

#include "platform/Errors.hpp"
#include "platform/Log.hpp"
#include "audio/MixeurAudio.hpp"

#include <SDL2/SDL_mixer.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// The end screen in the menu scene's temporary game root, with its click sounds recorded.
class EndScreen : public MenuScene {
protected:
    // end_menu::game outlives the test and its play_effect holds this fixture's address, so the
    // screen is dropped before the fixture goes.
    void TearDown() override
    {
        end_menu::game.reset();
        MenuScene::TearDown();
    }

    vellum::Menu& show(const std::string& winner, const std::string& loser)
    {
        end_menu::setup_manager(winner, loser);
        // The recorder is set after setup_manager, so it catches the sounds of later clicks and
        // nothing from the setup itself.
        end_menu::game->play_effect = [this](const std::string& sound) { sounds.push_back(sound); };
        return *end_menu::game->actual_menu();
    }
    vellum::sprite& widget(const std::string& name)
    {
        auto w = end_menu::game->actual_menu()->get_sprite(name);
        // A missing widget throws with its name, which reads better in a failed test than a null
        // dereference. The returned reference relies on the menu keeping the sprite once w is
        // gone.
        if (!w)
            throw std::runtime_error("no widget " + name);
        return *w;
    }
    // The click takes effect in the next step, so a test steps after it before looking at the
    // result.
    void click_on(const std::string& name)
    {
        const plat::Point at = widget(name).rect.center();
        press(at.x, at.y);
        release(at.x, at.y);
    }
    // One end-screen frame, as the main loop runs it.
    static void step() { end_menu::game->Update(); }
    static std::vector<std::uint8_t> pixels(const plat::Surface& s)
    {
        std::vector<std::uint8_t> out;
        s.to_rgba(out);
        return out;
    }
    // Gives the whole sheet, not the frame on show, so a comparison does not depend on how far the
    // animation has run. The cast throws std::bad_cast for a widget that is not animated.
    static const plat::Surface& sheet_of(vellum::sprite& w)
    {
        return dynamic_cast<menu_main::animated_sprite&>(w).manager->loaded_sheet()->surface();
    }

    std::vector<std::string> sounds;
};

TEST_F(EndScreen, OneMenuOfFourteenWidgetsInDrawingOrderInAMenuView)
{
    // These are set to values unlike a menu's, so the checks below prove that setting up the
    // screen resets them.
    Camera::HUD = true;
    Camera::maximise = true;
    Camera::zoom = 2;
    vellum::Menu& menu = show("perso_1", "perso_2");

    EXPECT_EQ(end_menu::game->menus().size(), 1u);
    EXPECT_EQ(menu.name, "Principal");
    std::vector<std::string> names;
    for (const auto& w : menu.sprites()) {
        names.push_back(w->name);
        EXPECT_TRUE(w->isactive) << w->name;
        EXPECT_EQ(w->layer, 0) << w->name;
    }
    // With the layers all 0, the place in this list decides what is drawn over what.
    EXPECT_EQ(names, (std::vector<std::string>{"plateform", "button_background", "name", "wins", "totem1", "totem2",
                                               "chest", "winner", "loser", "exit", "menu", "replay", "palmer1", "palmer2"}));
    EXPECT_EQ(Camera::_off_screen.size(), (plat::Point{1920, 1080}));
    // Compares addresses: the screen must draw on the camera's own surface, not on a copy of it.
    EXPECT_EQ(&end_menu::game->screen(), &Camera::_off_screen);
    EXPECT_FALSE(Camera::HUD);
    EXPECT_FALSE(Camera::maximise);
    EXPECT_EQ(Camera::zoom, 1);
    step();
}

struct Placed {
    const char* name;
    const char* file;
    // x and y place the centre as fractions of 1920 by 1080, and scale multiplies the picture's
    // own size. For "plateform" the centre is 1920 * 0.5 = 960 across and 1080 * 0.87 = 939.6 down
    // before it is made a whole pixel.
    double x, y, scale;
};

TEST_F(EndScreen, PicturesArePlacedByTheirCentreAndScaledFromTheirOwnSize)
{
    show("perso_3", "perso_1");
    const Placed table[] = {
        {"plateform", "plateform.png", 0.5, 0.87, 2.9}, {"button_background", "panel.png", 0.5, 0.2, 5.0},
        {"name", "perso_3.png", 0.5, 0.15, 7.0},        {"wins", "wins.png", 0.5, 0.25, 7.0},
        {"totem1", "totem1.png", 0.1, 0.45, 5.0},       {"totem2", "totem2.png", 0.9, 0.45, 5.0},
        {"chest", "chest.png", 0.5, 0.652, 6.0},        {"exit", "exit.png", 0.8, 0.87, 5.1},
        {"menu", "menu.png", 0.2, 0.87, 5.1},           {"replay", "replay.png", 0.5, 0.87, 5.1},
        {"palmer1", "palmer1.png", 0.05, 0.85, 4.0},
        {"palmer2", "palmer2.png", 0.96, 0.85, 4.0},
    };
    for (const Placed& p : table) {
        // The size is read from the file, so redrawing a picture at another size needs no change
        // to the table.
        const plat::Surface picture = plat::Surface::load(PATH / "assets/menu/end" / p.file);
        const plat::Rect& r = widget(p.name).rect;
        EXPECT_EQ(r.w, plat::trunc_px(picture.width() * p.scale)) << p.name;
        EXPECT_EQ(r.h, plat::trunc_px(picture.height() * p.scale)) << p.name;
        EXPECT_EQ(r.center(), (plat::Point{plat::trunc_px(1920 * p.x), plat::trunc_px(1080 * p.y)})) << p.name;
    }
}

struct Result {
    const char* winner;
    const char* loser;
    plat::Point winner_frame;
    plat::Point loser_frame;
    // Pixels by which the loser's frame reaches below the stage's top edge, after scaling. For
    // perso_2 the 72 by 32 frame is shown at 576 by 256, eight times its size, so its sink of 3
    // becomes 24.
    int sink;
};

TEST_F(EndScreen, TheWinnerStandsOnTheStageAndTheLoserLiesSunkIntoIt)
{
    const Result table[] = {
        {"perso_2", "perso_4", {720, 290}, {272, 240}, 8},
        {"perso_4", "perso_2", {290, 280}, {576, 256}, 24},
        {"perso_1", "perso_3", {640, 400}, {272, 240}, 16},
    };
    for (const Result& c : table) {
        SCOPED_TRACE(std::string(c.winner) + " over " + c.loser);
        show(c.winner, c.loser);
        const plat::Surface name = plat::Surface::load(PATH / "assets/menu/end" / (std::string(c.winner) + ".png"));
        EXPECT_EQ(pixels(widget("name").image()), pixels(name.scaled(name.width() * 7.0, name.height() * 7.0)));

        const int stage = widget("plateform").rect.top();
        vellum::sprite& winner = widget("winner");
        EXPECT_EQ(winner.image_size(), c.winner_frame);
        EXPECT_EQ(winner.rect.centerx(), 614);
        // The frame's bottom edge meets the top of the stage; the loser below uses the same sum
        // plus its sink.
        EXPECT_EQ(winner.rect.top(), stage - c.winner_frame.y);
        EXPECT_EQ(pixels(sheet_of(winner)),
                  pixels(plat::Surface::load(PATH / "assets/perso" / c.winner / "emote.png")));

        vellum::sprite& loser = widget("loser");
        EXPECT_EQ(loser.image_size(), c.loser_frame);
        EXPECT_EQ(loser.rect.centerx(), 1440);
        EXPECT_EQ(loser.rect.top(), stage - c.loser_frame.y + c.sink);
        // perso_3 and perso_4 have the same loser frame size, so the sheet's pixels are what tells
        // them apart.
        EXPECT_EQ(pixels(sheet_of(loser)), pixels(plat::Surface::load(PATH / "assets/perso" / c.loser / "losed.png")));
    }
}

// The button leads through the game back to a new main menu, and sounds its click afterwards.
TEST_F(EndScreen, MenuGoesBackToANewMainMenuThenPlaysTheClick)
{
    // Started through the game, not show, because the button has to replace game.menu; the
    // recorder is therefore set by hand.
    game.start_end("perso_2", "perso_4");
    end_menu::game->play_effect = [this](const std::string& sound) { sounds.push_back(sound); };
    // Holding the old screen keeps its address in use, so the new menu cannot compare equal to it
    // by chance.
    const auto end_screen = game.menu;
    ASSERT_EQ(end_screen, end_menu::game);
    click_on("menu");
    EXPECT_NO_THROW(game.step());
    EXPECT_NE(game.menu, end_screen);
    EXPECT_EQ(game.menu, menu_main::game);
    EXPECT_EQ(game.menu->actual_menu()->name, "Principal");
    EXPECT_EQ(sounds, (std::vector<std::string>{(PATH / "assets/sound/button-menu.wav").string()}));
    game.menu.reset();
}

// The match just played comes back from its replay; a replay that cannot be played says why on the
// end screen, naming the file.
TEST_F(EndScreen, ReplayPlaysTheLastMatchBackOrSaysWhyItCannot)
{
    plat::ManualKeyState keys;
    plat::set_key_state_source(&keys);
    // Looks the widget up at each call, since start_end sets up the screen again between the
    // cases.
    const auto message = [this] { return dynamic_cast<vellum::textZone&>(widget("message")).text; };

    game.start_end("perso_2", "perso_4");
    click_on("replay");
    game.step();
    EXPECT_EQ(message(), "No replay was kept of this match");

    // A match left with the pause key leaves its replay in the root's data.
    game.start_partie("perso_1", "perso_3", 11);
    game.step();
    keys.press(SDL_SCANCODE_ESCAPE);
    game.step();
    keys.release_all();
    ASSERT_FALSE(game.partie);
    ASSERT_TRUE(game.last_replay());
    EXPECT_EQ(stored_replays(root / "data/replays"), std::vector<std::filesystem::path>{*game.last_replay()});
    const Replay kept = load_replay(*game.last_replay());
    // One plain frame and the one with the pause key held: the frame that ends the match is
    // recorded too.
    EXPECT_EQ(kept.frames.size(), 2U);
    EXPECT_EQ(kept.team1, "perso_1");
    EXPECT_EQ(kept.team2, "perso_3");
    EXPECT_EQ(kept.seed, 11U);
    // A match left by the pause key has no result, so no winner is stored.
    EXPECT_EQ(kept.winner, "");

    game.start_end("perso_2", "perso_4");
    click_on("replay");
    game.step();
    ASSERT_TRUE(game.partie);
    EXPECT_TRUE(game.partie->playing_back());
    game.step(); // the recording's first frame
    // The keyboard was released above, so the pause can come from the recording alone.
    game.step(); // its pause: back to the menu, as the match went
    EXPECT_FALSE(game.partie);
    EXPECT_EQ(game.menu, menu_main::game);

    // Cutting the file to 20 bytes leaves it in place but unreadable as a replay, so loading fails
    // instead of finding nothing.
    std::filesystem::resize_file(*game.last_replay(), 20);
    game.start_end("perso_2", "perso_4");
    click_on("replay");
    game.step();
    EXPECT_FALSE(game.partie);
    // rfind from position 0 matches at the very start or not at all, which makes it a prefix test;
    // the rest of the message is left open.
    EXPECT_EQ(message().rfind("Cannot play the replay " + game.last_replay()->string() + ": truncated: 2 of its ", 0), 0U)
        << message();
    // keys is local to this test, so the global source must let go of it before the test returns.
    plat::set_key_state_source(nullptr);
    game.menu.reset();
}

TEST_F(EndScreen, AReplayFolderThatCannotBeMadeIsNamedOnceAndTheMatchesGoOn)
{
    plat::ManualKeyState keys;
    plat::set_key_state_source(&keys);
    std::ostringstream logged;
    const auto capture = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
    // Logs the bare message, without time or level, so the text can be searched as written.
    capture->set_pattern("%v");
    plat::log().sinks().push_back(capture);
    // The temporary stream creates an ordinary file and closes it at once; with that name taken,
    // the folder cannot be made.
    std::ofstream(root / "data/replays") << "a file where the folder goes";

    // Two matches are needed to show that the second does not repeat the warning.
    for (const std::uint64_t seed : {11, 12}) {
        game.start_partie("perso_1", "perso_3", seed);
        game.step();
        keys.press(SDL_SCANCODE_ESCAPE);
        game.step();
        keys.release_all();
        EXPECT_FALSE(game.partie);
        EXPECT_FALSE(game.last_replay());
    }
    game.start_end("perso_2", "perso_4");
    click_on("replay");
    game.step();
    EXPECT_EQ(dynamic_cast<vellum::textZone&>(widget("message")).text, "No replay was kept of this match");

    auto& sinks = plat::log().sinks();
    // The sink writes to the local stream, so it has to leave the shared logger before that stream
    // is destroyed.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), capture), sinks.end());
    const std::string text = logged.str();
    // Stops at the bracket because the system's reason that follows differs between platforms.
    const std::string warning = "Cannot make the folder " + (root / "data/replays").string() + " for the replays (";
    const auto first = text.find(warning);
    EXPECT_NE(first, std::string::npos) << text;
    // Searches on from just after the first hit, so a second copy of the warning would be found.
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("Cannot keep"), std::string::npos) << text;
    plat::set_key_state_source(nullptr);
    game.menu.reset();
}

TEST_F(EndScreen, ExitEndsTheProgramBeforeItsClickSound)
{
    show("perso_2", "perso_4");
    // A plain frame first, so the exception below can be put down to the click.
    step();
    click_on("exit");
    EXPECT_THROW(step(), plat::ExitRequest);
    // ExitRequest leaves the step before the click is played, unlike the menu button, which sounds
    // after its action.
    EXPECT_TRUE(sounds.empty());
}

TEST_F(EndScreen, TheWinnersThemePlaysOnceThenTheMenuMusicLoopsAndNothingOfTheMatchSounds)
{
    // What a match leaves sounding: a looping effect and other music.
    const auto stop_loop = MixeurAudio::play_until_Stop(PATH / "assets/sound/water_effect_loop.wav");
    MixeurAudio::set_musique(PATH / "assets/music/Halloween LOOP.wav");
    ASSERT_TRUE(MixeurAudio::is_open()) << "no audio device for the test";
    // Proves that the loop is sounding; without this the later count of 0 would show nothing.
    // Mix_Playing(-1) counts the effect channels and leaves music out.
    ASSERT_GT(Mix_Playing(-1), 0);
    show("perso_2", "perso_4");
    using Piece = MixeurAudio::MusicPiece;
    EXPECT_EQ(MixeurAudio::music_playing(), (Piece{PATH / "assets/music/theme_perso_2.mp3", false}));
    EXPECT_EQ(MixeurAudio::music_queued(), (Piece{PATH / "assets/music/main-loop.wav", true}));
    EXPECT_EQ(Mix_Playing(-1), 0) << "a sound of the match plays on";
    // The sound has already been stopped by the end screen, so this also runs the stopper on a
    // loop that is gone.
    stop_loop();
    MixeurAudio::close();
}

} // namespace
