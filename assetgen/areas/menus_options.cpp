// The settings, key-binding, rules and credits menus: hanging signs, sliders, boards, keyboard keys,
// action labels and rules titles.
//
// Each picture is sized for the scale the menu shows it at, so that on the 1920 x 1080 menu surface
// the pieces meet: the chains end on the eyes of the signs they hold, the volume steps join into one
// rail, the boards frame the scrolling panels. Most pictures are drawn so that one of their pixels
// shows about 4 screen pixels; those the menus show at 2x are drawn at half size and doubled.
#include "assetgen/Manifest.hpp"
#include "assetgen/Paint.hpp"
#include "assetgen/areas/menus_options_icons.hpp"
#include "assetgen/areas/menus_options_kit.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

namespace {

using namespace menus_options;

// Title lettering in the signs' colours, as large as fits in w x h.
Surface sign_letters(const Context& c, const std::string& words, int w, int h)
{
    const Mask m = fit_text(c.font, words, w - 3, h - 3);
    return title_letters(m, pal::yellow, pal::gold, pal::dark_brown, pal::dark_brown, 2);
}

void blit_centred(Surface& s, const Surface& p, int cx, int cy) { s.blit(p, cx - p.width() / 2, cy - p.height() / 2); }

// --- Settings --------------------------------------------------------------------------------------

// The settings board, shown 7.5x: 1620 x 990 around the screen's centre, the title's chains hanging
// from its top rail.
Surface green_board(const Context& c)
{
    return board(216, 132, 5, 2, {pal::teal_dark, pal::green_dark, pal::green, pal::green_light}, c.rng);
}

// The title sign, shown 4x at (0.5, 0.18): its eyes sit under the chains at x 0.26 and 0.74.
Surface settings_title(const Context& c)
{
    Surface s = signboard(260, 36, 17, c.rng, {15, 245}, {15, 245});
    const Surface words = sign_letters(c, "Settings", 150, 30);
    blit_centred(s, words, 130, 4 + 18);
    const Surface wheel = helm(9);
    blit_centred(s, wheel, 130 - words.width() / 2 - 24, 4 + 18);
    blit_centred(s, wheel, 130 + words.width() / 2 + 24, 4 + 18);
    return s;
}

// "Volume", shown 4x at (0.5, 0.36): held by the chains at x 0.26 and 0.74, and holding the four
// chains of the two scale labels at x 0.25, 0.456, 0.544 and 0.75.
Surface volume_sign(const Context& c)
{
    Surface s = signboard(256, 24, 11, c.rng, {13, 243}, {8, 107, 149, 248});
    const Surface words = sign_letters(c, "Volume", 90, 20);
    blit_centred(s, words, 128, 4 + 12);
    const Surface speaker = icon("speaker");
    blit_centred(s, speaker, 128 - words.width() / 2 - 14, 4 + 12);
    blit_centred(s, speaker.flipped_x(), 128 + words.width() / 2 + 14, 4 + 12);
    return s;
}

// A scale label, shown 2.6x over its row of steps, its eyes under the chains that hold it.
Surface scale_sign(const Context& c, const std::string& words_text, const std::string& icon_name)
{
    Surface s = signboard(176, 30, 14, c.rng, {12, 164}, {});
    int px = 1000;
    for (const char* label : {"Effects", "Music"})
        px = std::min(px, fit_px(c.font, label, 107, 21));
    const Surface words = title_letters(text_mask(c.font, words_text, px), pal::yellow, pal::gold, pal::dark_brown,
                                        pal::dark_brown, 2);
    const Surface pic = icon(icon_name);
    const int total = words.width() + 6 + pic.width();
    const int x0 = 88 - total / 2;
    s.blit(pic, x0, 4 + 15 - pic.height() / 2);
    s.blit(words, x0 + pic.width() + 6, 4 + 15 - words.height() / 2);
    return s;
}

// Chains, drawn at half size and doubled: the menus show them 2x, so each link pixel is 4 screen pixels.
Surface chain_picture(int links_h) { return upscale(chain(links_h), 2); }

// A rope lashing round a plank, from y0 to y1 at columns x .. x + 3: twisted strands over the wood.
void lashing(Surface& s, int x, int y0, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int i = 0; i < 4; ++i) {
            Color col = ((i + y) % 4 == 0) ? pal::clay : ((i + y) % 4 == 1 ? pal::sand_light : pal::sand);
            if (i == 3)
                col = ((i + y) % 4 == 0) ? pal::brown : pal::clay;
            s.set_at(x + i, y, col);
        }
    rect(s, x - 1, y0, 1, y1 - y0 + 1, pal::brown);
    rect(s, x + 4, y0, 1, y1 - y0 + 1, pal::brown);
}

// An arrow head pointing left, h tall, as a mask for carving.
Mask arrow_left(int h)
{
    Mask m(h / 2 + 1 + h / 2, h);
    for (int y = 0; y < h; ++y) {
        const int reach = std::min(y, h - 1 - y);
        for (int x = h / 2 - reach; x <= h / 2; ++x)
            m.set(x, y);
        if (y >= h / 3 && y < h - h / 3)
            for (int x = h / 2; x < m.w; ++x)
                m.set(x, y);
    }
    return m;
}

// A plank button with carved lettering between two rope lashings. x_stretch narrows the letters of
// a button the menu stretches more across than down.
Surface plank_button(const Context& c, int w, int h, const std::string& words, double x_stretch = 1.0,
                     bool back_arrow = false)
{
    Surface s(w, h, true);
    planks(s, 1, 2, w - 2, h - 4, h - 4, c.rng);
    rect(s, 2, 1, w - 4, 1, pal::dark_brown);
    rect(s, 2, h - 2, w - 4, 1, pal::dark_brown);
    rect(s, 0, 3, 1, h - 6, pal::dark_brown);
    rect(s, w - 1, 3, 1, h - 6, pal::dark_brown);
    for (int corner = 0; corner < 4; ++corner) {
        const int x = corner % 2 ? w - 2 : 1, y = corner < 2 ? 2 : h - 3;
        s.set_at(x, y, pal::dark_brown);
    }
    rect(s, 1, 3, 1, h - 6, pal::sand);
    rect(s, 2, 2, w - 4, 1, pal::sand);
    const int lash = std::max(4, w / 14);
    lashing(s, lash, 0, h - 1);
    lashing(s, w - lash - 4, 0, h - 1);
    const int room_w = w - 2 * (lash + 5) - 2, room_h = h - 8;
    const Mask arrow = arrow_left(std::max(5, (room_h * 3 / 5) | 1));
    const int arrow_room = back_arrow ? arrow.w + 2 : 0;
    const Mask words_mask = fit_text(c.font, words, room_w - arrow_room, room_h, x_stretch, 0.4);
    const int x0 = w / 2 - (arrow_room + words_mask.w) / 2;
    const int x = x0 + arrow_room, y = h / 2 - words_mask.h / 2 - 1;
    if (back_arrow)
        carve(s, arrow, x0, h / 2 - arrow.h / 2 - 1, pal::dark_brown, pal::sand);
    carve(s, words_mask, x, y, pal::dark_brown, pal::sand);
    return s;
}

// Volume steps, shown 4.58x down and 4.07x (inner steps) or 4.58x (the two ends) across, so that
// eleven of them form one rail of 40-pixel steps from a rounded left end to a rounded right end.
Surface slide_piece(int which)
{
    static const std::vector<std::string> left = {
        "..........",
        "..dddddddd",
        ".dYssspsss",
        "dYyKKKKKKK",
        "dyOdbbbbbb",
        ".dOccccccc",
        "..dddddddd",
        ".....yy...",
    };
    static const std::vector<std::string> middle = {
        "..........",
        "dddddddddd",
        "ssssspssss",
        "KKKKKKKKKK",
        "bbbbbbbbbb",
        "cccccccccc",
        "dddddddddd",
        "....yy....",
    };
    if (which == 0)
        return from_grid(left);
    if (which == 1)
        return from_grid(middle);
    return from_grid(left).flipped_x();
}

// The scale's cursor, shown 4.58x centred on its step: a brass slider knob with grip ridges.
Surface slide_cursor()
{
    return from_grid({
        "..ddddd..",
        ".dYYYYyd.",
        "dYYyyyyOd",
        "dYybbbyOd",
        "dYyyyyyOd",
        "dYybbbyOd",
        "dYyyyyyOd",
        "dYybbbyOd",
        "dYyyyyyOd",
        "dyyyyyOOd",
        ".dOOOOOd.",
        "..dOOOd..",
        "...ddd...",
    });
}

// --- Key bindings ---------------------------------------------------------------------------------

// The key-binding board, shown 7x: 1680 x 1022 around the centre, with a recessed window just round
// the scrolling panel (1536 x 734 centred at (0.5, 0.45)).
Surface yellow_board(const Context& c)
{
    return board(240, 146, 5, 2, {pal::brown, pal::gold, pal::yellow, pal::yellow}, c.rng, {10, 12, 220, 106});
}

// The panel's scroll thumb, stretched by the menu to 20 pixels by any height: a brass rod whose rows
// are all alike, so no stretch can distort it.
Surface scroll_thumb()
{
    Surface s(10, 8, true);
    const Color cols[10] = {pal::dark_brown, pal::dark_brown, pal::yellow, pal::yellow, pal::gold,
                            pal::gold,       pal::gold,       pal::orange, pal::dark_brown, pal::dark_brown};
    for (int x = 0; x < 10; ++x)
        rect(s, x, 0, 1, 8, cols[x]);
    return s;
}

// The action labels of the key-binding panel: file, picture, name.
const std::vector<std::array<std::string, 3>>& actions()
{
    static const std::vector<std::array<std::string, 3>> list = {
        {"move.png", "move", "Move"},         {"angle.png", "aim", "Angle"},
        {"jump.png", "jump", "Jump"},         {"inventory.png", "chest", "Inventory"},
        {"shoot.png", "shoot", "Shoot"},      {"pause.png", "pause", "Pause"},
        {"endturn.png", "hourglass", "End turn"}, {"fastforward.png", "fast_forward", "Replay x4"},
    };
    return list;
}

// One lettering size for a family of labels: the largest at which every one of them fits.
int common_px(const Context& c, const std::vector<std::array<std::string, 3>>& list, int w, int h)
{
    int px = 1000;
    for (const auto& entry : list)
        px = std::min(px, fit_px(c.font, entry[2], w, h, 1.0, 0.45));
    return px;
}

// An action's label, shown 4x left of its key slots: a small plaque with a picture of the action and
// its name. The plaque is as tall as a key (112 px on screen), rows being 132 px apart.
Surface action_label(const Context& c, const std::string& icon_name, const std::string& words_text)
{
    Surface s = signboard(132, 28, 13, c.rng, {}, {});
    const Surface pic = icon(icon_name);
    blit_centred(s, pic, 8 + 12, 14);
    const Mask m = text_mask(c.font, words_text, common_px(c, actions(), 93, 18), 1.0, 0.45);
    const Surface words = title_letters(m, pal::yellow, pal::gold, pal::dark_brown, pal::dark_brown, 2);
    blit_centred(s, words, 32 + (132 - 32 - 4) / 2, 14);
    return s;
}

Surface key_sheet()
{
    std::vector<Surface> keys = key_pictures();
    keys.push_back(empty_key());
    return make_sheet(keys, 28, 28);
}

// --- Rules and credits -------------------------------------------------------------------------------

// The rules board, shown 2.03x across and 1.83x down: drawn at half size and doubled, 1818 x 1024 on
// screen, its parchment window just round the scrolling panel (1689 x 734 centred at (0.5, 0.45)).
Surface brown_board(const Context& c)
{
    Surface s = board(448, 280, 8, 3, {pal::brown, pal::sand, pal::sand_light, pal::sand_light}, c.rng,
                      {16, 25, 417, 201}, 0.1);
    return upscale(s, 2);
}

// The rules headings: file, picture, title.
const std::vector<std::array<std::string, 3>>& rules_titles()
{
    static const std::vector<std::array<std::string, 3>> list = {
        {"team.png", "team", "Your team"},
        {"opponent.png", "cutlasses", "Face your opponent"},
        {"shoot.png", "shoot", "Shoot!"},
        {"water.png", "tentacle", "Mind the water"},
        {"respawn.png", "heart", "Respawn"},
        {"game.png", "trophy", "Win the game"},
        {"important.png", "bang", "Important!"},
    };
    return list;
}

// A rules heading, shown 5.1x above its paragraph: a picture and a title, 20 pixels (102 on screen)
// tall, so that it sits between the end of one paragraph and the start of the next.
Surface rules_title(const Context& c, const std::string& icon_name, const std::string& words_text)
{
    const Surface pic = icon(icon_name);
    const Mask m = text_mask(c.font, words_text, common_px(c, rules_titles(), 200, 16), 1.0, 0.45);
    const Surface words = title_letters(m, pal::yellow, pal::gold, pal::dark_brown, pal::dark_brown, 1);
    const int h = 20;
    Surface s(pic.width() + 4 + words.width(), h, true);
    s.blit(pic, 0, (h - pic.height()) / 2);
    s.blit(words, pic.width() + 4, (h - words.height()) / 2);
    return s;
}

// --- Registration ----------------------------------------------------------------------------------

using Draw = std::function<Surface(const Context&)>;

void add_png(Manifest& m, const std::string& path, int w, int h, const std::string& needs, Draw draw)
{
    m.add({.path = path,
           .kind = Kind::Png,
           .width = w,
           .height = h,
           .requires_ = needs,
           .make = [draw](const Context& c) { save_png(draw(c), c.out); }});
}

} // namespace

void register_menus_options(Manifest& m)
{
    const std::string settings = "menu/settings/";
    add_png(m, settings + "green_board.png", 216, 132,
            "board shown 7.5x at the centre: 1620x990, its top rail under the title's chains", green_board);
    add_png(m, settings + "settingsbutton2.png", 260, 44,
            "title shown 4x at (0.5, 0.18); eyes at x 15 and 245 under the chains at 0.26 and 0.74", settings_title);
    add_png(m, settings + "volumebutton.png", 256, 32,
            "heading shown 4x at (0.5, 0.36); eyes under the chains at x 0.26, 0.74 and 0.25, 0.456, 0.544, 0.75",
            volume_sign);
    add_png(m, settings + "effectsbutton.png", 176, 34,
            "scale label shown 2.6x at (0.353, 0.5); eyes under the chains at x 0.25 and 0.456",
            [](const Context& c) { return scale_sign(c, "Effects", "bomb"); });
    add_png(m, settings + "musicbutton.png", 176, 34,
            "scale label shown 2.6x at (0.647, 0.5); eyes under the chains at x 0.544 and 0.75",
            [](const Context& c) { return scale_sign(c, "Music", "note"); });
    add_png(m, settings + "chain.png", 10, 52, "chain shown 2x: 104 px, from one sign's eye to the next",
            [](const Context&) { return chain_picture(26); });
    add_png(m, settings + "smallchain.png", 10, 32, "chain shown 2x: 64 px, from the board's top rail to the title",
            [](const Context&) { return chain_picture(16); });
    add_png(m, settings + "gobackbutton.png", 128, 48, "button shown 2x at (0.18, 0.85)",
            [](const Context& c) { return upscale(plank_button(c, 64, 24, "Back", 1.0, true), 2); });
    add_png(m, settings + "credits.png", 128, 48, "button shown 2x at (0.82, 0.85)",
            [](const Context& c) { return upscale(plank_button(c, 64, 24, "Credits"), 2); });
    add_png(m, settings + "keybindsbutton.png", 80, 28, "button shown 4x across, 3x down, at (0.5, 0.7)",
            [](const Context& c) { return plank_button(c, 80, 28, "Keybinds", 0.75); });
    // The window's mode, named on the plank: frame 0 full screen, frame 1 a window.
    m.add({.path = settings + "displaymode.png",
           .kind = Kind::Png,
           .width = 2 * 96,
           .height = 28,
           .tile_w = 96,
           .tile_h = 28,
           .frames = 2,
           .requires_ = "two 96x28 buttons shown 3x at (0.5, 0.85): \"Full screen\", then \"Window\"",
           .make = [](const Context& c) {
               std::vector<Surface> frames;
               frames.push_back(plank_button(c, 96, 28, "Full screen", 0.75));
               frames.push_back(plank_button(c, 96, 28, "Window", 0.75));
               save_png(make_sheet(frames, 96, 28), c.out);
           }});
    add_png(m, settings + "leftslide0.png", 10, 8, "volume step 0, shown 4.58x: 45 px; cursor 3 px right of centre",
            [](const Context&) { return slide_piece(0); });
    add_png(m, settings + "middleslide0.png", 10, 8, "volume steps 1-9, shown 4.07x across (40 px), 4.58x down",
            [](const Context&) { return slide_piece(1); });
    add_png(m, settings + "rightslide0.png", 10, 8, "volume step 10, shown 4.58x: 45 px; cursor 3 px left of centre",
            [](const Context&) { return slide_piece(2); });
    add_png(m, settings + "cursor.png", 9, 13, "volume cursor shown 4.58x centred over a step",
            [](const Context&) { return slide_cursor(); });

    const std::string keybinds = "menu/keybinds/";
    m.add({.path = keybinds + "keybinds.png",
           .kind = Kind::Png,
           .width = 28 * (key_count + 1),
           .height = 28,
           .tile_w = 28,
           .tile_h = 28,
           .frames = key_count + 1,
           .requires_ = "28x28 key pictures in the key table's order (letters a-z, digits 0-9, ! , ; Alt Backspace "
                        "Ctrl : Return Escape Shift Space Tab Down Left Right Up), then the empty slot last",
           .make = [](const Context& c) { save_png(key_sheet(), c.out); }});
    add_png(m, keybinds + "button_keybind.png", 28, 28, "fixes a key slot's size at 4x: 112x112, four times a key",
            [](const Context&) { return empty_key(); });
    add_png(m, keybinds + "yellow_board.png", 240, 146,
            "board shown 7x at the centre: 1680x1022, its window just round the 1536x734 panel", yellow_board);
    add_png(m, keybinds + "gobackbutton2.png", 128, 48, "button shown 2x at (0.18, 0.85)",
            [](const Context& c) { return upscale(plank_button(c, 64, 24, "Back", 1.0, true), 2); });
    m.add({.path = keybinds + "cursor.png",
           .kind = Kind::Png,
           .requires_ = "scroll thumb stretched to 20 px by the panel's height; rows all alike",
           .make = [](const Context& c) { save_png(scroll_thumb(), c.out); }});
    for (const auto& [file, pic, words] : actions())
        add_png(m, keybinds + file, 132, 28, "action label shown 4x at x 0.28 of the panel, rows 0.18 apart",
                [pic, words](const Context& c) { return action_label(c, pic, words); });
    add_png(m, keybinds + "pad_layout.png", 380, 52, "the pad's layout shown 2.5x at (0.6, 0.895), under the panel",
            pad_layout);
    add_png(m, "menu/play/pad_mark.png", 40, 24, "a pad, shown 2x in a team plate's corner when a pad has its side",
            [](const Context&) { return gamepad(); });

    const std::string rules = "menu/rules/";
    add_png(m, rules + "brownboard.png", 896, 560,
            "board shown 2.03x across, 1.83x down: 1818x1024, its window just round the 1689x734 panel", brown_board);
    add_png(m, rules + "goback.png", 56, 18, "button shown 5.1x in the rules, 4.7x in the credits",
            [](const Context& c) { return plank_button(c, 56, 18, "Back", 1.0, true); });
    for (const auto& [file, pic, words] : rules_titles())
        m.add({.path = rules + file,
               .kind = Kind::Png,
               .height = 20,
               .requires_ = "heading shown 5.1x centred over its paragraph; 20 px tall to fit between them",
               .make = [pic, words](const Context& c) { save_png(rules_title(c, pic, words), c.out); }});
    add_png(m, "menu/owl.png", 26, 30,
            "credits button shown 4x at (0.13, 0.02): its top third, the frond, lies above the screen",
            [](const Context&) { return owl(); });
}

} // namespace assetgen
