#pragma once
// The main menu tree: a new Menu_Manager with the menus "Principal", "Settings", "Credits", "Keybinds",
// "Play" and "Rules", built from nothing by setup_manager each time the game enters the menus. The
// latest tree is kept in `game` until the next one replaces it; the game steps it every frame.
#include "animation/animation_Manager.hpp"
#include "vellum/Button.hpp"
#include "vellum/Menu.hpp"
#include "vellum/Menu_Manager.hpp"
#include "vellum/sprite.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace menu_main {

// The manager built by the latest setup_manager call; shared with the game, which keeps a reference
// alive through the frame in which a scene switch replaces it.
inline std::shared_ptr<vellum::Menu_Manager> game;

// Builds the whole tree into `game` and makes "Principal" current.
void setup_manager();
// The same tree drawing into `screen` (1920 x 1080), returned rather than kept. It touches neither
// the camera, the menu music nor the pointer, so it may be built on a thread of its own.
std::shared_ptr<vellum::Menu_Manager> build_tree(plat::Surface& screen);
// Shows a built tree: the camera's menu view, the menu music and the pointer.
void show_tree();

// Every click sound of the menus but the start button's.
std::filesystem::path button_sound();

// A button that knows where, from its centre, the volume cursor goes.
class CursorButton : public vellum::Button {
public:
    CursorButton(std::string name, const std::filesystem::path& path, vellum::Menu_Manager& manager,
                 bool isactive = true, int layer = 0, vellum::Vector2 cursor_position = vellum::Vector2(0, 0))
        : Button(std::move(name), path, manager, isactive, layer), cursor_position(cursor_position)
    {
    }

    vellum::Vector2 cursor_position;
};

// A button showing one of the pictures its sheet holds side by side, each tile_w x tile_h: a sign a
// click turns, a plank naming the choice made.
class SheetButton : public vellum::Button {
public:
    SheetButton(std::string name, std::filesystem::path sheet, int tile_w, int tile_h, int pictures,
                vellum::Menu_Manager& manager);
    // After the button is scaled and placed: it is one picture wide, about the same centre, and shows
    // its pictures cut at that size.
    void attach_sheet();
    void show(int picture);

private:
    std::filesystem::path sheet_path_;
    int tile_w_;
    int tile_h_;
    int pictures_;
    std::shared_ptr<sprite_sheet> sheet_;
};

// A widget whose picture is the current frame of an animation manager: every read of image()
// advances the animation one step, so drawing it once per frame plays it at the sheet's pace.
class animated_sprite : public vellum::sprite {
public:
    animated_sprite(std::string name, vellum::Menu_Manager& manager, std::shared_ptr<animation_Manager> animation,
                    bool isactive = true, int layer = 0);

    plat::Surface& image() override;
    // Draws the next frame straight from its sheet, without the copy image() makes.
    void draw(plat::Surface& surface) override;
    // The current frame's size, without advancing.
    plat::Point image_size() override;
    // The frame size comes from the sheets' config.
    void set_scale(vellum::Vector2, bool = false) override {}

    vellum::Menu_Manager& _manager;
    std::shared_ptr<animation_Manager> manager;
};

// The sub-menus, each built by setup_manager into its menu, in this order.
void build_settings(vellum::Menu& menu); // volumes, the way on to key bindings and credits
void build_credits(vellum::Menu& menu);  // the scrolling credits
void build_keybinds(vellum::Menu& menu); // two key slots per action
void build_rules(vellum::Menu& menu);    // the illustrated rules in a scroll box
void build_online(vellum::Menu& menu);   // host or join a match between two machines

} // namespace menu_main
