#include "game_manager/Partie.hpp"
#include "menu_fixture.hpp"
#include "utils/presence.hpp"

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
    const auto first_tree = game.menu;
    ASSERT_EQ(first_tree, menu_main::game);

    game.start_partie("perso_3", "perso_4");
    EXPECT_EQ(presence.details.get(), "in game : 2 - 2");
    EXPECT_NE(presence.time.get(), 0.0);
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

TEST_F(GameScenes, TheEndScreenNamesTheWinnersTeam)
{
    game.start_end("perso_2", "perso_1");
    EXPECT_EQ(presence.details.get(), "team Crabby has won !");
    EXPECT_EQ(presence.time.get(), 0.0);
}

} // namespace
