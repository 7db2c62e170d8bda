#pragma once
// Brings the 2-D scene and HUD surfaces to the screen: each is uploaded as a texture and drawn as one
// quad whose texture coordinates carry the pan and whose size carries the zoom, in a fixed-function
// context with identity matrices. Also the match's animated sky and cloud layers.
// Only this module calls OpenGL; every function needs the window's context current.
//
// The software renderer's cost is per screen pixel drawn, so each quad is drawn only inside the
// scissor rectangles where it can change a pixel (screen_cover.hpp): the layers under an opaque part
// of the scene are skipped, opaque parts are drawn without blending, and transparent parts of the
// scene, clouds and HUD are not drawn at all. Textures are allocated once and refilled in place, with
// no mipmaps: both filters are nearest, so only level 0 is ever sampled. The pixels are the ones the
// whole quads give.
#include "platform/Surface.hpp"
#include "tools/screen_cover.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

struct SDL_Window;

namespace gl_compositor {

using Stretch = std::pair<double, double>;

struct PanResult {
    double x = 0;
    double y = 0;
    Stretch stretch{1, 1};
};

// The texture names, allocated once the context exists (0 before).
extern unsigned int texID;
extern unsigned int texUI;
// The match's scene, apart from texID's menu scene: each keeps its size, so going from one to the
// other allocates no texture.
extern unsigned int texMatch;

// Allocates texID, texUI and texMatch; call once, after the window and its context exist.
void init();

void config();
// Sets the state every frame starts from and clears the back buffer; `clear` false keeps its pixels,
// for a frame drawn by sceneChangesToScreen alone.
void cleangl(bool clear = true);

// How frames reach the window. On a software renderer whose window system can copy a part of the back
// buffer to the window (GLX_MESA_copy_sub_buffer), a frame is shown by copying the whole back buffer:
// the back buffer then keeps its pixels from one frame to the next, so a frame that shows nothing but
// the scene redraws only what changed. Anywhere else the buffers are swapped, as usual.
void init_presenter(SDL_Window* window);
bool keeps_back_buffer();
// Whether frames may be composed by the CPU and shown from an X shared-memory image (see
// soft_frame.hpp): on a software renderer whose window is on a 24-bit X visual with MIT-SHM, unless
// turned off here. Match frames whose layers all cover the screen, and frames that show a scene alone
// at one texel per pixel (sceneChangesToScreen: the menus, the end screen) are; the renderer draws
// the others.
bool soft_frames();
void allow_soft_frames(bool allowed);
// Whether the window's next present shows a frame composed by the CPU.
bool frame_composed();
// The picture the window shows at the next present, RGBA rows from the bottom as glReadPixels gives
// them: the composed frame when the last frame was composed, else the back buffer.
std::vector<std::uint8_t> read_frame(int w, int h);
// Hands what was drawn to the renderer, which rasterises it while the caller waits for the frame's time.
void submit();
void present(SDL_Window* window);
// Uploads and draws a blank scene the size of the screen, off screen, and waits for it: the
// software renderer compiles its code for uploads, mipmaps and quads on first use, which would
// otherwise hold back the first picture. Draws into the back buffer only (no call to X); the next
// frame clears what it drew.
void warm_up();

void surfaceToTexture(const plat::Surface& surface, unsigned int texture, bool rgba = false);
unsigned int returnSurfaceToTexture(const plat::Surface& surface, bool rgba = false);
PanResult surfaceToScreen(const plat::Surface& surface, double x, double y, double zoom, bool maximize = true);

// The scene surface as its quad will show it this frame: the clamped pan and, tile by tile, whether
// the scene is transparent, opaque or neither there. Made before the layers under the scene are drawn.
struct ScenePlan {
    PanResult pan;
    double zoom = 1;
    TileGrid grid;
    std::vector<Cover> covers; // one per tile of grid, rows from the top
    // What the plan was made from, so that a later frame does not take it for its own.
    std::uint64_t surface_version = 0;
    double asked_x = 0;
    double asked_y = 0;
    bool maximize = true;

    bool fits(const plat::Surface& surface, double x, double y, double zoom_, bool maximize_) const;
    // The screen rectangles where the scene is not opaque: where the layers under it still show.
    std::vector<plat::Rect> uncovered() const;
};
ScenePlan plan_scene(const plat::Surface& surface, double x, double y, double zoom, bool maximize = true);
// Uploads the surface the plan was made from and draws it: opaque tiles without blending,
// transparent ones not at all.
PanResult surfaceToScreen(const plat::Surface& surface, const ScenePlan& plan);
// As surfaceToScreen, for a frame that draws nothing but the scene, over a back buffer that still holds
// the last frame drawn this way: where the scene lies as it lay then, only the screen tiles that sample
// changed texels are cleared and drawn again, and only the changed blocks are uploaded. Any other
// frame, upload or clear in between makes it draw the whole scene. `plan` is the caller's, remade when
// the pixels or the placement change. The pixels are those surfaceToScreen gives after a clear.
PanResult sceneChangesToScreen(const plat::Surface& surface, double x, double y, double zoom, bool maximize,
                               ScenePlan& plan);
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
// The same quad, drawn only inside `where` (screen pixels, top row first); `opaque` draws it without
// blending, which gives the same pixels for a texture whose every texel is opaque.
PanResult simpleRender(unsigned int texture, double x, double y, double w, double h, double zoom, bool maximize,
                       double ox, double oy, const std::vector<plat::Rect>& where, bool opaque);
// The pan clamped and the stretch for a source of w x h, as simpleRender would draw it; draws nothing.
PanResult fit(double x, double y, double w, double h, double zoom, bool maximize = true);
// How a quad placed at `pan` (with its offset) lies on the screen as it is now, for a texture of
// texture_w x texture_h.
QuadPlacement placement(const PanResult& pan, double zoom, double ox, double oy, int texture_w, int texture_h);
// The tiles of a quad placed by simpleRender (with its offset) on which an uploaded picture has
// something to show; `summary` is the picture's alpha.
std::vector<Cover> layer_covers(const AlphaSummary& summary, const PanResult& pan, double zoom, double ox, double oy,
                                const TileGrid& grid);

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
    // Where each cloud picture has something to show.
    const AlphaSummary* cloud_back_alpha = nullptr;
    const AlphaSummary* cloud_front_alpha = nullptr;
    // The sky frame's pixels, so a frame can tell where the next one differs; none: everywhere.
    const plat::Surface* background_pixels = nullptr;
    // The cloud pictures' pixels, for a frame composed without the renderer; none: always drawn by it.
    const plat::Surface* cloud_back_pixels = nullptr;
    const plat::Surface* cloud_front_pixels = nullptr;
};

// What a match frame shows, bottom to top: the background layers, the scene at the camera, the HUD.
struct MatchFrame {
    BackgroundLayers background;
    const plat::Surface* scene = nullptr;
    const plat::Surface* hud = nullptr; // none: no HUD
    double x = 0;
    double y = 0;
    double zoom = 1;
    bool maximize = true;
};
// Draws a match frame and gives the scene's placement, its pan clamped as the sky's quad clamps it;
// `plan` becomes the scene's plan for this frame. With `changes_only`, over a back buffer that still
// holds the last match frame (nothing drawn, uploaded or swapped since, the same view and screen),
// only the screen tiles where some layer shows other pixels are drawn again: where the scene's or the
// HUD's texels changed, and, where the scene is not opaque, where the sky's frame changed or a cloud
// moved. Only the changed texels are uploaded. The pixels are those of the whole frame.
PanResult matchToScreen(const MatchFrame& frame, ScenePlan& plan, bool changes_only);

// The endless source of background layers. Its first step cuts and uploads the sky frames and the two
// cloud pictures (from root/assets/environnement); later steps only pick textures and pans by the clock.
class background {
public:
    explicit background(std::filesystem::path root);
    BackgroundLayers next();
    // Uploads the layers now, rather than in the first match frame, and draws each once out of
    // sight so the renderer has its code for them ready.
    void prepare();
    bool uploaded() const { return !frames_.empty(); }

    // The layer values at time t (ms since start-up), given the uploaded textures.
    static double back_pan(std::uint32_t t);
    static double front_pan(std::uint32_t t);

private:
    void upload();

    std::filesystem::path root_;
    std::vector<unsigned int> frames_;
    std::vector<plat::Surface> frame_pixels_;
    plat::Surface cloud_back_pixels_;
    plat::Surface cloud_front_pixels_;
    unsigned int cloud_back_ = 0;
    unsigned int cloud_front_ = 0;
    AlphaSummary cloud_back_alpha_;
    AlphaSummary cloud_front_alpha_;
};

} // namespace gl_compositor
