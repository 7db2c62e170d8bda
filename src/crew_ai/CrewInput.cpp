/*
 * Routes each frame to the crew's turn play or its between-turns wait, leaving the side's input
 * empty when neither applies.
 */
#include "crew_ai/CrewInput.hpp"

#include "crew_ai/Crew.hpp"
#include "game_effect/cinematic.hpp"
#include "game_manager/Partie.hpp"

CrewInput::CrewInput(std::unique_ptr<Crew> crew) : crew_(std::move(crew)) {}

// Defined here because the header only forward-declares Crew, and unique_ptr needs the complete
// type to delete it.
CrewInput::~CrewInput() = default;

void CrewInput::fill(const FrameContext& frame, SideInput& out)
{
    out = {};
    const Partie& match = frame.match;
    const auto [character, respawning] = match.controlled();
    if (character) {
        if (side_of_name(character->name) == frame.side)
            crew_->act(match, *character, respawning, frame.frame, out);
        // Also reached for another side's character, so the input stays cleared.
        return;
    }
    // With a person at the keyboard, the person ends such a wait.
    if (match.at_keyboard(0) || match.at_keyboard(1))
        return;
    // The cast gives null both for no current action and for one of another type.
    if (const auto* wait = dynamic_cast<const TurnTransition*>(match.timeline.current_action.get());
        wait && wait->player && side_of_name(wait->player->name) == frame.side)
        crew_->between_turns(frame.frame, out);
}
