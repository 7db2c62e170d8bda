/*
 * Fills one side's input for a frame, either from the live keyboard and pads or from a recording.
 */
#include "input/InputSource.hpp"

#include "game_manager/Replay.hpp"
#include "game/constant.hpp"

void KeyboardInput::fill(const FrameContext& frame, SideInput& out)
{
    out.controls = Controls::from_keyboard();
    // Merged by OR, so a control counts as held when either device holds it.
    out.controls.held = static_cast<std::uint16_t>(out.controls.held | pads::held(frame.side).held);
    out.keys.clear();
    // A negative side marks an unclaimed pad, whose keys go to whichever side is asking.
    for (const pads::PadKey& pad : frame.pad_keys)
        if (pad.side < 0 || pad.side == frame.side)
            out.keys.push_back(pad.key);
    out.keys.insert(out.keys.end(), frame.keys.begin(), frame.keys.end());
}

ReplayInput::ReplayInput(std::shared_ptr<const Replay> replay, int side) : replay_(std::move(replay)), side_(side) {}

std::optional<FrameTime> ReplayInput::time(std::uint64_t frame)
{
    if (frame >= replay_->frames.size()) {
        // A match left by closing the program ends where its recording does, without a result.
        if (replay_->winner.empty())
            throw EndPartie{};
        throw ReplayError("the recording ends before its match does");
    }
    const FrameInput& f = replay_->frames[static_cast<std::size_t>(frame)];
    return FrameTime{f.tick, f.serialized};
}

// time is called for its throw alone: past the last frame it never returns, so the index below
// stays in range.
void ReplayInput::fill(const FrameContext& frame, SideInput& out)
{
    (void)time(frame.frame);
    out = replay_->frames[static_cast<std::size_t>(frame.frame)].sides[static_cast<std::size_t>(side_)];
}
