/*
 * Drives the scrolling box, the text input and the alert box through a manager, and checks their
 * state and their pixels. Input goes through the SDL queue: the helpers push events, and the
 * widgets act on them when manager->Update() runs, so a whole sequence can be queued before one
 * Update. Widgets are built inside the lambda given to add_sprite, and the menu must be made
 * current before its widgets can receive anything. Where looks matter, the picture is compared
 * with one composed in a simpler way, or with that of a widget that has no past.
 */
#include "support/log_capture.hpp"
#include "vellum/AlertBox.hpp"
#include "vellum/InputBox.hpp"
#include "vellum/ScrollableBox.hpp"
#include "vellum/textZone.hpp"
#include "widget_fixture.hpp"

#include <functional>
#include <string>
#include <vector>

using test_support::LogCapture;
using vellum::AlertBox;
using vellum::Button;
using vellum::InputBox;
using vellum::Menu;
using vellum::ScrollableBox;
using vellum::Vector2;
using widget_fixture::WidgetTest;

namespace {

// Builders shared by the scrolling tests. Children are placed in unscrolled coordinates, so a
// child's rect does not depend on how far the box is scrolled when it is added.
class Scroll : public WidgetTest {
protected:
    // The key-binding box: 80 % x 68 % of the menu surface, centred.
    std::shared_ptr<ScrollableBox> box(Menu& menu)
    {
        // The surface is 1920x1080, so 0.5, 0.5 puts the centre at (960, 540). Half of 1536x734 is
        // 768x367, which gives the corner (192, 173) that the first test expects.
        return menu.add_sprite([&] {
            auto b = std::make_shared<ScrollableBox>("box", plat::Point{1536, 734}, *manager);
            b->set_position(Vector2(0.5, 0.5));
            return b;
        });
    }
    // A child button at (x, y) pixels from the box's corner.
    std::shared_ptr<Button> child(ScrollableBox& b, int x, int y, int w, int h, int& clicks,
                                  plat::Color c = {0, 128, 255, 255})
    {
        // The picture name carries x and y, so children at different places do not share a name.
        // The counter is captured by reference and must outlive the clicks sent to the child.
        return b.add_sprite([&] {
            auto s = std::make_shared<Button>("c", picture(w, h, c, "c" + std::to_string(x) + "_" + std::to_string(y) + ".png"),
                                              *manager);
            // Whole numbers are pixels, and passing the box as parent makes them count from its
            // corner. The child's rect therefore holds screen coordinates: y 400 in a box at y 100
            // gives 500.
            s->set_position(Vector2(x, y), true, &b);
            s->on_click([&clicks] { ++clicks; });
            return s;
        });
    }
};

// A negative wheel amount moves down the content and raises the offset. One notch is the box
// height over 120, here 734 / 120, about 6.12 pixels, and the offset stays between 0 and
// get_max().
TEST_F(Scroll, WheelStepsAreAHundredTwentiethOfTheBoxAndClampAtBothEnds)
{
    Menu& menu = Menu::create("Keybinds", *manager);
    manager->set_actual_menu(menu);
    auto b = box(menu);
    EXPECT_EQ(b->rect, (plat::Rect{192, 173, 1536, 734}));
    EXPECT_DOUBLE_EQ(b->speed, 734 / 120.0);
    int clicks = 0;
    child(*b, 0, 0, 100, 700, clicks);
    // The content is 700 pixels tall and the box 734, so there is nothing to scroll. get_max() is
    // 0 rather than -34.
    EXPECT_EQ(b->get_max(), 0);
    wheel(-3);
    manager->Update();
    EXPECT_EQ(b->offset.y.as_double(), 0.0); // nothing below the bottom edge
    EXPECT_EQ(b->cursor.height(), 734);

    // The child's bottom is at 2700 + 100 = 2800, which leaves 2800 - 734 = 2066 pixels to scroll.
    // The thumb shrinks in proportion with integer division: 734 * 734 / 2800 is 192.
    child(*b, 0, 2700, 100, 100, clicks); // content 2,800 pixels tall
    EXPECT_EQ(b->get_max(), 2800 - 734);
    EXPECT_EQ(b->cursor.height(), 734 * 734 / 2800);
    wheel(-1);
    manager->Update();
    EXPECT_DOUBLE_EQ(b->offset.y.as_double(), 734 / 120.0);
    // Five notches up from 6.12 would give about -24.5, so the offset stops at 0.
    wheel(5);
    manager->Update();
    EXPECT_EQ(b->offset.y.as_double(), 0.0);
    // A thousand notches are worth about 6117 pixels, well past the end, so the offset stops at
    // 2066.
    wheel(-1000);
    manager->Update();
    EXPECT_EQ(b->offset.y.as_double(), 2066.0);
}

// A child's rect stays put while the box scrolls, so the pointer has to be moved by the offset
// before the hit test. The offset is set directly here, which leaves the wheel out of the matter.
TEST_F(Scroll, ReleasesReachChildrenShiftedByTheOffsetWhereverThePointerIs)
{
    Menu& menu = Menu::create("Rules", *manager);
    manager->set_actual_menu(menu);
    auto b = menu.add_sprite([&] {
        auto s = std::make_shared<ScrollableBox>("box", plat::Point{600, 400}, *manager);
        s->set_position(Vector2(0, 100), true);
        return s;
    });
    int low = 0;
    int deep = 0;
    int deaf = 0;
    child(*b, 0, 400, 600, 100, low);     // screen y 500 to 600 before scrolling
    child(*b, 0, 900, 600, 100, deep);    // screen y 1000 to 1100
    child(*b, 0, 1200, 600, 100, deaf)->isactive = false;
    b->offset = Vector2(0, 200.0);
    // 300 + 200 = 500 is exactly the top edge of the first child, which belongs to it.
    release(10, 300); // content y 500
    manager->Update();
    EXPECT_EQ(low, 1);
    b->offset = Vector2(0, 960.0);
    // The pointer is at y 50 and the box starts at y 100, yet 50 + 960 = 1010 falls in the second
    // child and it is clicked. The box's own rect does not limit which releases its children see.
    release(10, 50); // above the box: content y 1010
    manager->Update();
    EXPECT_EQ(deep, 1);
    b->offset = Vector2(0, 1000.0);
    release(10, 250); // content y 1250: an inactive child ignores it
    manager->Update();
    EXPECT_EQ(deaf, 0);
    EXPECT_EQ(low, 1);
}

// The picture as the naive composition gives it: every child on a content surface as tall as all of
// them, the thumb, then the content over it at minus the offset.
plat::Surface naive_picture(ScrollableBox& b)
{
    // Box height plus scroll range is the full content height, or the box height alone when
    // nothing scrolls, since get_max() is then 0.
    const int h = b.rect.h;
    const int m = b.get_max();
    plat::Surface content(b.rect.w, h + m);
    // Children are drawn in the order they were added, because translucent colours blend
    // differently in another order. isactive is not looked at: an inactive child in a box is
    // painted too. Subtracting the box's corner turns screen coordinates into content ones.
    for (const auto& c : b.sprites)
        content.blit(c->image(), c->rect.x - b.rect.x, c->rect.y - b.rect.y);
    plat::Surface out(b.rect.w, h);
    out.blit(b.cursor, b.rect.w - b.cursor.width(),
             plat::trunc_px((1 - static_cast<double>(h) / (h + m)) * b.offset.y.as_double()));
    // Truncation goes towards zero, so an offset of 6.1 moves the content up 6 pixels and 133.7
    // moves it 133. Rounding would give 134 in the second case and shift the whole picture by a
    // pixel.
    out.blit(content, plat::trunc_px(-b.offset.x.as_double()), plat::trunc_px(-b.offset.y.as_double()));
    return out;
}

// Compares the box's picture with the simple composition at several offsets, pixel by pixel. The
// cases read the same box one after another, so what one read keeps can affect the next.
TEST_F(Scroll, ComposingOnlyTheVisiblePartGivesTheSamePixels)
{
    auto b = std::make_shared<ScrollableBox>("box", plat::Point{300, 200}, *manager,
                                             picture(5, 5, {250, 250, 250, 180}, "thumb.png"), 30);
    b->set_position(Vector2(40, 60), true);
    int clicks = 0;
    // Translucent children overlapping each other, the thumb's column and the edges, one inactive.
    for (int i = 0; i < 12; ++i)
        child(*b, (i * 37) % 320 - 20, i * 70 - 10, 90, 80,
              clicks, plat::Color{static_cast<std::uint8_t>(i * 20), 90, static_cast<std::uint8_t>(255 - i * 20),
                                  static_cast<std::uint8_t>(60 + i * 15)})
            ->isactive = (i != 3);
    // The last child ends at 11 * 70 - 10 + 80 = 840 in a box 200 tall, which leaves 640 to
    // scroll. The check makes sure that the offset 400 used below is within range.
    ASSERT_GT(b->get_max(), 500);
    // The same offset twice, with a child repainted in between, and a child moved: a picture kept from
    // the previous read is only right when nothing it is made of changed.
    const double max = b->get_max();
    // The order matters, as a pair with equal offsets tests a kept picture. Both changed children
    // are in view at their offset: child 1 covers y 60 to 140 when the offset is 6.1, and child 3,
    // the inactive one, covers 200 to 280 when it is 133.7. The last pair repeats a read with
    // nothing changed.
    const struct {
        double offset;
        std::function<void()> change;
    } reads[] = {
        {0.0, {}}, {6.1, {}}, {6.1, [&] { b->sprites[1]->image().fill(plat::Color{9, 200, 9, 120}); }},
        {133.7, {}}, {133.7, [&] { b->sprites[3]->rect.y += 7; }}, {400.0, {}}, {max, {}}, {max, {}},
    };
    for (const auto& r : reads) {
        const double off = r.offset;
        if (r.change)
            r.change();
        // The change is made before both pictures are composed, so they start from the same
        // children and the same offset.
        b->offset = Vector2(0, off);
        const plat::Surface want = naive_picture(*b);
        plat::Surface& got = b->image();
        // The sizes have to agree before the loops, which index both surfaces with the bounds of
        // one.
        ASSERT_EQ(got.size(), want.size());
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                ASSERT_EQ(got.get_at(x, y), want.get_at(x, y)) << "offset " << off << " at " << x << "," << y;
    }
}

// The box's update() runs its children's per-frame functions until the box is given one of its
// own, which then replaces that step. The second update adds "box" and no second "child".
TEST_F(Scroll, ChildrenStepEachFrameUnlessTheBoxHasItsOwnStep)
{
    auto b = std::make_shared<ScrollableBox>("box", plat::Point{100, 100}, *manager);
    std::vector<std::string> steps;
    b->add_sprite([&] {
        auto s = std::make_shared<vellum::sprite>("s", picture(10, 10), *manager);
        s->Event(std::nullopt, [&] { steps.push_back("child"); });
        return s;
    });
    b->update();
    b->Event(std::nullopt, [&] { steps.push_back("box"); });
    b->update();
    EXPECT_EQ(steps, (std::vector<std::string>{"child", "box"}));
    // A bare platform sprite is not a widget, so the box refuses it by throwing.
    EXPECT_THROW(b->add_sprite([] { return std::make_shared<plat::Sprite>(); }), vellum::TypeError);
}

// Builder shared by the text input tests.
class Input : public WidgetTest {
protected:
    // The box covers x 100 to 500 and y 100 to 160. A press at (150, 120) therefore gives it the
    // focus, and one at (10, 10) falls outside.
    std::shared_ptr<InputBox> input(Menu& menu)
    {
        return menu.add_sprite([&] {
            auto b = std::make_shared<InputBox>("name", picture(400, 60, {0, 0, 0, 255}, "input.png"), *manager);
            b->set_position(Vector2(100, 100), true);
            return b;
        });
    }
};

// A manager given just a screen has no font, and the constructor throws at once instead of failing
// at the first typed letter. The exception is caught by hand because its text is checked too.
TEST_F(Input, NeedsTheManagersFont)
{
    vellum::Menu_Manager bare(vellum::ManagerOptions::drawing_into(screen));
    try {
        InputBox("i", picture(100, 30), bare);
        FAIL() << "built without a font";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "You must define the FONT of your MenuManager to use Inputbox");
    }
}

// Events are handled in the order they were queued, so what comes before the press is lost and
// what comes after it is typed. Focus lasts from one Update to the next until a press lands
// outside.
TEST_F(Input, ClicksToggleTheFocusAndTypingStopsAtTheLimit)
{
    Menu& menu = Menu::create("A", *manager);
    manager->set_actual_menu(menu);
    auto box = input(menu);
    int entered = 0;
    box->on_enter([&] { ++entered; });

    typed("x"); // no focus yet
    key(SDLK_RETURN);
    press(150, 120);
    // Twenty letters are typed and sixteen are kept; the other four are dropped without an error.
    for (int i = 0; i < 20; ++i)
        typed("a");
    key(SDLK_RETURN);
    manager->Update();
    EXPECT_TRUE(box->active);
    EXPECT_EQ(box->text, std::string(16, 'a'));
    EXPECT_EQ(box->text_colour, (plat::Color{255, 255, 255, 255}));
    // Return was pressed twice, but the first came before the focus, so the action ran once.
    EXPECT_EQ(entered, 1);

    // One backspace more than there are letters: on an empty text it does nothing.
    for (int i = 0; i < 17; ++i)
        key(SDLK_BACKSPACE);
    // This letter takes two bytes in UTF-8 and must stay whole in the text. The backspace after
    // "xyz" takes off the z alone.
    typed("é");
    typed("xyz");
    key(SDLK_BACKSPACE);
    manager->Update();
    EXPECT_EQ(box->text, "éxy");

    press(10, 10); // outside: the focus goes, and Return with it
    key(SDLK_RETURN);
    manager->Update();
    EXPECT_FALSE(box->active);
    EXPECT_EQ(box->text_colour, (plat::Color{190, 190, 190, 255}));
    EXPECT_EQ(entered, 1);
}

// The font size is chosen for a full run of sixteen letters, the typing limit, and not for the
// text present.
TEST_F(Input, TextSizeFitsTheRunAndTheCursorShowsInTheSecondHalfOfEachSecond)
{
    Menu& menu = Menu::create("A", *manager);
    manager->set_actual_menu(menu);
    auto box = input(menu);
    const int size = box->get_text_size();
    const std::string run(16, 'A');
    // The room allowed is 80 % of the height, 48 of 60 pixels, and 90 % of the width, 360 of 400.
    // Checking size and size + 1 shows that the size is the largest that fits, not merely one that
    // does.
    const auto fits = [](int s, const std::string& text) {
        const plat::Point m = plat::Font::open(plat::default_font_path(), s)->size(text);
        return m.y <= 48 && m.x <= 360;
    };
    EXPECT_TRUE(fits(size, run));
    EXPECT_FALSE(fits(size + 1, run));

    press(150, 120);
    manager->Update();
    // 1400 is 400 ms into its second and 1600 is 600 ms into the same one, so the two reads fall
    // on either side of the half. Each picture is copied, as image() hands back a surface the next
    // read may repaint.
    clock.set(1400);
    const plat::Surface first = box->image().copy();
    clock.set(1600);
    const plat::Surface second = box->image().copy();
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x)
            differing += first.get_at(x, y) == second.get_at(x, y) ? 0 : 1;
    EXPECT_GT(differing, 0);
    // The text is empty, so the cursor alone may differ: at most a strip 3 pixels wide over the
    // full height of 60.
    EXPECT_LE(differing, 3 * 60);
}

// A widget that is not a button is left out with a logged message and no exception. Buttons held
// by the alert are not added to the menu; clicks and drawing reach them through the alert.
TEST_F(WidgetTest, AlertBoxTakesButtonsOnlyAndGrowsAroundThem)
{
    LogCapture log;
    auto alert = std::make_shared<AlertBox>("alert", picture(300, 200, {20, 20, 20, 255}, "alert.png"), *manager);
    alert->set_position(Vector2(500, 500), true);
    alert->add_button([&] { return std::make_shared<vellum::textZone>("z", Vector2(10, 10), *manager); });
    EXPECT_TRUE(alert->childs.empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "Add button function only take button type, your sprite wasn't added to your alertbox"});

    int ok = 0;
    int entered = 0;
    alert->add_button([&] {
        auto b = std::make_shared<Button>("ok", picture(100, 50, {0, 200, 0, 255}, "ok.png"), *manager);
        b->set_position(Vector2(650, 680), true);
        b->on_click([&] { ++ok; });
        return b;
    });
    ASSERT_EQ(alert->childs.size(), 1u);
    // The button spans y 680 to 730, past the alert's bottom at 700, so the height grows from 200
    // to 730 - 500 = 230. Its right edge, 750, is within 800, so the width stays at 300.
    EXPECT_EQ(alert->rect, (plat::Rect{500, 500, 300, 230}));
    alert->on_enter([&] { ++entered; });

    Menu& menu = Menu::create("A", *manager);
    manager->set_actual_menu(menu);
    menu.add_sprite([&] { return alert; });
    release(700, 700);
    key(SDLK_RETURN);
    manager->Update();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(screen.get_at(510, 510), (plat::Color{20, 20, 20, 255}));
    EXPECT_EQ(screen.get_at(700, 700), (plat::Color{0, 200, 0, 255}));

    vellum::Menu_Manager bare(vellum::ManagerOptions::drawing_into(screen));
    EXPECT_THROW(AlertBox("a", picture(10, 10), bare), std::logic_error);
}

} // namespace

namespace {

// Scaling must start from the bare picture and not from one with letters already painted on it.
// The second box never held any text, so its pixels show what the first must look like once
// cleared.
TEST_F(Input, ScalingKeepsThePictureFreeOfTheTextShownBefore)
{
    Menu& menu = Menu::create("A", *manager);
    manager->set_actual_menu(menu);
    auto typed_in = input(menu);
    // The text has to be painted before the scaling, otherwise there would be no old letters to
    // leave behind. That is why image() is read with its result thrown away.
    typed_in->text = "abc";
    (void)typed_in->image();
    typed_in->set_scale(Vector2(2.0, 2.0));
    typed_in->text.clear();
    // Opens the picture that input() asked for under the same name, so it has to come after that
    // call.
    auto fresh = std::make_shared<InputBox>("fresh", root / "input.png", *manager);
    fresh->set_scale(Vector2(2.0, 2.0));
    const plat::Surface& a = typed_in->image();
    const plat::Surface& b = fresh->image();
    ASSERT_EQ(a.size(), b.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.get_at(x, y), b.get_at(x, y)) << x << "," << y;
}

} // namespace
