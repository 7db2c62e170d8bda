#include "menu_fixture.hpp"

#include "menu_main/credits_menu.hpp"
#include "vellum/ScrollableBox.hpp"
#include "vellum/textZone.hpp"

#include <algorithm>
#include <cmath>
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

    // Where an entry's lettering shows on the menu: its drawn pixels.
    plat::Rect lettering(const std::string& name)
    {
        auto entry = current().get_sprite(name);
        const plat::Surface& picture = entry->image();
        int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.get_at(x, y).a != 0) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return plat::Rect(entry->rect.x + left, entry->rect.y + top, right - left + 1, bottom - top + 1);
    }
    // A click in the middle of an entry's lettering.
    void click_on_text(const std::string& name)
    {
        const plat::Point at = lettering(name).center();
        press(at.x, at.y);
        release(at.x, at.y);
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
    // The heading opens the project's home page, the project's own entries under it none, the
    // sources theirs.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"producers", menu_main::home_page()},
        {"project", std::nullopt},
        {"code", std::nullopt},
        {"pictures", std::nullopt},
        {"composition", std::nullopt},
        {"synthesis", std::nullopt},
        {"beta-testers", std::nullopt},
        {"players", std::nullopt},
        {"music", std::nullopt},
        {"fluidsynth", "https://www.fluidsynth.org/"},
    };
    for (const auto& [entry, link] : cases) {
        opened.clear();
        click_on_text(entry);
        frame();
        EXPECT_EQ(opened, link ? std::vector<std::string>{*link} : std::vector<std::string>{}) << entry;
    }
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(current().name, "Credits");

    // The heading's box reaches down over the project's entry: a click there, off its lettering,
    // opens nothing.
    opened.clear();
    const plat::Rect heading_box = current().get_sprite("producers")->rect;
    const plat::Rect project = lettering("project");
    ASSERT_TRUE(heading_box.collidepoint(project.centerx(), project.y + 2));
    press(project.centerx(), project.y + 2);
    release(project.centerx(), project.y + 2);
    frame();
    EXPECT_TRUE(opened.empty());

    // A right-button release opens nothing.
    const plat::Point heading = lettering("producers").center();
    release(heading.x, heading.y, SDL_BUTTON_RIGHT);
    frame();
    EXPECT_TRUE(opened.empty());
}

TEST_F(RulesCreditsMenu, WithoutAHomePageTheHeadingOpensTheReadmeThatComesWithTheGame)
{
    if (!std::string(GULL_HOME_PAGE).empty())
        GTEST_SKIP() << "this build names a home page: " << GULL_HOME_PAGE;
    // The game root's path, spaces escaped, as a file link.
    const std::filesystem::path spaced = root / "a game root";
    std::filesystem::create_directories(spaced);
    const auto saved = PATH;
    PATH = spaced;
    const std::string link = menu_main::home_page();
    PATH = saved;
    EXPECT_EQ(link, "file://" + root.string() + "/a%20game%20root/README.md");
}

TEST_F(RulesCreditsMenu, TheGoBackButtonAndTheOwlShieldTheEntriesBehindThem)
{
    open("Credits");
    // The go-back button lies over the left end of the "fluidsynth" entry's box: a release there goes
    // back to the settings and opens nothing.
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

    // Let the heading's lettering rise to the owl's height, 21: with the frame above, the list waits
    // 52 frames and then rises a pixel a frame.
    open("Credits");
    sounds.clear();
    scroll_steps(52 + (lettering("producers").centery() - 21) - 1);
    ASSERT_EQ(lettering("producers").centery(), 21);
    click("owl_in_palmer");
    frame();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(sounds, std::vector<std::string>{(PATH / "assets/sound/OSKAV.wav").string()});
    // Beside the owl, on its lettering, the heading opens its link.
    press(960, 21);
    release(960, 21);
    frame();
    EXPECT_EQ(opened, std::vector<std::string>{menu_main::home_page()});
}

// WCAG's relative luminance and contrast ratio.
double luminance(plat::Color c)
{
    auto lin = [](std::uint8_t v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(plat::Color a, plat::Color b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(RulesCreditsMenu, EveryEntryReadsOverTheDarkestSkyOrSea)
{
    open("Credits");
    // The darkest colour of the palette, darker than any sky or sea the list scrolls over.
    const plat::Color night{24, 20, 37, 255};
    int entries = 0;
    for (const auto& w : current().sprites()) {
        auto entry = std::dynamic_pointer_cast<vellum::textZone>(w);
        if (!entry)
            continue;
        ++entries;
        // The entry drawn as the menu draws it, over the night, at some place on the screen.
        plat::Surface shown(2000, 300, false);
        shown.fill(night);
        const plat::Rect kept = entry->rect;
        entry->rect.x = 50;
        entry->rect.y = 50;
        static_cast<vellum::sprite&>(*entry).draw(shown);
        entry->rect = kept;
        // The lettering's box: every pixel its letters touch, their soft edges too.
        const plat::Color ink = entry->text_color.value();
        const plat::Surface& letters = entry->image();
        int left = letters.width(), top = letters.height(), right = -1, bottom = -1;
        for (int y = 0; y < letters.height(); ++y)
            for (int x = 0; x < letters.width(); ++x)
                if (letters.get_at(x, y).a != 0) {
                    left = std::min(left, x + 50), right = std::max(right, x + 50);
                    top = std::min(top, y + 50), bottom = std::max(bottom, y + 50);
                }
        // Just around it, the ink stands out from what lies under the letters.
        double worst = 1e9;
        for (int y = top - 3; y <= bottom + 3; ++y)
            for (int x = left - 3; x <= right + 3; ++x)
                if (x < left || x > right || y < top || y > bottom)
                    worst = std::min(worst, contrast(ink, shown.get_at(x, y)));
        EXPECT_GE(worst, 3.0) << entry->name;
    }
    EXPECT_EQ(entries, 25);
}

} // namespace
