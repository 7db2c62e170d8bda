// Every sound effect and piece of music the game plays. Effects are WAV files the mixer loads at
// every play; the factor next to each is the volume factor the game plays it with, which the
// levelling takes into account.
#include "assetgen/Manifest.hpp"
#include "assetgen/areas/audio_makers.hpp"

#include <string>

namespace assetgen {

// Adds 28 entries: 14 shared effects, two chainsaw sounds for each of four crews, two music loops
// and four crew themes. Nothing is synthesised here; each entry only stores a maker to be called
// later with a Context. Manifest::add throws if a path comes up twice.
void register_audio(Manifest& m)
{
    using namespace sounds;
    // Covers makers that need only the context and the volume factor. It takes a plain function
    // pointer, so sounds that also depend on the crew build their Asset by hand further down.
    auto effect = [&m](std::string path, std::string what, double factor, void (*maker)(const Context&, double)) {
        Asset a;
        a.path = std::move(path);
        a.kind = Kind::Wav;
        a.requires_ = std::move(what);
        // Both values are captured by copy, because the stored function runs after this call has
        // returned.
        a.make = [maker, factor](const Context& ctx) { maker(ctx, factor); };
        m.add(std::move(a));
    };

    effect("sound/fire_sound.wav", "WAV effect, once per rifle shot (up to one a frame), factor 1", 1.0, rifle_shot);
    effect("sound/kill_sound.wav", "WAV effect, a rifle bullet's impact, factor 1", 1.0, bullet_impact);
    effect("sound/rocket_launch.wav", "WAV effect, a grenade leaving the launcher, factor 1.5", 1.5, grenade_launch);
    // Heard volume is clamped to full, so at the shipped volume of 0.7 a factor of 1.5 counts as 1
    // / 0.7, about 1.43, and the file is made about 3.1 dB quieter.
    effect("sound/weapon_charge.wav", "WAV effect looped while the launcher charges (factor 1.5): seamless loop", 1.5,
           launcher_charge_loop);
    effect("sound/grenade_sound.wav", "WAV effect, a grenade's impact, factor 1", 1.0, grenade_explosion);
    effect("sound/explosion.wav", "WAV effect, a pick-up destroyed and the match start button, factor 1", 1.0,
           cannon_blast);
    effect("sound/fall_in_water.wav", "WAV effect, a character falling into the sea, factor 1", 1.0, splash);
    // A factor below 1 works the other way: 0.6 raises the file's target level by about 4.4 dB, so
    // the grunt is not lost under the other effects.
    effect("sound/voice_hit.wav", "WAV effect, a character hurt, factor 0.6", 0.6, pirate_grunt);
    effect("sound/error.wav", "WAV effect, refused inventory key, replayed every frame while held, factor 1", 1.0,
           error_buzz);
    effect("sound/button-menu.wav", "WAV effect, every menu button's click, factor 1", 1.0, plank_click);
    // Factor 4 hits the same clamp as 1.5 and gets the same 3.1 dB cut, not the 12 dB its size
    // suggests.
    effect("sound/button-key.wav", "WAV effect, a key binding accepted, factor 4", 4.0, key_accepted);
    effect("sound/button-key-fail.wav", "WAV effect, a key binding refused, factor 4", 4.0, key_refused);
    effect("sound/OSKAV.wav", "WAV effect, the credits' owl clicked, factor 1", 1.0, owl_hoot);
    // Started at 0.35, but the first volume update gives every running loop the bare effect volume,
    // and that update always follows: it is heard at factor 1.
    effect("sound/water_effect_loop.wav", "WAV effect looped from start-up to the first match's end: seamless loop",
           1.0, surf_loop);

    for (int crew = 1; crew <= 4; ++crew) {
        const std::string folder = "perso/perso_" + std::to_string(crew) + "/weapon/chainsaw/";
        Asset idle;
        idle.path = folder + "idle_melee.wav";
        idle.kind = Kind::Wav;
        idle.requires_ = "WAV effect looped while the chainsaw is held (factor 1.2): seamless loop";
        // The number passed here must match the factor named in requires_, since the levelling
        // uses only this one. The crew picks the engine note: crew 1 has 54 pulses in a 1.2 s
        // loop, which is 45 Hz.
        idle.make = [crew](const Context& ctx) { chainsaw_idle_loop(ctx, 1.2, crew); };
        m.add(std::move(idle));
        Asset hit;
        hit.path = folder + "hit_melee.wav";
        hit.kind = Kind::Wav;
        hit.requires_ = "WAV effect, a chainsaw cut, at most once a second, factor 0.5";
        hit.make = [crew](const Context& ctx) { chainsaw_bite(ctx, 0.5, crew); };
        m.add(std::move(hit));
    }

    Asset menu;
    menu.path = "music/main-loop.wav";
    menu.kind = Kind::Wav;
    // Only the length is bounded; rate and channels stay 0, so any format the mixer loads will do,
    // unlike the match music below.
    menu.min_seconds = 40;
    menu.max_seconds = 60;
    menu.requires_ = "music stream in the menus, looped endlessly: seamless loop";
    menu.make = menu_shanty;
    m.add(std::move(menu));

    Asset match;
    match.path = "music/Halloween LOOP.wav";
    match.kind = Kind::Wav;
    // All three are fixed because the raw chunks are played without conversion; another rate or
    // layout would come out at the wrong speed or garbled.
    match.rate = 44100;
    match.channels = 2;
    match.pcm16 = true;
    match.min_seconds = 20;
    match.max_seconds = 40;
    match.requires_ = "match music cut into raw chunks played in the mixer's own format (44.1 kHz, signed 16-bit, "
                      "stereo), looped endlessly: seamless loop";
    match.make = match_loop;
    m.add(std::move(match));

    for (int crew = 1; crew <= 4; ++crew) {
        Asset theme;
        theme.path = "music/theme_perso_" + std::to_string(crew) + ".mp3";
        theme.kind = Kind::Mp3;
        theme.min_seconds = 5;
        theme.max_seconds = 10;
        theme.requires_ = "MP3 on the music stream, played once when this crew wins";
        // crew is copied into the lambda, as the loop variable has moved on by the time the theme
        // is made.
        theme.make = [crew](const Context& ctx) { crew_fanfare(ctx, crew); };
        m.add(std::move(theme));
    }
}

} // namespace assetgen
