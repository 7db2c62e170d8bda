#include "game_manager/Partie.hpp"

#include "crew_ai/Crew.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/cinematic.hpp"
#include "game_effect/particule.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "tools/Keyboard.hpp"
#include "tools/MatchClock.hpp"
#include "tools/MixeurAudio.hpp"
#include "tools/constant.hpp"
#include "utils/presence.hpp"
#include "weapons/manager.hpp"

#include "platform/Errors.hpp"

#include <SDL2/SDL.h>

#include <bit>
#include <chrono>
#include <string_view>
#include <cmath>
#include <utility>

Partie::Partie(Presence* rcp) : Partie(rcp, nullptr) {}

Partie::Partie(Presence* rcp, std::unique_ptr<Map> prepared, plat::Surface first_frame)
    : map(prepared ? std::move(prepared) : std::make_unique<Map>()), rcp_(rcp), scene_(std::move(first_frame))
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

namespace {

bool is_key(const plat::Event& e) { return e.type() == SDL_KEYDOWN || e.type() == SDL_KEYUP; }
bool is_ours(const plat::Event& e) { return e.type() >= SDL_USEREVENT; }

// The key event the match handles for a recorded one: today's key for the binding it was.
plat::Event key_event(const KeyInput& k)
{
    SDL_Event raw{};
    raw.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
    raw.key.state = k.down ? SDL_PRESSED : SDL_RELEASED;
    raw.key.keysym.sym = keycode_of_role(k.role);
    raw.key.keysym.scancode = SDL_GetScancodeFromKey(raw.key.keysym.sym);
    return plat::Event(raw);
}

// The frame's events without keys, with the frame's key events put back in their places among the
// match's own events.
std::vector<plat::Event> merged(std::vector<plat::Event> without_keys, const std::vector<KeyInput>& keys)
{
    std::vector<plat::Event> out;
    out.reserve(without_keys.size() + keys.size());
    std::size_t next = 0;
    std::uint32_t ours = 0;
    for (auto& e : without_keys) {
        if (is_ours(e)) {
            for (; next < keys.size() && keys[next].at <= ours; ++next)
                out.push_back(key_event(keys[next]));
            ++ours;
        }
        out.push_back(std::move(e));
    }
    for (; next < keys.size(); ++next)
        out.push_back(key_event(keys[next]));
    return out;
}

void post_gravity(double serialized)
{
    auto gravity = std::make_unique<GravityEvent>();
    gravity->serialized = serialized;
    plat::post_event(GRAVITY, std::move(gravity));
}

class Hasher {
public:
    void add(std::uint64_t v)
    {
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdULL;
        v ^= v >> 33;
        h_ = (h_ ^ v) * 0x100000001b3ULL;
    }
    void add(double d) { add(std::bit_cast<std::uint64_t>(d)); }
    void add(int i) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(i))); }
    void add(bool b) { add(std::uint64_t{b}); }
    void add(std::string_view s)
    {
        add(static_cast<std::uint64_t>(s.size()));
        for (const char c : s)
            add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
    }
    void add(const plat::Rect& r)
    {
        add(r.x);
        add(r.y);
        add(r.w);
        add(r.h);
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

} // namespace

void Partie::play_back(std::shared_ptr<const Replay> replay)
{
    playback_ = std::move(replay);
    played_ = 0;
}

std::pair<std::shared_ptr<Player>, bool> Partie::controlled() const
{
    if (const auto* respawn = dynamic_cast<const Respawn*>(timeline.current_action.get()))
        return {respawn->player, true};
    if (const auto* turn = dynamic_cast<const Turn*>(timeline.current_action.get()))
        return {turn->player, false};
    return {nullptr, false};
}

FrameInput Partie::live_input(Game& game, std::vector<plat::Event>& events)
{
    FrameInput in;
    in.tick = plat::ticks().now_ms();
    in.serialized = game.serialized;
    post_gravity(game.serialized);
    const auto [character, respawning] = controlled();
    Crew* crew = character ? crews[character->name.rfind("j2", 0) == 0 ? 1 : 0].get() : nullptr;
    // The keyboard reaches the match in a person's turn, and between turns when a person plays.
    const bool keyboard = character ? !crew : (!crews[0] || !crews[1]);
    std::vector<plat::Event> rest;
    std::uint32_t ours = 0;
    for (auto& e : plat::drain_events()) {
        if (is_key(e)) {
            if (keyboard)
                in.keys.push_back({ours, e.type() == SDL_KEYDOWN, key_role(e.sdl().key.keysym.sym)});
            continue;
        }
        ours += is_ours(e);
        rest.push_back(std::move(e));
    }
    if (keyboard) {
        in.controls = Controls::from_keyboard();
    } else {
        if (crew) {
            crew->act(*this, *character, respawning, record.frames.size(), in);
        } else if (const auto* wait = dynamic_cast<const TurnTransition*>(timeline.current_action.get());
                   wait && wait->player) {
            // Between two crews' turns nobody is at the keys to end a wait for rest that does not
            // come (a body that keeps sliding): the crew that has just played ends it, as a person would.
            if (Crew* last = crews[wait->player->name.rfind("j2", 0) == 0 ? 1 : 0].get())
                last->between_turns(record.frames.size(), in);
        }
        if (Keyboard::pause.is_pressed()) // the person may always leave
            in.controls.set(Control::pause, true);
    }
    // The match handles the keys as a playback would rebuild them, so both take the same paths.
    events = merged(std::move(rest), in.keys);
    return in;
}

FrameInput Partie::recorded_input(Game& game, std::vector<plat::Event>& events)
{
    if (played_ >= playback_->frames.size()) {
        // A match left by closing the program ends where its recording does, without a result.
        if (playback_->winner.empty())
            throw EndPartie{};
        throw ReplayError("the recording ends before its match does");
    }
    FrameInput in = playback_->frames[played_++];
    game.serialized = in.serialized;
    post_gravity(in.serialized);
    std::vector<plat::Event> rest;
    bool leave = false;
    for (auto& e : plat::drain_events()) {
        if (is_key(e)) {
            // The watcher's keys never reach the match; the pause key leaves the playback.
            const std::uint8_t role = key_role(e.sdl().key.keysym.sym);
            const auto pause = static_cast<std::uint8_t>(Control::pause);
            leave |= e.type() == SDL_KEYDOWN && (role == 1 + pause || role == 1 + control_count + pause);
            continue;
        }
        rest.push_back(std::move(e));
    }
    if (leave || Keyboard::pause.is_pressed())
        throw EndPartie{};
    events = merged(std::move(rest), in.keys);
    return in;
}

void Partie::check_hash()
{
    const std::size_t frames = playback_ ? played_ : record.frames.size();
    if (frames == 0 || frames % Replay::hash_every != 0)
        return;
    const std::uint64_t hash = state_hash();
    const std::size_t k = frames / Replay::hash_every - 1;
    if (!playback_)
        record.hashes.push_back(hash);
    else if (k < playback_->hashes.size() && playback_->hashes[k] != hash)
        throw ReplayDesync(static_cast<int>(k + 1));
}

std::uint64_t Partie::state_hash() const
{
    Hasher h;
    h.add(map->mask.digest());
    h.add(map->water_level);
    h.add(map->water_target);
    for (const auto& mob : mobs.members()) {
        h.add(mob->rect);
        h.add(mob->inertia.x);
        h.add(mob->inertia.y);
        h.add(mob->phatom);
        h.add(mob->visible);
        h.add(mob->life_multiplicator);
        if (mob->is_player()) {
            const auto& p = static_cast<const Player&>(*mob);
            h.add(p.name);
            h.add(p.life);
            h.add(p.lock);
            h.add(p.input_lock);
            h.add(p.grounded);
            h.add(p.weapon_manager->index);
        }
    }
    for (const auto& object : group_object.members())
        h.add(object->rect);
    const auto action = timeline.current_action_type();
    h.add(std::string_view(action ? action->name() : ""));
    h.add(plat::rng().fingerprint());
    return h.value();
}

void Partie::Update(Game& game)
{
    Camera::_screen_UI.fill({0, 0, 0, 0});
    Camera::cache = false;

    std::vector<plat::Event> events;
    FrameInput input = playback_ ? recorded_input(game, events) : live_input(game, events);
    // Everything the frame does sees one instant and the frame's held bindings, never the keyboard.
    const match_clock::Frame instant(input.tick);
    const ControlledKeys keys(input.controls);
    if (!playback_)
        record.frames.push_back(std::move(input));
    for (const auto& event : events)
        handle(event, game);

    if (Keyboard::pause.is_pressed())
        throw EndPartie{};

    timeline.update(game);
    group_particle.update(game.serialized);
    map->update(game);
    MixeurAudio::update_musique();
    check_hash();
    check_end();
    Draw();
}

void Partie::Draw()
{
    if (scene_.width() != map->rect.w || scene_.height() != map->rect.h)
        scene_ = plat::Surface(map->rect.w, map->rect.h, true);
    scene_.assign_pixels(map->static_layers());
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
