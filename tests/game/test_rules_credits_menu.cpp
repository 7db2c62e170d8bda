#include "menu_fixture.hpp"

#include "menu_main/credits_menu.hpp"
#include "vellum/ScrollableBox.hpp"
#include "vellum/textZone.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The menu tree with the links and click sounds recorded instead of opened and played.
class RulesCreditsMenu : public MenuScene {
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        saved_opener = menu_main::open_url;
        menu_main::open_url = [this](const std::string& url) { opened.push_back(url); };
        build();
        menu_main::game->play_effect = [this](const std::string& sound) { sounds.push_back(sound); };
    }
    void TearDown() override
    {
        menu_main::open_url = saved_opener;
        MenuScene::TearDown();
    }

    int centre_y(const std::string& widget) { return current().get_sprite(widget)->rect.centery(); }
    // Every widget's centre height, by name.
    std::map<std::string, int> heights()
    {
        std::map<std::string, int> out;
        for (const auto& w : current().sprites())
            out[w->name] = w->rect.centery();
        return out;
    }
    // How far each widget has risen since `before`.
    std::map<std::string, int> risen(const std::map<std::string, int>& before)
    {
        std::map<std::string, int> out;
        for (const auto& [name, y] : heights())
            out[name] = before.at(name) - y;
        return out;
    }
    // Runs the credits' scroll step alone, as each menu frame does, without drawing: a whole cycle is
    // over two thousand frames.
    void scroll_steps(int n)
    {
        auto back = current().get_sprite("goback");
        for (int i = 0; i < n; ++i)
            back->update();
    }

    std::function<void(const std::string&)> saved_opener;
    std::vector<std::string> opened;
    std::vector<std::string> sounds;
};

TEST_F(RulesCreditsMenu, RulesPanelScrollsItsSevenPairsBetweenItsEnds)
{
    open("Rules");
    auto panel = std::dynamic_pointer_cast<vellum::ScrollableBox>(current().get_sprite("panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->rect, plat::Rect(116, 119, 1689, 734));
    ASSERT_EQ(panel->sprites.size(), 14u);
    // The last paragraph's box ends 2808 pixels below the panel's top: 3.83 panel heights.
    EXPECT_EQ(panel->get_max(), 2808 - 734);

    std::vector<std::string> brown;
    for (const auto& child : panel->sprites)
        if (auto* text = dynamic_cast<vellum::textZone*>(child.get()); text && text->text_color == vellum::Colour("brown"))
            brown.push_back(text->name + ": " + text->text);
    EXPECT_EQ(brown, std::vector<std::string>{"text7: Have fun!"});

    const double step = 734 / 120.0;
    struct Turn {
        int wheel;
        double offset;
    };
    for (const Turn& t : {Turn{-3, 3 * step}, Turn{1, 2 * step}, Turn{5, 0.0}, Turn{-1000, 2074.0}, Turn{-1, 2074.0}}) {
        wheel(t.wheel);
        frame();
        EXPECT_NEAR(panel->offset.y.as_double(), t.offset, 1e-9) << "after a wheel turn of " << t.wheel;
    }

    // The offset lives as long as the tree: leaving and coming back keeps it.
    click("gobackbutton");
    frame();
    EXPECT_EQ(current().name, "Principal");
    open("Rules");
    EXPECT_DOUBLE_EQ(panel->offset.y.as_double(), 2074.0);
}

TEST_F(RulesCreditsMenu, CreditsWaitThenRiseOnePixelPerFrame)
{
    open("Credits");
    const auto start = heights();
    EXPECT_EQ(start.at("producers"), 270);
    EXPECT_EQ(start.at("spdlog"), 2170);

    for (int i = 0; i < 51; ++i)
        frame();
    for (const auto& [name, up] : risen(start))
        EXPECT_EQ(up, 0) << name << " after 51 frames";

    // The wait runs out part-way through the 52nd frame: from the sprites' first source on, the
    // entries move; everything before them waits one more frame.
    frame();
    auto up = risen(start);
    EXPECT_EQ(up.at("sprites"), 0);
    EXPECT_EQ(up.at("sdl_image"), 1);
    EXPECT_EQ(up.at("spdlog"), 1);
    EXPECT_EQ(up.at("producers"), 0);

    frame();
    up = risen(start);
    EXPECT_EQ(up.at("producers"), 1);
    EXPECT_EQ(up.at("sdl_image"), 2);
    for (const char* fixed : {"goback", "owl_in_palmer", "palmer1", "palmer2"})
        EXPECT_EQ(up.at(fixed), 0) << fixed;
}

TEST_F(RulesCreditsMenu, CreditsStartOverWhenTheLastEntryReachesTheTop)
{
    open("Credits");
    const auto start = heights();

    scroll_steps(2206);
    EXPECT_EQ(centre_y("spdlog"), 15);
    EXPECT_EQ(risen(start).at("producers"), 2154);

    scroll_steps(1);
    EXPECT_EQ(heights(), start);
    // And the wait begins again.
    scroll_steps(51);
    EXPECT_EQ(heights(), start);
    scroll_steps(2);
    EXPECT_EQ(risen(start).at("producers"), 1);
}

TEST_F(RulesCreditsMenu, ClickingAnEntryOpensItsLinkOnlyWhenItHasOne)
{
    open("Credits");
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"code", "https://www.libsdl.org/"},
        {"pictures", "https://github.com/nothings/stb"},
        {"project", std::nullopt},
        {"producers", std::nullopt},
        {"beta-testers", std::nullopt},
    };
    for (const auto& [entry, link] : cases) {
        opened.clear();
        click(entry);
        frame();
        EXPECT_EQ(opened, link ? std::vector<std::string>{*link} : std::vector<std::string>{}) << entry;
    }
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(current().name, "Credits");

    // A right-button release opens nothing.
    const plat::Point code = centre_of("code");
    release(code.x, code.y, SDL_BUTTON_RIGHT);
    frame();
    EXPECT_TRUE(opened.empty());
}

TEST_F(RulesCreditsMenu, TheGoBackButtonAndTheOwlShieldTheEntriesBehindThem)
{
    open("Credits");
    // The go-back button lies over the left end of the "fluidsynth" entry: a release there goes back
    // to the settings and opens nothing.
    const plat::Rect source = current().get_sprite("fluidsynth")->rect;
    const plat::Rect back = current().get_sprite("goback")->rect;
    const int x = source.left() + 20;
    const int y = back.centery();
    ASSERT_TRUE(source.collidepoint(x, y) && back.collidepoint(x, y));
    press(x, y);
    release(x, y);
    frame();
    EXPECT_EQ(current().name, "Settings");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(sounds, std::vector<std::string>{menu_main::button_sound().string()});

    // Let the "code" entry rise under the owl, centred at (249, 21): with the frame above, it waits 52
    // frames and then rises 389 pixels.
    open("Credits");
    sounds.clear();
    scroll_steps(52 + 389 - 1);
    ASSERT_EQ(centre_y("code"), 21);
    click("owl_in_palmer");
    frame();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(sounds, std::vector<std::string>{(PATH / "assets/sound/OSKAV.wav").string()});
    // Beside the owl the same entry opens its link.
    press(960, 21);
    release(960, 21);
    frame();
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.libsdl.org/"});
}

} // namespace
