// The "Rules" menu: seven illustrated paragraphs on a board, in a panel scrolled with the wheel.
#include "menu_main/menu_main.hpp"

#include "game/constant.hpp"
#include "vellum/ScrollableBox.hpp"
#include "vellum/textZone.hpp"

#include <array>

using vellum::Button;
using vellum::Menu;
using vellum::Menu_Manager;
using vellum::Vector2;

namespace menu_main {

namespace {

// One heading picture and the paragraph under it; y values are fractions of the panel's height.
struct RulesPair {
    // Name the sprite is registered under in the panel, different for each heading.
    const char* title;
    const char* picture;
    // A fraction of the panel's height that may pass 1: the third heading, at 1.07, lies just
    // below the visible part until the wheel brings it up.
    double title_y;
    const char* text;
    // Unlike the y values this is no fraction: it goes straight into the text zone's size beside
    // the fixed width of 1000, so it does not follow the panel when the screen size changes.
    int text_h;
    double text_y;
    const char* colour;
    const char* words;
};

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid.
const std::array<RulesPair, 7>& rules_pairs()
{
    // Positions are set by hand, each paragraph 0.08 to 0.09 below its heading. Nothing flows: a
    // paragraph made taller needs every later title_y and text_y moved down by the same share of
    // the panel. The 7 must match the entries, since a shorter list would still compile and leave
    // null names and pictures at the end.
    static const std::array<RulesPair, 7> pairs{{
        {"title1", "team.png", 0.08, "text1", 150, 0.17, "black",
         "You will play 2 characters that you will chose before the game starts!"},
        {"title2", "opponent.png", 0.43, "text2", 400, 0.52, "black",
         "Within 15 seconds, you need to aim,choose your weapon and shoot. The game is in turn-by-turn, so it is "
         "structured in turns, where you will alternately play one of your characters, and the player will change "
         "each turn"},
        {"title3", "shoot.png", 1.07, "text3", 533, 1.16, "black",
         "Each time you shoot them, it will be easier to send them into the water. Or just let them fall... Choose "
         "between all your weapons, the chainsaw that blows out the walls but doesn't if it touches players, the "
         "auto-riffle that will shoot a few missiles, and the launcher, where the longer you press, the longer it "
         "goes, dealing much damage!"},
        {"title4", "water.png", 1.95, "text4", 400, 2.04, "black",
         "You are not alone in the bay, and if you make too much explosions noises, the kraken that lives under the "
         "sea will wake up! To make him calm down, there exits only one way, he musts eat one of you... Alive! or "
         "not..."},
        {"title5", "respawn.png", 2.61, "text5", 333, 2.7, "black",
         "Each of your character has 2 lives and will revive when killed once. Pay attention, when you respawn, the "
         "order of the turns will stay unchanged. Choose your location wisely..."},
        {"title6", "game.png", 3.19, "text6", 180, 3.28, "black",
         "In order to win, kill all of your opponents! Make good profits of the healing items present on the map!"},
        {"title7", "important.png", 3.61, "text7", 100, 3.69, "brown", "Have fun!"},
    }};
    return pairs;
}

} // namespace

// Adds the board, the way back and the panel through builder lambdas. These capture locals such as
// dir by reference, so they have to run before this function returns.
void build_rules(Menu& menu)
{
    Menu_Manager& m = menu.manager();
    const std::filesystem::path dir = PATH / "assets/menu/rules";

    menu.add_sprite([&] {
        auto board = std::make_shared<vellum::sprite>("board", dir / "brownboard.png", m);
        board->set_scale(Vector2(2.03, 1.83));
        board->set_position(Vector2(0.5, 0.5));
        return board;
    });
    menu.add_sprite([&] {
        auto back = std::make_shared<Button>("gobackbutton", dir / "goback.png", m);
        back->set_scale(Vector2(5.1, 5.1));
        back->set_position(Vector2(0.18, 0.85));
        // Unlike the builder around it, this handler is kept for later clicks, so it captures only
        // the menu and its manager, which must outlive the button. The parent is looked up at the
        // click, not now.
        back->on_click([&menu, &m] { m.set_actual_menu(*menu.get_parent()); }, button_sound().string());
        return back;
    });
    menu.add_sprite([&] {
        // 88 % by 68 % of the menu surface, truncated like every pixel size.
        const plat::Point screen = m.screen_size();
        // On a 1920 by 1080 surface this gives 1689 by 734, from 1689.6 and 734.4. The size is
        // taken once, here, and the children's fractions are worked out from it.
        const plat::Point size{plat::trunc_px(screen.x * 0.88), plat::trunc_px(screen.y * 0.68)};
        auto panel = std::make_shared<vellum::ScrollableBox>("panel", size, m, PATH / "assets/menu/keybinds/cursor.png");
        // Placed before its children: their fractions refer to the panel's size and corner.
        panel->set_position(Vector2(0.5, 0.45));
        // With a panel 734 high, the last paragraph's 3.69 falls about 2708 pixels down, which is
        // why the panel has to scroll.
        for (const RulesPair& pair : rules_pairs()) {
            panel->add_sprite([&] {
                auto title = std::make_shared<vellum::sprite>(pair.title, dir / pair.picture, m);
                title->set_scale(Vector2(5.1, 5.1));
                title->set_position(Vector2(0.5, pair.title_y), false, panel.get());
                return title;
            });
            panel->add_sprite([&] {
                auto text = std::make_shared<vellum::textZone>(pair.text, Vector2(1000, pair.text_h), m, true,
                                                               pair.colour);
                text->set_position(Vector2(0.21, pair.text_y), true, panel.get());
                text->set_text(pair.words, {true, false});
                return text;
            });
        }
        return panel;
    });
}

} // namespace menu_main
