#include "game_manager/Partie.hpp"

#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/particule.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "tools/Keyboard.hpp"
#include "tools/MixeurAudio.hpp"
#include "tools/constant.hpp"
#include "utils/presence.hpp"
#include "weapons/manager.hpp"

#include "platform/Errors.hpp"

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <utility>

Partie::Partie(Presence* rcp) : Partie(rcp, nullptr) {}

Partie::Partie(Presence* rcp, std::unique_ptr<Map> prepared)
    : map(prepared ? std::move(prepared) : std::make_unique<Map>()), rcp_(rcp)
{
    SDL_ShowCursor(SDL_DISABLE);
    timeline.add_link<Turn, TurnTransition>();
    timeline.add_link<TurnTransition, Turn>();
    start_time = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (rcp_) {
        rcp_->details.set("in game : 2 - 2");
        rcp_->time.set(start_time);
    }
}

Partie::~Partie() = default;

void Partie::add_player(const std::string& name, const std::string& team, bool lock)
{
    teams.emplace_back(name, team);
    const FrameSize idle = TEAM.at(team).idle;
    const plat::Point at = checkpoints.at(name);
    auto player = std::make_shared<Player>(name, Vec2{double(at.x), double(at.y)}, Vec2{double(idle.w), double(idle.h)}, team);
    mobs.add(player);
    player->lock = lock;
    last_players = SizedList<std::shared_ptr<Player>>(players());
    timeline.purge();
    timeline.add_action(std::make_unique<Turn>(*this));
}

void Partie::add_object(const std::string& name, plat::Point pos, const std::filesystem::path& path)
{
    group_object.add(std::make_shared<Object_map>(name, pos, path));
}

void Partie::dispatch(const plat::Event& event, Game& game)
{
    for (const auto& mob : mobs.sprites())
        mob->handle(event, game);
    for (const auto& object : group_object.sprites())
        object->handle(event, game);
}

void Partie::show_score()
{
    if (!rcp_)
        return;
    int a = 0, b = 0;
    for (const auto& p : players()) {
        a += p->name.find("j1") != std::string::npos;
        b += p->name.find("j2") != std::string::npos;
    }
    rcp_->details.set("in game : " + std::to_string(a) + " - " + std::to_string(b));
}

void Partie::handle(const plat::Event& event, Game& game)
{
    switch (event.type()) {
    case SDL_QUIT:
        throw plat::ExitRequest{};
    case ENDTURN:
        timeline.next(game, typeid(Turn));
        return;
    case DEATH: {
        const auto* death = event.payload<DeathEvent>();
        map->water_target = map->rect.h - 30;
        if (death && death->player) {
            if (death->player->life > 0) {
                timeline.add_action(std::make_unique<Death>(death->player), true);
                timeline.add_next(std::make_unique<Respawn>(death->player), 1);
            } else {
                death->player->leave(); // out of the match for good
            }
        }
        show_score();
        return;
    }
    case IMPACT: {
        if (const auto* impact = event.payload<ImpactEvent>()) {
            bool touches_waiting = false;
            for (const auto& p : players()) {
                const double d = std::hypot(p->rect.centerx() - impact->x, p->rect.centery() - impact->y);
                touches_waiting |= p->lock && d < impact->radius + p->rect.w / 2;
            }
            // The chainsaw digs through ground but not under a waiting character.
            if (!(impact->player_cancel && touches_waiting))
                map->add_damage(impact->x, impact->y, impact->radius);
        }
        dispatch(event, game);
        return;
    }
    case SDL_MOUSEBUTTONUP:
        SDL_ShowCursor(SDL_DISABLE);
        return;
    default:
        dispatch(event, game);
    }
}

void Partie::check_end() const
{
    const auto current = players();
    bool side1 = false, side2 = false;
    for (const auto& p : current)
        (p->name.find("j2") != std::string::npos ? side2 : side1) = true;
    const bool in_transition = timeline.current_action_type() == std::type_index(typeid(TurnTransition));
    if (side1 && (side2 || in_transition))
        return;
    // Both sides emptied in the same frame: there is no winner to show, so back to the menu.
    if (current.empty())
        throw EndPartie{};
    const std::string winner = current.front()->team;
    std::string loser = winner;
    for (const auto& [name, team] : teams)
        if (team != winner) {
            loser = team;
            break;
        }
    throw EndPartie(winner, loser);
}

void Partie::Update(Game& game)
{
    Camera::_screen_UI.fill({0, 0, 0, 0});
    Camera::cache = false;

    auto gravity = std::make_unique<GravityEvent>();
    gravity->serialized = game.serialized;
    plat::post_event(GRAVITY, std::move(gravity));
    for (const auto& event : plat::drain_events())
        handle(event, game);

    if (Keyboard::pause.is_pressed())
        throw EndPartie{};

    timeline.update(game);
    group_particle.update(game.serialized);
    map->update(game);
    MixeurAudio::update_musique();
    check_end();
    Draw();
}

void Partie::Draw()
{
    if (static_revision_ != map->revision) {
        static_layers_ = plat::Surface(map->rect.w, map->rect.h, true);
        static_layers_.fill({0, 0, 0, 0});
        static_layers_.blit(map->cave_bg.image(), map->cave_bg.rect.x, map->cave_bg.rect.y);
        static_layers_.blit(map->image(), 0, 0);
        static_revision_ = map->revision;
    }
    if (scene_.width() != map->rect.w || scene_.height() != map->rect.h)
        scene_ = plat::Surface(map->rect.w, map->rect.h, true);
    scene_.assign_pixels(static_layers_);
    mobs.draw(scene_);
    for (const auto& p : players()) {
        const auto& weapon = p->weapon_manager->current_weapon;
        if (weapon->visible)
            scene_.blit(weapon->image(), weapon->rect.x, weapon->rect.y);
    }
    group_particle.draw(scene_);
    group_object.draw(scene_);
    scene_.blit(map->water_manager.read(), 0, static_cast<int>(map->water_level));
    std::swap(scene_, Camera::_off_screen); // the old frame's surface is reused for the next one
}
