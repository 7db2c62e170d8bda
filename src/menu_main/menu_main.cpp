#include "menu_main/menu_main.hpp"

#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Replay.hpp"
#include "online/Online.hpp"
#include "values/Cycle.hpp"
#include "input/Keyboard.hpp"
#include "input/Pads.hpp"
#include "settings/SideChoice.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"
#include "animation/sprite_sheet.hpp"
#include "vellum/textZone.hpp"

#include <SDL2/SDL_mouse.h>

#include <array>

using vellum::Button;
using vellum::Menu;
using vellum::Menu_Manager;
using vellum::Vector2;

namespace menu_main {

std::filesystem::path button_sound() { return PATH / "assets/sound/button-menu.wav"; }

animated_sprite::animated_sprite(std::string name_, Menu_Manager& manager_, std::shared_ptr<animation_Manager> animation,
                                 bool isactive_, int layer_)
    : sprite(std::move(name_), plat::Surface(), manager_, isactive_, layer_), _manager(manager_),
      manager(std::move(animation))
{
    // Every read takes a fresh frame, so nothing is held until the first one is drawn: a
    // full-screen explosion waiting for the start costs no picture.
    const auto [w, h] = manager->frame_size();
    rect = plat::Rect(0, 0, w, h);
    initial_size = Vector2(w, h);
}

SheetButton::SheetButton(std::string name, std::filesystem::path sheet, int tile_w, int tile_h, int pictures,
                         Menu_Manager& manager)
    : Button(std::move(name), sheet, manager), sheet_path_(std::move(sheet)), tile_w_(tile_w), tile_h_(tile_h),
      pictures_(pictures)
{
}

void SheetButton::attach_sheet()
{
    const plat::Point centre = rect.center();
    rect.w /= pictures_;
    rect.set_center(centre.x, centre.y);
    sheet_ = std::make_shared<sprite_sheet>(sheet_path_, tile_w_, tile_h_);
    sheet_->config(rect.w, rect.h);
}

void SheetButton::show(int picture) { set_image((*sheet_)[picture].copy()); }

plat::Surface& animated_sprite::image()
{
    // A copy of the frame read, made into the last copy's pixels when they have its size: a
    // full-screen explosion would otherwise take and give back 8 MB every frame.
    const plat::Surface& frame = manager->read();
    if (image_.valid() && image_.size() == frame.size() && image_.has_alpha() == frame.has_alpha())
        image_.assign_pixels(frame);
    else
        image_ = frame.copy();
    return image_;
}

void animated_sprite::draw(plat::Surface& surface) { surface.blit(manager->read(), rect.x, rect.y); }

plat::Point animated_sprite::image_size()
{
    const auto [w, h] = manager->frame_size();
    return {w, h};
}

namespace {

const std::array<const char*, 4> team_keys{"perso_1", "perso_2", "perso_3", "perso_4"};

// Whether this program chooses for the side: both sides offline, its own side online.
bool chooses_here(int side)
{
    const Online* online = GAME ? GAME->online.get() : nullptr;
    return !online || online->local_side() == side;
}

// A name plate: the team plate sheet shown at the frame of its side's cycle.
class Plate final : public Button {
public:
    Plate(const std::filesystem::path& picture, Menu_Manager& manager, int start)
        : Button(start == 0 ? "plateform1" : "plateform2", picture, manager), side(start),
          cycle({team_keys.begin(), team_keys.end()}, start)
    {
    }

    // The plate shows its crew's frame, with a pad in its corner while a pad plays for its side.
    void attach_sheet()
    {
        spritesheet = std::make_shared<sprite_sheet>(PATH / "assets/menu/play/plateform.png", 288, 96);
        spritesheet->config(rect.w, rect.h);
        const plat::Surface mark = plat::Surface::load(PATH / "assets/menu/play/pad_mark.png");
        pad_mark = mark.scaled(mark.width() * 2, mark.height() * 2);
        Event(std::nullopt, [this] {
            plat::Surface frame = (*spritesheet)[static_cast<int>(cycle)].copy();
            if (pads::pad_of(side))
                frame.blit(pad_mark, frame.width() - pad_mark.width() - 10, 10);
            set_image(std::move(frame));
        });
    }

    int side = 0;
    plat::Surface pad_mark;
    Cycle cycle;
    std::shared_ptr<sprite_sheet> spritesheet;
};

// Who plays a side: a sign under its plate that a click turns through "Player", "Computer: Easy",
// "Computer: Normal", "Computer: Hard" and back. A new menu tree starts each sign at the choice last
// made there, which the settings file keeps.
class SideSign final : public SheetButton {
public:
    SideSign(const std::string& name, Menu_Manager& manager, Side who)
        : SheetButton(name, PATH / "assets/menu/play/side_sign.png", side_sign_w, side_sign_h, 4, manager), who(who)
    {
    }

    void attach_sheet()
    {
        SheetButton::attach_sheet();
        show(picture_of(who));
    }
    void turn() { set(next_on_sign(who)); }
    void set(Side by)
    {
        who = by;
        show(picture_of(who));
    }

    static constexpr int side_sign_w = 113;
    static constexpr int side_sign_h = 19;
    Side who;

private:
    // The sheet's pictures are in the order the sign turns through.
    static int picture_of(Side s)
    {
        int picture = 0;
        for (Side at = Side::player; at != s; at = next_on_sign(at))
            ++picture;
        return picture;
    }
};

struct PreviewSize {
    int tile_w;
    int tile_h;
    int side1_h;
    int side2_h;
    int shown_w;
    double pace;
};

// Sheet frame, shown size per side and pace of each team's idle preview.
PreviewSize preview_size(int team)
{
    static constexpr std::array<PreviewSize, 4> sizes{{
        {24, 28, 135, 140, 120, 10},
        {42, 29, 145, 145, 210, 7},
        {24, 28, 135, 140, 120, 7},
        {31, 28, 135, 140, 155, 7},
    }};
    return sizes[static_cast<std::size_t>(team)];
}

std::shared_ptr<animation_Manager> previews(int side, const char* first)
{
    auto anim = std::make_shared<animation_Manager>();
    for (int t = 0; t < 4; ++t) {
        const PreviewSize s = preview_size(t);
        auto sheet = std::make_shared<sprite_sheet>(PATH / "assets/perso" / team_keys[static_cast<std::size_t>(t)] / "idle.png",
                                                    s.tile_w, s.tile_h);
        sheet->config(s.shown_w, side == 1 ? s.side1_h : s.side2_h);
        anim->add_annimation(team_keys[static_cast<std::size_t>(t)], sheet, s.pace);
    }
    anim->load(first);
    return anim;
}

void build_principal(Menu& menu)
{
    Menu_Manager& m = menu.manager();
    const std::filesystem::path dir = PATH / "assets/menu/principal";
    auto button = [&](const char* name, const char* file, Vector2 centre, std::function<void()> action) {
        return menu.add_sprite([&] {
            auto b = std::make_shared<Button>(name, dir / file, m);
            b->set_scale(Vector2(0.56, 0.56));
            b->set_position(centre);
            b->on_click(std::move(action), button_sound().string());
            return b;
        });
    };
    button("exit", "exitbutton.png", Vector2(0.5, 0.83), [&m] { m.destroy(); });
    button("rules", "rulesbutton.png", Vector2(0.5, 0.55), [&menu, &m] { m.set_actual_menu(menu.get_child("Rules")); });
    button("settings", "settingsbutton.png", Vector2(0.5, 0.69),
           [&menu, &m] { m.set_actual_menu(menu.get_child("Settings")); });
    menu.add_sprite([&] {
        auto b = std::make_shared<Button>("online", dir / "onlinebutton.png", m);
        b->set_scale(Vector2(0.4, 0.4));
        b->set_position(Vector2(0.86, 0.9));
        b->on_click([&menu, &m] { m.set_actual_menu(menu.get_child("Online")); }, button_sound().string());
        return b;
    });
    // The team choice opens while the next match's map is built beside it.
    const auto open_play = [&menu, &m] {
        m.set_actual_menu(menu.get_child("Play"));
        if (GAME)
            GAME->prepare_partie();
    };
    auto play = button("play", "playbutton.png", Vector2(0.5, 0.4), open_play);
    play->Event(SDL_KEYDOWN, [open_play](const plat::Event& e) {
        if (e.sdl().key.keysym.sym == Keyboard::interact.key)
            open_play();
    });
    menu.add_sprite([&] {
        auto title = std::make_shared<vellum::sprite>("title", dir / "gullstrike.png", m);
        title->set_scale(Vector2(10.0, 9.0));
        title->set_position(Vector2(0.5, 0.17));
        return title;
    });
}

void build_play(Menu& menu)
{
    Menu_Manager& m = menu.manager();
    const std::filesystem::path dir = PATH / "assets/menu/play";
    auto placed = [&](auto widget, Vector2 scale, Vector2 centre) {
        widget->set_scale(scale);
        widget->set_position(centre);
        return widget;
    };
    menu.add_sprite([&] {
        auto b = placed(std::make_shared<Button>("gobackbutton", dir / "gobackbutton3.png", m), Vector2(2.0, 2.0),
                        Vector2(0.18, 0.85));
        b->on_click(
            [&menu, &m] {
                // Leaving the team choice leaves online play too.
                if (GAME)
                    GAME->online.reset();
                m.set_actual_menu(*menu.get_parent());
            },
            button_sound().string());
        return b;
    });
    menu.add_sprite([&] {
        return placed(std::make_shared<vellum::sprite>("title", dir / "team-choice.png", m), Vector2(3.0, 3.0),
                      Vector2(0.5, 0.18));
    });
    for (auto [name, x] : {std::pair{"chain1", 0.33}, std::pair{"chain2", 0.67}})
        menu.add_sprite([&] {
            return placed(std::make_shared<vellum::sprite>(name, dir / "chain.png", m), Vector2(2.0, 2.0),
                          Vector2(x, 0.05));
        });
    auto playbutton = menu.add_sprite([&] {
        return placed(std::make_shared<Button>("playbutton", dir / "playbutton.png", m), Vector2(3.0, 3.0),
                      Vector2(0.5, 0.5));
    });
    auto explosion_anim = std::make_shared<animation_Manager>();
    auto explosion_sheet = std::make_shared<sprite_sheet>(PATH / "assets/explosion/explosion-5.png", 192, 192);
    explosion_sheet->config(1920, 1080);
    explosion_anim->add_annimation("explosion", explosion_sheet, 1);
    explosion_anim->load("explosion");
    menu.add_sprite([&] {
        auto e = std::make_shared<animated_sprite>("explosion", m, explosion_anim, false);
        e->set_position(Vector2(0.5, 0.5));
        return e;
    });

    // The widgets the handlers reach; the menu owns them for as long as the handlers can run.
    struct Sides {
        std::array<Plate*, 2> plates{};
        std::array<animated_sprite*, 2> persos{};
        std::array<SideSign*, 2> signs{};
    };
    auto sides = std::make_shared<Sides>();
    const std::array<Side, 2> last_chosen = side_choice::saved(PATH);
    // A preview stands on its plate: its centre at the plate's centre raised by the frame's height.
    auto stand_on_plate = [](animated_sprite& perso, const Plate& plate) {
        perso.set_position(Vector2(plate.rect.centerx(), plate.rect.centery() - perso.image_size().y));
    };
    for (int side = 0; side < 2; ++side) {
        const double x = side == 0 ? 0.27 : 0.73;
        sides->plates[side] = menu.add_sprite([&] {
            auto p = std::make_shared<Plate>(dir / "plateform_button.png", m, side);
            p->set_scale(Vector2(1.5, 1.5));
            p->set_position(Vector2(x, 0.65));
            p->attach_sheet();
            // A pad's South button under the plate gives that pad this side; the mouse gives none.
            p->on_click([&m, side] {
                if (m.pressing_pad && chooses_here(side) && pads::claim(*m.pressing_pad, side) && m.play_effect)
                    m.play_effect(button_sound().string());
            });
            return p;
        }).get();
        for (int step : {-1, +1}) {
            const char* name = side == 0 ? (step < 0 ? "namearrow1" : "namearrow2") : (step < 0 ? "namearrow3" : "namearrow4");
            const double ax = side == 0 ? (step < 0 ? 0.15 : 0.39) : (step < 0 ? 0.61 : 0.85);
            menu.add_sprite([&] {
                auto a = placed(std::make_shared<Button>(name, dir / (step < 0 ? "leftarrow.png" : "rightarrow.png"), m),
                                Vector2(3.0, 3.0), Vector2(ax, 0.63));
                a->on_click(
                    [s = sides.get(), side, step, stand_on_plate] {
                        if (!chooses_here(side))
                            return;
                        Plate& mine = *s->plates[side];
                        const Plate& other = *s->plates[1 - side];
                        mine.cycle += step;
                        if (mine.cycle.index() == other.cycle.index())
                            mine.cycle += step;
                        animated_sprite& perso = *s->persos[side];
                        perso.manager->load(mine.cycle.name());
                        stand_on_plate(perso, mine);
                    },
                    button_sound().string());
                return a;
            });
        }
        sides->signs[side] = menu.add_sprite([&] {
            auto sign = std::make_shared<SideSign>(side == 0 ? "side1" : "side2", m,
                                                   last_chosen[static_cast<std::size_t>(side)]);
            sign->set_scale(Vector2(4.0, 4.0));
            sign->set_position(Vector2(x, 0.76));
            sign->attach_sheet();
            sign->on_click(
                [s = sides.get(), side] {
                    if (!chooses_here(side))
                        return;
                    s->signs[static_cast<std::size_t>(side)]->turn();
                    side_choice::save(PATH, {s->signs[0]->who, s->signs[1]->who});
                },
                button_sound().string());
            return sign;
        }).get();
        sides->persos[side] = menu.add_sprite([&] {
            auto p = std::make_shared<animated_sprite>(side == 0 ? "perso1" : "perso2", m,
                                                       previews(side + 1, team_keys[static_cast<std::size_t>(side)]));
            p->set_position(Vector2(x, 0.5248));
            p->rect.y = sides->plates[side]->rect.top() - p->image_size().y;
            return p;
        }).get();
    }

    // Online: the connection's state under the plates, this machine's side's choice told to the
    // other, and the other's shown on its side.
    menu.add_sprite([&] {
        auto zone = std::make_shared<vellum::textZone>("online_status", Vector2(1400, 56), m);
        zone->set_position(Vector2(0.5, 0.93));
        zone->set_text("", {true, true}); // nothing to say yet: a clear zone
        zone->Event(std::nullopt, [z = zone.get(), s = sides.get(), stand_on_plate] {
            Online* online = GAME ? GAME->online.get() : nullptr;
            const std::string status = online ? online->status() : "";
            if (status != z->text)
                z->set_text(status, {true, true});
            if (!online)
                return;
            if (const int local = online->local_side(); local >= 0)
                online->choose(s->plates[local]->cycle.name(), s->signs[local]->who);
            for (int side = 0; side < 2; ++side) {
                const auto& choice = online->choices()[static_cast<std::size_t>(side)];
                if (side == online->local_side() || !choice)
                    continue;
                Plate& plate = *s->plates[side];
                for (std::size_t i = 0; i < team_keys.size() && plate.cycle.name() != choice->team; ++i)
                    plate.cycle += 1;
                animated_sprite& perso = *s->persos[side];
                if (perso.manager->loaded_name() != plate.cycle.name()) {
                    perso.manager->load(plate.cycle.name());
                    stand_on_plate(perso, plate);
                }
                if (s->signs[side]->who != choice->who)
                    s->signs[side]->set(choice->who);
            }
        });
        return zone;
    });

    // The start: every widget flips its active flag, so only the explosion is left, and the match
    // begins when the explosion reaches its last picture.
    const std::filesystem::path boom = PATH / "assets/sound/explosion.wav";
    Menu* play_menu = &menu;
    auto start = [play_menu, s = sides.get()] {
        // Online, the host starts the match once its guest is here and the crews differ.
        if (GAME && GAME->online &&
            (GAME->online->kind() != Online::Kind::host || !GAME->online->paired() ||
             s->plates[0]->cycle.index() == s->plates[1]->cycle.index()))
            return;
        for (const auto& w : play_menu->sprites())
            w->isactive = !w->isactive;
        // Built already unless the team choice was opened some other way.
        if (GAME)
            GAME->prepare_partie();
    };
    playbutton->on_click(start, boom.string());
    playbutton->Event(SDL_KEYDOWN, [start, boom](const plat::Event& e) {
        if (e.sdl().key.keysym.sym != Keyboard::interact.key)
            return;
        MixeurAudio::play_effect(boom);
        start();
    });
    // The table of plates and previews lives with the explosion's sheet, the last thing to need it;
    // the arrows hold plain pointers to it, as they live in the same menu.
    explosion_sheet->add_on_end([sides] {
        GAME->start_partie(sides->plates[0]->cycle.name(), sides->plates[1]->cycle.name(), std::nullopt,
                           {sides->signs[0]->who, sides->signs[1]->who});
    });
}

} // namespace

void setup_manager()
{
    Camera::_off_screen = plat::Surface(1920, 1080, true);
    show_tree();
    game = build_tree(Camera::_off_screen);
}

void show_tree()
{
    Camera::HUD = false;
    Camera::zoom = 1;
    Camera::maximise = false;
    MixeurAudio::set_musique(PATH / "assets/music/main-loop.wav");
    SDL_ShowCursor(SDL_ENABLE);
}

std::shared_ptr<vellum::Menu_Manager> build_tree(plat::Surface& screen)
{
    vellum::ManagerOptions options =
        vellum::ManagerOptions::drawing_into(screen, PATH / "assets/menu/background_sheet.png");
    options.name = "Gullstrike";
    auto tree = std::make_shared<Menu_Manager>(options);
    Menu_Manager& m = *tree;
    m.play_effect = [](const std::string& sound) { MixeurAudio::play_effect(sound); };
    m.running = true;
    m.set_font(PATH / "assets/menu/rules/font.ttf");

    Menu& principal = Menu::create("Principal", m, std::nullopt, {"Settings", "Play", "Rules", "Online"});
    Menu& settings = Menu::create("Settings", m, "Principal", {"Keybinds", "Credits"});
    Menu& credits = Menu::create("Credits", m, "Settings");
    Menu& keybinds = Menu::create("Keybinds", m, "Settings");
    Menu& play = Menu::create("Play", m, "Principal");
    Menu& rules = Menu::create("Rules", m, "Principal");
    Menu& online = Menu::create("Online", m, "Principal");

    // Volumes, then key bindings, from the settings file each time the main menu comes back.
    principal.set_setup([] {
        MixeurAudio::load(PATH);
        Keyboard::load(PATH);
    });
    build_principal(principal);
    m.set_actual_menu(principal);

    build_settings(settings);
    build_credits(credits);
    build_keybinds(keybinds);
    build_play(play);
    build_rules(rules);
    build_online(online);
    // A menu's first picture renders its texts and composes its scroll box; drawn once here, where
    // the tree is built (beside the loop), they cost nothing in the frame that opens the menu. The
    // team choice is left out: drawing it would move its previews' animations on.
    plat::Surface scratch(screen.width(), screen.height(), true);
    for (Menu* menu : {&settings, &credits, &keybinds, &rules})
        menu->draw(scratch);
    return tree;
}

} // namespace menu_main
