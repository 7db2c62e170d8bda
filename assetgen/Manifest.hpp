#pragma once
// The one list of every file under assets/: its path, what the game's loader requires of it, and the
// function that makes it. The generator writes from it and the asset test checks against it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace assetgen {

enum class Kind { Png, Wav, Mp3, Font };

// What a maker gets: where to write, the shared inputs, and a random engine seeded from the asset's
// path, so every file comes out the same whatever else is generated.
struct Context {
    std::filesystem::path out;        // the file to write
    std::filesystem::path font;       // the game's font (a TrueType file)
    std::filesystem::path soundfont;  // General MIDI soundfont for the music
    std::mt19937& rng;
};

struct Asset {
    std::string path;            // relative to assets/
    Kind kind = Kind::Png;
    // Pictures
    bool alpha = true;           // the loader uses per-pixel alpha: the PNG must carry an alpha channel
    int width = 0, height = 0;   // exact size the loader requires (0: free)
    int tile_w = 0, tile_h = 0;  // frame size of a sheet (0: a single picture); the size must be a whole multiple
    int frames = 0;              // exact frame count required (0: at least one)
    // Sounds
    int rate = 0, channels = 0;  // exact format required (0: any the mixer loads)
    bool pcm16 = false;          // signed 16-bit samples required
    double min_seconds = 0, max_seconds = 0; // length bounds (0: free)
    std::string requires_;       // in words, what the loader relies on
    std::function<void(const Context&)> make;
};

class Manifest {
public:
    void add(Asset asset);
    const std::vector<Asset>& all() const { return assets_; }
    const Asset* find(const std::string& path) const;

private:
    std::vector<Asset> assets_;
};

// Every asset of the game, built once from the areas below.
const Manifest& manifest();

// Each area registers its files; one source file per area under areas/.
void register_characters_1_2(Manifest&);
void register_characters_3_4(Manifest&);
void register_environment(Manifest&);
void register_effects_and_hud(Manifest&);
void register_weapons(Manifest&);
void register_menus_main(Manifest&);
void register_menus_options(Manifest&);
void register_audio(Manifest&);
void register_font(Manifest&);

} // namespace assetgen
