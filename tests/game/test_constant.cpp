/*
 * Pins the game's constant tables and event numbers, so that an edit to one of them shows up as a
 * failing test.
 */
#include "game/constant.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Constant, CustomEventsAreConsecutiveUserEventNumbers)
{
    // The array order is the expected numbering: CHARGING is SDL_USEREVENT + 1 and ENDMUSIC,
    // seventh, is SDL_USEREVENT + 7.
    const Uint32 types[] = {CHARGING, DEATH, IMPACT, ENDTURN, GRAVITY, INTERACT, ENDMUSIC};
    for (Uint32 i = 0; i < 7; ++i)
        EXPECT_EQ(types[i], SDL_USEREVENT + 1 + i);
}

TEST(Constant, TeamTableRowsAndSheetSizes)
{
    // An ASSERT, so a table of another size stops the test before the rows are looked up.
    ASSERT_EQ(TEAM.size(), 4u);
    const struct {
        const char* key;
        const char* name;
        FrameSize idle;
        double speed_factor;
    } rows[] = {{"perso_1", "Captain Clown Nose", {24, 28}, 1},
                {"perso_2", "Crabby", {42, 29}, 0.75},
                {"perso_3", "Fierce Tooth", {24, 28}, 1.25},
                {"perso_4", "Pink Star", {31, 28}, 0.9}};
    for (const auto& r : rows) {
        const Team& t = TEAM.at(r.key);
        EXPECT_EQ(t.name, r.name);
        EXPECT_EQ(t.frame("idle"), r.idle);
        EXPECT_DOUBLE_EQ(t.speed_factor, r.speed_factor);
    }
    EXPECT_DOUBLE_EQ(TEAM.at("perso_3").launcher_pivot.x, 1.0 / 3);
    EXPECT_EQ(TEAM.at("perso_2").frame("losed"), (FrameSize{72, 32}));
    EXPECT_EQ(TEAM.at("perso_2").losed.sink, 3);
    EXPECT_THROW(TEAM.at("perso_1").frame("swim"), std::out_of_range);
}

TEST(Constant, EndPartieCarriesAResultOrNothing)
{
    // A default EndPartie has an empty result, which callers must test before reading the pair.
    EXPECT_FALSE(EndPartie().result);
    const EndPartie won("perso_2", "perso_1");
    ASSERT_TRUE(won.result);
    EXPECT_EQ(won.result->first, "perso_2");
    EXPECT_EQ(won.result->second, "perso_1");
}

} // namespace
