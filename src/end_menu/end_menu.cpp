/*
 * Builds the screen shown after a match as a tree of widgets: the stage, the two teams' figures,
 * three buttons and, if there is one, a message. Building and showing are separate steps:
 * build_screen fills a tree bound to the surface it is given, and show_screen opens the tree held
 * in `game`, which has to be set by then. The buttons act later, from inside the tree's own
 * update, so what they need is captured by copy, apart from the tree itself.
 */
#include "end_menu/end_menu.hpp"

#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "menu_main/menu_main.hpp"
#include "audio/MixeurAudio.hpp"
#include "animation/animation_Manager.hpp"
#include "game/constant.hpp"
#include "animation/sprite_sheet.hpp"
#include "vellum/Button.hpp"
#include "vellum/Menu.hpp"
#include "vellum/sprite.hpp"
#include "vellum/textZone.hpp"

#include <SDL2/SDL_mouse.h>

#include <filesystem>
#include <functional>
#include <memory>

using vellum::Button;
using vellum::Menu;
using vellum::Menu_Manager;
using vellum::Vector2;

namespace end_menu {

namespace {

// One animation, named as its widget, from a team's sheet shown at `zoom` times its frame size.
std::shared_ptr<animation_Manager> character(const std::string& name, const std::filesystem::path& sheet_path,
                                             int tile_w, int tile_h, int zoom, double pace)
{
    auto sheet = std::make_shared<sprite_sheet>(sheet_path, tile_w, tile_h);
    sheet->config(tile_w * zoom, tile_h * zoom);
    auto anim = std::make_shared<animation_Manager>();
    anim->add_annimation(name, sheet, pace);
    // The name must be the one given to add_annimation just above, as it picks which animation
    // plays.
    anim->load(name);
    return anim;
}

// The top edge both characters stand on.
int platform_top(const Menu& menu) { return menu.get_sprite("plateform")->rect.top(); }

} // namespace

void setup_manager(const std::string& winner, const std::string& loser, const std::string& message)
{
    Camera::_off_screen = plat::Surface(1920, 1080, true);
    // The camera's surface is replaced first because the tree is tied to it here; replacing it
    // afterwards would change the surface under a finished tree.
    game = build_screen(Camera::_off_screen, winner, loser, message);
    show_screen();
}

void show_screen()
{
    Camera::HUD = false;
    Camera::zoom = 1;
    Camera::maximise = false;
    SDL_ShowCursor(SDL_ENABLE);
    // The view is set before this call, which opens the first menu and so starts its music. `game`
    // must hold a tree with at least one menu.
    game->set_actual_menu(*game->menus().front());
}

std::shared_ptr<Menu_Manager> build_screen(plat::Surface& screen, const std::string& winner, const std::string& loser,
                                           const std::string& message)
{
    vellum::ManagerOptions options =
        vellum::ManagerOptions::drawing_into(screen, PATH / "assets/menu/background_sheet.png");
    options.name = "end_screen";
    auto tree = std::make_shared<Menu_Manager>(options);
    // The exit button captures this reference and not the shared pointer: a tree owning a button
    // that owns the tree would never be freed.
    Menu_Manager& m = *tree;
    m.set_font(PATH / "assets/menu/rules/font.ttf");
    m.play_effect = [](const std::string& sound) { MixeurAudio::play_effect(sound); };
    m.running = true;

    Menu& menu = Menu::create("Principal", m);
    // Nothing of the match may ring on: the winner's theme once, then the menu loop behind it.
    menu.set_setup([winner] {
        // The stop comes first, or it would cut the theme that follows. `winner` is held by copy
        // because this runs when the menu opens, after build_screen has returned.
        MixeurAudio::stop("all");
        MixeurAudio::set_musique(PATH / ("assets/music/theme_" + winner + ".mp3"), false);
        MixeurAudio::set_musique(PATH / "assets/music/main-loop.wav", true, true);
    });

    const std::filesystem::path dir = PATH / "assets/menu/end";
    // The inner lambda borrows these parameters by reference, so add_sprite has to run it before
    // the call ends. The same goes for the buttons below.
    auto decoration = [&](const std::string& name, const std::string& file, Vector2 centre, Vector2 scale) {
        menu.add_sprite([&] {
            auto s = std::make_shared<vellum::sprite>(name, dir / file, m);
            s->set_scale(scale);
            s->set_position(centre);
            return s;
        });
    };
    auto button = [&](const std::string& name, const std::string& file, Vector2 centre, std::function<void()> action) {
        menu.add_sprite([&] {
            auto b = std::make_shared<Button>(name, dir / file, m);
            b->set_scale(Vector2(5.1, 5.1));
            b->set_position(centre);
            // The action is moved out, so the maker of a button can run once and no more.
            b->on_click(std::move(action), menu_main::button_sound().string());
            return b;
        });
    };

    // The stage has to be added before the two figures, which look it up by this name to find
    // their footing.
    decoration("plateform", "plateform.png", Vector2(0.5, 0.87), Vector2(2.9, 2.9));
    decoration("button_background", "panel.png", Vector2(0.5, 0.2), Vector2(5.0, 5.0));
    // The team's key doubles as the name of its title picture, and below as its folder of
    // character sheets.
    decoration("name", winner + ".png", Vector2(0.5, 0.15), Vector2(7.0, 7.0));
    decoration("wins", "wins.png", Vector2(0.5, 0.25), Vector2(7.0, 7.0));
    decoration("totem1", "totem1.png", Vector2(0.1, 0.45), Vector2(5.0, 5.0));
    decoration("totem2", "totem2.png", Vector2(0.9, 0.45), Vector2(5.0, 5.0));
    decoration("chest", "chest.png", Vector2(0.5, 0.652), Vector2(6.0, 6.0));

    const Team& won = TEAM.at(winner);
    menu.add_sprite([&] {
        auto w = std::make_shared<menu_main::animated_sprite>(
            "winner", m, character("winner", PATH / "assets/perso" / winner / "emote.png", won.emote.w, won.emote.h, 10, 7));
        w->set_position(Vector2(0.32, 0.612));
        // set_position settles the horizontal place; y is then replaced so the feet meet the
        // stage. With the stage's top at 900 and a picture 320 high, y is 580.
        w->rect.y = platform_top(menu) - w->image_size().y;
        return w;
    });
    const Team& lost = TEAM.at(loser);
    menu.add_sprite([&] {
        auto l = std::make_shared<menu_main::animated_sprite>(
            "loser", m, character("loser", PATH / "assets/perso" / loser / "losed.png", lost.losed.w, lost.losed.h, 8, 12));
        // Here too y is replaced afterwards. The 8 in that sum must stay equal to the zoom given
        // to character, as the sink is counted in the sheet's own pixels: a sink of 5 lowers the
        // figure by 40.
        l->set_position(Vector2(0.75, 0.66));
        // The fallen figure sinks into the stage by its sheet's own depth.
        l->rect.y = platform_top(menu) - l->image_size().y + 8 * lost.losed.sink;
        return l;
    });

    // The exit ends the program from inside the click, before its sound could play.
    button("exit", "exit.png", Vector2(0.8, 0.87), [&m] { m.destroy(); });
    // This drops the game's hold on the tree while its click is still running; Game::step keeps a
    // pointer of its own until the update returns.
    button("menu", "menu.png", Vector2(0.2, 0.87), [] { GAME->switch_to_menu(); });
    // The match just finished, played again from its replay; a replay that cannot be played
    // comes back here with the reason.
    button("replay", "replay.png", Vector2(0.5, 0.87), [winner, loser] {
        const auto replay = GAME->last_replay();
        // With no replay kept, the end screen is asked for again with the same teams and a message
        // to show.
        if (!replay) {
            GAME->start_end(winner, loser, "No replay was kept of this match");
            return;
        }
        // start_replay returns a text when it fails and nothing when the playback has begun, in
        // which case there is no more to do here.
        if (const auto fault = GAME->start_replay(*replay))
            GAME->start_end(winner, loser, "Cannot play the replay " + *fault);
    });
    // An empty message adds neither the panel nor the text.
    if (!message.empty()) {
        decoration("message_panel", "panel.png", Vector2(0.5, 0.4), Vector2(6.4, 2.0));
        menu.add_sprite([&] {
            auto text = std::make_shared<vellum::textZone>("message", Vector2(1300, 90), m, true, "black", 0.8, 1);
            text->set_text(message, {true, true});
            text->set_position(Vector2(0.5, 0.4));
            return text;
        });
    }
    decoration("palmer1", "palmer1.png", Vector2(0.05, 0.85), Vector2(4.0, 4.0));
    decoration("palmer2", "palmer2.png", Vector2(0.96, 0.85), Vector2(4.0, 4.0));
    return tree;
}

} // namespace end_menu
