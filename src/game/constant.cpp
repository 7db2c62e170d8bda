/*
 * Locates the game's root folder and holds the per-team table of frame sizes, speed factors and
 * pivots. PATH is filled by default_root during static initialisation, whose order across source
 * files is unspecified, so another file's global initialiser must not read it.
 */
#include "game/constant.hpp"
#include "settings/UserFiles.hpp"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include <stdexcept>

std::filesystem::path default_root()
{
    char* base = SDL_GetBasePath();
    // Without a base path from SDL, the working directory is used as it is, skipping
    // root_of_program.
    if (!base)
        return std::filesystem::current_path();
    std::filesystem::path program_dir(base);
    // program_dir holds its own copy, so SDL's buffer can go.
    SDL_free(base);
    return UserFiles::root_of_program(program_dir);
}

std::filesystem::path PATH = default_root();

FrameSize Team::frame(std::string_view animation) const
{
    if (animation == "idle") return idle;
    if (animation == "run") return run;
    if (animation == "jump") return jump;
    if (animation == "fall") return fall;
    if (animation == "ground") return ground;
    if (animation == "emote") return emote;
    // Drops sink: perso_2's {72, 32, 3} gives 72 by 32.
    if (animation == "losed") return {losed.w, losed.h};
    throw std::out_of_range("No animation named " + std::string(animation) + " for team " + name);
}

// Values are positional, in Team's field order; swapping two sizes or pivots still compiles.
const std::map<std::string, Team, std::less<>> TEAM = {
    {"perso_1", Team{"Captain Clown Nose", {24, 28}, {25, 30}, {26, 30}, {25, 28}, {26, 28}, {64, 40},
                     {64, 34, 2}, 1.0, {0.5, 0.5}, {0.2, 0.5}, {0.5, 0.5}}},
    {"perso_2", Team{"Crabby", {42, 29}, {40, 29}, {40, 29}, {40, 29}, {40, 29}, {72, 29},
                     {72, 32, 3}, 0.75, {0.5, 0.5}, {0.2, 0.5}, {1.0 / 3, 0.5}}},
    {"perso_3", Team{"Fierce Tooth", {24, 28}, {25, 28}, {27, 28}, {24, 28}, {26, 28}, {31, 28},
                     {34, 30, 2}, 1.25, {1.0 / 3, 0.5}, {0.2, 0.5}, {0.25, 0.5}}},
    {"perso_4", Team{"Pink Star", {31, 28}, {27, 28}, {29, 28}, {27, 28}, {29, 28}, {29, 28},
                     {34, 30, 1}, 0.9, {0.5, 0.5}, {0.2, 0.5}, {0.2, 0.2}}},
};
