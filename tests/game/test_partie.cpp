/*
 * Runs a match frame by frame and checks how turns, transitions, deaths, respawns and the end of
 * the match follow one another. A test usually lets a first frame start the first turn, then posts
 * events, presses keys or edits characters directly, and runs more frames, because the effects
 * appear when a frame handles them. The timeline carries the order: one current action, a queue of
 * actions behind it and asynchronous ones that run beside it. Later tests add the looping sounds
 * of weapons and a variant in which the characters first come to rest, so that single steps can be
 * counted.
 */
#include "partie_fixture.hpp"

namespace {

TEST_F(Match, TheFirstFrameStartsTheFirstTurnWhoseClockWaitsForAKey)
{
    frame();
    ASSERT_TRUE(current_is(typeid(Turn)));
    // The cast relies on the assertion above, which has checked the exact type of the current
    // action.
    EXPECT_EQ(static_cast<Turn&>(*match().timeline.current_action).player->name, "j1.1");
    EXPECT_TRUE(hud_seconds("16"));
    // Thirty frames of 100 ms make three seconds, enough for a running clock to fall below 15.
    for (int i = 0; i < 30; ++i)
        frame(100);
    EXPECT_TRUE(hud_seconds("15")) << "the clock ran before the first key press";
    EXPECT_FALSE(player("j1.1")->lock);
    EXPECT_TRUE(player("j2.1")->lock);
}

TEST_F(Match, EndTurnEndsATurnButNotATransition)
{
    frame();
    plat::post_event(ENDTURN);
    frame();
    // The frame that ends the turn may leave no current action, with the transition still queued;
    // the next frame then makes it current.
    ASSERT_TRUE(current_is(typeid(TurnTransition)) || match().timeline.current_action == nullptr);
    frame();
    ASSERT_TRUE(current_is(typeid(TurnTransition)));
    // The same event that ended the turn is sent again, and the transition must outlast it.
    plat::post_event(ENDTURN);
    frame();
    EXPECT_TRUE(current_is(typeid(TurnTransition)));
    EXPECT_EQ(match().last_players[-1]->name, "j1.1") << "the turn rotated its character to the back";
}

TEST_F(Match, ADeathWithASpareLifeRunsTheKrakenBesideAndQueuesTheRespawn)
{
    frame();
    const auto victim = player("j2.1");
    victim->rect.y = 600; // down near the shore, where the kraken can be seen
    post_death(victim);
    frame();
    // The two consequences go to different places: the kraken runs at once beside the turn, while
    // the respawn waits in the queue until the current action is over.
    EXPECT_EQ(match().timeline.async_actions.size(), 1u);
    ASSERT_FALSE(match().timeline.actions.empty());
    EXPECT_NE(dynamic_cast<Respawn*>(match().timeline.actions.front().get()), nullptr);
    EXPECT_TRUE(current_is(typeid(Turn))) << "the current phase goes on";
    EXPECT_DOUBLE_EQ(match().map->water_target, match().map->rect.h - 30);
}

TEST_F(Match, FallingInTheSeaDuringItsOwnTurnTransitionFirstThenRespawnThenTheNextTurn)
{
    frame();
    const auto active = player("j1.1");
    active->rect.y = 820; // its feet in the water
    frame();              // it falls out of play and its turn ends
    EXPECT_FALSE(active->visible);
    // The turn is over in the frame of the fall, but the death is an event handled one frame
    // later. That delay puts the transition ahead of the respawn in the queue.
    EXPECT_FALSE(current_is(typeid(Turn)));
    frame(); // DEATH handled: the kraken beside, the respawn behind the queued transition
    EXPECT_EQ(match().timeline.async_actions.size(), 1u);
    ASSERT_TRUE(current_is(typeid(TurnTransition)));
    ASSERT_EQ(match().timeline.actions.size(), 1u);
    EXPECT_NE(dynamic_cast<Respawn*>(match().timeline.actions.front().get()), nullptr);
    // The transition waits for the kraken (1.5 s), then the respawn runs before the next turn.
    std::vector<std::string> phases;
    // A phase is recorded when it differs from the last one, so a phase lasting many frames
    // appears once. Frames without a current action give an empty name and are skipped. The limit
    // of 400 ends the loop if a phase does not come.
    for (int i = 0; i < 400 && phases.size() < 3; ++i) {
        frame();
        const auto type = match().timeline.current_action_type();
        const std::string name = !type ? "" : *type == typeid(Respawn) ? "respawn" : *type == typeid(Turn) ? "turn" : "transition";
        if (!name.empty() && (phases.empty() || phases.back() != name))
            phases.push_back(name);
        // The key goes down once the respawn is already current, since a press held from before it
        // does not confirm.
        if (name == "respawn")
            keys.press(SDL_GetScancodeFromKey(Keyboard::interact.key)); // confirm at once
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"transition", "respawn", "turn"}));
}

TEST_F(Match, AFinalDeathRemovesTheCharacterAndUpdatesThePresence)
{
    frame();
    const auto victim = player("j2.1");
    // With no spare life left, the death removes the character instead of queuing a respawn.
    victim->life = 0;
    post_death(victim);
    frame();
    EXPECT_EQ(player("j2.1"), nullptr);
    // The presence counts the characters left on both sides: two against one after this death.
    EXPECT_EQ(presence.details.get(), "in game : 2 - 1");
    EXPECT_FALSE(ended);
}

TEST_F(Match, HoldingPauseEndsTheMatchWithoutAResult)
{
    frame();
    keys.press(SDL_GetScancodeFromKey(Keyboard::pause.key));
    frame();
    ASSERT_TRUE(ended);
    // The match is over but names no winner, so the result stays empty although the end itself is
    // reported.
    EXPECT_FALSE(ended->result);
}

TEST_F(Match, SideOneEmptyEndsAtOnceSideTwoEmptyWaitsForTheTransition)
{
    // Side 2 loses its last character during a transition: the end waits for the transition's end.
    frame();
    plat::post_event(ENDTURN);
    frame();
    frame();
    ASSERT_TRUE(current_is(typeid(TurnTransition)));
    // The characters are removed directly, without a death event, so no kraken or respawn mixes
    // with the transition.
    player("j2.1")->kill();
    player("j2.2")->kill();
    frame();
    EXPECT_FALSE(ended) << "ended during the transition";
    // With the end-turn key held, the transition must finish within five frames, and the end of
    // the match with it.
    keys.press(SDL_GetScancodeFromKey(Keyboard::end_turn.key));
    for (int i = 0; i < 5 && !ended; ++i)
        frame();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(ended->result);
    // The winner comes first in the result and the loser second.
    EXPECT_EQ(ended->result->first, "perso_1");
    EXPECT_EQ(ended->result->second, "perso_2");
}

// Side 1 losing its last character ends the match in that frame, during a turn as during a
// transition.
class SideOneEmpty : public Match, public ::testing::WithParamInterface<bool> {};

TEST_P(SideOneEmpty, EndsTheMatchInTheSameFrame)
{
    frame();
    // The parameter picks the phase: false leaves the first turn running, true ends it so that the
    // removal happens in a transition.
    if (GetParam()) {
        plat::post_event(ENDTURN);
        frame();
        ASSERT_TRUE(current_is(typeid(TurnTransition)));
    }
    player("j1.1")->kill();
    player("j1.2")->kill();
    frame();
    // Both levels are checked together because the next lines read through them.
    ASSERT_TRUE(ended && ended->result);
    EXPECT_EQ(ended->result->first, "perso_2");
    EXPECT_EQ(ended->result->second, "perso_1");
}

// The names replace the numeric suffixes of the two cases, so a failure tells which phase it
// happened in.
INSTANTIATE_TEST_SUITE_P(Phases, SideOneEmpty, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DuringATransition" : "DuringATurn"; });

TEST_F(Match, BothSidesEmptyInOneFrameGoBackToTheMenu)
{
    frame();
    for (const auto& p : match().players())
        p->kill();
    frame();
    ASSERT_TRUE(ended);
    // With nobody left on either side there is no winner to name, so the result is empty, as after
    // a pause.
    EXPECT_FALSE(ended->result);
}

TEST_F(Match, AChainsawImpactNearAWaitingCharacterCarvesNothingAProjectileOneDoes)
{
    const auto waiting = player("j2.1");
    // The character starts in the air; its position has to be settled before an impact can be
    // placed under its feet.
    for (int i = 0; i < 300 && !waiting->grounded; ++i)
        frame();
    ASSERT_TRUE(waiting->grounded);
    const auto c = waiting->rect.center();
    // The chainsaw comes first because it should leave the ground as it is, whereas the
    // projectile's crater changes what the character stands on.
    for (const bool chainsaw : {true, false}) {
        const long long solid = match().map->mask.count();
        // Five pixels under the feet puts the impact in solid ground, so an unchanged count means
        // that the cut was held back and not that there was nothing to cut.
        post_impact(c.x, waiting->rect.bottom() + 5, chainsaw);
        frame();
        if (chainsaw)
            EXPECT_EQ(match().map->mask.count(), solid);
        else
            EXPECT_LT(match().map->mask.count(), solid);
        EXPECT_GT(waiting->life_multiplicator, 0) << "the waiting character still receives it";
    }
}

TEST_F(Match, ARespawnStaysInItsBandNeedsANewPressAndShiftsOutOfOverlap)
{
    frame();
    const auto victim = player("j2.1");
    const auto interact = SDL_GetScancodeFromKey(Keyboard::interact.key);
    const auto left = SDL_GetScancodeFromKey(Keyboard::left.key);
    keys.press(interact); // held when the respawn starts
    auto respawn = std::make_unique<Respawn>(victim);
    // Ownership moves to the timeline below, so this reference is good for as long as the respawn
    // is in it. It is last used before the respawn is confirmed.
    Respawn& r = *respawn;
    victim->visible = false;
    // Both the running turn and the queue are cleared, so the respawn is the next action to start.
    match().timeline.current_action.reset();
    match().timeline.actions.clear();
    match().timeline.add_action(std::move(respawn));
    keys.press(left);
    // Twenty frames with the left key held push the character against the limit of the band, where
    // it has to stop at 100.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(current_is(typeid(Respawn))) << "a press held from before does not confirm";
    EXPECT_EQ(victim->rect.x, 100) << "the band's left edge";
    EXPECT_TRUE(victim->phatom);
    keys.release(interact);
    keys.release(left);
    frame();
    // The respawn has now seen the key released, and from here a new press counts as a
    // confirmation.
    EXPECT_TRUE(r.interract_up);
    // Drop it into the ground, then confirm: it moves right to the first free place.
    victim->rect.y = 470;
    const int before = victim->rect.x;
    keys.press(interact);
    frame();
    EXPECT_FALSE(current_is(typeid(Respawn)));
    // Coming back uses up the spare life, so the next death would be final.
    EXPECT_EQ(victim->life, 0);
    EXPECT_FALSE(victim->phatom);
    EXPECT_GE(victim->rect.x, before);
    // The mask is tested at the final position: the shift must have gone on until no solid pixel
    // of the map touches the character.
    EXPECT_FALSE(victim->body_mask.collide({double(victim->rect.x), double(victim->rect.y)}, *match().map));
}

TEST_F(Match, TheSceneShowsEveryCraterFromTheNextFrameOn)
{
    frame();
    Map& map = *match().map;
    int y = 0;
    // Walks down column 700 to the first solid pixel, which is the surface of the ground there.
    while (y < map.rect.h && !map.mask.get_at(700, y))
        ++y;
    // The point examined must lie above the water, which could otherwise colour the hole.
    ASSERT_LT(y + 10, map.water_level);
    const plat::Point inside{700, y + 6};
    const plat::Color ground = map.image().get_at(inside.x, inside.y);
    EXPECT_EQ(Camera::_off_screen.get_at(inside.x, inside.y), ground);
    // The point is 6 pixels below the surface and the crater is centred on it with a radius of 12,
    // so it lies well inside the hole.
    map.add_damage(inside.x, inside.y, 12);
    frame();
    EXPECT_NE(Camera::_off_screen.get_at(inside.x, inside.y), ground);
    EXPECT_EQ(Camera::_off_screen.get_at(inside.x, inside.y).a, 0) << "nothing behind the hole there";
}

} // namespace

namespace {

// The weapon in hand of a character, chosen as the wheel would.
void hold(Player& p, int slot)
{
    inventory& hands = *p.weapon_manager;
    hands.index = slot;
    // The index and the weapon pointer are stored separately and must agree, so both are set. The
    // slot has to be a valid place in the list, as the access is not checked.
    hands.current_weapon = hands.weapon_list[static_cast<std::size_t>(slot)];
}

TEST_F(Match, AChainsawIdlingInTheHandsOfACharacterThatDrownsForGoodFallsSilent)
{
    // Channels that already loop are noted first, so the test compares with them instead of
    // expecting silence.
    const auto before = MixeurAudio::looping_channels();
    const auto active = player("j1.1");
    hold(*active, 2);
    frame();
    ASSERT_EQ(MixeurAudio::looping_channels().size(), before.size() + 1) << "the idle loop plays in its turn";
    // Without a spare life, drowning removes the character for good instead of bringing it back
    // with its weapon.
    active->life = 0;
    active->rect.y = 820; // into the sea, during its own turn
    frame();
    frame(); // its DEATH takes it out of the match
    ASSERT_EQ(player("j1.1"), nullptr);
    EXPECT_EQ(MixeurAudio::looping_channels(), before);
    // More frames follow to show that nothing starts the loop again once its owner is gone.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(MixeurAudio::looping_channels(), before);
}

TEST_F(Match, ALauncherChargingInTheHandsOfACharacterRemovedForGoodFallsSilent)
{
    const auto before = MixeurAudio::looping_channels();
    const auto active = player("j1.1");
    hold(*active, 1);
    frame();
    // A turn keeps its character's input locked until a first key press; this tap uses it up, so
    // the next key can start the charge.
    tap_key(Keyboard::left.key); // the first press of the turn
    keys.press(SDL_GetScancodeFromKey(Keyboard::interact.key));
    // The loop may take some frames to start, so the wait ends as soon as one more channel is
    // looping, or after five frames.
    for (int i = 0; i < 5 && MixeurAudio::looping_channels().size() == before.size(); ++i)
        frame();
    ASSERT_EQ(MixeurAudio::looping_channels().size(), before.size() + 1) << "the charging loop plays";
    active->life = 0;
    post_death(active); // mid-charge, its next charging step still queued
    frame();
    ASSERT_EQ(player("j1.1"), nullptr);
    EXPECT_EQ(MixeurAudio::looping_channels(), before);
    keys.release_all();
    // These frames let the charging step that was still queued come through; it must not bring the
    // sound back.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(MixeurAudio::looping_channels(), before);
}

} // namespace

namespace {

// Every character rests on the ground under its checkpoint: nothing moves any more.
class StillMatch : public Match {
protected:
    void settle()
    {
        for (const auto& p : match().players())
            stand_on_ground(*p);
        std::vector<plat::Point> last;
        // Three comparisons in a row must find the same positions. The first compares with an
        // empty list and cannot match, so at least four frames run; a character that pauses for
        // one frame does not end the wait.
        for (int i = 0, unchanged = 0; i < 200 && unchanged < 3; ++i) {
            frame();
            std::vector<plat::Point> now;
            for (const auto& p : match().players())
                now.push_back(p->rect.topleft());
            unchanged = now == last ? unchanged + 1 : 0;
            last = now;
        }
    }
    // The first turn ends on the end-turn event: the transition takes its first step in that frame.
    void end_first_turn()
    {
        plat::post_event(ENDTURN);
        frame();
        ASSERT_TRUE(current_is(typeid(TurnTransition)));
    }
};

TEST_F(StillMatch, AChainsawCutCarvesBesideTheActiveCharacterAndOutsideTheReachOfAWaitingOne)
{
    settle();
    // A waiting character cancels the cut when the blade is closer to its centre than the radius
    // plus half its width: 35 + 24 // 2 for perso_1, 35 + 42 // 2 for perso_2.
    const struct {
        // The limits are 35 + 12 = 47 for j1.2 and 35 + 21 = 56 for j2.1. At 46 and 55 the cut is
        // cancelled, and at exactly 47 and 56 it goes through, so the comparison is strict. Both
        // sides of a character are tried through the sign.
        const char* near;
        double dx;
        bool carves;
    } cases[] = {
        {"j1.1", 10, true}, // the active character never holds the blade back
        {"j1.2", 35 + 12 - 1, false},
        {"j1.2", -(35 + 12), true},
        {"j2.1", -(35 + 21 - 1), false},
        {"j2.1", 35 + 21, true},
    };
    for (const auto& c : cases) {
        const auto p = player(c.near);
        // The blade is level with the character's centre, so the distance between them is exactly
        // dx.
        const double x = p->rect.centerx() + c.dx, y = p->rect.centery();
        // Without solid ground in the radius the count would stay the same for the wrong reason.
        ASSERT_GT(solid_within(x, y, 35), 0) << c.near << " " << c.dx << ": no ground to cut";
        // Earlier cuts remain in the map, so the count is taken anew for each case.
        const long long solid = match().map->mask.count();
        post_impact(x, y, true);
        frame();
        EXPECT_EQ(match().map->mask.count() < solid, c.carves) << c.near << " " << c.dx;
    }
}

TEST_F(StillMatch, ATransitionEndsAtItsFourthStepWhenNothingMoves)
{
    settle();
    end_first_turn(); // its first step only records where everything is
    std::vector<bool> still_current;
    // These frames are steps two, three and four: the transition is still there after the first
    // two and gone after the last.
    for (int i = 0; i < 3; ++i) {
        frame();
        still_current.push_back(current_is(typeid(TurnTransition)));
    }
    EXPECT_EQ(still_current, (std::vector<bool>{true, true, false}));
}

TEST_F(StillMatch, ATransitionWaitsForTheKrakenThenEndsAtItsThirdStillStep)
{
    settle();
    end_first_turn();
    const auto victim = player("j2.2");
    victim->rect.y += 5; // sunk into the ground, where the kraken rises
    post_death(victim);
    frame();
    ASSERT_EQ(match().timeline.async_actions.size(), 1u) << "no kraken";
    int frames = 0;
    // Frames of 50 ms make the kraken last about thirty of them; the limit of 100 allows five
    // seconds before giving up.
    while (!match().timeline.async_actions.empty() && frames < 100) {
        ASSERT_TRUE(current_is(typeid(TurnTransition))) << "ended during the kraken, frame " << frames;
        frame(50);
        ++frames;
    }
    // The kraken takes 1.5 s; one frame of 50 ms is allowed for, as it was already under way when
    // the count began.
    EXPECT_GE(frames * 50, 1500 - 50);
    std::vector<bool> still_current;
    for (int i = 0; i < 3; ++i) {
        // The state is read before each step and once more after the loop. Three still steps are
        // enough here, against four in the previous test, because the positions were recorded
        // during the kraken.
        still_current.push_back(current_is(typeid(TurnTransition)));
        frame();
    }
    still_current.push_back(current_is(typeid(TurnTransition)));
    EXPECT_EQ(still_current, (std::vector<bool>{true, true, true, false}));
}

TEST_F(Match, OnlyAKeyPressOfTheActiveCharacterStartsItsTurnsClock)
{
    frame();
    const auto active = player("j1.1");
    const auto waiting = player("j2.1");
    ASSERT_TRUE(active->input_lock);
    // The key press comes last because the lock does not close again: placed earlier, it would
    // spoil the cases that expect it closed.
    const struct {
        Uint32 type;
        bool unlocks;
    } cases[] = {{SDL_KEYUP, false}, {SDL_MOUSEBUTTONDOWN, false}, {SDL_KEYDOWN, true}};
    for (const auto& c : cases) {
        SDL_Event e{};
        e.type = c.type;
        e.key.keysym.sym = SDLK_a;
        // SDL copies the event into its queue, so the local one may go out of scope.
        SDL_PushEvent(&e);
        frame();
        EXPECT_EQ(active->input_lock, !c.unlocks) << c.type;
        EXPECT_TRUE(waiting->input_lock) << "a waiting character took the press";
    }
    // Two seconds bring the display to 14, whereas it stays at 15 for as long as no key is
    // pressed.
    for (int i = 0; i < 20; ++i)
        frame(100);
    EXPECT_TRUE(hud_seconds("14")) << "the clock runs from the press on";
}

TEST_F(Match, ACharacterMoreThan2500PixelsFromTheMapsCentreIsOutOfPlay)
{
    frame();
    const auto waiting = player("j2.1");
    const Map& map = *match().map;
    const plat::Point centre = map.rect.center();
    // The distance is measured in a straight line and the limit belongs to the field: 700 and 2400
    // give the square root of 490000 + 5760000, exactly 2500, which is still in play, while 2501
    // is out.
    const struct {
        int x, y;
        bool in_play;
    } cases[] = {
        {centre.x, centre.y - 2500, true},
        {centre.x + 700, centre.y - 2400, true}, // exactly 2500 away, on a slant
        {centre.x, centre.y - 2501, false},
    };
    for (const auto& c : cases) {
        waiting->rect.x = c.x;
        waiting->rect.y = c.y;
        // Speed gained by falling in the previous case would move the character off the exact
        // distance, and the flag is set again so that each case decides it afresh.
        waiting->inertia = {};
        waiting->visible = true;
        frame();
        EXPECT_EQ(waiting->visible, c.in_play) << c.x << "," << c.y;
    }
}

} // namespace
