/*
 * Steps the match through its phases, one queued action at a time with others running beside it.
 * timeline::update drives Action::update, which sets up, counts down and steps; an EndAction
 * thrown on the way comes back to the timeline, which cleans the action and, for the current one,
 * queues the linked successor. Turn and TurnTransition hand over through last_players: a Turn
 * takes its player from the front and puts it back in clean, and the transition then reads index
 * -1. Clean therefore has to run before the successor is built.
 */
#include "game_effect/cinematic.hpp"

#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/UI.hpp"
#include "game_effect/particule.hpp"
#include "game_manager/Partie.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"
#include "animation/sprite_sheet.hpp"
#include "weapons/Bullet.hpp"
#include "weapons/manager.hpp"

#include "game_manager/MatchClock.hpp"

#include <algorithm>
#include <cmath>

void Action::update(Game& game)
{
    // set_up_ is raised before setup runs, so a setup that throws EndAction is not run a second
    // time; such an action is still cleaned by the timeline.
    if (!set_up_) {
        set_up_ = true;
        setup(game);
    }
    if (duration) {
        const std::uint32_t now = match_clock::now();
        if (!started_) {
            started_ = true;
            _start_time = now;
        }
        // Signed 64-bit arithmetic lets an overrun go below zero instead of wrapping: 1500 ms
        // started at 1000 leave 1100 at 1400 and -100 at 2600.
        time = static_cast<long long>(*duration) - (static_cast<long long>(now) - static_cast<long long>(_start_time));
    } else {
        started_ = true;
        time = 1;
    }
    if (time <= 0)
        throw EndAction{};
    step(game);
}

void timeline::add_action(std::unique_ptr<Action> action, bool asyncron)
{
    if (asyncron)
        async_actions.push_back(std::move(action));
    else
        actions.push_back(std::move(action));
}

void timeline::add_next(std::unique_ptr<Action> action, std::size_t index)
{
    // An index past the end would make an invalid iterator; clamped, index 1 on an empty queue
    // inserts at 0.
    index = std::min(index, actions.size());
    actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(index), std::move(action));
}

void timeline::end_current(Game& game)
{
    // Moved out first, so that current_action is already empty while clean and the factory run,
    // and the object lives until the successor has been made.
    std::unique_ptr<Action> ending = std::move(current_action);
    ending->clean(game);
    const auto link = action_links.find(typeid(*ending));
    if (link != action_links.end())
        actions.push_back(link->second(game));
}

void timeline::update(Game& game)
{
    if (!current_action && !actions.empty()) {
        current_action = std::move(actions.front());
        actions.pop_front();
    }
    if (current_action) {
        try {
            current_action->update(game);
        } catch (const EndAction&) {
            end_current(game);
        }
    }
    // The index moves on only after a normal step: erasing element i shifts the next one into its
    // place.
    for (std::size_t i = 0; i < async_actions.size();) {
        try {
            async_actions[i]->update(game);
            ++i;
        } catch (const EndAction&) {
            std::unique_ptr<Action> ending = std::move(async_actions[i]);
            async_actions.erase(async_actions.begin() + static_cast<std::ptrdiff_t>(i));
            ending->clean(game);
        }
    }
}

void timeline::next(Game& game, std::optional<std::type_index> _type)
{
    if (current_action && (!_type || std::type_index(typeid(*current_action)) == *_type))
        end_current(game);
}

void timeline::purge()
{
    actions.clear();
    async_actions.clear();
}

std::optional<std::type_index> timeline::current_action_type() const
{
    if (!current_action)
        return std::nullopt;
    return std::type_index(typeid(*current_action));
}

// ---- Turn ----------------------------------------------------------------------------------

Turn::Turn(Game& game) : Turn(*game.partie) {}

Turn::Turn(Partie& partie) : Action(partie.turn_length), player(partie.last_players[0]) {}

void Turn::setup(Game& game)
{
    player->input_lock = true;
    player->weapon_manager->visible = true;
    player->weapon_manager->reload();
    for (const auto& p : game.partie->players())
        p->lock = p != player;
}

void Turn::step(Game& game)
{
    // Bodies move first, so a character that vanishes in this very frame ends its turn now and not
    // a frame later.
    game.partie->mobs.update(game);
    if (!player->visible)
        throw EndAction{};
    if (player->input_lock) {
        // Until its first key press the turn's clock stands still.
        _start_time = match_clock::now();
    }
    draw_turn_hud(player->life, player->life_multiplicator, time);
}

void Turn::clean(Game& game)
{
    player->lock = true;
    game.partie->last_players += player;
}

// ---- TurnTransition ------------------------------------------------------------------------

TurnTransition::TurnTransition(Game& game) : player(game.partie->last_players[-1]) {}

void TurnTransition::step(Game& game)
{
    Partie& partie = *game.partie;
    std::map<std::string, std::pair<int, int>> snapshot;
    for (const auto& mob : partie.mobs.sprites()) {
        // Bodies are known by name: characters by theirs, projectiles by their launch time.
        std::string name;
        if (const auto* p = dynamic_cast<const Player*>(mob.get()))
            name = p->name;
        else if (const auto* b = dynamic_cast<const Bullet*>(mob.get()))
            name = b->name;
        snapshot.emplace(name, std::pair{mob->rect.x, mob->rect.y});
    }
    // Rest needs an earlier snapshot and no asynchronous action left. With nothing moving, the
    // first step only fills state, the second and third raise check to 1 and 2, and the fourth
    // ends the wait.
    bool still = !state.empty() && partie.timeline.async_actions.empty();
    // Only bodies present now are compared: a new one counts as movement, one that has gone does
    // not.
    for (const auto& [name, pos] : snapshot) {
        const auto it = state.find(name);
        if (it == state.end() || it->second != pos)
            still = false;
    }
    // Eases by a fixed share of the remaining distance in each step: from a zoom of 2 it asks for
    // 1.95, and from there for 1.9025.
    Camera::Update(Camera::x + (0 - Camera::x) * 0.0005, Camera::y + (0 - Camera::y) * 0.0005,
                   Camera::zoom + (1 - Camera::zoom) * 0.05);
    if (partie.input().either_holds(Control::end_turn) || (still && check > 1))
        throw EndAction{};
    state = std::move(snapshot);
    partie.mobs.update(game);
    check = still ? check + 1 : 0;
}

// The weapon shown by Turn::setup stays in view through the wait and is hidden here.
void TurnTransition::clean(Game&) { player->weapon_manager->visible = false; }

// ---- Death and Respawn ---------------------------------------------------------------------

Death::Death(std::shared_ptr<Player> player_, std::uint32_t duration) : Action(duration), player(std::move(player_)) {}

void Death::setup(Game& game)
{
    const Map& map = *game.partie->map;
    auto kraken = std::make_shared<sprite_sheet>(PATH / "assets" / "kraken" / "idle1.png", 28, 33);
    // Scaled to fill the water's depth but never under 99 pixels: 165 pixels of depth give a
    // factor of 5, 50 give 3.
    const double factor = std::max((map.rect.h - map.water_level) / 33.0, 3.0);
    kraken->config(28 * factor, 33 * factor);
    const Vec2 at{static_cast<double>(player->rect.x), static_cast<double>(player->rect.y)};
    if (!player->body_mask.collide(at, map))
        throw EndAction{}; // far from any terrain: no kraken
    game.partie->group_particle.add(std::make_shared<AnimatedParticule>(
        kraken, 15, Vec2{static_cast<double>(player->rect.x), map.rect.h - 33 * factor}, 1, Vec2{1, 1}, 0, false));
}

void Death::step(Game& game)
{
    // Uses the match's instant, because each bubble draws from the random generator that
    // Partie::state_hash fingerprints; a real clock would make replays diverge.
    if (match_clock::now() % 50 == 0)
        game.partie->group_particle.add(std::make_shared<Particule>(
            40, Vec2{static_cast<double>(player->rect.centerx()), static_cast<double>(player->rect.bottom())}, 2,
            Vec2{0, -1}, 0.5, plat::Color{255, 255, 255, 255}));
}

Respawn::Respawn(std::shared_ptr<Player> player_, std::uint32_t duration) : Action(duration), player(std::move(player_)) {}

void Respawn::setup(Game& game)
{
    player->rect.x = game.partie->checkpoint.x;
    player->rect.y = game.partie->checkpoint.y;
    player->visible = true;
    player->phatom = true;
    player->respawn();
    Camera::zoom = 1.1;
}

void Respawn::step(Game& game)
{
    Partie& partie = *game.partie;
    player->x_axis.update(player->controls.is_held(Control::right), player->controls.is_held(Control::left));
    const double a = player->x_axis.get();
    if (a > 0)
        player->right_direction = true;
    else if (a < 0)
        player->right_direction = false;
    player->rect.move_ip(a * game.serialized * 10, 0);
    const int right_limit = partie.map->rect.w - player->rect.w - 100;
    // std::clamp needs low <= high, hence the max for a narrow map. A map 1000 wide and a body 40
    // wide give 100 to 860.
    player->rect.x = std::clamp(player->rect.x, 100, std::max(100, right_limit));
    partie.mobs.update(game);
    const plat::Point centre = Camera::to_virtual(ScreenSize::resolution.x.as_double() / 2,
                                                  ScreenSize::resolution.y.as_double() / 2);
    Camera::x += (player->rect.x - centre.x) * 0.0001;
    Camera::y += (player->rect.y - centre.y) * 0.0001;
    // The key has to be seen released once during this action; one still held from before would
    // otherwise drop the character at once.
    if (player->controls.is_held(Control::interact)) {
        if (interract_up)
            throw EndAction{};
    } else {
        interract_up = true;
    }
}

void Respawn::clean(Game& game)
{
    Partie& partie = *game.partie;
    player->phatom = false;
    // Taken at the end of the placement, by key or by timeout alike. Partie::handle decided on the
    // respawn with the count before it, so a character with 1 life left still comes back, with 0.
    player->life -= 1;
    plat::Sprite solid;
    player->build_solid(*partie.map, partie.players(), solid);
    // Released at the first free place at or to the right of where the player left it.
    while (player->body_mask.collide({static_cast<double>(player->rect.x), static_cast<double>(player->rect.y)}, solid) &&
           player->rect.x < partie.map->rect.w)
        player->rect.x += 1;
}
