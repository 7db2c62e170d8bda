/*
 * Checks the basic widget, the button and the text zone: placing, scaling, who receives a click,
 * event handlers and fitting text to an area. Positions and scales share one convention, by which
 * a real is a fraction and a whole is a number of pixels. Clicks are queued with the pointer
 * already in place and are handled at the next manager->Update(), against the current menu. Text
 * zones are used without a menu: set_text() picks the font size, and reading image() gives the
 * picture to inspect.
 */
#include "support/log_capture.hpp"
#include "vellum/textZone.hpp"
#include "widget_fixture.hpp"

#include <cmath>
#include <string>
#include <vector>

using test_support::LogCapture;
using vellum::Button;
using vellum::Menu;
using vellum::Number;
using vellum::textZone;
using vellum::Vector2;
using widget_fixture::WidgetTest;

namespace {

// Makes plain sprites that belong to no menu, enough for placing and scaling.
class Widgets : public WidgetTest {
protected:
    std::shared_ptr<vellum::sprite> widget(int w, int h)
    {
        return std::make_shared<vellum::sprite>("w", picture(w, h), *manager);
    }
};

// One placement and the point it must give.
struct PlaceCase {
    const char* what;
    Vector2 pos;
    bool top_left;
    bool with_parent; // a 400x200 parent whose rect starts at (200, 300)
    plat::Point expected; // centre, or top-left corner when top_left
};

// A fraction is taken of the parent's size, or of the 1920x1080 screen without one, then truncated
// and added to the parent's corner. So 0.87 * 1080 = 939.6 gives 939, and 0.5 of a parent 400 wide
// at x 200 gives 400.
TEST_F(Widgets, SetPositionReadsRealsAsFractionsAndWholesAsPixels)
{
    auto parent = widget(400, 200);
    parent->set_position(Vector2(200, 300), true);
    // Values outside 0 to 1 are not clamped: 1.07 * 1920 = 2054.4 gives 2054, off the screen.
    // -0.001 * 1920 = -1.92 gives -1, where rounding down would give -2.
    const PlaceCase cases[] = {
        {"fractions of the screen, truncated", Vector2(0.5, 0.87), false, false, {960, 939}},
        {"pixels from the parent's corner", Vector2(100, 50), false, true, {300, 350}},
        {"fractions of the parent's picture", Vector2(0.5, 0.5), false, true, {400, 400}},
        {"one of each kind", Vector2(1.0, 1), false, false, {1920, 1}},
        {"beyond the edge", Vector2(1.07, 0.5), false, false, {2054, 540}},
        {"towards zero", Vector2(-0.001, 0), false, false, {-1, 0}},
        {"top-left corner", Vector2(10, 20), true, false, {10, 20}},
        {"top-left in the parent", Vector2(0.25, 5), true, true, {300, 305}},
    };
    for (const auto& c : cases) {
        auto w = widget(100, 40);
        w->set_position(c.pos, c.top_left, c.with_parent ? parent.get() : nullptr);
        // The position names the centre unless the top-left flag is set, so the point to compare
        // changes with it.
        const plat::Point got = c.top_left ? w->rect.topleft() : w->rect.center();
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(w->rect.size(), (plat::Point{100, 40})) << c.what;
    }
}

// A real multiplies the initial size and a whole is the new size in pixels, each axis on its own:
// (1.0, 10) on a 100x40 sprite gives 100x10.
TEST_F(Widgets, SetScaleMultipliesTheInitialSizeOrTakesPixels)
{
    struct Case {
        Vector2 sca;
        plat::Point size;
    };
    for (const Case c : {Case{Vector2(2.9, 2.9), {290, 116}}, Case{Vector2(50, 20), {50, 20}},
                         Case{Vector2(1.0, 10), {100, 10}}}) {
        auto w = widget(100, 40);
        w->set_position(Vector2(500, 500));
        w->set_scale(c.sca);
        EXPECT_EQ(w->rect.size(), c.size) << c.sca;
        EXPECT_EQ(w->image().size(), c.size) << c.sca;
        // Without the flag the centre stays where it was, so the sprite grows or shrinks around
        // it.
        EXPECT_EQ(w->rect.center(), (plat::Point{500, 500})) << c.sca;
    }
    auto w = widget(100, 40);
    w->set_position(Vector2(30, 40), true);
    // With the flag the top-left corner is what stays. The second scale gives 50x20, half of the
    // initial 100x40; were the scales to add up, it would be half of 200x80.
    w->set_scale(Vector2(2.0, 2.0), true);
    w->set_scale(Vector2(0.5, 0.5), true);
    EXPECT_EQ(w->rect, (plat::Rect{30, 40, 50, 20})); // sizes always from the initial one
}

// One click, what lies over the button, and how many times the button must act.
struct LayerCase {
    const char* what;
    int cover_layer;         // a 200x200 sprite at (0, 0) over the button; -1 for none
    bool cover_active;
    bool second_button;      // another layer-0 button over the same place
    bool button_active;
    Uint8 mouse_button;
    plat::Point at;
    int clicks;              // of the first button
};

// An active sprite on a higher layer takes the click away from those below it, while one on an
// equal layer does not, so two buttons in the same place can both act. Inactive sprites neither
// act nor shield.
TEST_F(Widgets, ClicksFollowTheLayerRule)
{
    // The button covers 0 to 99 on both axes: its right and bottom edges, at 100, are outside.
    // Only the left mouse button clicks.
    const LayerCase cases[] = {
        {"alone", -1, true, false, true, SDL_BUTTON_LEFT, {50, 50}, 1},
        {"under an active higher layer", 2, true, false, true, SDL_BUTTON_LEFT, {50, 50}, 0},
        {"under an inactive higher layer", 2, false, false, true, SDL_BUTTON_LEFT, {50, 50}, 1},
        {"under an equal layer", 0, true, false, true, SDL_BUTTON_LEFT, {50, 50}, 1},
        {"two equal buttons both act", -1, true, true, true, SDL_BUTTON_LEFT, {50, 50}, 1},
        {"right button", -1, true, false, true, SDL_BUTTON_RIGHT, {50, 50}, 0},
        {"inactive button", -1, true, false, false, SDL_BUTTON_LEFT, {50, 50}, 0},
        {"right edge excluded", -1, true, false, true, SDL_BUTTON_LEFT, {100, 50}, 0},
        {"bottom edge excluded", -1, true, false, true, SDL_BUTTON_LEFT, {50, 100}, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a menu of its own, so buttons and covers left from earlier cases cannot
        // take part.
        Menu& menu = Menu::create(c.what, *manager);
        manager->set_actual_menu(menu);
        int clicks = 0;
        int other = 0;
        auto b = button_at(menu, "b", {0, 0, 100, 100}, clicks);
        b->isactive = c.button_active;
        if (c.second_button)
            button_at(menu, "b2", {0, 0, 100, 100}, other);
        // The cover is added after the button and so would be drawn over it, yet on an equal layer
        // the click still gets through: layers decide clicks, the order of adding does not.
        if (c.cover_layer >= 0)
            menu.add_sprite([&] {
                return std::make_shared<vellum::sprite>("cover", picture(200, 200), *manager, c.cover_active,
                                                        c.cover_layer);
            });
        release(c.at.x, c.at.y, c.mouse_button);
        manager->Update();
        EXPECT_EQ(clicks, c.clicks) << c.what;
        if (c.second_button) {
            EXPECT_EQ(other, 1) << c.what;
        }
    }
}

// The sound is played once the action has returned. The recorder writes down the menu that is
// current at that moment, and finding "Second" there proves the order.
TEST_F(Widgets, ClickSoundPlaysAfterTheActionSwitchedMenus)
{
    // "Second" must be in this list, or the get_child() call in the click action would throw.
    Menu& first = Menu::create("First", *manager, std::nullopt, {"Second"});
    Menu::create("Second", *manager, "First");
    manager->set_actual_menu(first);
    std::vector<std::string> heard;
    manager->play_effect = [&](const std::string& sound) {
        heard.push_back(manager->actual_menu()->name + " " + sound);
    };
    first.add_sprite([&] {
        auto b = std::make_shared<Button>("go", picture(50, 50), *manager);
        b->on_click([&] { manager->set_actual_menu(first.get_child("Second")); }, "click.wav");
        return b;
    });
    release(10, 10);
    manager->Update();
    EXPECT_EQ(heard, std::vector<std::string>{"Second click.wav"});
}

// A handler runs for its own event type, so the mouse release leaves no trace. Events come before
// the per-frame function within one Update().
TEST_F(Widgets, HandlersGetTheirEventTypeOnlyAndThePerFrameFunctionRunsWhileActive)
{
    Menu& menu = Menu::create("A", *manager);
    manager->set_actual_menu(menu);
    std::vector<std::string> seen;
    auto w = menu.add_sprite([&] { return widget(10, 10); });
    w->Event(SDL_KEYDOWN, [&](const plat::Event& e) { seen.push_back("key " + std::to_string(e.sdl().key.keysym.sym)); });
    w->Event(std::nullopt, [&] { seen.push_back("first step"); });
    // A widget has one per-frame function: this one replaces the one set just before, so "first
    // step" is never recorded.
    w->Event(std::nullopt, [&] { seen.push_back("step"); });
    key(SDLK_a);
    release(1, 1);
    manager->Update();
    // An inactive widget gets neither events nor its per-frame call, so the second Update() adds
    // nothing. The 97 in the expected list is SDL's code for the a key.
    w->isactive = false;
    key(SDLK_b);
    manager->Update();
    EXPECT_EQ(seen, (std::vector<std::string>{"key 97", "step"}));
}

// Makes zones measured in pixels and owned by the test alone.
class TextZones : public WidgetTest {
protected:
    std::unique_ptr<textZone> zone(int w, int h)
    {
        return std::make_unique<textZone>("z", Vector2(w, h), *manager);
    }
};

// Like the input box, a zone refuses a manager without a font. Before any text is set it shows a
// translucent red, checked at its last pixel, and its font has 36 points.
TEST_F(TextZones, NeedTheManagersFontAndStartTranslucentRed)
{
    vellum::Menu_Manager bare(vellum::ManagerOptions::drawing_into(screen));
    EXPECT_THROW(textZone("z", Vector2(10, 10), bare), std::logic_error);
    auto z = zone(30, 20);
    EXPECT_EQ(z->image().get_at(29, 19), (plat::Color{255, 0, 0, 100}));
    EXPECT_EQ(z->FONT->point_size(), 36);
}

// A font that already fits is left alone. Otherwise the search starts at int(sqrt(width * height /
// letters)) - 1 and goes down; for 100 letters in 400x400 that is 40 - 1 = 39.
TEST_F(TextZones, FitKeepsAFittingFontThenTriesTheSquareRootRuleThenSmaller)
{
    auto z = zone(400, 400);
    z->set_text("Hi");
    EXPECT_EQ(z->FONT->point_size(), 36);

    // Too big at the current size; a single word keeps one line, so int(sqrt(400 * 400 / 100)) - 1 fits.
    z->set_font(plat::default_font_path(), 300);
    z->set_text(std::string(100, 'a'));
    EXPECT_EQ(z->FONT->point_size(), 39);

    // Many words: the search goes on one size at a time, and stops at the first that fits.
    const std::string long_text = "The sea rises after every turn and the kraken waits for whoever falls in so keep "
                                  "to the high ground and aim well";
    z->set_text(long_text);
    const int reached = z->FONT->point_size();
    // The text has 112 letters, so the start is int(37.8) - 1 = 36. Whole words leave gaps at the
    // line ends, which is why the size reached must be lower.
    const int start = static_cast<int>(std::sqrt(400.0 * 400.0 / static_cast<double>(long_text.size()))) - 1;
    EXPECT_LT(reached, start);
    // Starting one size above must lead back to the same size, which shows that the search did not
    // skip a larger one that fits.
    z->fit_to_size(reached + 1);
    EXPECT_EQ(z->FONT->point_size(), reached);

    // A shorter text starts from the size reached, which fits it.
    z->set_text("Aim");
    EXPECT_EQ(z->FONT->point_size(), reached);
}

// No font fits a zone one pixel tall, so the search needs a floor: it ends at size 1 and still
// returns lines to draw.
TEST_F(TextZones, SearchStopsAtSizeOneAndAnEmptyTextDrawsNothing)
{
    auto z = zone(10, 1);
    z->set_text("nothing fits here");
    EXPECT_EQ(z->FONT->point_size(), 1);
    EXPECT_FALSE(z->fit_to_size().empty());

    // An empty text gives no lines and must not stop the search or the drawing. It also removes
    // the red of a zone without text, leaving each pixel fully transparent.
    auto e = zone(40, 30);
    e->set_text("");
    EXPECT_TRUE(e->fit_to_size().empty());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(e->image().get_at(x, y).a, 0) << x << "," << y;
}

// Breaks are removed and nothing is put in their place, so "A" and "B" end up joined. Two breaks
// in one text give a single warning.
TEST_F(TextZones, LineBreaksAreDroppedWithOneWarning)
{
    LogCapture log;
    auto z = zone(200, 100);
    z->set_text("A\nB\n");
    EXPECT_EQ(z->text, "AB");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"You can't use the \\n in your text"});
}

TEST_F(TextZones, WordsKeepOneTrailingSpaceAndCentredTextIsDrawnInItsColour)
{
    // A word keeps the space that follows it, and a further space becomes a word of its own.
    // Joining the words gives back the original text, so no spacing is lost when lines are built.
    EXPECT_EQ(textZone::words("Within 15 seconds"), (std::vector<std::string>{"Within ", "15 ", "seconds"}));
    EXPECT_EQ(textZone::words("a  b"), (std::vector<std::string>{"a ", " ", "b"}));

    auto z = std::make_unique<textZone>("z", Vector2(300, 200), *manager, true, "brown");
    // The two flags centre the text across and down. Without them the letter would not be expected
    // over the middle pixel.
    z->set_text("I", {true, true});
    // One narrow letter centred both ways covers the middle of the zone, and nothing at its corners.
    EXPECT_EQ(z->image().get_at(150, 100), (plat::Color{165, 42, 42, 255}));
    EXPECT_EQ(z->image().get_at(0, 0).a, 0);
    EXPECT_EQ(z->image().get_at(299, 199).a, 0);
}

// The text is drawn when the picture is first read, but as it stood when set: a later colour, font
// or scale change without a new set_text does not redraw it.
TEST_F(TextZones, ADrawnTextIsTheOneSetWhateverChangedBeforeItWasShown)
{
    auto now = std::make_unique<textZone>("now", Vector2(300, 200), *manager, true, "brown");
    now->set_text("I", {true, true});
    // A copy taken straight after set_text() with nothing changed, to serve as the reference for
    // the zone that is altered before its first read.
    const plat::Surface expected = now->image().copy();

    auto later = std::make_unique<textZone>("later", Vector2(300, 200), *manager, true, "brown");
    later->set_text("I", {true, true});
    // These changes come between set_text() and the first read of the picture. Neither the new
    // colour nor the smaller font may show, since the drawing uses what held when the text was
    // set.
    later->text_color = vellum::Colour("white");
    later->set_font(plat::default_font_path(), 8);
    for (int y = 0; y < 200; y += 5)
        for (int x = 0; x < 300; x += 5)
            ASSERT_EQ(later->image().get_at(x, y), expected.get_at(x, y)) << x << "," << y;

    auto scaled = std::make_unique<textZone>("scaled", Vector2(300, 200), *manager, true, "brown");
    scaled->set_text("I", {true, true});
    // Whole numbers, so the zone becomes 600x400 pixels and the letter's middle moves from (150,
    // 100) to (300, 200). The picture had not been read yet, so the text must be drawn before the
    // scaling or it would be missing.
    scaled->set_scale(Vector2(600, 400));
    EXPECT_EQ(scaled->image().get_at(300, 200), (plat::Color{165, 42, 42, 255}));
    EXPECT_EQ(scaled->image().get_at(2, 2).a, 0) << "the red of an unwritten zone was scaled";
}

} // namespace
