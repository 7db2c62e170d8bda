#pragma once
// The makers of the game's sounds and music, registered in audio.cpp.
#include "assetgen/Manifest.hpp"

namespace assetgen::sounds {

// Effects. `factor` is the volume factor the game plays the sound with; levelling compensates it so
// that every effect reaches the ear at about the same loudness.
void rifle_shot(const Context& ctx, double factor);
void bullet_impact(const Context& ctx, double factor);
void grenade_launch(const Context& ctx, double factor);
void grenade_explosion(const Context& ctx, double factor);
void cannon_blast(const Context& ctx, double factor);
void launcher_charge_loop(const Context& ctx, double factor);
void chainsaw_idle_loop(const Context& ctx, double factor, int crew);
void chainsaw_bite(const Context& ctx, double factor, int crew);
void splash(const Context& ctx, double factor);
void surf_loop(const Context& ctx, double factor);
void pirate_grunt(const Context& ctx, double factor);
void plank_click(const Context& ctx, double factor);
void key_accepted(const Context& ctx, double factor);
void key_refused(const Context& ctx, double factor);
void error_buzz(const Context& ctx, double factor);
void owl_hoot(const Context& ctx, double factor);

// Music.
void menu_shanty(const Context& ctx);
void match_loop(const Context& ctx);
void crew_fanfare(const Context& ctx, int crew);

} // namespace assetgen::sounds
