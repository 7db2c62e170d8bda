// The online screen and the team choice played online, on the game's own menu tree: hosting,
// joining a host at an address typed in the box, a bad address, and the other side's choice shown
// on its side. Every connection stays on loopback.
#include "game_manager/Rules.hpp"
#include "menu_fixture.hpp"
#include "net/Transport.hpp"
#include "online/Online.hpp"
#include "vellum/InputBox.hpp"
#include "vellum/textZone.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

class OnlineMenu : public MenuScene {
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        game.host_port = 0;
        game.host_on_loopback_only = true;
        build();
        click("online");
        frame();
    }
    void TearDown() override
    {
        game.online.reset();
        MenuScene::TearDown();
    }
    void type_address(const std::string& text)
    {
        auto box = std::dynamic_pointer_cast<vellum::InputBox>(current().get_sprite("address"));
        ASSERT_NE(box, nullptr);
        box->text = text;
    }
    std::string shown(const char* zone)
    {
        auto z = std::dynamic_pointer_cast<vellum::textZone>(current().get_sprite(zone));
        return z ? z->text : "no " + std::string(zone);
    }
    std::string preview(const std::string& name)
    {
        auto perso = std::dynamic_pointer_cast<menu_main::animated_sprite>(current().get_sprite(name));
        return perso ? perso->manager->loaded_name().value_or("") : "";
    }
    // Menu frames, with the other machine's Online polled too, until `done` or the limit.
    bool frames_until(Online* other, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (game.online)
                game.online->poll();
            if (other)
                other->poll();
            if (done())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

TEST_F(OnlineMenu, HostOpensTheTeamChoiceSayingWhereItWaits)
{
    ASSERT_EQ(current().name, "Online");
    click("host");
    frame();
    EXPECT_EQ(current().name, "Play");
    ASSERT_TRUE(game.online);
    EXPECT_EQ(game.online->kind(), Online::Kind::host);
    frame();
    EXPECT_NE(shown("online_status").find("Waiting for a player on port " + std::to_string(game.online->port())),
              std::string::npos)
        << shown("online_status");
    // Leaving the team choice leaves online play.
    click("gobackbutton");
    frame();
    EXPECT_FALSE(game.online);
}

TEST_F(OnlineMenu, AnAddressThatIsNoneIsSaidOnTheOnlineScreen)
{
    for (const char* bad : {"", "host:0", "a host"}) {
        type_address(bad);
        click("join");
        frame();
        EXPECT_EQ(current().name, "Online") << bad;
        EXPECT_FALSE(game.online) << bad;
        EXPECT_NE(shown("online_status").find(bad[0] ? bad : "names no address"), std::string::npos)
            << bad << ": " << shown("online_status");
    }
}

TEST_F(OnlineMenu, AJoinedGuestSeesTheHostsChoiceOnItsSideAndCannotChangeIt)
{
    auto host = Online::host(0, rules_identity(PATH), true);
    type_address("127.0.0.1:" + std::to_string(host->port()));
    click("join");
    frame();
    ASSERT_EQ(current().name, "Play");
    ASSERT_TRUE(frames_until(host.get(), [&] { return host->paired() && host->choices()[1].has_value(); }));
    EXPECT_EQ(host->choices()[1]->team, "perso_2") << "the guest's own side's choice reached the host";

    host->choose("perso_4", Side::normal);
    ASSERT_TRUE(frames_until(host.get(), [&] { return preview("perso1") == "perso_4"; }));
    EXPECT_NE(shown("online_status").find("Playing with 127.0.0.1"), std::string::npos) << shown("online_status");
    // The host's side is the host's to choose.
    click("namearrow2");
    frame();
    EXPECT_EQ(preview("perso1"), "perso_4");
    // Nor does the guest start the match.
    click("playbutton");
    for (int i = 0; i < 100; ++i)
        frame();
    EXPECT_FALSE(game.partie);
}

} // namespace
