#include "game_manager/Verify.hpp"

#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "platform/Events.hpp"
#include "platform/Sources.hpp"
#include "game/constant.hpp"

#include <memory>

namespace {

std::string result_text(const std::optional<std::pair<std::string, std::string>>& result)
{
    return result ? result->first + " beating " + result->second : std::string("no result");
}

} // namespace

Verified verify_replay(const Replay& replay)
{
    auto recording = std::make_shared<const Replay>(replay);
    // The match's own events travel through the program's queue: none of another match may be found
    // there, and none of this one is left behind, however the check ends.
    struct FlushedQueue {
        FlushedQueue() { plat::flush_events(); }
        ~FlushedQueue() { plat::flush_events(); }
    } flushed;
    Game game;
    plat::rng().seed(replay.seed);
    game.partie = std::make_unique<Partie>();
    Partie& match = *game.partie;
    match.add_sides(replay.team1, replay.team2);
    match.play_back(recording);

    Verified out;
    const std::optional<std::pair<std::string, std::string>> recorded =
        replay.winner.empty() ? std::nullopt : std::optional(std::pair{replay.winner, replay.loser});
    bool ended = false;
    try {
        for (const FrameInput& input : replay.frames) {
            ++out.frames;
            match.step(game, input);
        }
    } catch (const EndPartie& end) {
        ended = true;
        out.result = end.result;
    }
    out.final_hash = match.state_hash();
    out.hashes_checked = std::min(replay.hashes.size(), out.frames / Replay::hash_every);
    game.partie.reset();

    const int second = static_cast<int>(out.frames / Replay::hash_every) + 1;
    // A match left before its end (the pause key, a closed window) has no result and may end with
    // its recording; one with a result ends in the recording's last frame, with that result.
    const bool ends_as_recorded = ended ? out.frames == replay.frames.size() && out.result == recorded : !recorded;
    if (!ends_as_recorded)
        throw ReplayDesync(second, "the match ends at frame " + std::to_string(out.frames) + " with " +
                                       (ended ? result_text(out.result) : std::string("no end yet")) +
                                       ", the recording at frame " + std::to_string(replay.frames.size()) +
                                       " with " + result_text(recorded));
    return out;
}
