/*
 * Runs a match frame by frame. Update, play and step each gather the posted events and end in run,
 * which applies one FrameInput: it sets the frame's instant and controls, feeds keys and events to
 * the match, advances timeline, particles and map, then checks the state hash and the end of the
 * match. Update builds that input from the two sides' sources, while play and step are handed it;
 * step alone does not draw. What a frame computes has to follow from its input and the match's own
 * state, since replays are compared by hash. A match ends or is left by exception.
 */
#include "game_manager/Partie.hpp"

#include "crew_ai/Crew.hpp"
#include "crew_ai/CrewInput.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_effect/cinematic.hpp"
#include "game_effect/particule.hpp"
#include "map/object_map.hpp"
#include "map/render_map.hpp"
#include "input/Keyboard.hpp"
#include "game_manager/MatchClock.hpp"
#include "audio/MixeurAudio.hpp"
#include "game/constant.hpp"
#include "utils/presence.hpp"
#include "weapons/manager.hpp"

#include "platform/Errors.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <chrono>
#include <string_view>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

Partie::Partie(Presence* rcp) : Partie(rcp, nullptr) {}

// A null map is replaced by a fresh one. first_frame seeds scene_, and Draw makes a new surface if
// its size does not match the map.
Partie::Partie(Presence* rcp, std::unique_ptr<Map> prepared, plat::Surface first_frame)
    : map(prepared ? std::move(prepared) : std::make_unique<Map>()), rcp_(rcp), scene_(std::move(first_frame))
{
    for (auto& source : inputs)
        source = std::make_unique<KeyboardInput>();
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
    // Rebuilt with each addition, then the queue is emptied and a new Turn queued. Turn reads
    // last_players[0] while it is built, so the list comes first; after the four calls of
    // add_sides a single Turn waits, based on the full list.
    last_players = SizedList<std::shared_ptr<Player>>(players());
    timeline.purge();
    timeline.add_action(std::make_unique<Turn>(*this));
}

void Partie::add_sides(const std::string& j1, const std::string& j2)
{
    add_player("j1.1", j1, false);
    add_player("j2.1", j2, true);
    add_player("j1.2", j1, true);
    add_player("j2.2", j2, true);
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
        // Ends an actual Turn only, so an ENDTURN that arrives during a transition or a respawn
        // changes nothing.
        timeline.next(game, typeid(Turn));
        return;
    case DEATH: {
        const auto* death = event.payload<DeathEvent>();
        map->water_target = map->rect.h - 30;
        if (death && death->player) {
            if (death->player->life > 0) {
                timeline.add_action(std::make_unique<Death>(death->player), true);
                // Index 1 lets an action already queued run first. With an empty queue the respawn
                // lands at 0, ahead of the Turn or TurnTransition that the running action appends
                // when it ends.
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
                // Half the body's width is an integer division: a radius of 20 and a width of 31
                // touch below 35 pixels.
                touches_waiting |= p->lock && d < impact->radius + p->rect.w / 2;
            }
            // The chainsaw digs through ground but not under a waiting character.
            if (!(impact->player_cancel && touches_waiting))
                map->add_damage(impact->x, impact->y, impact->radius);
        }
        // Bodies and objects get the impact even where the ground was spared.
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
    // Stays equal to the winner when both sides play the same team. teams still lists those who
    // left, so a side with nobody standing is found.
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
// Call only with a key event: the keysym is read before the type is tested.
bool is_pause_press(const plat::Event& e)
{
    const std::uint8_t role = key_role(e.sdl().key.keysym.sym);
    return e.type() == SDL_KEYDOWN &&
           (role == main_key_role(Control::pause) || role == main_key_role(Control::pause) + control_count);
}

void post_gravity(double serialized)
{
    auto gravity = std::make_unique<GravityEvent>();
    gravity->serialized = serialized;
    plat::post_event(GRAVITY, std::move(gravity));
}

// A key event of one side, placed among the frame's events.
struct PlacedKey {
    // Points into the FrameInput that was sorted, so it is valid only as long as that lives.
    const KeyInput* key;
    int side;
};

// Both sides' keys in the order they are handled: by their place, side 1's first where they share one.
std::vector<PlacedKey> placed_keys(const FrameInput& input)
{
    std::vector<PlacedKey> out;
    for (int side = 0; side < 2; ++side)
        for (const KeyInput& k : input.sides[static_cast<std::size_t>(side)].keys)
            out.push_back({&k, side});
    // Stable, so side order survives a tie: side 0 at place 3 with side 1 at 1 and 3 gives side 1,
    // side 0, side 1.
    std::stable_sort(out.begin(), out.end(), [](const PlacedKey& a, const PlacedKey& b) { return a.key->at < b.key->at; });
    return out;
}

// Round to nearest, denormals kept: a library that set the processor's flush-to-zero mode (some do
// when built for speed) would make this process's arithmetic differ from another's.
class PinnedFloatingPoint {
public:
    PinnedFloatingPoint()
    {
        std::fesetround(FE_TONEAREST);
#if defined(__SSE2__)
        saved_ = _mm_getcsr();
        // Clears the flush bits and the rounding field for the length of the frame; the destructor
        // writes the saved register back.
        _mm_setcsr((saved_ & ~(ftz | daz | rounding)) | 0x1f80U);
#endif
    }
    ~PinnedFloatingPoint()
    {
#if defined(__SSE2__)
        _mm_setcsr(saved_);
#endif
    }
    PinnedFloatingPoint(const PinnedFloatingPoint&) = delete;
    PinnedFloatingPoint& operator=(const PinnedFloatingPoint&) = delete;

private:
#if defined(__SSE2__)
    static constexpr unsigned ftz = 0x8000U, daz = 0x0040U, rounding = 0x6000U;
    unsigned saved_ = 0;
#endif
};

// Order-sensitive 64-bit digest: each value is mixed by itself, then folded into h_, so the same
// values added in another order normally give another result.
class Hasher {
public:
    void add(std::uint64_t v)
    {
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdULL;
        v ^= v >> 33;
        h_ = (h_ ^ v) * 0x100000001b3ULL;
    }
    // Takes the exact bits, so 0.0 and -0.0 count as different and even a last-digit drift shows.
    void add(double d) { add(std::bit_cast<std::uint64_t>(d)); }
    void add(int i) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(i))); }
    void add(bool b) { add(std::uint64_t{b}); }
    void add(std::string_view s)
    {
        // The length goes in first, so that "ab" then "c" is not fed in the same way as "a" then
        // "bc".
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
    // From here on run records nothing and check_hash compares with the recording instead.
    playback_ = std::move(replay);
    for (int side = 0; side < 2; ++side)
        inputs[static_cast<std::size_t>(side)] = std::make_unique<ReplayInput>(playback_, side);
}

bool Partie::at_keyboard(int side) const { return inputs[static_cast<std::size_t>(side)]->at_keyboard(); }

Crew* Partie::crew(int side) const
{
    auto* source = dynamic_cast<CrewInput*>(inputs[static_cast<std::size_t>(side)].get());
    return source ? &source->crew() : nullptr;
}

std::pair<std::shared_ptr<Player>, bool> Partie::controlled() const
{
    // The flag tells a respawn placement from a normal turn; during a transition there is nobody
    // to control.
    if (const auto* respawn = dynamic_cast<const Respawn*>(timeline.current_action.get()))
        return {respawn->player, true};
    if (const auto* turn = dynamic_cast<const Turn*>(timeline.current_action.get()))
        return {turn->player, false};
    return {nullptr, false};
}

FrameTime Partie::next_time(const Game& game)
{
    // A source that brings its own time, asked with the index of the coming frame, overrides the
    // clock; side 0 is asked first.
    for (const auto& source : inputs)
        if (const auto time = source->time(stepped_))
            return *time;
    const std::uint32_t real = plat::ticks().now_ms();
    FrameTime time;
    // The match clock continues from the previous frame's tick: 5000 with 16 ms passed gives 5016
    // if the cap allows it, while a long stall adds no more than longest_tick_step_ms.
    time.tick = stepped_ == 0 ? real : input_.tick + std::min(real - last_real_ms_, longest_tick_step_ms);
    // Set to the real time, not the capped one, so that the cut part of a stall is dropped rather
    // than added to later frames.
    last_real_ms_ = real;
    time.serialized = std::clamp(game.serialized, 0.0, longest_frame_factor);
    return time;
}

void Partie::Update(Game& game)
{
    if (Camera::_screen_UI.valid())
        Camera::_screen_UI.fill({0, 0, 0, 0});

    FrameInput input;
    const FrameTime time = next_time(game);
    input.tick = time.tick;
    input.serialized = time.serialized;
    // The frame's gravity comes last among the events the match posted since the last frame.
    post_gravity(input.serialized);
    std::vector<plat::Event> events;
    std::vector<KeyInput> keys;
    // Number of the match's own events seen so far; a key stores it as its place. System events do
    // not count, so they cannot shift a key's place in a recording.
    std::uint32_t ours = 0;
    bool watcher_leaves = false;
    for (auto& e : plat::drain_events()) {
        if (is_key(e)) {
            const std::uint8_t role = key_role(e.sdl().key.keysym.sym);
            keys.push_back({ours, e.type() == SDL_KEYDOWN, role});
            watcher_leaves |= is_pause_press(e);
            continue;
        }
        ours += is_ours(e);
        events.push_back(std::move(e));
    }
    // Covers a pad or a key still down; a press and release inside one frame is caught by
    // watcher_leaves.
    const bool pause_held = Keyboard::pause.is_pressed() || pads::held_by_any(Control::pause);
    // A playback's watcher leaves with the pause key; the watcher's other keys never reach the match.
    if (playback_ && (watcher_leaves || pause_held))
        throw EndPartie{};
    if (online && (watcher_leaves || pause_held))
        throw LeaveMatch{};
    for (int side = 0; side < 2; ++side)
        inputs[static_cast<std::size_t>(side)]->fill(FrameContext{*this, side, stepped_, keys, pads::frame_keys()},
                                                     input.sides[static_cast<std::size_t>(side)]);
    // run ends the match on a held pause, so online the control is removed from both sides and
    // leaving goes through LeaveMatch instead.
    if (online)
        for (SideInput& side : input.sides)
            side.controls.set(Control::pause, false);
    // The person at the keyboard may always leave, also while only computer crews play.
    else if (!playback_ && !at_keyboard(0) && !at_keyboard(1) && pause_held)
        input.sides[0].controls.set(Control::pause, true);
    run(game, input, std::move(events));
    Draw();
}

void Partie::play(Game& game, const FrameInput& input)
{
    // The frame's input is already decided by the caller. Local keys serve only to leave an online
    // match and are not passed on to the characters.
    if (online && (Keyboard::pause.is_pressed() || pads::held_by_any(Control::pause)))
        throw LeaveMatch{};
    if (Camera::_screen_UI.valid())
        Camera::_screen_UI.fill({0, 0, 0, 0});
    post_gravity(input.serialized);
    std::vector<plat::Event> events;
    bool leaves = false;
    for (auto& e : plat::drain_events()) {
        if (!is_key(e)) {
            events.push_back(std::move(e));
            continue;
        }
        leaves |= is_pause_press(e);
    }
    if (online && leaves)
        throw LeaveMatch{};
    // Where this machine takes the turn next, its clock goes on from here.
    last_real_ms_ = plat::ticks().now_ms();
    run(game, input, std::move(events));
    Draw();
}

void Partie::idle()
{
    SDL_PumpEvents();
    SDL_Event quit;
    // Only the quit event is taken; the rest stays queued for the next frame's drain.
    if (SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0)
        throw plat::ExitRequest{};
    if (online && (Keyboard::pause.is_pressed() || pads::held_by_any(Control::pause)))
        throw LeaveMatch{};
}

int Partie::turn_side() const
{
    const Action* action = timeline.current_action.get();
    std::shared_ptr<Player> player;
    if (const auto* turn = dynamic_cast<const Turn*>(action))
        player = turn->player;
    else if (const auto* wait = dynamic_cast<const TurnTransition*>(action))
        player = wait->player;
    else if (const auto* death = dynamic_cast<const Death*>(action))
        player = death->player;
    else if (const auto* respawn = dynamic_cast<const Respawn*>(action))
        player = respawn->player;
    return player ? side_of_name(player->name) : 0;
}

void Partie::step(Game& game, const FrameInput& input)
{
    // Neither clears the HUD nor draws. Queued key events are dropped, as the input already
    // carries both sides' keys.
    post_gravity(input.serialized);
    std::vector<plat::Event> events;
    for (auto& e : plat::drain_events())
        if (!is_key(e))
            events.push_back(std::move(e));
    run(game, input, std::move(events));
}

void Partie::run(Game& game, const FrameInput& input, std::vector<plat::Event> events)
{
    const PinnedFloatingPoint pinned;
    // Everything the frame does sees one instant, its frame factor and its sides' controls.
    const match_clock::Frame instant(input.tick);
    // Later code reads the factor from game, Respawn::step for one, so the input's value has to
    // replace it before anything is stepped.
    game.serialized = input.serialized;
    input_ = input;
    ++stepped_;
    // Recorded before the events and the timeline can throw, so the frame that ends the match is
    // in the recording too.
    if (!playback_)
        record.frames.push_back(input);
    const auto everyone = players();
    for (const auto& p : everyone)
        p->controls = input.sides[static_cast<std::size_t>(side_of_name(p->name))].controls;

    // The keys take their places among the match's own events.
    const std::vector<PlacedKey> keys = placed_keys(input);
    std::size_t next = 0;
    std::uint32_t ours = 0;
    // Presses the keys placed at or before the given count. With an impact, a key at place 1 and
    // gravity, the impact calls it with 0 and presses nothing; gravity calls it with 1, and the
    // key goes in just before gravity is handled.
    const auto press_until = [&](std::uint32_t place) {
        for (; next < keys.size() && keys[next].key->at <= place; ++next)
            for (const auto& p : everyone)
                if (side_of_name(p->name) == keys[next].side)
                    p->press(*keys[next].key);
    };
    for (const auto& event : events) {
        if (is_ours(event))
            press_until(ours++);
        handle(event, game);
    }
    // The largest place releases the keys that came after the last of the match's events.
    press_until(~std::uint32_t{0});

    if (input.either_holds(Control::pause))
        throw EndPartie{};

    // The phase moves the bodies, then particles and map follow. The hash is taken once these are
    // done and before check_end may throw, so a closing frame that falls on a hash is still
    // compared.
    timeline.update(game);
    group_particle.update(game.serialized);
    map->update(game);
    MixeurAudio::update_musique();
    check_hash();
    check_end();
    advance_pictures();
}

void Partie::advance_pictures()
{
    // Done here and not in Draw, so that frames stepped without drawing advance the pictures as
    // well.
    for (const auto& p : players())
        if (p->visible)
            p->advance_animation();
    (void)map->water_manager.read();
}

void Partie::check_hash()
{
    const std::size_t frames = stepped_;
    if (frames == 0 || frames % Replay::hash_every != 0)
        return;
    const std::uint64_t hash = state_hash();
    // Were hash_every 60, frame 60 would give entry 0 and frame 120 entry 1. Frames past the end
    // of the recorded list go unchecked, and ReplayDesync counts from 1.
    const std::size_t k = frames / Replay::hash_every - 1;
    if (!playback_)
        record.hashes.push_back(hash);
    else if (k < playback_->hashes.size() && playback_->hashes[k] != hash)
        throw ReplayDesync(static_cast<int>(k + 1));
}

std::uint64_t Partie::state_hash() const
{
    // The order and choice of fields are part of the value: adding, dropping or moving one makes
    // earlier recordings fail their comparison.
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
            h.add(p.right_direction);
            h.add(p.double_jump);
            h.add(static_cast<std::uint64_t>(p.jump_cooldown));
            h.add(p.x_axis.value());
            h.add(p.y_axis.value());
            const inventory& hands = *p.weapon_manager;
            h.add(hands.index);
            h.add(hands.angle);
            h.add(hands.x_axis.value());
            h.add(hands.y_axis.value());
            h.add(static_cast<std::uint64_t>(hands.switched_at()));
            for (const auto& weapon : hands.weapon_list) {
                h.add(weapon->angle);
                h.add(weapon->charge());
                h.add(weapon->magazine);
                h.add(weapon->lock);
                h.add(static_cast<std::uint64_t>(weapon->fired_at()));
            }
        }
    }
    for (const auto& object : group_object.members())
        h.add(object->rect);
    const auto action = timeline.current_action_type();
    // The explicit string_view matters: a plain const char* would pick the bool overload and hash
    // every name alike.
    h.add(std::string_view(action ? action->name() : ""));
    // A single extra random draw shows here even before it changes a body.
    h.add(plat::rng().fingerprint());
    return h.value();
}

void Partie::Draw()
{
    // The swap at the end brings back whichever surface the camera held, which may have another
    // size.
    if (scene_.width() != map->rect.w || scene_.height() != map->rect.h)
        scene_ = plat::Surface(map->rect.w, map->rect.h, true);
    // From here on the drawing order is the depth: ground, bodies, weapons, particles, objects,
    // and the water over them all.
    scene_.assign_pixels(map->static_layers());
    mobs.draw(scene_);
    for (const auto& p : players()) {
        const auto& weapon = p->weapon_manager->current_weapon;
        if (weapon->visible)
            scene_.blit(weapon->image(), weapon->rect.x, weapon->rect.y);
    }
    group_particle.draw(scene_);
    group_object.draw(scene_);
    scene_.blit(map->water_manager.actual_surface(), 0, static_cast<int>(map->water_level));
    std::swap(scene_, Camera::_off_screen); // the old frame's surface is reused for the next one
}
