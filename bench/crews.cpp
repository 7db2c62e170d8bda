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

    Headless(std::uint64_t seed, std::array<std::optional<CrewSkill>, 2> skills)
    {
        plat::flush_events();
        plat::set_tick_source(&clock);
        plat::set_key_state_source(&keys);
        const std::array<Side, 2> sides{skills[0] ? Side::computer : Side::player,
                                        skills[1] ? Side::computer : Side::player};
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
                if (crew->last_plan_ms() > 0)
                    worker_ms.push_back(crew->last_plan_ms());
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

// The crew's first turn with j1.1 at `shooter_x` and the enemy j2.1 at `enemy_x` (damage factor
// `enemy_damage`).
SceneResult scene(std::uint64_t seed, int shooter_x, int enemy_x, double enemy_damage)
{
    Headless h(seed, {CrewSkill{}, std::nullopt});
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
    Headless h(seed, {CrewSkill{}, against_baseline ? CrewSkill{0, true} : CrewSkill{}});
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

void crews_bench(int matches)
{
    ScreenSize::resolution = vellum::Vector2(1920, 1080);
    Camera::create(PATH);
    std::vector<double> plan;
    std::vector<double> worker;
    int wins = 0, losses = 0, unfinished = 0;
    long long frames = 0;
    for (int i = 0; i < matches; ++i) {
        // The crew plays side 1 in even matches and side 2 in odd ones, against the random baseline.
        const std::size_t crew_side = static_cast<std::size_t>(i % 2);
        std::array<std::optional<CrewSkill>, 2> skills;
        skills[crew_side] = CrewSkill{};
        skills[1 - crew_side] = CrewSkill{0, true};
        Headless h(static_cast<std::uint64_t>(7000 + i), skills);
        std::optional<EndPartie> end;
        while (!end && h.frames < 15LL * 60 * 60)
            end = h.step();
        frames += h.frames;
        plan.insert(plan.end(), h.plan_ms.begin(), h.plan_ms.end());
        worker.insert(worker.end(), h.worker_ms.begin(), h.worker_ms.end());
        const std::string crew_team = crew_side == 0 ? "perso_1" : "perso_2";
        if (!end || !end->result)
            ++unfinished;
        else if (end->result->first == crew_team)
            ++wins;
        else
            ++losses;
        std::printf("crews: match %d (crew on side %zu): %s after %.0f s of play\n", i + 1, crew_side + 1,
                    !end || !end->result ? "no result" : end->result->first == crew_team ? "crew won" : "baseline won",
                    static_cast<double>(h.frames) / 60.0);
        std::fflush(stdout);
    }
    std::printf("crews: the crew won %d of %d headless matches against the random baseline (%d lost, %d without a "
                "result), %.0f min of play\n",
                wins, matches, losses, unfinished, static_cast<double>(frames) / 3600.0);
    std::printf("crews: the crew's work per frame on the match's thread: median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                bench::percentile(plan, 0.5), bench::percentile(plan, 0.99), plan.empty() ? 0.0 : *std::max_element(plan.begin(), plan.end()));
    std::printf("crews: one plan on the worker: median %.0f ms, worst %.0f ms (%d frames allowed: %.0f ms at 60 fps)\n",
                bench::percentile(worker, 0.5), worker.empty() ? 0.0 : *std::max_element(worker.begin(), worker.end()),
                Crew::think_frames, Crew::think_frames * 1000.0 / 60);

    // Two crews against each other, as the end-to-end test plays them: how long a match lasts.
    std::string lengths;
    for (int i = 0; i < (matches > 0 ? 4 : 0); ++i) {
        Headless h(static_cast<std::uint64_t>(9000 + i), {CrewSkill{}, CrewSkill{}});
        std::optional<EndPartie> end;
        while (!end && h.frames < 15LL * 60 * 60)
            end = h.step();
        char one[48];
        std::snprintf(one, sizeof one, "%s%.0f s%s", i ? ", " : "", static_cast<double>(h.frames) / 60.0,
                      end && end->result ? "" : " (no result)");
        lengths += one;
    }
    std::printf("crews: crew against crew, length of play: %s\n", lengths.c_str());

    // Fixed scenes: an exposed enemy within reach, on both halves of the island.
    int damaged = 0, knocked = 0;
    const int exposed[10][2] = {{300, 520}, {300, 700}, {420, 800}, {250, 600}, {500, 760},
                                {1200, 980}, {1250, 900}, {1100, 880}, {1300, 1050}, {1000, 760}};
    std::string damage_marks, knock_marks;
    for (int k = 0; k < 10; ++k) {
        const bool hit = scene(100 + k, exposed[k][0], exposed[k][1], 0).damaged;
        damaged += hit;
        damage_marks += hit ? '+' : '-';
    }
    // A damaged enemy (100 %) near the edge of the island, the sea below it.
    const int edge[10][2] = {{400, 150}, {350, 130}, {450, 170}, {300, 140}, {500, 160},
                             {1150, 1400}, {1200, 1380}, {1100, 1420}, {1250, 1390}, {1050, 1400}};
    for (int k = 0; k < 10; ++k) {
        const bool out = scene(200 + k, edge[k][0], edge[k][1], 1.0).knocked_out;
        knocked += out;
        knock_marks += out ? '+' : '-';
    }
    std::printf("crews: first shot damages the exposed enemy in %d of 10 scenes (%s); knocks a 100 %% enemy by the sea "
                "out in %d of 10 (%s)\n",
                damaged, damage_marks.c_str(), knocked, knock_marks.c_str());
}
