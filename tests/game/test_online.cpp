// Online play below the match: the messages' bytes, and the Online objects of programs talking
// over real loopback connections (a host, its guest, spectators and peers that break the protocol).
// The lockstep of a whole match runs between two real game processes, in the end-to-end tests.
#include "net/Messages.hpp"
#include "net/Transport.hpp"
#include "online/Online.hpp"
#include "partie_fixture.hpp"
#include "platform/Errors.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Any value would do as long as both ends agree; its sixteen hex digits are looked for later in
// the refusal text.
constexpr std::uint64_t rules = 0x1234abcd5678ef00ULL;

// Side 0 gets the held controls and side 1 the key presses, so a codec that swapped or dropped a
// side would not give back an equal frame.
FrameInput input_at(std::uint32_t tick, std::uint16_t held, std::vector<KeyInput> keys = {})
{
    FrameInput f;
    f.tick = tick;
    f.serialized = 1.0;
    f.sides[0].controls.held = held;
    f.sides[1].keys = std::move(keys);
    return f;
}

TEST(OnlineMessages, EveryMessageComesBackAsItWasSent)
{
    net::Frames frames;
    // A first number other than 0 shows that it travels with the message. The ticks are 17 apart
    // throughout: 4294967287 + 17 passes 2^32 and comes out as 8, so a step has to be taken modulo
    // 2^32, not as a plain difference.
    frames.first = 1200;
    // The clock wraps between the last two, as the program's does.
    frames.frames = {input_at(4294967270U, 5, {{0, true, 3}, {2, false, 3}}), input_at(4294967287U, 0), input_at(8, 1)};
    // The list includes the edges: a hello with a foreign version and an empty name, and a Frames
    // with no frames. Decoding must let the foreign version through, so turning such a peer away
    // is not the decoder's job.
    const std::vector<net::Message> messages = {
        net::Hello{net::protocol_version, rules, net::Role::player, "perso_2"},
        net::Hello{7, 1, net::Role::watcher, ""},
        net::Welcome{net::protocol_version, rules},
        net::Refuse{"the match has its two players"},
        net::Choice{1, "perso_3", Side::hard},
        net::Start{42, "perso_1", "perso_4", Side::easy, Side::hard, 900},
        frames,
        net::Frames{},
        net::Hash{3, 0xdeadbeefcafef00dULL},
        net::Leave{},
    };
    for (const auto& m : messages)
        EXPECT_EQ(net::decode(net::encode(m)), m) << net::name_of(m);
}

// One malformed message: a label for failure output, the raw bytes, and a fragment the error text
// must contain.
struct BadBytes {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* says;
};

// Pads a message with zero bytes, so that a test for an excessive length or count is not answered
// by the message simply ending too soon.
std::vector<std::uint8_t> with(std::vector<std::uint8_t> head, std::size_t zeros)
{
    head.resize(head.size() + zeros, 0);
    return head;
}

TEST(OnlineMessages, MalformedBytesAreRefusedSayingWhy)
{
    auto hello = net::encode(net::Hello{net::protocol_version, rules, net::Role::player, "perso_2"});
    // Byte 0 is the message type and the letters GULL follow it, so changing byte 1 spoils the
    // signature and leaves the type intact.
    auto not_ours = hello;
    not_ours[1] = 'X';
    auto trailing = net::encode(net::Leave{});
    trailing.push_back(0);
    auto long_step = net::encode(net::Frames{0, {input_at(0, 0), input_at(5000, 0)}});
    // Frames: the type, the first number, a count of 1025 and room enough for them.
    std::vector<std::uint8_t> many = {5, 0, 0x81, 0x08};
    // The count is written seven bits at a time, lowest first: 0x81 gives 1 and says more follows,
    // 0x08 gives 8 * 128 = 1024, together 1025. Eight bytes of room for each frame keep the
    // refusal about the count, not about missing data.
    many.resize(many.size() + 1025 * 8, 0);
    // Sides are numbered from 0 in the bytes but from 1 in the error text, hence byte 2 is
    // reported as side 3. The oversized case is one type byte plus largest_message zeros, exactly
    // one byte over the limit.
    const std::vector<BadBytes> cases = {
        {"nothing", {}, "an empty message"},
        {"an unknown type", {99}, "unknown type 99"},
        {"more than a message may be", with({3}, net::largest_message), "at most 65536"},
        {"a cut hello", std::vector<std::uint8_t>(hello.begin(), hello.begin() + 6), "ends in the middle"},
        {"a hello of another program", not_ours, "not Gullstrike"},
        {"a role of no kind", {0, 'G', 'U', 'L', 'L', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0}, "neither player"},
        {"a choice for a third side", {3, 2, 0, 0}, "side 3"},
        {"a choice played by no one there is", {3, 1, 0, 4}, "neither a player nor a computer crew (4)"},
        {"a start with a side of no kind", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0},
         "neither a player nor a computer crew (9)"},
        {"a crew name too long", with({3, 1, 40}, 40), "crew name of 40"},
        {"too many frames", many, "1025 frames"},
        {"a frame far after the one before", long_step, "more than a match's clock moves"},
        {"bytes after the end", trailing, "after the Leave"},
    };
    for (const auto& c : cases) {
        // Only a MessageError counts as a refusal. Another exception type escapes the loop and
        // fails the test, and a message that decodes is reported by its label.
        try {
            (void)net::decode(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const net::MessageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(OnlineAddresses, AnAddressTakesAnOptionalPort)
{
    EXPECT_EQ(net::parse_endpoint("127.0.0.1").port, net::default_port);
    const auto e = net::parse_endpoint("game.example:5000");
    EXPECT_EQ(e.host, "game.example");
    EXPECT_EQ(e.port, 5000);
    // Covers an empty address, a missing host, ports outside 1 to 65535, digits followed by
    // letters, and characters that do not belong in a host name.
    for (const char* bad : {"", ":5000", "host:0", "host:70000", "host:12ab", "ho st", "a;rm -rf"})
        EXPECT_THROW(net::parse_endpoint(bad), std::invalid_argument) << bad;
}

// Polls everything given until `done` holds or the limit passes.
bool pump(const std::vector<Online*>& online, const std::function<bool()>& done,
          std::chrono::milliseconds limit = 5s)
{
    // The limit is measured in real time on the steady clock, because the peers talk over real
    // sockets. The objects are polled before `done` is asked, and `done` runs again about every 5
    // ms until it first returns true, so it must bear repeated calls.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        for (Online* s : online)
            s->poll();
        if (done())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The host's port is read back from the host, since the tests open it with port 0 and let the
// system pick a free one. Passing other rules makes a peer that disagrees with the host.
std::unique_ptr<Online> join(const Online& host, Online::Kind kind, std::uint64_t their_rules = rules)
{
    return Online::join(net::parse_endpoint("127.0.0.1:" + std::to_string(host.port())), their_rules, kind);
}

TEST(OnlinePeers, TheGuestAndTheHostSeeEachOthersChoiceAndTheStartReachesGuestAndSpectator)
{
    auto host = Online::host(0, rules, true);
    auto guest = join(*host, Online::Kind::guest);
    auto watcher = join(*host, Online::Kind::watcher);
    EXPECT_NE(host->status().find("Waiting for a player on port " + std::to_string(host->port())), std::string::npos);
    ASSERT_TRUE(pump({host.get(), guest.get(), watcher.get()}, [&] { return host->paired() && guest->paired(); }));

    host->choose("perso_3", Side::player);
    guest->choose("perso_1", Side::normal);
    // Slot 0 holds the host's choice and slot 1 the guest's, on both machines. Each end waits for
    // the other's slot, as its own would prove nothing about the connection.
    ASSERT_TRUE(pump({host.get(), guest.get(), watcher.get()},
                     [&] { return host->choices()[1] && guest->choices()[0]; }));
    EXPECT_EQ(host->choices()[1]->team, "perso_1");
    EXPECT_EQ(host->choices()[1]->who, Side::normal);
    EXPECT_EQ(guest->choices()[0]->team, "perso_3");

    host->start(net::Start{77, "perso_3", "perso_1", Side::player, Side::normal, 0});
    // A start can be taken once, and the two arrive in different polls, so each is kept here when
    // it comes; asking again after success would return nothing.
    std::optional<net::Start> at_guest, at_watcher;
    ASSERT_TRUE(pump({host.get(), guest.get(), watcher.get()}, [&] {
        if (!at_guest)
            at_guest = guest->take_start();
        if (!at_watcher)
            at_watcher = watcher->take_start();
        return at_guest && at_watcher;
    }));
    EXPECT_EQ(at_guest->seed, 77U);
    EXPECT_EQ(at_watcher->team2, "perso_1");
    EXPECT_FALSE(guest->take_start()) << "a start is taken once";
}

TEST(OnlinePeers, OtherRulesAreRefusedAtTheHandshakeNamingBoth)
{
    // The capture has to exist before the handshake, or the host's refusal would be logged before
    // anything listens.
    test_support::LogCapture log;
    auto host = Online::host(0, rules, true);
    auto guest = join(*host, Online::Kind::guest, 0x1111);
    ASSERT_TRUE(pump({host.get(), guest.get()}, [&] { return guest->failure().has_value(); }));
    EXPECT_NE(guest->failure()->find("1234abcd5678ef00"), std::string::npos) << *guest->failure();
    EXPECT_NE(guest->failure()->find("0000000000001111"), std::string::npos) << *guest->failure();
    EXPECT_FALSE(host->paired());
    bool logged = false;
    // Both fragments must stand in the same line, so an unrelated refusal does not satisfy the
    // check.
    for (const auto& line : log.lines())
        logged |= line.find("Refused") != std::string::npos && line.find("0000000000001111") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(OnlinePeers, TheNinthSpectatorIsRefused)
{
    auto host = Online::host(0, rules, true);
    std::vector<std::unique_ptr<Online>> watchers;
    // Plain pointers for pump; they stay valid while `watchers` grows, because the vector moves
    // the unique_ptrs and not the Online objects they own.
    std::vector<Online*> all{host.get()};
    for (int i = 0; i < 9; ++i) {
        watchers.push_back(join(*host, Online::Kind::watcher));
        all.push_back(watchers.back().get());
    }
    ASSERT_TRUE(pump(all, [&] {
        // Counted afresh on each round. Waiting for 8 welcomed and 1 refused settles all nine, and
        // since connections may complete in any order, the loop below finds the refused one by its
        // failure, not by its index.
        int welcomed = 0, refused = 0;
        for (const auto& w : watchers) {
            welcomed += w->status() == "Watching a match";
            refused += w->failure().has_value();
        }
        return welcomed == 8 && refused == 1;
    }));
    for (const auto& w : watchers) {
        if (w->failure()) {
            EXPECT_NE(w->failure()->find("8 spectators already"), std::string::npos) << *w->failure();
        }
    }
}

// What a misbehaving peer sends, message by message once connected, and the reason the host's log
// must give for cutting it off.
struct Misbehaviour {
    const char* what;
    std::vector<std::vector<std::uint8_t>> sends;
    const char* logged;
};

TEST(OnlinePeers, APeerThatBreaksTheProtocolIsCutOffAndTheHostPlaysOn)
{
    const auto hello = net::encode(net::Hello{net::protocol_version, rules, net::Role::player, ""});
    const auto watcher_hello = net::encode(net::Hello{net::protocol_version, rules, net::Role::watcher, ""});
    const std::vector<Misbehaviour> cases = {
        {"garbage", {{0xff, 0x00, 0x13}}, "unknown type 255"},
        {"a choice before its hello", {net::encode(net::Choice{1, "perso_2", Side::player})}, "before its hello"},
        {"hello twice", {hello, hello}, "hello twice"},
        {"a guest that starts the match", {hello, net::encode(net::Start{1, "perso_1", "perso_2", Side::player, Side::player, 0})},
         "which a guest never sends"},
        {"a choice for the host's side", {hello, net::encode(net::Choice{0, "perso_2", Side::player})}, "the host's side"},
        {"a crew that does not exist", {hello, net::encode(net::Choice{1, "perso_9", Side::player})}, "of no crew"},
        {"frames before the match", {hello, net::encode(net::Frames{0, {input_at(0, 0)}})}, "frames before the match"},
        {"a spectator that chooses", {watcher_hello, net::encode(net::Choice{1, "perso_2", Side::player})},
         "a spectator sent"},
        {"an oversized message", {std::vector<std::uint8_t>(net::largest_message + 1, 3)}, "at most 65536"},
    };
    // One host serves all the cases in turn, so each cut must also free the player's place: a
    // leftover from \"hello twice\" would keep the next peer from pairing.
    auto host = Online::host(0, rules, true);
    for (const auto& c : cases) {
        test_support::LogCapture log;
        auto raw = net::connect(net::parse_endpoint("127.0.0.1:" + std::to_string(host->port())));
        bool connected = false, cut = false;
        ASSERT_TRUE(pump({host.get()}, [&] {
            // Polling with no wait empties the peer's queue and returns to the host at once; both
            // ends run on this thread, so blocking here would stall the host. Messages go out on
            // the connected event, which is where the peer's id becomes known.
            while (auto e = raw->poll(0ms)) {
                if (e->kind == net::NetEvent::Kind::connected) {
                    connected = true;
                    for (const auto& bytes : c.sends)
                        raw->send(e->peer, net::Channel::control, bytes);
                }
                cut |= e->kind == net::NetEvent::Kind::disconnected;
            }
            return cut;
        })) << c.what << ": not cut off";
        EXPECT_TRUE(connected) << c.what;
        bool logged = false;
        for (const auto& line : log.lines())
            logged |= line.find("Cut off 127.0.0.1") != std::string::npos && line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.what << ": the log does not say " << c.logged;
        // Several cases open with a valid hello, which may pair the peer; after the cut the host
        // must be back to having no guest.
        EXPECT_FALSE(host->paired()) << c.what;
    }
    // The host still takes a guest that keeps to the protocol.
    auto guest = join(*host, Online::Kind::guest);
    EXPECT_TRUE(pump({host.get(), guest.get()}, [&] { return host->paired(); }));
}

TEST(OnlinePeers, AGuestThatLeavesBeforeTheMatchFreesItsPlace)
{
    auto host = Online::host(0, rules, true);
    auto guest = join(*host, Online::Kind::guest);
    ASSERT_TRUE(pump({host.get(), guest.get()}, [&] { return host->paired(); }));
    // Destroying the Online object is how the guest leaves. The 3 s limit below is what separates
    // a noticed departure from a slow connection timeout.
    guest.reset();
    ASSERT_TRUE(pump({host.get()}, [&] { return !host->paired(); }, 3s)) << "the leaving guest is noticed at once";
    EXPECT_NE(host->status().find("Waiting for a player"), std::string::npos);
    auto second = join(*host, Online::Kind::guest);
    EXPECT_TRUE(pump({host.get(), second.get()}, [&] { return host->paired() && second->paired(); }));
}

TEST(OnlinePeers, AGuestLostJustBeforeTheStartMayComeBackToTheMatch)
{
    auto host = Online::host(0, rules, true);
    auto guest = join(*host, Online::Kind::guest);
    ASSERT_TRUE(pump({host.get(), guest.get()}, [&] { return host->paired(); }));
    guest.reset();
    ASSERT_TRUE(pump({host.get()}, [&] { return !host->paired(); }, 3s));
    // Starting with the guest already gone does not fail: the host holds the match open, and
    // whoever joins next as guest receives this same start, recognised by its seed of 5.
    host->start(net::Start{5, "perso_1", "perso_2", Side::player, Side::player, 0});
    EXPECT_NE(host->status().find("waiting 60 s for them to come back"), std::string::npos) << host->status();
    auto back = join(*host, Online::Kind::guest);
    std::optional<net::Start> start;
    ASSERT_TRUE(pump({host.get(), back.get()}, [&] {
        if (!start)
            start = back->take_start();
        return start.has_value();
    }));
    EXPECT_EQ(start->seed, 5U);
    EXPECT_TRUE(host->paired());
}

TEST(OnlinePeers, NobodyAtTheAddressIsAFailureThatSaysWhere)
{
    // A port nobody listens on: bound and closed again.
    std::uint16_t port = 0;
    {
        // The probe must be destroyed before the guest joins, so the inner scope ends its life and
        // leaves just the port number.
        auto probe = Online::host(0, rules, true);
        port = probe->port();
    }
    auto guest = Online::join(net::parse_endpoint("127.0.0.1:" + std::to_string(port)), rules, Online::Kind::guest);
    // Allows 15 s instead of the usual 5, as giving up on a silent port can take longer than a
    // handshake.
    ASSERT_TRUE(pump({guest.get()}, [&] { return guest->failure().has_value(); }, 15s));
    EXPECT_NE(guest->failure()->find("Nobody answers at 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << *guest->failure();
}

} // namespace

namespace {

// A host with a real match, and a guest that is only its connection: the test reads what the host
// sends and says what the guest would.
class OnlineMatch : public Match {
protected:
    void SetUp() override
    {
        // The order matters: the base builds the match that attach() needs, the guest must be
        // paired before the start, and the start comes before the match is attached.
        Match::SetUp();
        host = Online::host(0, rules, true);
        raw = net::connect(net::parse_endpoint("127.0.0.1:" + std::to_string(host->port())));
        const auto hello = net::encode(net::Hello{net::protocol_version, rules, net::Role::player, ""});
        ASSERT_TRUE(pump({host.get()}, [&] {
            read_raw(hello);
            return host->paired();
        }));
        host->start(net::Start{3, "perso_1", "perso_2", Side::player, Side::player, 0});
        host->attach(match());
    }
    void TearDown() override
    {
        // The connection and the host go first, since the host is attached to the match that the
        // base then tears down.
        raw.reset();
        host.reset();
        Match::TearDown();
    }
    // What reached the guest, decoded; the hello goes out once connected.
    void read_raw(const std::vector<std::uint8_t>& hello = {})
    {
        while (auto e = raw->poll(0ms)) {
            if (e->kind == net::NetEvent::Kind::connected) {
                guest_side = e->peer;
                raw->send(e->peer, net::Channel::control, hello);
            } else if (e->kind == net::NetEvent::Kind::received) {
                // Bytes from the host that do not decode throw MessageError here and fail the
                // test.
                got.push_back(net::decode(e->bytes));
            } else {
                cut = true;
            }
        }
    }
    void guest_says(const net::Message& m)
    {
        // The flush sends the message now; otherwise it could wait until the raw side is next
        // polled.
        raw->send(guest_side, net::Channel::inputs, net::encode(m));
        raw->flush();
    }
    // One program frame of the host; a stop is kept.
    void host_frame()
    {
        // OnlineStop is stored for the test to examine, while EndPartie is dropped because the end
        // of a match is of no interest here.
        try {
            host->step_match(game, match());
        } catch (const OnlineStop& s) {
            stopped = s;
        } catch (const EndPartie&) {
        }
        // The match's clock moves 16 ms by hand, so game time does not depend on the machine's
        // speed; the 1 ms sleep is real and gives the loopback connection time to deliver.
        clock.advance(16);
        std::this_thread::sleep_for(1ms);
        read_raw();
    }

    std::unique_ptr<Online> host;
    std::unique_ptr<net::Transport> raw;
    net::PeerId guest_side = 0;
    // Messages pile up here for the whole test and are not cleared, so checks walk the list from
    // its start.
    std::vector<net::Message> got;
    bool cut = false;
    std::optional<OnlineStop> stopped;
};

TEST_F(OnlineMatch, TheHostSendsEachFrameOfItsTurnNumberedThreeAMessageAndItsStateHashEverySecond)
{
    // 61 frames at three a message make 20 full messages, 60 frames, and leave one over.
    for (int i = 0; i < 61; ++i)
        host_frame();
    ASSERT_TRUE(pump({host.get()}, [&] {
        read_raw();
        std::size_t frames = 0;
        for (const auto& m : got)
            if (const auto* f = std::get_if<net::Frames>(&m))
                frames += f->frames.size();
        return frames >= 60;
    }));
    // A little longer, so that a message sent too early with the 61st frame would arrive and be
    // counted below.
    std::this_thread::sleep_for(50ms);
    read_raw();
    // The number expected next, carried across messages: each `first` must equal it, and each
    // frame is compared with the host's own record at that index.
    std::uint32_t next = 0;
    std::optional<net::Hash> hash;
    for (const auto& m : got) {
        if (const auto* f = std::get_if<net::Frames>(&m)) {
            EXPECT_EQ(f->first, next) << "frames in order, none left out";
            EXPECT_EQ(f->frames.size(), 3U);
            for (const FrameInput& in : f->frames)
                EXPECT_EQ(in, match().record.frames.at(next++));
        }
        if (const auto* h = std::get_if<net::Hash>(&m))
            hash = *h;
    }
    EXPECT_EQ(next, 60U) << "the 61st waits for two more to fill its message";
    ASSERT_TRUE(hash.has_value());
    // Seconds count from 1 while the recorded hashes count from 0, so second 1 is compared with
    // entry 0.
    EXPECT_EQ(hash->second, 1U);
    EXPECT_EQ(hash->hash, match().record.hashes.at(0));
    EXPECT_FALSE(stopped.has_value());
}

TEST_F(OnlineMatch, AFrameFromTheGuestInTheHostsTurnCutsItOff)
{
    test_support::LogCapture log;
    guest_says(net::Frames{0, {input_at(100, 0)}});
    // It has come before the host's first frame.
    for (int i = 0; i < 20; ++i) {
        // Polls without stepping the match, for about 100 ms, so that the guest's frame is already
        // waiting when the first step runs.
        host->poll();
        std::this_thread::sleep_for(5ms);
    }
    // No objects are given to pump, because host_frame() steps the host and reads the guest's side
    // itself.
    ASSERT_TRUE(pump({}, [&] {
        host_frame();
        return cut;
    })) << "the guest was not cut off";
    bool logged = false;
    for (const auto& line : log.lines())
        logged |= line.find("a frame out of turn (0)") != std::string::npos;
    EXPECT_TRUE(logged);
    // Tick 100 marks the guest's frame, so finding it first in the record would mean the host had
    // played it.
    EXPECT_TRUE(match().record.frames.empty() || match().record.frames.front() != input_at(100, 0))
        << "the guest's frame was played";
}

TEST_F(OnlineMatch, AStateHashThatDiffersStopsTheMatchNamingItsSecond)
{
    // The wrong hash arrives well before the host has finished second 1, so the host has to keep
    // it until its own is ready to compare.
    guest_says(net::Hash{1, 0x1234});
    // 120 frames is twice what is needed; the stop is expected after frame 60, where the first
    // hash falls due.
    for (int i = 0; i < 120 && !stopped; ++i)
        host_frame();
    ASSERT_TRUE(stopped.has_value()) << "the match went on";
    EXPECT_NE(stopped->message.find("(second 1)"), std::string::npos) << stopped->message;
    EXPECT_FALSE(stopped->result.has_value()) << "nobody wins a match that two machines disagree on";
    EXPECT_EQ(match().record.frames.size(), 60U) << "it stops at the second that differs";
}

} // namespace

namespace {

using WaitingMatch = Match;

// While it waits for the other machine's frames the match does not step, but the program still
// hears its window close and, online, the pause key; the match's own events wait for its next step.
TEST_F(WaitingMatch, AFrameThatWaitsHearsACloseAndThePauseKeyAndKeepsTheMatchsEvents)
{
    // Queued ahead of the close request, so idle() must look past it to find the quit and still
    // leave it in the queue.
    plat::post_event(ENDTURN);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_THROW(match().idle(), plat::ExitRequest);
    EXPECT_NO_THROW(match().idle()) << "the close request was taken";
    const auto left = plat::drain_events();
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left.front().type(), static_cast<Uint32>(ENDTURN));

    // The key is pressed once and both calls below see that state; the online flag alone decides
    // whether it leaves the match.
    keys.press(SDL_GetScancodeFromKey(Keyboard::pause.key));
    EXPECT_NO_THROW(match().idle()) << "offline, a waiting frame leaves nothing";
    match().online = true;
    EXPECT_THROW(match().idle(), LeaveMatch);
}

} // namespace
