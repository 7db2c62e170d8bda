/*
 * Drives a timeline by hand and compares the calls its actions receive with an expected list.
 * Probe actions write their setup, step and clean calls into one log owned by the fixture, so the
 * order across several actions can be read from it. Time comes from a manual clock that moves when
 * a test advances it, and the actions move on when a test calls update or next.
 */
#include "game_effect/cinematic.hpp"

#include "game/Game.hpp"
#include "game/constant.hpp"

#include "platform/Sources.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An action that records what happens to it.
struct Probe : Action {
    // steps_before_end counts the steps that pass before the one that throws EndAction: 0 ends in
    // the first step, 2 in the third, and -1 leaves the end to the duration or the timeline.
    Probe(std::vector<std::string>& log, std::string name, std::optional<std::uint32_t> duration = std::nullopt,
          int steps_before_end = -1)
        : Action(duration), log(log), name(std::move(name)), left(steps_before_end)
    {
    }
    void setup(Game&) override { log.push_back(name + ".setup"); }
    void step(Game&) override
    {
        log.push_back(name + ".step");
        // The sign test comes first so that -1 is not counted down; the step is logged before the
        // throw, so an ending step still shows.
        if (left >= 0 && left-- == 0)
            throw EndAction{};
    }
    void clean(Game&) override { log.push_back(name + ".clean"); }
    std::vector<std::string>& log;
    std::string name;
    int left;
};
// Behaves as Probe does but has its own typeid, which next and action_links look at.
struct Other : Probe {
    using Probe::Probe;
};

class Timeline : public ::testing::Test {
protected:
    // The source is a pointer to a member of this fixture, so TearDown must clear it before the
    // clock is destroyed.
    void SetUp() override { plat::set_tick_source(&clock); }
    void TearDown() override { plat::set_tick_source(nullptr); }
    plat::ManualTicks clock{1000};
    Game game;
    timeline tl;
    std::vector<std::string> log;
};

TEST_F(Timeline, ATimedActionCountsFromItsFirstStepAndSkipsItsLastStep)
{
    tl.add_action(std::make_unique<Probe>(log, "a", 1500));
    clock.advance(2000); // queued long before it runs
    tl.update(game);
    // The first step came at tick 3000, so this reaches 4499, 1499 ms in, and still steps. One
    // more millisecond makes 1500 and the action is cleaned without a third step.
    clock.advance(1499);
    tl.update(game);
    EXPECT_TRUE(tl.current_action);
    clock.advance(1);
    tl.update(game);
    EXPECT_FALSE(tl.current_action);
    EXPECT_EQ(log, (std::vector<std::string>{"a.setup", "a.step", "a.step", "a.clean"}));
}

TEST_F(Timeline, ADurationOfZeroIsSetUpAndEndsWithoutAStep)
{
    tl.add_action(std::make_unique<Probe>(log, "a", 0));
    tl.update(game);
    EXPECT_EQ(log, (std::vector<std::string>{"a.setup", "a.clean"}));
}

TEST_F(Timeline, NextWithATypeEndsOnlyThatExactTypeAndLinksQueueTheFollower)
{
    tl.action_links[typeid(Other)] = [this](Game&) { return std::make_unique<Probe>(log, "linked"); };
    tl.add_action(std::make_unique<Other>(log, "o"));
    tl.update(game);
    // Other derives from Probe, so a dynamic_cast would match here; comparing typeid does not.
    tl.next(game, typeid(Probe));
    EXPECT_TRUE(tl.current_action) << "a subtype does not match";
    tl.next(game, typeid(Other));
    EXPECT_FALSE(tl.current_action);
    // The link has queued its follower but not started it; that takes the next update.
    ASSERT_EQ(tl.actions.size(), 1u);
    tl.update(game);
    EXPECT_EQ(log.back(), "linked.step");
}

TEST_F(Timeline, AddNextInsertsAtTheIndexOrAppends)
{
    // Index 1 lies past the end of the empty queue, so the action is appended.
    tl.add_next(std::make_unique<Probe>(log, "first"), 1);
    EXPECT_EQ(static_cast<Probe&>(*tl.actions[0]).name, "first");
    tl.add_action(std::make_unique<Probe>(log, "last"));
    tl.add_next(std::make_unique<Probe>(log, "middle"), 1);
    std::vector<std::string> order;
    for (const auto& a : tl.actions)
        order.push_back(static_cast<Probe&>(*a).name);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "middle", "last"}));
}

TEST_F(Timeline, AsynchronousActionsEndingTogetherAreAllCleanedAndTheRestStillStep)
{
    tl.add_action(std::make_unique<Probe>(log, "a", std::nullopt, 0), true);
    tl.add_action(std::make_unique<Probe>(log, "b", std::nullopt, 0), true);
    tl.add_action(std::make_unique<Probe>(log, "c"), true);
    // Two actions leave the list during one pass, and c after them must still get its step.
    tl.update(game);
    EXPECT_EQ(log, (std::vector<std::string>{"a.setup", "a.step", "a.clean", "b.setup", "b.step", "b.clean", "c.setup",
                                             "c.step"}));
    EXPECT_EQ(tl.async_actions.size(), 1u);
}

TEST_F(Timeline, PurgeKeepsTheCurrentAction)
{
    tl.add_action(std::make_unique<Probe>(log, "now"));
    tl.add_action(std::make_unique<Probe>(log, "later"));
    tl.add_action(std::make_unique<Probe>(log, "beside"), true);
    // Makes "now" the current action; before this it is still in the queue that purge empties.
    tl.update(game);
    tl.purge();
    EXPECT_TRUE(tl.current_action);
    EXPECT_TRUE(tl.actions.empty());
    EXPECT_TRUE(tl.async_actions.empty());
}

} // namespace
