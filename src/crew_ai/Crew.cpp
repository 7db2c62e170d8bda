#include "crew_ai/Crew.hpp"

#include "game_manager/Partie.hpp"
#include "mobs/player.hpp"
#include "weapons/WEAPON.hpp"
#include "weapons/manager.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

constexpr int rifle = 0;
constexpr int launcher = 1;
constexpr int chainsaw = 2;

// The weapons as they launch (WEAPON.cpp): the rifle's bullets, the launcher's grenade by charge,
// the chainsaw's cut.
constexpr double rifle_force = 100;
constexpr double launcher_v0 = 50;
constexpr double launcher_radius = 50;
constexpr double charge_step = 0.032; // what a frame of holding adds to the launcher's charge
constexpr double charge_start = 0.1;
// How far the steered aim and the read charge may land from the chosen ones.
constexpr double aim_error = 0.012;
constexpr double charge_error = 0.02;

// The key that turns the weapon wheel to each weapon: rifle left, launcher up, chainsaw right.
Control wheel_key(int weapon) { return weapon == rifle ? Control::left : weapon == launcher ? Control::up : Control::right; }

ShotSpec shot_of(const Crew::Candidate& c, const plat::Rect& at, int me, double launcher_length)
{
    const double facing = c.right ? 1 : -1;
    const Vec2 centre{static_cast<double>(at.centerx()), static_cast<double>(at.centery())};
    ShotSpec s;
    s.angle = c.angle;
    s.right = c.right;
    s.owner = me;
    const double reach = at.w * 0.6 + 8;
    s.start = centre + Vec2{facing * reach * std::cos(c.angle), -reach * std::sin(c.angle)};
    if (c.weapon == rifle) {
        s.force = rifle_force;
        s.radius = 5;
        s.damage = 4;
        s.repulsion = 0.7;
        s.hits = 16;
    } else if (c.weapon == launcher) {
        // Where Launcher::fire starts the grenade: its front point, which lies further out facing left.
        const double k = c.right ? 1.5 : -2.3;
        s.start = centre + Vec2{launcher_length * 0.4 * std::cos(c.angle) * k, -launcher_length * std::sin(c.angle)};
        const double v = c.charge;
        s.force = launcher_v0 * v;
        s.time_scale = (0.3 * v + 0.9) * 0.7;
        s.radius = launcher_radius * std::min(std::max(v, 1.0), 1.4);
        s.damage = 40;
        s.repulsion = std::max(v, 1.0);
        s.friendly_fire = true;
    } else {
        s.start = centre + Vec2{facing * (at.w * 0.5 + 20), 0};
        s.radius = 35;
        s.damage = 3;
        s.repulsion = 0.25;
        s.hits = 15;
    }
    return s;
}

// What a candidate is worth: damage to the enemies and, far above it, throwing them out; harm to
// its own crew, and above all to itself, counts against it.
double score(SimWorld& world, int me, const Crew::Spot& spot, const Crew::Candidate& c, const CrewSkill& skill,
             long long& work)
{
    SimBody& body = world.bodies[static_cast<std::size_t>(me)];
    const plat::Rect home = body.rect;
    body.rect = spot.rect;
    body.sprite->rect = spot.rect;
    const ShotSpec shot = shot_of(c, spot.rect, me, body.launcher_length);
    // The sea where it will stand: risen to its height to come, and by the shot's own impacts (a
    // grenade's 15 pixels, a pixel and a half for each bullet or cut), as the map raises it.
    const double water_now = world.water_level;
    if (skill.sea_ahead)
        world.water_level = std::min(world.water_level, world.water_target) -
                            (c.weapon == launcher ? 15.0 : 1.5 * shot.hits);
    const ShotResult r = c.weapon == chainsaw ? impact_at(world, shot, shot.start)
                         : c.weapon == rifle  ? play_burst(world, shot)
                                              : play_shot(world, shot);
    world.water_level = water_now;
    body.rect = home;
    body.sprite->rect = home;
    work += r.work;

    double s = 0;
    bool touched_enemy = false;
    for (const BodyEffect& e : r.effects) {
        const SimBody& b = world.bodies[static_cast<std::size_t>(e.body)];
        if (e.body == me)
            s -= e.damage * 3 + (e.drowned ? 2000 : 0);
        else if (b.side2 == body.side2)
            s -= e.damage * 1.5 + (e.drowned ? 800 : 0);
        else {
            touched_enemy = true;
            s += e.damage + (e.drowned && skill.sea_throws ? 400 + (b.life <= 0 ? 200 : 0) : 0);
        }
    }
    if (!touched_enemy) {
        // A miss is better the nearer it lands to an enemy.
        double nearest = 3000;
        if (r.exploded)
            for (const SimBody& b : world.bodies)
                if (b.side2 != body.side2 && b.sprite->rect.x > -10000)
                    nearest = std::min(nearest, std::hypot(b.rect.centerx() - r.at.x, b.rect.centery() - r.at.y));
        s -= 20 + nearest * 0.05;
    }
    if (c.weapon == chainsaw && !touched_enemy)
        s -= 100; // cutting the air wastes the turn
    // Of two shots alike, the shorter flight: less of the way for the aim's error to grow.
    s -= r.flight * 0.02;
    s -= spot.frames * 0.05;
    if (spot.heal && body.life_multiplicator > 0.5)
        s += 60 * body.life_multiplicator;
    return s;
}

} // namespace

CrewSkill CrewSkill::of(Side level)
{
    CrewSkill s;
    switch (level) {
    case Side::easy:
        // Stands where it is, weighs a few aims, sees only the damage it does, aims and charges
        // loosely, and takes its time: a beginner can watch it and answer.
        s.aim_noise = 0.11;
        s.charge_noise = 0.2;
        s.aim_step = 0.3;
        s.charges = {0.7, 1.3, 2.0};
        s.walks = {};
        s.sea_throws = false;
        s.careful = false;
        s.think_frames = 75;
        break;
    case Side::hard:
        // Weighs more aims, charges and places, and where the sea will stand; it takes over a
        // second to think it through, the time its steps take here with room to spare.
        s.aim_step = 0.1;
        s.charges = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
        s.walks = {15, 35, 60, 90};
        s.sea_ahead = true;
        s.think_frames = 72;
        s.work_budget = 1500000;
        break;
    case Side::player:
    case Side::normal:
        // The plain crew, its hand a little unsteady.
        s.aim_noise = 0.04;
        s.charge_noise = 0.08;
        break;
    }
    return s;
}

CrewSkill CrewSkill::random_baseline()
{
    CrewSkill s;
    s.random_shots = true;
    return s;
}

Crew::Crew(std::uint64_t seed, CrewSkill skill) : skill_(std::move(skill)), chance_(seed) {}

Crew::~Crew()
{
    if (stop_)
        *stop_ = true;
    if (planning_.valid())
        planning_.wait();
}

Crew::Plan Crew::make_plan(const SimWorld& source, int me, bool walks, std::optional<Candidate> keep,
                           const CrewSkill& skill, const std::atomic<bool>* stop)
{
    // The worker's own copy: scoring moves the shooter about in it.
    SimWorld world;
    world.terrain.rect = source.terrain.rect;
    world.terrain.mask = source.terrain.mask;
    world.world = source.world;
    world.water_level = source.water_level;
    world.water_target = source.water_target;
    world.heals = source.heals;
    for (const SimBody& b : source.bodies) {
        SimBody copy;
        copy.side2 = b.side2;
        copy.active = b.active;
        copy.rect = b.rect;
        copy.life_multiplicator = b.life_multiplicator;
        copy.speed = b.speed;
        copy.grounded = b.grounded;
        copy.life = b.life;
        copy.launcher_length = b.launcher_length;
        copy.sprite = std::make_unique<plat::Sprite>();
        copy.sprite->rect = b.sprite->rect;
        copy.sprite->mask = b.sprite->mask;
        world.bodies.push_back(std::move(copy));
    }
    Plan plan;
    const SimBody& body = world.bodies[static_cast<std::size_t>(me)];
    plan.spots.push_back({0, 0, body.rect, false});
    if (walks)
        for (int frames : skill.walks)
            for (int direction : {-1, 1})
                if (const auto w = walk(world, body, direction, frames))
                    plan.spots.push_back({direction, frames, w->rect, w->reaches_heal});
    std::vector<Candidate> candidates;
    for (int spot = 0; spot < static_cast<int>(plan.spots.size()); ++spot)
        for (bool right : {true, false}) {
            for (double a = -0.45; a <= 1.36; a += skill.aim_step)
                candidates.push_back({spot, rifle, a, right, 1});
            for (double a = -0.3; a <= 1.36; a += skill.aim_step)
                for (double charge : skill.charges)
                    candidates.push_back({spot, launcher, a, right, charge});
            candidates.push_back({spot, chainsaw, 0, right, 1});
        }
    if (keep) {
        keep->spot = 0;
        candidates.push_back(*keep);
    }
    std::vector<std::pair<double, Candidate>> scored;
    scored.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        // A bounded amount of imagining, counted in simulation steps rather than time, so the plan is
        // the same on every machine and ready within its frames here; the spot where it stands comes
        // first, the farthest walks last.
        if ((stop && *stop) || plan.work > skill.work_budget)
            break;
        scored.emplace_back(score(world, me, plan.spots[static_cast<std::size_t>(c.spot)], c, skill, plan.work), c);
    }
    // The aim and the charge land a little off the chosen ones: of the best candidates, the one whose
    // worst outcome within that error is best, so a shot that only grazes its target is not preferred
    // to one that strikes it squarely.
    const std::size_t finalists = std::min<std::size_t>(scored.size(), skill.careful ? 16 : 1);
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(finalists), scored.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    plan.score = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < finalists; ++i) {
        const Candidate& c = scored[i].second;
        const Spot& spot = plan.spots[static_cast<std::size_t>(c.spot)];
        double worst = scored[i].first;
        for (const auto& [da, dc] : {std::pair{-aim_error, 0.0}, std::pair{aim_error, 0.0}, std::pair{0.0, -charge_error},
                                     std::pair{0.0, charge_error}}) {
            if (c.weapon == chainsaw || (dc != 0 && c.weapon != launcher) || (stop && *stop))
                continue;
            Candidate off = c;
            off.angle += da;
            off.charge += dc;
            worst = std::min(worst, score(world, me, spot, off, skill, plan.work));
        }
        if (worst > plan.score) {
            plan.score = worst;
            plan.best = c;
        }
    }
    return plan;
}

void Crew::begin_planning(const Partie& match, const Player& me, bool walks, std::optional<Candidate> keep)
{
    std::shared_ptr<SimWorld> world = SimWorld::of(match);
    int index = -1;
    const auto players = match.players();
    for (std::size_t i = 0; i < players.size(); ++i)
        if (players[i].get() == &me)
            index = static_cast<int>(i);
    plan_ = {};
    if (index < 0)
        return;
    if (skill_.random_shots) {
        Candidate c;
        c.weapon = plat::unit(chance_) < 0.5 ? rifle : launcher;
        c.angle = -0.2 + 1.4 * plat::unit(chance_);
        c.right = plat::unit(chance_) < 0.5;
        c.charge = 0.4 + 1.6 * plat::unit(chance_);
        plan_.spots.push_back({0, 0, me.rect, false});
        plan_.best = c;
        return;
    }
    stop_ = std::make_shared<std::atomic<bool>>(false);
    planning_ = std::async(std::launch::async, [world, index, walks, keep, skill = skill_, stop = stop_] {
        const auto t0 = std::chrono::steady_clock::now();
        Plan plan = make_plan(*world, index, walks && !skill.walks.empty(), keep, skill, stop.get());
        plan.took_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return plan;
    });
}

void Crew::take_plan(const Player& me)
{
    if (planning_.valid()) {
        // Waits only on a machine too slow to plan in the frames allowed.
        const auto t0 = std::chrono::steady_clock::now();
        plan_ = planning_.get();
        waited_ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        last_plan_ms_ = plan_.took_ms;
    }
    if (!plan_.best)
        return;
    aim_ = plan_.best->angle;
    charge_ = plan_.best->charge;
    if (skill_.aim_noise > 0)
        aim_ += plat::normal(chance_, 0, skill_.aim_noise);
    if (skill_.charge_noise > 0)
        charge_ += plat::normal(chance_, 0, skill_.charge_noise);
    if (std::getenv("GULL_CREW_DEBUG"))
        std::fprintf(stderr, "crew %s: weapon %d angle %.2f right %d charge %.2f spot %d score %.1f (%zu spots, work %lld, %.0f ms)\n",
                     me.name.c_str(), plan_.best->weapon, plan_.best->angle, plan_.best->right, plan_.best->charge,
                     plan_.best->spot, plan_.score, plan_.spots.size(), plan_.work, plan_.took_ms);
}

void Crew::act(const Partie& match, const Player& me, bool respawning, std::uint64_t frame, SideInput& input)
{
    const auto started = std::chrono::steady_clock::now();
    waited_ms_ = 0;
    last_plan_ms_ = 0;
    input.controls = {};
    const bool fresh = frame != last_frame_ + 1 || &me != acting_ || respawning != respawning_;
    last_frame_ = frame;
    acting_ = &me;
    respawning_ = respawning;
    if (fresh) {
        if (planning_.valid()) {
            const auto t0 = std::chrono::steady_clock::now();
            *stop_ = true;
            planning_.wait(); // a plan for a turn that is over, given up at its next candidate
            waited_ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        planning_ = {};
        frame_ = 0;
        phase_frame_ = 0;
        interact_was_up_ = false;
        phase_ = Phase::wait_rest;
        rest_places_.clear();
        still_frames_ = 0;
    }
    // Any key press starts the turn's clock and lets the character act; the turn's first frame
    // locks it again after the frame's keys, so it presses until the lock is gone.
    if (!respawning && me.input_lock)
        input.keys.push_back({0, true, 0});
    ++frame_;
    ++phase_frame_;
    if (respawning) {
        respawn(match, me, input);
        last_frame_ms_ =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() - waited_ms_;
        return;
    }
    const auto next = [this](Phase p) {
        phase_ = p;
        phase_frame_ = 0;
        tries_ = 0;
    };
    const inventory& hands = *me.weapon_manager;
    const Candidate* best = plan_.best ? &*plan_.best : nullptr;
    switch (phase_) {
    case Phase::wait_rest: {
        // Bodies still falling or flying would be seen where they are not going to stay. A body is at
        // rest when it has not moved for a few frames, as the match's own turn change judges it: one
        // lying still on a slope or on another body need not count as standing.
        bool moving = false;
        std::vector<plat::Rect> places;
        for (const auto& mob : match.mobs.members()) {
            moving |= !mob->is_player();
            if (mob->visible && !mob->phatom)
                places.push_back(mob->rect);
        }
        moving |= places != rest_places_;
        rest_places_ = std::move(places);
        still_frames_ = moving ? 0 : still_frames_ + 1;
        if (still_frames_ > 2 || phase_frame_ > 150) {
            begin_planning(match, me, true, std::nullopt);
            next(Phase::think);
        }
        break;
    }
    case Phase::think:
        if (phase_frame_ >= skill_.think_frames) {
            take_plan(me);
            if (!plan_.best)
                next(Phase::end);
            else
                next(plan_.spots[static_cast<std::size_t>(plan_.best->spot)].frames > 0 ? Phase::walk : Phase::settle);
        }
        break;
    case Phase::walk: {
        const Spot& s = plan_.spots[static_cast<std::size_t>(best->spot)];
        if (phase_frame_ <= s.frames)
            press(input, s.direction > 0 ? Control::right : Control::left, true);
        else
            next(Phase::settle);
        break;
    }
    case Phase::settle:
        if ((me.grounded && me.actual_speed < 0.5 && std::abs(me.x_axis.value()) < 1e-9) || phase_frame_ > 60) {
            if (best->spot != 0 && !skill_.random_shots) {
                // From where it stands now, which the walk may not have reached exactly.
                begin_planning(match, me, false, *best);
                next(Phase::rethink);
            } else {
                next(Phase::face);
            }
        }
        break;
    case Phase::rethink:
        if (phase_frame_ >= rethink_frames) {
            take_plan(me);
            next(plan_.best ? Phase::face : Phase::end);
        }
        break;
    case Phase::face:
        if (me.right_direction == best->right || tries_ >= 3) {
            next(Phase::select);
        } else if (phase_frame_ == 1) {
            // One frame of the key turns the character without a step.
            press(input, best->right ? Control::right : Control::left, true);
        } else if (phase_frame_ > 4) {
            phase_frame_ = 0;
            ++tries_;
        }
        break;
    case Phase::select:
        if (hands.index == best->weapon || tries_ >= 3 || !hands.can_switch(me)) {
            if (phase_frame_ > 3)
                next(Phase::aim);
        } else if (phase_frame_ <= 14) {
            press(input, Control::inventory, true);
            press(input, wheel_key(best->weapon), true);
        } else if (phase_frame_ > 18) {
            phase_frame_ = 0;
            ++tries_;
        }
        break;
    case Phase::aim: {
        // The aim turns by the axis, which builds up while a key is held and dies down after: it is
        // let go when what is left of the motion brings the aim to the target.
        const double v = me.y_axis.value();
        double tail = 0;
        for (double left = std::abs(v) - 0.125; left > 0; left -= 0.125)
            tail += left * 0.05;
        const double coming = v > 0 ? tail : -tail;
        const double gap = aim_ - (hands.angle + coming);
        if ((std::abs(aim_ - hands.angle) < 0.008 && std::abs(v) < 1e-9) || phase_frame_ > 180)
            next(Phase::fire);
        else if (gap > 0.004 && hands.angle < 1.56)
            press(input, Control::up, true);
        else if (gap < -0.004 && hands.angle > -1.56)
            press(input, Control::down, true);
        break;
    }
    case Phase::fire: {
        bool holding = phase_frame_ <= (best->weapon == chainsaw ? 40 : 24);
        if (best->weapon == launcher) {
            // The charge grows by the frame's length, so the bar is read, as a player watches it:
            // let go once another frame would take it further from the charge chosen.
            const auto* held = hands.index == launcher && hands.index < static_cast<int>(hands.weapon_list.size())
                                   ? dynamic_cast<const Launcher*>(hands.weapon_list[static_cast<std::size_t>(hands.index)].get())
                                   : nullptr;
            const double now = held && phase_frame_ > 2 ? held->factor : charge_start;
            holding = phase_frame_ <= 2 || (now + charge_step / 2 < charge_ && phase_frame_ < 90);
        }
        if (holding)
            press(input, Control::interact, true);
        else
            next(Phase::wait);
        break;
    }
    case Phase::wait: {
        bool in_flight = false;
        for (const auto& mob : match.mobs.members())
            in_flight |= !mob->is_player();
        if (in_flight)
            phase_frame_ = std::min(phase_frame_, 1);
        if (phase_frame_ > 8 || frame_ > 13 * 60)
            next(Phase::end);
        break;
    }
    case Phase::end:
        // The end-turn key, let go; the turn may have ended by itself already.
        input.keys.push_back({0, false, static_cast<std::uint8_t>(1 + static_cast<int>(Control::end_turn))});
        next(Phase::done);
        break;
    case Phase::done:
        break;
    }
    last_frame_ms_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() - waited_ms_;
}

void Crew::between_turns(std::uint64_t frame, SideInput& input)
{
    between_frames_ = frame == last_between_ + 1 ? between_frames_ + 1 : 1;
    last_between_ = frame;
    if (between_frames_ > longest_rest_wait)
        press(input, Control::end_turn, true);
}

void Crew::respawn(const Partie& match, const Player& me, SideInput& input)
{
    // Dropped again above its own start.
    int target = me.rect.x;
    if (const auto it = match.checkpoints.find(me.name); it != match.checkpoints.end())
        target = it->second.x;
    if (std::abs(me.rect.x - target) > 12 && frame_ < 240) {
        press(input, me.rect.x < target ? Control::right : Control::left, true);
        return;
    }
    if (!interact_was_up_) {
        interact_was_up_ = true;
        return;
    }
    press(input, Control::interact, true);
}
