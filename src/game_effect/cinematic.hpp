#pragma once
// The match's phases as timeline actions: one synchronous action runs at a time (a turn, the
// transition after it, a respawn), asynchronous ones (the kraken of a death) run beside it. Actions
// are stepped once per frame, may be timed, are set up on their first step and cleaned when they
// end, and end by throwing EndAction. Links keep the match going: an ending Turn queues a
// TurnTransition and the reverse. The timeline owns its actions.
#include "values/Vec2.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

class Game;
class Partie;
class Player;
class sprite_sheet;

class Action {
public:
    explicit Action(std::optional<std::uint32_t> duration = std::nullopt) : duration(duration) {}
    virtual ~Action() = default;

    // One step: set-up on the first call, the countdown, EndAction when time is up, then step().
    void update(Game& game);
    virtual void setup(Game&) {}
    virtual void clean(Game&) {}
    // The action's own work in each frame.
    virtual void step(Game&) {}
    bool started() const { return started_; }

    std::optional<std::uint32_t> duration;
    // Remaining milliseconds, recomputed at every step (1 for an action without duration).
    long long time = 0;
    std::uint32_t _start_time = 0;

private:
    bool set_up_ = false;
    bool started_ = false;
};

class timeline {
public:
    using Factory = std::function<std::unique_ptr<Action>(Game&)>;

    void add_action(std::unique_ptr<Action> action, bool asyncron = false);
    // Inserts at `index`, or appends when the queue is shorter.
    void add_next(std::unique_ptr<Action> action, std::size_t index = 0);
    void update(Game& game);
    // Ends the current action at once; with a type, only when the current action is exactly of it.
    void next(Game& game, std::optional<std::type_index> _type = std::nullopt);
    // Empties the queue and the asynchronous actions; the current action keeps running.
    void purge();
    template <class From, class To>
    void add_link()
    {
        action_links[typeid(From)] = [](Game& game) -> std::unique_ptr<Action> { return std::make_unique<To>(game); };
    }
    std::optional<std::type_index> current_action_type() const;

    std::deque<std::unique_ptr<Action>> actions;
    std::vector<std::unique_ptr<Action>> async_actions;
    std::unique_ptr<Action> current_action;
    std::map<std::type_index, Factory> action_links;

private:
    void end_current(Game& game);
};

// One character's turn: at most turn_length ms, held at the full length until its first key press.
class Turn final : public Action {
public:
    explicit Turn(Game& game);
    explicit Turn(Partie& partie);
    void setup(Game& game) override;
    void step(Game& game) override;
    void clean(Game& game) override;
    std::shared_ptr<Player> player;
};

// Waits for the playfield to come to rest (or the end-turn key) before the next turn.
class TurnTransition final : public Action {
public:
    explicit TurnTransition(Game& game);
    void step(Game& game) override;
    void clean(Game& game) override;
    std::shared_ptr<Player> player;
    std::map<std::string, std::pair<int, int>> state;
    int check = 0;
};

// The kraken rising from the sea where a character fell, with bubbles; asynchronous.
class Death final : public Action {
public:
    explicit Death(std::shared_ptr<Player> player, std::uint32_t duration = 1500);
    void setup(Game& game) override;
    void step(Game& game) override;
    std::shared_ptr<Player> player;
};

// The fallen character placed again from the top of the map by its player.
class Respawn final : public Action {
public:
    explicit Respawn(std::shared_ptr<Player> player, std::uint32_t duration = 10000);
    void setup(Game& game) override;
    void step(Game& game) override;
    void clean(Game& game) override;
    std::shared_ptr<Player> player;
    bool interract_up = false;
};
