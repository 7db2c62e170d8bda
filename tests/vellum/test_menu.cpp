/*
 * Checks how the manager and its menus work together: backgrounds, the current menu, parent and
 * child lookup, adding widgets, drawing order and the ways a frame ends. A manager draws its
 * current menu when Update() runs, so tests that look at pixels set the menu first, update, then
 * read the screen. Update() needs the running flag, which is why managers built inside a test set
 * it by hand. Failures are checked by exception type and, where users or maintainers read it, by
 * exact text, either from what() or from the captured log.
 */
#include "support/log_capture.hpp"
#include "widget_fixture.hpp"

#include <stdexcept>
#include <vector>

using test_support::LogCapture;
using vellum::Button;
using vellum::Menu;
using vellum::Menu_Manager;
using vellum::ManagerOptions;
using vellum::Vector2;
using widget_fixture::WidgetTest;

namespace {

class MenuTest : public WidgetTest {};

// A platform sprite that is not one of the toolkit's widgets.
class Plain final : public plat::Sprite {};
// A class derived from a derived widget.
class FancyButton final : public Button {
public:
    using Button::Button;
};

// Options with neither a screen nor a size leave nothing to draw into, so the constructor throws.
TEST_F(MenuTest, ManagerNeedsAWindowOrASize)
{
    try {
        // The braces matter: with round brackets this line would declare a function, and no
        // manager would be built.
        Menu_Manager none{ManagerOptions()};
        FAIL() << "built without a window or a size";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "You must pass either your window either the size of your new window");
    }
}

// A missing background leaves one line in the log and then raises. The capture has to exist before
// the first failing call, and the lines are compared letter for letter and in order.
TEST_F(MenuTest, MissingBackgroundsAreLoggedThenRaised)
{
    LogCapture log;
    // The first failure comes from the manager's own background and the second from a menu's,
    // whose message also names the menu.
    EXPECT_THROW(Menu_Manager(vellum::ManagerOptions::drawing_into(screen, root / "nope.png")), plat::FileNotFound);
    EXPECT_THROW(Menu::create("Rules", *manager, std::nullopt, {}, root / "gone.png"), plat::FileNotFound);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "File not found : the background of your menu was not found",
                               "File not found : Youf background for your menu Rules was not found",
                           }));
}

// A tree laid out on a screen of its own draws, once moved, into the screen it moved to; a screen of
// another size is refused.
TEST_F(MenuTest, ATreeMovedToAnotherScreenDrawsThere)
{
    plat::Surface own(1920, 1080, true);
    Menu_Manager m(vellum::ManagerOptions::drawing_into(own, picture(4, 3, {10, 20, 30, 255})));
    // Without this flag Update() would throw an exit request instead of drawing.
    m.running = true;
    m.set_actual_menu(Menu::create("Plain", m));
    plat::Surface small(640, 360, true);
    // The tree was laid out for 1920x1080, and positions taken from fractions of that size would
    // not suit 640x360.
    EXPECT_THROW(m.draw_into(small), std::invalid_argument);
    // Cleared first, so that the colour found later must come from the Update() that follows the
    // move.
    screen.fill({0, 0, 0, 0});
    m.draw_into(screen);
    m.Update();
    EXPECT_EQ(screen.get_at(1919, 1079), (plat::Color{10, 20, 30, 255}));
    // No Update() ran before the move, so the first screen must still be as transparent as it was
    // made.
    EXPECT_EQ(own.get_at(1919, 1079), (plat::Color{0, 0, 0, 0})) << "the tree still draws into its first screen";
}

// The pictures are a few pixels wide, so finding their colour at (1919, 1079) shows that they were
// stretched over the whole screen and not drawn once in the corner.
TEST_F(MenuTest, BackgroundsAreStretchedAndAMenuOwnOverridesTheManagers)
{
    Menu_Manager m(vellum::ManagerOptions::drawing_into(screen, picture(4, 3, {10, 20, 30, 255})));
    m.running = true;
    Menu& plain = Menu::create("Plain", m);
    Menu& own = Menu::create("Own", m, std::nullopt, {}, picture(2, 2, {200, 100, 50, 255}, "own.png"));
    m.set_actual_menu(plain);
    m.Update();
    EXPECT_EQ(screen.get_at(1919, 1079), (plat::Color{10, 20, 30, 255}));
    // Changing the current menu is enough to change the background; the manager's own is used when
    // the menu has none.
    m.set_actual_menu(own);
    m.Update();
    EXPECT_EQ(screen.get_at(0, 0), (plat::Color{200, 100, 50, 255}));
    EXPECT_EQ(screen.get_at(1919, 1079), (plat::Color{200, 100, 50, 255}));
}

// Setting the menu that is already current is not skipped: its setup runs again, so two calls give
// two runs. Before the first call the current menu is null.
TEST_F(MenuTest, SettingTheCurrentMenuRunsItsSetupEveryTime)
{
    Menu& a = Menu::create("A", *manager);
    int runs = 0;
    a.set_setup([&] { ++runs; });
    EXPECT_EQ(manager->actual_menu(), nullptr);
    manager->set_actual_menu(a);
    manager->set_actual_menu(a);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(manager->actual_menu(), &a);
}

// The exit travels as an exception. destroy() throws it at once, while stop() returns and the next
// Update() throws.
TEST_F(MenuTest, UpdateWithoutRunningOrDestroyRequestsTheExit)
{
    manager->running = false;
    EXPECT_THROW(manager->Update(), plat::ExitRequest);
    manager->running = true;
    EXPECT_NO_THROW(manager->Update()); // no current menu: nothing
    EXPECT_THROW(manager->destroy(), plat::ExitRequest);
    manager->stop();
    EXPECT_THROW(manager->Update(), plat::ExitRequest);
}

// All three events are queued before the one Update(). The release before the quit reaches the
// button, the quit then throws out of the frame, and the release after it is not delivered, so
// there is one click and not two.
TEST_F(MenuTest, WindowCloseEndsTheFrameBeforeLaterEventsReachWidgets)
{
    Menu& menu = Menu::create("A", *manager);
    manager->set_actual_menu(menu);
    int clicks = 0;
    button_at(menu, "b", {0, 0, 50, 50}, clicks);
    release(10, 10);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    release(10, 10);
    EXPECT_THROW(manager->Update(), plat::ExitRequest);
    EXPECT_EQ(clicks, 1);
}

// What a builder returns is checked at run time: a sprite that is not a widget and a null pointer
// both raise a TypeError, and neither leaves an entry in the menu.
TEST_F(MenuTest, BuildersMustReturnWidgets)
{
    Menu& menu = Menu::create("A", *manager);
    try {
        menu.add_sprite([] { return std::make_shared<Plain>(); });
        FAIL() << "a plain platform sprite was accepted";
    } catch (const vellum::TypeError& e) {
        // The message holds the readable type name with its enclosing namespace, so renaming or
        // moving Plain changes the expected text.
        EXPECT_EQ(std::string(e.what()),
                  "You must return a sprite based class to add, type returned was : (anonymous namespace)::Plain");
    }
    EXPECT_THROW(menu.add_sprite([] { return std::shared_ptr<Button>(); }), vellum::TypeError);
    EXPECT_TRUE(menu.sprites().empty());

    const auto path = picture(10, 10);
    // A class derived from Button is accepted, so the check goes by base class and not by exact
    // type.
    auto fancy = menu.add_sprite([&] { return std::make_shared<FancyButton>("fancy", path, *manager); });
    // Handing over a widget the menu already holds does not add it twice. A second entry would
    // make the size 2 here.
    menu.add_sprite([&] { return fancy; });
    ASSERT_EQ(menu.sprites().size(), 1u);
    EXPECT_EQ(menu.get_sprite("fancy"), fancy);
    EXPECT_EQ(menu.get_sprite("other"), nullptr);
}

// The message carries the widget's name, not the path, and is logged before the exception leaves
// the constructor.
TEST_F(MenuTest, MissingWidgetPictureIsLoggedWithItsName)
{
    LogCapture log;
    EXPECT_THROW(Button("play", root / "missing.png", *manager), plat::FileNotFound);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"File not found : your image for your sprite play was not found"});
}

// Menus are tied together by name. A menu is a child when the parent's list holds its name, and
// two menus may share a name.
TEST_F(MenuTest, ChildrenAndParentsAreFoundByNameFirstBuiltFirst)
{
    Menu& root_menu = Menu::create("Principal", *manager, std::nullopt, {"Settings", "Play"});
    Menu& settings = Menu::create("Settings", *manager, "Principal", {"Keybinds"});
    Menu& twin = Menu::create("Settings", *manager, "Principal");
    Menu& rules = Menu::create("Rules", *manager, "Principal");
    Menu& play = Menu::create("Play", *manager, "Principal");
    (void)twin;
    // Two menus are called "Settings": get_child returns the one built first, while get_childs
    // returns both.
    EXPECT_EQ(&root_menu.get_child("Settings"), &settings);
    EXPECT_EQ(root_menu.get_childs(), (std::vector<Menu*>{&settings, &twin, &play}));
    EXPECT_EQ(play.get_parent(), &root_menu);
    EXPECT_EQ(root_menu.get_parent(), nullptr);
    struct Case {
        Menu* from;
        const char* name;
    };
    // Each lookup fails for its own reason. "Rules" names Principal as its parent but is not in
    // Principal's list; "Nowhere" was never built; and "Principal" is the parent of Rules, while
    // get_child does not look upwards.
    for (const Case c : {Case{&root_menu, "Rules"}, Case{&root_menu, "Nowhere"}, Case{&rules, "Principal"}}) {
        try {
            c.from->get_child(c.name);
            FAIL() << c.name;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Menu not found");
        }
    }
}

// Drawing follows the order in which widgets were added and ignores the layer, which the click
// rule does use.
TEST_F(MenuTest, LaterWidgetsDrawOnTopWhateverTheirLayersAndInactiveOnesAreNotDrawn)
{
    Menu& menu = Menu::create("A", *manager);
    manager->set_actual_menu(menu);
    auto add = [&](const char* name, plat::Color c, int layer, bool active) {
        menu.add_sprite([&] {
            auto s = std::make_shared<vellum::sprite>(name, picture(20, 20, c, std::string(name) + ".png"), *manager,
                                                      active, layer);
            s->set_position(Vector2(100, 100), true);
            return s;
        });
    };
    // The three cover the same 20x20 square. Green has the lower layer but comes after red, so it
    // shows at (105, 105). Blue comes last of all and is left out for being inactive.
    add("high", {255, 0, 0, 255}, 5, true);
    add("low", {0, 255, 0, 255}, 0, true);
    add("hidden", {0, 0, 255, 255}, 0, false);
    manager->Update();
    EXPECT_EQ(screen.get_at(105, 105), (plat::Color{0, 255, 0, 255}));
}

} // namespace
