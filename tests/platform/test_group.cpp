/*
 * Exercises sprites and the groups that hold them: member order, changes made during iteration,
 * ownership and drawing. Groups own their sprites through shared pointers, and a sprite knows
 * which groups it is in, so kill() can remove it from all of them and a destroyed group can unlink
 * it.
 */
#include "platform/Group.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records each update as name plus step, so "a" at step 1 logs "a1". The log comes by reference so
// that all members of a group write to the same vector.
struct Tagged : plat::Sprite {
    explicit Tagged(std::string n) : name(std::move(n)) {}
    void update(std::vector<std::string>& log, int step) { log.push_back(name + std::to_string(step)); }
    std::string name;
};

std::vector<std::string> names(const plat::Group<Tagged>& g)
{
    std::vector<std::string> out;
    for (const auto& s : g.sprites())
        out.push_back(s->name);
    return out;
}

TEST(Group, KeepsInsertionOrderAndHoldsAMemberOnce)
{
    plat::Group<Tagged> g;
    auto a = std::make_shared<Tagged>("a");
    auto b = std::make_shared<Tagged>("b");
    EXPECT_TRUE(g.add(b));
    EXPECT_TRUE(g.add(a));
    EXPECT_FALSE(g.add(b));
    EXPECT_EQ(names(g), (std::vector<std::string>{"b", "a"}));
    // The refused add must not leave a second link on the sprite's side either.
    EXPECT_EQ(b->groups().size(), 1u);
}

TEST(Group, UpdateRunsOverASnapshotWhileMembersAreKilledOrAdded)
{
    plat::Group<Tagged> g;
    auto a = std::make_shared<Tagged>("a");
    auto b = std::make_shared<Tagged>("b");
    g.add(a);
    g.add(b);
    auto late = std::make_shared<Tagged>("late");
    std::vector<std::string> log;
    // sprites() is called once, before the first pass, so the loop runs for a and b only. The
    // second pass repeats the kill and the add, which then change nothing.
    for (const auto& s : g.sprites()) {
        s->update(log, 1);
        b->kill();   // removed during the iteration: the snapshot still visits it
        g.add(late); // added during it: not visited, and added once
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(names(g), (std::vector<std::string>{"a", "late"}));
    log.clear();
    g.update(log, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "late2"}));
}

TEST(Group, KillRemovesFromEveryGroupAndTheSpriteSurvivesWhileNamed)
{
    auto g1 = std::make_unique<plat::Group<Tagged>>();
    plat::Group<Tagged> g2;
    std::weak_ptr<Tagged> watch;
    {
        auto s = std::make_shared<Tagged>("s");
        watch = s;
        g1->add(s);
        g2.add(s);
    }
    auto held = watch.lock(); // as a queued event would hold it
    held->kill();
    EXPECT_TRUE(g1->empty());
    EXPECT_TRUE(g2.empty());
    // alive() tells whether the sprite is still in a group, not whether the object exists: held
    // still owns it here.
    EXPECT_FALSE(held->alive());
    EXPECT_EQ(held->name, "s");
    held.reset();
    EXPECT_TRUE(watch.expired()); // nobody owns it any more

    // A sprite owned only by its groups survives its own kill() call until the call returns.
    auto only = std::make_shared<Tagged>("only");
    g2.add(only);
    g1->add(only);
    std::weak_ptr<Tagged> w = only;
    only.reset();
    // Once both groups let go, the temporary from lock() is the last owner, so the sprite is
    // destroyed at the end of this statement.
    w.lock()->kill();
    EXPECT_TRUE(w.expired());

    // A destroyed group unlinks its members.
    auto m = std::make_shared<Tagged>("m");
    g1->add(m);
    g1.reset();
    EXPECT_FALSE(m->alive());
}

TEST(Group, DrawsVisibleMembersInOrderAtTheirRectangles)
{
    plat::Group<plat::Sprite> g;
    auto red = std::make_shared<plat::Sprite>();
    red->set_image(plat::Surface(2, 2, true));
    red->image().fill({255, 0, 0, 255});
    red->rect = plat::Rect(0, 0, 2, 2);
    auto blue = std::make_shared<plat::Sprite>();
    blue->set_image(plat::Surface(2, 2, true));
    blue->image().fill({0, 0, 255, 255});
    // Red covers columns 0 and 1, blue covers 1 and 2. They overlap in column 1, which shows the
    // drawing order, and column 3 belongs to neither.
    blue->rect = plat::Rect(1, 0, 2, 2);
    auto hidden = std::make_shared<plat::Sprite>();
    hidden->set_image(plat::Surface(4, 4, true));
    hidden->image().fill({0, 255, 0, 255});
    hidden->visible = false;
    g.add(red);
    g.add(blue);
    g.add(hidden);

    plat::Surface target(4, 2, true);
    g.draw(target);
    EXPECT_EQ(target.get_at(0, 0), (plat::Color{255, 0, 0, 255}));
    EXPECT_EQ(target.get_at(1, 0), (plat::Color{0, 0, 255, 255})); // later member on top
    EXPECT_EQ(target.get_at(3, 1).a, 0);                             // the hidden one drew nothing
}

} // namespace
