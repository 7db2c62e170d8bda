#include "menu_fixture.hpp"

namespace {

TEST_F(MenuScene, TheTreeOpensOnThePrincipalMenu)
{
    vellum::Menu_Manager& m = build();
    std::vector<std::string> names;
    for (vellum::Menu* menu : m.menus())
        names.push_back(menu->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Principal", "Settings", "Credits", "Keybinds", "Play", "Rules"}));
    EXPECT_EQ(current().name, "Principal");
    frame();
}

} // namespace
