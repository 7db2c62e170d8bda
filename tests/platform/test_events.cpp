/*
 * Checks the event queue wrapper against a real SDL queue: events posted through plat and events
 * pushed straight into SDL must come out in one order, and a payload must be freed with the event
 * that carries it. The fixture starts SDL's events and empties the queue around each test. Counted
 * keeps a shared tally of live payloads, which the tests read to see when they are released.
 */
#include "platform/Events.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Counted final : plat::EventPayload {
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() override { --alive; }
    int value;
    // Shared by all tests in the process, so a payload left alive by one would upset the counts of
    // the next.
    static inline int alive = 0;
};

class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        plat::flush_events();
    }
    void TearDown() override
    {
        // Flushing releases payloads still queued, for instance after an assertion ended the test
        // early.
        plat::flush_events();
        SDL_Quit();
    }
};

TEST_F(Events, CustomEventsKeepTheirOrderWithSdlEventsAndCarryTheirPayload)
{
    ASSERT_TRUE(plat::post_event(SDL_USEREVENT + 3, std::make_unique<Counted>(7)));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_e;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    ASSERT_TRUE(plat::post_event(SDL_USEREVENT + 4));

    auto events = plat::drain_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type(), SDL_USEREVENT + 3);
    ASSERT_NE(events[0].payload<Counted>(), nullptr);
    EXPECT_EQ(events[0].payload<Counted>()->value, 7);
    EXPECT_EQ(events[1].type(), static_cast<Uint32>(SDL_KEYDOWN));
    EXPECT_EQ(events[1].payload<Counted>(), nullptr);
    EXPECT_EQ(events[2].type(), SDL_USEREVENT + 4);
    EXPECT_EQ(events[2].payload<Counted>(), nullptr);
    EXPECT_EQ(Counted::alive, 1);
    events.clear();
    EXPECT_EQ(Counted::alive, 0); // released with the handled event
}

TEST_F(Events, AHeldKeyIsOnePressItsRepeatsAreDroppedAndItsReleaseKept)
{
    // The three entries with repeat 1 disappear, leaving down, up, down. The custom event posted
    // last shows that draining carries on past a dropped repeat at the end of the keys.
    const struct {
        Uint32 type;
        Uint8 repeat;
    } queued[] = {{SDL_KEYDOWN, 0}, {SDL_KEYDOWN, 1}, {SDL_KEYDOWN, 1}, {SDL_KEYUP, 0}, {SDL_KEYDOWN, 0}, {SDL_KEYDOWN, 1}};
    for (const auto& q : queued) {
        SDL_Event e{};
        e.type = q.type;
        e.key.keysym.sym = SDLK_e;
        e.key.repeat = q.repeat;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    ASSERT_TRUE(plat::post_event(SDL_USEREVENT + 5));
    std::vector<Uint32> types;
    for (const auto& e : plat::drain_events())
        types.push_back(e.type());
    EXPECT_EQ(types, (std::vector<Uint32>{SDL_KEYDOWN, SDL_KEYUP, SDL_KEYDOWN, SDL_USEREVENT + 5}));
}

TEST_F(Events, PayloadsOfDroppedEventsAreReleased)
{
    for (int i = 0; i < 5; ++i)
        plat::post_event(SDL_USEREVENT + 1, std::make_unique<Counted>(i));
    EXPECT_EQ(plat::pending_payloads(), 5u);
    plat::flush_events();
    EXPECT_EQ(plat::pending_payloads(), 0u);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_FALSE(plat::poll_event());
}

TEST_F(Events, RefusedPostReleasesThePayload)
{
    // A filter that returns 0 makes SDL drop the event, so the post fails after the payload has
    // already been handed over.
    SDL_SetEventFilter([](void*, SDL_Event*) { return 0; }, nullptr);
    EXPECT_FALSE(plat::post_event(SDL_USEREVENT + 2, std::make_unique<Counted>(1)));
    SDL_SetEventFilter(nullptr, nullptr);
    EXPECT_EQ(plat::pending_payloads(), 0u);
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
