#pragma once
// Brings the 2-D scene and HUD surfaces to the screen: each is uploaded as a texture and drawn as one
// quad whose texture coordinates carry the pan and whose size carries the zoom, in a fixed-function
// context with identity matrices. Also the match's animated sky and cloud layers.
// Only this module calls OpenGL; every function needs the window's context current.
#include "platform/Surface.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace gl_compositor {

using Stretch = std::pair<double, double>;

struct PanResult {
    double x = 0;
    double y = 0;
    Stretch stretch{1, 1};
};

// The two texture names, allocated once the context exists (0 before).
extern unsigned int texID;
extern unsigned int texUI;

// Allocates texID and texUI; call once, after the window and its context exist.
void init();

void config();
void cleangl();
// Uploads and draws a blank scene the size of the screen, off screen, and waits for it: the
// software renderer compiles its code for uploads, mipmaps and quads on first use, which would
// otherwise hold back the first picture. Draws into the back buffer only (no call to X); the next
// frame clears what it drew.
void warm_up();

void surfaceToTexture(const plat::Surface& surface, unsigned int texture, bool rgba = false);
unsigned int returnSurfaceToTexture(const plat::Surface& surface, bool rgba = false);
PanResult surfaceToScreen(const plat::Surface& surface, double x, double y, double zoom, bool maximize = true);
// Clamped pan and the zoom raised to at least 1; draws nothing.
struct Coords {
    double x = 0;
    double y = 0;
    double zoom = 1;
};
Coords checkCoord(double x, double y, double zoom, const plat::Surface& surface, bool maximize = true);
void uiToScreen(const plat::Surface* surface);
PanResult simpleRender(unsigned int texture, double x, double y, double w, double h, double zoom, bool maximize = true,
                       double ox = 0, double oy = 0);

// How much larger than the screen the quad is drawn at zoom 1, so the source keeps its aspect ratio
// when maximize is on: source ratio rs = w / h against the screen's ratio.
Stretch stretch_factors(double source_ratio, double screen_ratio, bool maximize);
// The pan limit on one axis keeps the view on the surface (a little past it when k > 1).
double clamp_pan(double pan, double zoom, double k);

// What one frame of the match background draws.
struct BackgroundLayers {
    unsigned int background = 0;
    std::pair<double, double> background_size{448, 252};
    unsigned int cloud_back = 0;
    double cloud_back_pan = 0;
    std::pair<double, double> cloud_back_size{896, 252};
    unsigned int cloud_front = 0;
    double cloud_front_pan = 0;
    std::pair<double, double> cloud_front_size{896, 252};
};

// The endless source of background layers. Its first step cuts and uploads the sky frames and the two
// cloud pictures (from root/assets/environnement); later steps only pick textures and pans by the clock.
class background {
public:
    explicit background(std::filesystem::path root);
    BackgroundLayers next();
    bool uploaded() const { return !frames_.empty(); }

    // The layer values at time t (ms since start-up), given the uploaded textures.
    static double back_pan(std::uint32_t t);
    static double front_pan(std::uint32_t t);

private:
    void upload();

    std::filesystem::path root_;
    std::vector<unsigned int> frames_;
    unsigned int cloud_back_ = 0;
    unsigned int cloud_front_ = 0;
};

} // namespace gl_compositor
