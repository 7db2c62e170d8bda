/*
 * Clicks key slots and presses keys on the Keybinds screen, then checks the bindings in memory,
 * the settings text, the recorded sounds and the drawn pictures. A click empties the slot's field
 * and makes it wait for a key. An accepted key is stored and saved and ends the wait, while a
 * refused one only sounds and leaves the slot waiting. The emptied field reaches the file with the
 * next save, made by an accepted key or by a second click on the slot.
 */
#include "menu_fixture.hpp"

#include "settings_text.hpp"

#include "menu_main/keybinds_menu.hpp"
#include "vellum/ScrollableBox.hpp"

#include <tuple>
#include <utility>
#include <vector>

namespace {

using menu_main::KeySlot;
using settings_text::shipped;
using settings_text::shipped_with;

// Comparison and printing let the tests check whole lists of sounds and show a readable difference
// when they fail.
struct Sound {
    std::string file;
    double factor;
    friend bool operator==(const Sound&, const Sound&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Sound& s) { return out << s.file << " x" << s.factor; }
};

// The Keybinds menu of a freshly built tree (default bindings from the shipped file), with the
// slots' key sounds and the toolkit's click sounds recorded.
class KeybindsScene : public MenuScene {
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        build().play_effect = [this](const std::string& sound) {
            clicks.push_back(std::filesystem::path(sound).filename().string());
        };
        open("Keybinds");
        panel = std::dynamic_pointer_cast<vellum::ScrollableBox>(current().get_sprite("panel"));
        ASSERT_NE(panel, nullptr);
        // The slots play their key sounds through their own callback, apart from the tree's click
        // sound, so each slot found in the panel is given a recorder as well.
        for (const auto& child : panel->sprites)
            if (auto s = std::dynamic_pointer_cast<KeySlot>(child))
                s->play_effect = [this](const std::filesystem::path& sound, double factor) {
                    key_sounds.push_back({sound.filename().string(), factor});
                };
    }

    KeySlot& slot(const std::string& name)
    {
        // The cast gives null for a sprite of another kind, and the throw then names the slot
        // instead of letting the test use a null pointer.
        auto s = std::dynamic_pointer_cast<KeySlot>(panel->get_sprite(name));
        if (!s)
            throw std::runtime_error("no key slot " + name);
        return *s;
    }
    // A click where the slot shows on screen, the panel's scroll taken into account.
    void click_slot(const std::string& name)
    {
        const plat::Point c = slot(name).rect.center();
        // Slot rectangles ignore the scroll: with the panel scrolled by 100, a slot centred at y =
        // 900 is clicked at 800.
        const int y = c.y - panel->offset.y.to_int();
        press(c.x, y);
        release(c.x, y);
        frame();
    }
    void press_key(SDL_Keycode code)
    {
        key(code);
        frame();
    }
    std::string settings() const { return settings_text::read(root / "data/settings.json"); }
    // The key's picture by its number in the sheet (a lookup by number would go through DICO).
    const plat::Surface& picture(SDL_Keycode code)
    {
        return slot("jumpkey").spritesheet->frame(static_cast<std::size_t>(menu_main::DICO.at(code)));
    }

    std::shared_ptr<vellum::ScrollableBox> panel;
    std::vector<Sound> key_sounds;
    std::vector<std::string> clicks;
};

// Copies the picture out as RGBA bytes, so two surfaces are compared by content and not by
// identity.
std::vector<std::uint8_t> pixels(const plat::Surface& s)
{
    std::vector<std::uint8_t> out;
    s.to_rgba(out);
    return out;
}

// The two texts are pieces of the settings file: the expected file is the shipped one with the
// first replaced by the second.
struct Capture {
    const char* slot;
    SDL_Keycode code;
    const char* before; // the binding in the shipped file
    const char* after;  // and once the key is taken
};

class AcceptedKey : public KeybindsScene, public ::testing::WithParamInterface<Capture> {};

TEST_P(AcceptedKey, IsStoredSavedAndShown)
{
    const Capture c = GetParam();
    click_slot(c.slot);
    EXPECT_TRUE(slot(c.slot).active);
    press_key(c.code);

    EXPECT_FALSE(slot(c.slot).active);
    // The whole text is compared, so a change to another binding would fail the test as well.
    EXPECT_EQ(settings(), shipped_with(c.before, c.after));
    EXPECT_EQ(key_sounds, (std::vector<Sound>{{"button-key.wav", 4}}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"button-menu.wav"}));
    EXPECT_EQ(pixels(slot(c.slot).image()), pixels(picture(c.code)));
}

// Each binding is saved as main key, then alias, with -1 for none. Character keys are saved as
// their character code (x is 120, tab is 9), and the others as SDL's scancode plus 2^30: left
// shift is 225 + 1073741824 = 1073742049. Slot names differ from the file's names: shootalias
// edits "interact".
INSTANTIATE_TEST_SUITE_P(
    Keys, AcceptedKey,
    ::testing::Values(Capture{"jumpkey", SDLK_x, "\"jump\": [32, -1]", "\"jump\": [120, -1]"},
                      // The slot gave up its key when clicked, so that key is free again.
                      Capture{"jumpkey", SDLK_SPACE, "\"jump\": [32, -1]", "\"jump\": [32, -1]"},
                      Capture{"movealiasleft", SDLK_LEFT, "\"left\": [113, 1073741904]", "\"left\": [113, 1073741904]"},
                      Capture{"movekeyright", SDLK_SEMICOLON, "\"right\": [100,", "\"right\": [59,"},
                      Capture{"angledownalias", SDLK_TAB, "\"down\": [115, 1073741905]", "\"down\": [115, 9]"},
                      Capture{"shootalias", SDLK_LSHIFT, "\"interact\": [101, -1]", "\"interact\": [101, 1073742049]"}));

struct Refusal {
    const char* slot;
    SDL_Keycode code;
    int* field; // the binding field the slot edits
};

class RefusedKey : public KeybindsScene, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedKey, SoundsTheFailAndKeepsWaitingWithNothingSaved)
{
    const Refusal c = GetParam();
    click_slot(c.slot);
    press_key(c.code);

    EXPECT_TRUE(slot(c.slot).active);
    // The click emptied the field and the refusal does not give the old key back, yet the file
    // still holds it because nothing was saved.
    EXPECT_EQ(*c.field, -1);
    EXPECT_EQ(key_sounds, (std::vector<Sound>{{"button-key-fail.wav", 4}}));
    EXPECT_EQ(settings(), shipped());
}

// A key is refused when another action holds it as main key or alias, when the slot's own action
// holds it in its other field, or when it cannot be bound.
INSTANTIATE_TEST_SUITE_P(Keys, RefusedKey,
                         ::testing::Values(Refusal{"jumpkey", SDLK_e, &Keyboard::jump.key}, // interact's main key
                                           Refusal{"angleupkey", SDLK_LEFT, &Keyboard::up.key}, // left's alias
                                           Refusal{"pausealias", SDLK_ESCAPE, &Keyboard::pause.alias}, // its own main key
                                           Refusal{"jumpalias", SDLK_F1, &Keyboard::jump.alias})); // not bindable

TEST_F(KeybindsScene, AHeldRefusedKeySoundsItsRefusalOnce)
{
    click_slot("jumpkey");
    key(SDLK_e); // interact's main key, held: the desktop repeats it
    for (int i = 0; i < 10; ++i)
        key(SDLK_e, true);
    // The press and its ten repeats come before this one frame, and only the first may sound.
    frame();
    EXPECT_TRUE(slot("jumpkey").active);
    EXPECT_EQ(key_sounds, (std::vector<Sound>{{"button-key-fail.wav", 4}}));
}

TEST_F(KeybindsScene, ASecondClickUnbindsAndSaves)
{
    click_slot("jumpkey");
    // Clicking the waiting slot again ends the wait and saves the empty field at once, unlike a
    // click on another slot, which saves nothing.
    click_slot("jumpkey");
    EXPECT_FALSE(slot("jumpkey").active);
    EXPECT_EQ(Keyboard::jump.key, -1);
    EXPECT_EQ(settings(), shipped_with("\"jump\": [32, -1]", "\"jump\": [-1, -1]"));
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_TRUE(key_sounds.empty());
}

TEST_F(KeybindsScene, AnotherSlotTakesTheWaitAndTheEmptiedFieldIsSavedWithItsKey)
{
    click_slot("jumpkey");
    click_slot("inventoryalias");
    EXPECT_FALSE(slot("jumpkey").active);
    EXPECT_TRUE(slot("inventoryalias").active);
    EXPECT_EQ(Keyboard::jump.key, -1);
    // The jump key is already gone from memory but not from the file, since moving the wait does
    // not save.
    EXPECT_EQ(settings(), shipped());

    press_key(SDLK_x);
    EXPECT_EQ(Keyboard::inventory.alias, SDLK_x);
    // One accepted key writes the bindings as they stand in memory, so jump's -1 reaches the file
    // along with the new inventory alias.
    EXPECT_EQ(settings(), settings_text::replaced(shipped_with("\"jump\": [32, -1]", "\"jump\": [-1, -1]"),
                                                  "\"inventory\": [105, -1]", "\"inventory\": [105, 120]"));
}

TEST_F(KeybindsScene, AKeyWithNoSlotWaitingChangesNothing)
{
    press_key(SDLK_x);
    EXPECT_TRUE(key_sounds.empty());
    EXPECT_EQ(Keyboard::jump, Key(SDLK_SPACE));
    EXPECT_EQ(settings(), shipped());
}

TEST_F(KeybindsScene, TheWaitingSlotPulsesItsOpacityAndKeepsItsColours)
{
    click_slot("jumpkey");
    // The empty picture shows on both slots: jump has no alias.
    const plat::Surface& empty = (*slot("jumpkey").spritesheet)[-1];
    // Finds the first fully opaque pixel, both loops stopping once px is set. There the alpha
    // drawn on screen is the pulse itself, not a product with the picture's own transparency.
    int px = -1;
    int py = -1;
    for (int y = 0; y < empty.height() && px < 0; ++y)
        for (int x = 0; x < empty.width() && px < 0; ++x)
            if (empty.get_at(x, y).a == 255)
                std::tie(px, py) = std::pair{x, y};
    ASSERT_GE(px, 0) << "the empty slot picture has no opaque pixel";
    const plat::Color shown = empty.get_at(px, py);

    // 200 + 55 sin(t / 200) at t = 0, 314 (near the top) and 942 (near the bottom).
    for (auto [t, alpha] : {std::pair{0u, 200}, std::pair{314u, 254}, std::pair{942u, 145}}) {
        // The pulse depends on the clock, so the time is set before the frame is drawn. At 314 the
        // sine is just under 1, and the value just under 255 is cut to 254; at 942 it is just
        // above -1, giving 145.
        clock.set(t);
        frame();
        const plat::Color waiting = slot("jumpkey").image().get_at(px, py);
        EXPECT_EQ(waiting.a, alpha) << "t = " << t;
        EXPECT_EQ(std::tie(waiting.r, waiting.g, waiting.b), std::tie(shown.r, shown.g, shown.b));
        EXPECT_EQ(slot("jumpalias").image().get_at(px, py).a, 255) << "an idle slot does not pulse";
    }
}

TEST_F(KeybindsScene, ThePanelIs1536By734AndScrollsToTheEndTurnAndFastForwardRows)
{
    EXPECT_EQ(panel->rect.w, 1536);
    EXPECT_EQ(panel->rect.h, 734);
    // This centre puts the panel's edges at y = 119 and y = 853, so the rows checked next start
    // out of reach of a click.
    EXPECT_EQ(panel->rect.center(), (plat::Point{960, 486}));
    // The End turn and fast-forward rows lie below the panel's edge.
    ASSERT_GT(slot("endturnkey").rect.bottom(), panel->rect.bottom());
    ASSERT_GT(slot("fastforwardkey").rect.top(), slot("endturnkey").rect.bottom());

    // Far more wheel steps than the content needs, so the offset must stop at its maximum. The
    // clicks below rely on that offset to hit the lower rows.
    wheel(-100);
    frame();
    EXPECT_EQ(panel->offset.y.as_double(), panel->get_max());
    click_slot("endturnkey");
    EXPECT_TRUE(slot("endturnkey").active);
    press_key(SDLK_k);
    EXPECT_EQ(settings(), shipped_with("\"end_turn\": [13, -1]", "\"end_turn\": [107, -1]"));
    click_slot("fastforwardalias");
    EXPECT_TRUE(slot("fastforwardalias").active);
    press_key(SDLK_g);
    // The second save must keep the end turn key stored by the first, so both changes are expected
    // in the text.
    EXPECT_EQ(settings(), settings_text::replaced(shipped_with("\"end_turn\": [13, -1]", "\"end_turn\": [107, -1]"),
                                                  "\"fast_forward\": [102, -1]", "\"fast_forward\": [102, 103]"));
    EXPECT_EQ(Keyboard::fast_forward.alias, SDLK_g);
}

TEST_F(KeybindsScene, PicturesFollowTheBindingsInMemory)
{
    // Written straight to the bindings, with no click and no save: a single frame must be enough
    // for the slots to show the new keys.
    Keyboard::jump.key = SDLK_a;
    Keyboard::pause.alias = 12345; // not a bindable key: the sheet's picture at that number, wrapped
    frame();
    sprite_sheet& pictures = *slot("jumpkey").spritesheet;
    EXPECT_EQ(pixels(slot("jumpkey").image()), pixels(pictures.frame(0)));
    EXPECT_EQ(pixels(slot("pausealias").image()), pixels(pictures.frame(12345 % pictures.count())));
}

} // namespace
