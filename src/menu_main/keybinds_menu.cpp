#include "menu_main/keybinds_menu.hpp"

#include "input/Keyboard.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"

#include "platform/Sources.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

using vellum::Button;
using vellum::Menu;
using vellum::Menu_Manager;
using vellum::ScrollableBox;
using vellum::Vector2;

namespace menu_main {

namespace {

const std::filesystem::path& keybinds_dir()
{
    static const std::filesystem::path dir = "assets/menu/keybinds";
    return dir;
}

// The waiting slot's opacity: 200 + 55 sin(t / 200), t in ms, so it pulses every 400 pi ms.
std::uint8_t pulse_alpha(std::uint32_t t)
{
    return static_cast<std::uint8_t>(static_cast<int>(200 + 55 * std::sin(t / 200.0)));
}

} // namespace

KeySlot::KeySlot(std::string name_, Menu_Manager& manager_, int& field, std::shared_ptr<sprite_sheet> sheet,
                 ScrollableBox& panel)
    : Button(std::move(name_), PATH / keybinds_dir() / "button_keybind.png", manager_),
      spritesheet(std::move(sheet)),
      play_effect([](const std::filesystem::path& sound, double factor) { MixeurAudio::play_effect(sound, factor); }),
      field_(field), panel_(panel)
{
    on_click([this] { clicked(); }, button_sound().string());
    Event(SDL_KEYDOWN, [this](const plat::Event& e) { key_pressed(e.sdl().key.keysym.sym); });
    // The picture follows the binding every frame, so a reload of the bindings shows at once.
    Event(std::nullopt, [this] { follow_binding(); });
}

void KeySlot::set_scale(Vector2 sca, bool TopLeft)
{
    Button::set_scale(sca, TopLeft);
    if (spritesheet->render_size != std::pair{rect.w, rect.h})
        spritesheet->config(rect.w, rect.h);
}

void KeySlot::clicked()
{
    if (active) {
        // A second click leaves the slot empty: that is how a key is unbound.
        active = false;
        Keyboard::save(PATH);
        return;
    }
    field_ = -1;
    active = true;
    set_image((*spritesheet)[field_].copy());
    // One capture at a time; the others keep whatever their fields hold now, saved or not.
    for (const auto& other : panel_.sprites)
        if (auto slot = std::dynamic_pointer_cast<KeySlot>(other); slot && slot.get() != this)
            slot->active = false;
}

void KeySlot::key_pressed(SDL_Keycode code)
{
    if (!active)
        return;
    const std::filesystem::path sounds = PATH / "assets/sound";
    // The slot holds -1 while it waits, so the key it had before counts as free.
    if (!DICO.contains(code) || Keyboard::key_used(code)) {
        play_effect(sounds / "button-key-fail.wav", 4);
        return;
    }
    active = false;
    field_ = code;
    set_image((*spritesheet)[field_].copy());
    Keyboard::save(PATH);
    play_effect(sounds / "button-key.wav", 4);
}

void KeySlot::follow_binding()
{
    // A still picture of the same key is already shown: a new copy would only make the panel
    // compose itself again.
    if (!active && !shown_pulsing_ && shown_field_ == field_)
        return;
    shown_field_ = field_;
    shown_pulsing_ = active;
    plat::Surface picture = (*spritesheet)[field_].copy();
    if (active)
        picture.multiply(plat::Color{255, 255, 255, pulse_alpha(plat::ticks().now_ms())});
    set_image(std::move(picture));
}

namespace {

// One row of the panel: the action's picture and its slots, in the order they are added.
struct Row {
    const char* picture_name;
    const char* picture;
    double y;
    struct Slot {
        const char* name;
        int* field;
        double x;
    };
    std::vector<Slot> slots;
};

constexpr double main_x = 0.54;
constexpr double alias_x = 0.62;
constexpr double second_main_x = 0.74;
constexpr double second_alias_x = 0.82;

std::vector<Row> rows()
{
    return {
        {"movebutton",
         "move.png",
         0.1,
         {{"movekeyleft", &Keyboard::left.key, main_x},
          {"movealiasleft", &Keyboard::left.alias, alias_x},
          {"movealiasright", &Keyboard::right.alias, second_alias_x},
          {"movekeyright", &Keyboard::right.key, second_main_x}}},
        {"anglesprite",
         "angle.png",
         0.28,
         {{"angleupkey", &Keyboard::up.key, main_x},
          {"angleupalias", &Keyboard::up.alias, alias_x},
          {"angledownkey", &Keyboard::down.key, second_main_x},
          {"angledownalias", &Keyboard::down.alias, second_alias_x}}},
        {"jumpsprite", "jump.png", 0.46, {{"jumpkey", &Keyboard::jump.key, main_x}, {"jumpalias", &Keyboard::jump.alias, alias_x}}},
        {"inventorysprite",
         "inventory.png",
         0.64,
         {{"inventorykey", &Keyboard::inventory.key, main_x}, {"inventoryalias", &Keyboard::inventory.alias, alias_x}}},
        {"shootsprite",
         "shoot.png",
         0.82,
         {{"shootkey", &Keyboard::interact.key, main_x}, {"shootalias", &Keyboard::interact.alias, alias_x}}},
        // Pause sits on the panel's lower edge, End turn and the replay's fast forward below it: they
        // are reached by scrolling.
        {"pausesprite", "pause.png", 1.0, {{"pausekey", &Keyboard::pause.key, main_x}, {"pausealias", &Keyboard::pause.alias, alias_x}}},
        {"endturnsprite",
         "endturn.png",
         1.18,
         {{"endturnkey", &Keyboard::end_turn.key, main_x}, {"endturnalias", &Keyboard::end_turn.alias, alias_x}}},
        {"fastforwardsprite",
         "fastforward.png",
         1.36,
         {{"fastforwardkey", &Keyboard::fast_forward.key, main_x},
          {"fastforwardalias", &Keyboard::fast_forward.alias, alias_x}}},
    };
}

} // namespace

void build_keybinds(Menu& menu)
{
    Menu_Manager& m = menu.manager();
    const std::filesystem::path dir = PATH / keybinds_dir();

    menu.add_sprite([&] {
        auto bg = std::make_shared<vellum::sprite>("keybind_bg", dir / "yellow_board.png", m);
        bg->set_scale(Vector2(7.0, 7.0));
        bg->set_position(Vector2(0.5, 0.5));
        return bg;
    });
    menu.add_sprite([&] {
        auto back = std::make_shared<Button>("go_back2", dir / "gobackbutton2.png", m);
        back->set_scale(Vector2(2.0, 2.0));
        back->set_position(Vector2(0.18, 0.85));
        back->on_click([&menu, &m] { m.set_actual_menu(*menu.get_parent()); }, button_sound().string());
        return back;
    });

    // The pad's layout under the panel, beside the Back button.
    menu.add_sprite([&] {
        auto layout = std::make_shared<vellum::sprite>("pad_layout", dir / "pad_layout.png", m);
        layout->set_scale(Vector2(2.5, 2.5));
        layout->set_position(Vector2(0.6, 0.895));
        return layout;
    });

    // 80 % by 68 % of the surface: 1536 x 734 on the menus' 1920 x 1080.
    const plat::Point screen = m.screen_size();
    auto panel = menu.add_sprite([&] {
        auto box = std::make_shared<ScrollableBox>(
            "panel", plat::Point{plat::trunc_px(screen.x * 0.8), plat::trunc_px(screen.y * 0.68)}, m,
            dir / "cursor.png");
        box->set_position(Vector2(0.5, 0.45));
        return box;
    });

    // Every slot shows the same pictures at the same size: one sheet serves them all.
    auto sheet = std::make_shared<sprite_sheet>(dir / "keybinds.png", 28, 28);
    for (const auto& [code, number] : DICO)
        sheet->dico[sprite_sheet::DicoKey{static_cast<long long>(code)}] = number;

    for (const Row& row : rows()) {
        panel->add_sprite([&] {
            auto label = std::make_shared<vellum::sprite>(row.picture_name, dir / row.picture, m);
            label->set_scale(Vector2(4.0, 4.0));
            label->set_position(Vector2(0.28, row.y), false, panel.get());
            return label;
        });
        for (const Row::Slot& s : row.slots)
            panel->add_sprite([&] {
                auto slot = std::make_shared<KeySlot>(s.name, m, *s.field, sheet, *panel);
                slot->set_scale(Vector2(4.0, 4.0));
                slot->set_position(Vector2(s.x, row.y), false, panel.get());
                return slot;
            });
    }
}

} // namespace menu_main
