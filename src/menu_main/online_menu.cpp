// The "Online" menu: host a match, or join one at an address; both go on to the team choice.
#include "menu_main/menu_main.hpp"

#include "game/Game.hpp"
#include "game_manager/Rules.hpp"
#include "net/Transport.hpp"
#include "online/Online.hpp"
#include "game/constant.hpp"
#include "vellum/InputBox.hpp"
#include "vellum/textZone.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <string>

using vellum::Button;
using vellum::Menu;
using vellum::Menu_Manager;
using vellum::Vector2;

namespace menu_main {

namespace {

// On to the team choice, where the match is set up with the other machine.
void open_team_choice(Menu& online_menu)
{
    Menu_Manager& m = online_menu.manager();
    m.set_actual_menu(online_menu.get_parent()->get_child("Play"));
    GAME->prepare_partie();
}

// Starts online play one way or the other; a failure to start is said on this screen.
void begin(Menu& online_menu, const std::function<std::unique_ptr<Online>(std::uint64_t)>& how)
{
    if (!GAME)
        return;
    try {
        GAME->online = how(rules_identity(PATH));
        GAME->online_notice.clear();
    } catch (const std::exception& e) {
        GAME->online_notice = e.what();
        return;
    }
    open_team_choice(online_menu);
}

} // namespace

void build_online(Menu& menu)
{
    Menu_Manager& m = menu.manager();
    const std::filesystem::path dir = PATH / "assets/menu/online";
    const std::filesystem::path play = PATH / "assets/menu/play";
    auto placed = [&](auto widget, Vector2 scale, Vector2 centre) {
        widget->set_scale(scale);
        widget->set_position(centre);
        return widget;
    };
    menu.add_sprite([&] {
        auto b = placed(std::make_shared<Button>("gobackbutton", play / "gobackbutton3.png", m), Vector2(2.0, 2.0),
                        Vector2(0.18, 0.85));
        b->on_click([&menu, &m] { m.set_actual_menu(*menu.get_parent()); }, button_sound().string());
        return b;
    });
    for (auto [name, x] : {std::pair{"chain1", 0.33}, std::pair{"chain2", 0.67}})
        menu.add_sprite([&] {
            return placed(std::make_shared<vellum::sprite>(name, play / "chain.png", m), Vector2(2.0, 2.0),
                          Vector2(x, 0.05));
        });
    menu.add_sprite([&] {
        return placed(std::make_shared<vellum::sprite>("title", dir / "title.png", m), Vector2(3.0, 3.0),
                      Vector2(0.5, 0.18));
    });
    menu.add_sprite([&] {
        auto b = placed(std::make_shared<Button>("host", dir / "hostbutton.png", m), Vector2(3.0, 3.0),
                        Vector2(0.3, 0.45));
        b->on_click(
            [&menu] {
                begin(menu, [](std::uint64_t rules) {
                    return Online::host(GAME->host_port, rules, GAME->host_on_loopback_only);
                });
            },
            button_sound().string());
        return b;
    });
    auto address = menu.add_sprite([&] {
        auto box = std::make_shared<vellum::InputBox>("address", dir / "addressbox.png", m, "address[:port]", "black",
                                                      plat::Color{110, 82, 52, 255}, plat::Color{40, 24, 12, 255}, 28);
        box->set_scale(Vector2(3.0, 3.0));
        box->set_position(Vector2(0.7, 0.6));
        // The letters fit the box as it is shown, not its picture's own size.
        box->FONT = plat::Font::open(box->FONT->path(), box->get_text_size());
        return box;
    });
    const auto join = [&menu, box = address.get()] {
        begin(menu, [text = box->text](std::uint64_t rules) {
            return Online::join(net::parse_endpoint(text), rules, Online::Kind::guest);
        });
    };
    address->on_enter(join);
    menu.add_sprite([&] {
        auto b = placed(std::make_shared<Button>("join", dir / "joinbutton.png", m), Vector2(3.0, 3.0),
                        Vector2(0.7, 0.45));
        b->on_click(join, button_sound().string());
        return b;
    });
    // What the last attempt came to: why it could not start, or why it ended.
    menu.add_sprite([&] {
        auto zone = std::make_shared<vellum::textZone>("online_status", Vector2(1400, 56), m);
        zone->set_position(Vector2(0.5, 0.75));
        zone->set_text("", {true, true}); // nothing to say yet: a clear zone
        zone->Event(std::nullopt, [z = zone.get()] {
            const std::string said = GAME ? GAME->online_notice : "";
            if (said != z->text)
                z->set_text(said, {true, true});
        });
        return zone;
    });
}

} // namespace menu_main
