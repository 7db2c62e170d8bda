/*
 * Moves the game between its scenes, main menu, match and end screen, by calling their start
 * methods, and uses single steps to check which scene follows a match. The fixture replaces the
 * keyboard with key states set by hand and gives the game a Presence whose fields the tests read
 * back as the scene's announcement. Ending a match must drop it, announce the next scene and leave
 * a menu tree in its place.
 */
#include "end_menu/end_menu.hpp"
#include "map/render_map.hpp"
#include "platform/Errors.hpp"
#include "game_manager/Partie.hpp"
#include "audio/MixeurAudio.hpp"
#include "menu_fixture.hpp"
#include "utils/presence.hpp"

#include <SDL2/SDL_mixer.h>

namespace {

class GameScenes : public MenuScene {
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        plat::set_key_state_source(&keys);
        game.rcp = &presence;
    }
    void TearDown() override
    {
        // The match and the menu go first, while the key source they were run with is still
        // installed. The source is then cleared because it points at a member that dies with the
        // fixture.
        game.partie.reset();
        game.menu.reset();
        plat::set_key_state_source(nullptr);
        MenuScene::TearDown();
    }

    plat::ManualKeyState keys;
    Presence presence{"0"}; // its values only: no worker is started
};

TEST_F(GameScenes, ThePauseKeyEndsTheMatchForANewMainMenu)
{
    game.start_menu();
    EXPECT_EQ(presence.details.get(), "In menu");
    // This copy keeps the old tree alive, so the later inequality cannot be fooled by a new tree
    // allocated at the same address.
    const auto first_tree = game.menu;
    ASSERT_EQ(first_tree, menu_main::game);

    game.start_partie("perso_3", "perso_4");
    EXPECT_EQ(presence.details.get(), "in game : 2 - 2");
    EXPECT_NE(presence.time.get(), 0.0);
    // The two choices become four players, the sides alternating, which is the "2 - 2" announced
    // above.
    EXPECT_EQ(game.partie->teams,
              (std::vector<std::pair<std::string, std::string>>{
                  {"j1.1", "perso_3"}, {"j2.1", "perso_4"}, {"j1.2", "perso_3"}, {"j2.2", "perso_4"}}));
    EXPECT_TRUE(Camera::HUD);
    EXPECT_TRUE(Camera::maximise);

    keys.press(SDL_SCANCODE_ESCAPE);
    game.step();
    EXPECT_EQ(game.partie, nullptr);
    EXPECT_EQ(presence.details.get(), "In menu");
    EXPECT_EQ(presence.time.get(), 0.0);
    ASSERT_NE(game.menu, nullptr);
    EXPECT_NE(game.menu, first_tree);
    EXPECT_EQ(game.menu->actual_menu()->name, "Principal");
    EXPECT_FALSE(Camera::HUD);
}

// The map built while the team choice is shown is the match's: a failure to build it comes with
// the match's start, even once the files it missed are back.
TEST_F(GameScenes, TheMapPreparedDuringTheExplosionIsTheOneTheMatchGets)
{
    const auto real = PATH;
    PATH = root / "no game here";
    game.prepare_partie();
    game.prepare_partie(); // a second call changes nothing
    ASSERT_TRUE(game.partie_prepared());
    // The path is put right before the match starts, so an error naming the false folder can only
    // come from the earlier preparation.
    PATH = real;
    try {
        game.start_partie("perso_1", "perso_2");
        FAIL() << "the failed map was not the match's";
    } catch (const plat::FileNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("no game here"), std::string::npos) << e.what();
    }
    // The failure is spent: the next match builds its own map, and one prepared in time is taken.
    game.start_partie("perso_1", "perso_2");
    ASSERT_NE(game.partie, nullptr);
    game.partie.reset();
    game.prepare_partie();
    game.start_partie("perso_3", "perso_4");
    ASSERT_NE(game.partie, nullptr);
    EXPECT_EQ(game.partie->map->rect.w, 1536);
    EXPECT_FALSE(game.partie_prepared()) << "the match took the map";
}

TEST_F(GameScenes, TheEndScreenNamesTheWinnersTeam)
{
    // The winner is the first argument: the next test gets the same text when side 1, playing
    // perso_1, is out and perso_2 remains.
    game.start_end("perso_2", "perso_1");
    EXPECT_EQ(presence.details.get(), "team Crabby has won !");
    EXPECT_EQ(presence.time.get(), 0.0);
}

TEST_F(GameScenes, AMatchEndingStopsEverySoundAndShowsTheScreenItCallsFor)
{
    const struct {
        const char* how;
        bool result;
    } cases[] = {{"the pause key", false}, {"side 1 out", true}};
    for (const auto& c : cases) {
        game.start_menu();
        game.start_partie("perso_1", "perso_2");
        const auto stop_loop = MixeurAudio::play_until_Stop(PATH / "assets/sound/water_effect_loop.wav");
        ASSERT_TRUE(MixeurAudio::is_open()) << "no audio device for the test";
        // Something must be playing here, or the zero expected after the step would prove nothing.
        ASSERT_GT(Mix_Playing(-1), 0);
        if (c.result) {
            for (const auto& p : game.partie->players())
                if (p->name.find("j1") != std::string::npos)
                    p->kill();
        } else {
            keys.press(SDL_SCANCODE_ESCAPE);
        }
        game.step();
        // A pause key still held would end the next round's match before the side 1 case was
        // tested.
        keys.release_all();
        EXPECT_EQ(game.partie, nullptr) << c.how;
        EXPECT_EQ(Mix_Playing(-1), 0) << c.how;
        if (c.result) {
            EXPECT_EQ(game.menu, end_menu::game) << c.how;
            EXPECT_EQ(presence.details.get(), "team Crabby has won !");
        } else {
            EXPECT_EQ(game.menu, menu_main::game) << c.how;
            EXPECT_EQ(game.menu->actual_menu()->name, "Principal");
        }
        stop_loop();
    }
    MixeurAudio::close();
}

TEST_F(GameScenes, NothingFallsInTheFirstFrameWhichHasNoFrameTime)
{
    game.start_menu();
    game.start_partie("perso_1", "perso_2");
    const auto first = game.partie->players().front(); // in the air over its checkpoint
    // Being in the air is what gives the zero speed below its meaning, since a grounded player
    // would not fall either.
    ASSERT_FALSE(first->grounded);
    game.step();
    EXPECT_EQ(first->inertia.y, 0) << "the first frame's factor is not 0";
    EXPECT_EQ(first->rect.y, 50);
}

} // namespace
