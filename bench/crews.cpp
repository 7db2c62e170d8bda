#include "crews.hpp"
#include "stats.hpp"

#include "crew_ai/Crew.hpp"
#include "crew_ai/CrewInput.hpp"
#include "game/Camera.hpp"
#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"
#include "render/ScreenSize.hpp"
#include "game/constant.hpp"

#include "platform/Events.hpp"
#include "platform/Sources.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Frames of 16 and 17 ms, as at 60 frames a second.
std::uint32_t frame_ms(long long f) { return f % 3 == 2 ? 17 : 16; }

struct Headless {
    plat::ManualTicks clock{1000};
    plat::ManualKeyState keys; // nobody at the keyboard
    Game game;
    long long frames = 0;
    std::vector<double> plan_ms;
    std::vector<double> worker_ms;
    std::array<std::vector<double>, 2> side_worker_ms; // the same, for each side's crew

    // Crews of the given skills, the bench's own (the record only says a crew played); or, for a side
    // with none, whatever the game makes of `sides`.
    Headless(std::uint64_t seed, std::array<std::optional<CrewSkill>, 2> skills,
             std::array<Side, 2> sides = {Side::player, Side::player})
    {
        plat::flush_events();
        plat::set_tick_source(&clock);
        plat::set_key_state_source(&keys);
        for (std::size_t i = 0; i < 2; ++i)
            if (skills[i])
                sides[i] = Side::normal;
        game.start_partie("perso_1", "perso_2", seed, sides);
        for (std::size_t i = 0; i < 2; ++i)
            if (skills[i])
                game.partie->inputs[i] = std::make_unique<CrewInput>(std::make_unique<Crew>(seed * 31 + i, *skills[i]));
        game.serialized = 1;
    }
    ~Headless()
    {
        game.partie.reset();
        plat::flush_events();
        plat::set_tick_source(nullptr);
        plat::set_key_state_source(nullptr);
    }

    // One frame; the match's end when it came.
    std::optional<EndPartie> step()
    {
        std::optional<EndPartie> ended;
        try {
            game.partie->Update(game);
        } catch (const EndPartie& e) {
            ended = e;
        }
        for (int side = 0; side < 2; ++side)
            if (const Crew* crew = game.partie->crew(side)) {
                plan_ms.push_back(crew->last_frame_ms());
                if (crew->last_plan_ms() > 0) {
                    worker_ms.push_back(crew->last_plan_ms());
                    side_worker_ms[static_cast<std::size_t>(side)].push_back(crew->last_plan_ms());
                }
            }
        clock.advance(frame_ms(frames));
        game.serialized = frame_ms(frames) / 16.7;
        ++frames;
        return ended;
    }
};

void stand_on_ground(const Map& map, Player& p, int x)
{
    p.rect.x = x;
    int y = 0;
    while (y < map.rect.h && !map.mask.get_at(p.rect.centerx(), y))
        ++y;
    p.rect.y = y - p.rect.h;
    p.inertia = {};
}

std::shared_ptr<Player> named(Partie& match, const std::string& name)
{
    for (const auto& p : match.players())
        if (p->name == name)
            return p;
    return nullptr;
}

struct SceneResult {
    bool damaged = false;
    bool knocked_out = false;
};

// The first turn of the game's own crew of `level` with j1.1 at `shooter_x` and the enemy j2.1 at
// `enemy_x` (damage factor `enemy_damage`), as the crew tests play such scenes.
SceneResult scene(Side level, std::uint64_t seed, int shooter_x, int enemy_x, double enemy_damage)
{
    Headless h(seed, {std::nullopt, std::nullopt}, {level, Side::player});
    Partie& match = *h.game.partie;
    const Map& map = *match.map;
    auto me = named(match, "j1.1");
    auto enemy = named(match, "j2.1");
    stand_on_ground(map, *me, shooter_x);
    stand_on_ground(map, *enemy, enemy_x);
    enemy->life_multiplicator = enemy_damage;
    // The two others are taken out of the way for the turn: hidden, far off the island, so the one
    // enemy is the only target.
    for (const char* other : {"j1.2", "j2.2"}) {
        auto p = named(match, other);
        p->visible = false;
        p->phatom = true;
        p->rect.x = -5000;
        p->rect.y = -5000;
    }
    SceneResult r;
    const int enemy_life = enemy->life;
    while (h.frames < 20 * 60) {
        if (h.step())
            break;
        const auto [character, respawning] = match.controlled();
        if (enemy->life_multiplicator > enemy_damage + 1e-9)
            r.damaged = true;
        if (!enemy->visible || enemy->life < enemy_life || !enemy->alive())
            r.knocked_out = true;
        if (h.frames > 60 && character && character->name != "j1.1")
            break; // the turn is over
    }
    return r;
}

} // namespace

Replay record_crew_match(std::uint64_t seed, bool against_baseline)
{
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    Camera::create(PATH);
    Headless h(seed, {CrewSkill::of(Side::normal),
                      against_baseline ? CrewSkill::random_baseline() : CrewSkill::of(Side::normal)});
    std::optional<EndPartie> end;
    while (!end && h.frames < 15LL * 60 * 60)
        end = h.step();
    Replay record = h.game.partie->record;
    if (end && end->result) {
        record.winner = end->result->first;
        record.loser = end->result->second;
    }
    return record;
}

namespace {

struct Opponent {
    const char* name;
    CrewSkill skill;
};

struct SeriesResult {
    int wins = 0, losses = 0, unfinished = 0;
    double minutes = 0;
    std::vector<double> plan_ms;   // the crews' work on the match's thread, each frame
    std::vector<double> worker_ms; // a plan of the first crew on the worker
};

// `matches` seeded matches of `a` against `b`, `a` on side 1 in even matches and side 2 in odd ones.
SeriesResult series(const Opponent& a, const Opponent& b, int matches, std::uint64_t first_seed)
{
    SeriesResult r;
    long long frames = 0;
    for (int i = 0; i < matches; ++i) {
        const std::size_t a_side = static_cast<std::size_t>(i % 2);
        std::array<std::optional<CrewSkill>, 2> skills;
        skills[a_side] = a.skill;
        skills[1 - a_side] = b.skill;
        Headless h(first_seed + static_cast<std::uint64_t>(i), skills);
        std::optional<EndPartie> end;
        while (!end && h.frames < 15LL * 60 * 60)
            end = h.step();
        frames += h.frames;
        r.plan_ms.insert(r.plan_ms.end(), h.plan_ms.begin(), h.plan_ms.end());
        r.worker_ms.insert(r.worker_ms.end(), h.side_worker_ms[a_side].begin(), h.side_worker_ms[a_side].end());
        const std::string a_team = a_side == 0 ? "perso_1" : "perso_2";
        if (!end || !end->result)
            ++r.unfinished;
        else if (end->result->first == a_team)
            ++r.wins;
        else
            ++r.losses;
        std::printf("crews: %s against %s, match %d (%s on side %zu): %s after %.0f s of play\n", a.name, b.name, i + 1,
                    a.name, a_side + 1,
                    !end || !end->result ? "no result" : end->result->first == a_team ? "won" : "lost",
                    static_cast<double>(h.frames) / 60.0);
        std::fflush(stdout);
    }
    r.minutes = static_cast<double>(frames) / 3600.0;
    return r;
}

} // namespace

void crews_bench(int matches, const std::string& only_a, const std::string& only_b)
{
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    Camera::create(PATH);
    const Opponent random{"random", CrewSkill::random_baseline()};
    const Opponent easy{"Easy", CrewSkill::of(Side::easy)};
    const Opponent normal{"Normal", CrewSkill::of(Side::normal)};
    const Opponent hard{"Hard", CrewSkill::of(Side::hard)};
    // Each level against the one below it, over the same seeded matches; the goal is the first
    // one's wins.
    const struct {
        const Opponent& a;
        const Opponent& b;
        int goal_of_20;
    } table[] = {{easy, random, 12}, {normal, easy, 15}, {hard, normal, 14}, {hard, random, 0}};
    std::string report;
    std::vector<double> plan, worker;
    for (const auto& row : table) {
        if (!only_a.empty() && (only_a != row.a.name || only_b != row.b.name))
            continue;
        const SeriesResult r = series(row.a, row.b, matches, 7000);
        plan.insert(plan.end(), r.plan_ms.begin(), r.plan_ms.end());
        char line[240];
        std::snprintf(line, sizeof line,
                      "crews: %-6s against %-6s  %2d won, %2d lost, %d without a result of %d  (goal: %s)  %.0f min of "
                      "play; a plan of %s's on the worker: median %.0f ms, worst %.0f ms (%.0f ms to think)\n",
                      row.a.name, row.b.name, r.wins, r.losses, r.unfinished, matches,
                      row.goal_of_20 > 0 ? (std::to_string(row.goal_of_20 * matches / 20) + " won at least").c_str() : "none",
                      r.minutes, row.a.name, bench::percentile(r.worker_ms, 0.5),
                      r.worker_ms.empty() ? 0.0 : *std::max_element(r.worker_ms.begin(), r.worker_ms.end()),
                      row.a.skill.think_frames * 1000.0 / 60);
        report += line;
    }
    std::printf("%s", report.c_str());
    std::printf("crews: the crews' work per frame on the match's thread: median %.3f ms, p99 %.3f ms, worst %.3f ms; "
                "%zu of %zu frames over 2 ms\n",
                bench::percentile(plan, 0.5), bench::percentile(plan, 0.99), plan.empty() ? 0.0 : *std::max_element(plan.begin(), plan.end()),
                static_cast<std::size_t>(std::count_if(plan.begin(), plan.end(), [](double ms) { return ms > 2; })), plan.size());
    if (!only_a.empty())
        return;
    for (const Opponent* level : {&easy, &normal, &hard})
        std::printf("crews: %s thinks %d frames (%.0f ms at 60 fps) before it walks\n", level->name,
                    level->skill.think_frames, level->skill.think_frames * 1000.0 / 60);

    // Fixed scenes for each level: an exposed enemy within reach, on both halves of the island; a
    // damaged enemy (100 %) near the edge of the island, the sea below it.
    const int exposed[10][2] = {{300, 520}, {300, 700}, {420, 800}, {250, 600}, {500, 760},
                                {1200, 980}, {1250, 900}, {1100, 880}, {1300, 1050}, {1000, 760}};
    const int edge[10][2] = {{400, 150}, {350, 130}, {450, 170}, {300, 140}, {500, 160},
                             {1150, 1400}, {1200, 1380}, {1100, 1420}, {1250, 1390}, {1050, 1400}};
    for (const auto& [level, name] : {std::pair{Side::easy, "Easy"}, std::pair{Side::normal, "Normal"}, std::pair{Side::hard, "Hard"}}) {
        int damaged = 0, knocked = 0;
        std::string damage_marks, knock_marks;
        for (int k = 0; k < 10; ++k) {
            const bool hit = scene(level, 100 + k, exposed[k][0], exposed[k][1], 0).damaged;
            damaged += hit;
            damage_marks += hit ? '+' : '-';
            const bool out = scene(level, 200 + k, edge[k][0], edge[k][1], 1.0).knocked_out;
            knocked += out;
            knock_marks += out ? '+' : '-';
        }
        std::printf("crews: %-6s first shot damages the exposed enemy in %d of 10 scenes (%s); knocks a 100 %% enemy by "
                    "the sea out in %d of 10 (%s)\n",
                    name, damaged, damage_marks.c_str(), knocked, knock_marks.c_str());
    }
}
