#pragma once
// Definitions the whole game shares: the root directory, the custom events and their payloads,
// the team table and the two exceptions that end an action or a match.
#include "platform/Events.hpp"
#include "platform/Rect.hpp"

#include <SDL2/SDL_events.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Player;
class WEAPON;

// The game's root: the folder that holds assets/ and data/ (the executable's folder by default).
extern std::filesystem::path PATH;
std::filesystem::path default_root();

// Custom event types: SDL's first user event number plus a fixed offset.
inline constexpr Uint32 CHARGING = SDL_USEREVENT + 1;
inline constexpr Uint32 DEATH = SDL_USEREVENT + 2;
inline constexpr Uint32 IMPACT = SDL_USEREVENT + 3;
inline constexpr Uint32 ENDTURN = SDL_USEREVENT + 4;
inline constexpr Uint32 GRAVITY = SDL_USEREVENT + 5;
inline constexpr Uint32 INTERACT = SDL_USEREVENT + 6;
inline constexpr Uint32 ENDMUSIC = SDL_USEREVENT + 7; // reserved, never posted

// Payloads name game objects by shared reference: a queued event keeps what it names alive.
struct ChargingEvent final : plat::EventPayload {
    std::shared_ptr<WEAPON> weapon;
    double value = 0.1;
};

struct DeathEvent final : plat::EventPayload {
    std::shared_ptr<Player> player;
};

struct ImpactEvent final : plat::EventPayload {
    double x = 0;
    double y = 0;
    double radius = 0;
    double multiplicator_repulsion = 0;
    double damage = 0;
    bool friendly_fire = false;
    bool player_cancel = false;
};

struct EndTurnEvent final : plat::EventPayload {
    std::shared_ptr<Player> player; // may be empty
};

struct GravityEvent final : plat::EventPayload {
    double serialized = 0;
};

struct InteractEvent final : plat::EventPayload {
    plat::Rect rect;
    std::shared_ptr<Player> player;
};

// Ends the current timeline action; caught by the timeline.
struct EndAction {};

// Ends a match: without teams back to the main menu, with (winner, loser) to the end screen.
struct EndPartie {
    EndPartie() = default;
    EndPartie(std::string winner_, std::string loser_) : result(std::pair{std::move(winner_), std::move(loser_)}) {}
    std::optional<std::pair<std::string, std::string>> result;
};

// The person at this program leaves a match played online (the pause key).
struct LeaveMatch {};

struct FrameSize {
    int w = 0;
    int h = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

struct Pivot {
    double x = 0.5;
    double y = 0.5;
};

// The loser's sheet on the end screen: frame size, and how far (in 8x pixels) the figure sinks.
struct LosedSheet {
    int w = 0;
    int h = 0;
    int sink = 0;
};

// One playable team.
struct Team {
    std::string name;
    FrameSize idle, run, jump, fall, ground, emote;
    LosedSheet losed;
    double speed_factor = 1;
    Pivot launcher_pivot, melee_pivot, auto_pivot;

    // The frame size of the sheet assets/perso/{key}/{animation}.png; throws std::out_of_range otherwise.
    FrameSize frame(std::string_view animation) const;
};

// The four teams by team key, perso_1 to perso_4.
extern const std::map<std::string, Team, std::less<>> TEAM;
