#include "tools/gl_compositor.hpp"

#include "platform/Sources.hpp"
#include "tools/ScreenSize.hpp"
#include "tools/soft_frame.hpp"
#include "tools/sprite_sheet.hpp"

#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_video.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

namespace gl_compositor {

unsigned int texID = 0;
unsigned int texUI = 0;
unsigned int texMatch = 0;

namespace {

// Reused conversion buffer: no allocation per frame once it has grown.
std::vector<std::uint8_t>& upload_buffer()
{
    static std::vector<std::uint8_t> buffer;
    return buffer;
}

// The storage each texture name was given, so a refill of the same size updates it in place.
struct Storage {
    int w = 0;
    int h = 0;
    GLenum format = 0;
};
std::map<unsigned int, Storage>& storages()
{
    static std::map<unsigned int, Storage> known;
    return known;
}

// The HUD's alpha and the tiles it shows on, kept with the HUD texture.
struct HudCover {
    AlphaSummary alpha;
    std::vector<Cover> covers; // per tile of a screen_w x screen_h grid
    std::vector<plat::Rect> regions;
    int screen_w = 0;
    int screen_h = 0;
};
HudCover& hud_cover()
{
    static HudCover hud;
    return hud;
}

double screen_ratio()
{
    const double rx = ScreenSize::resolution.x.as_double();
    const double ry = ScreenSize::resolution.y.as_double();
    return ry != 0 ? rx / ry : 1.0;
}

int screen_w() { return static_cast<int>(ScreenSize::resolution.x.as_double()); }
int screen_h() { return static_cast<int>(ScreenSize::resolution.y.as_double()); }

// The scene as the back buffer holds it, for a frame that redraws only what changed.
struct KeptScene {
    bool valid = false;  // the back buffer and texID hold the scene as the last such frame drew it
    TexelDamage texels;  // the pixels texID holds
    AlphaSummary alpha;  // and their alpha, brought up to date over the blocks that change
    bool alpha_current = false; // a frame whose plan was already made leaves it to be read later
    PanResult pan;
    double zoom = 1;
    int screen_w = 0;
    int screen_h = 0;
};
KeptScene& kept_scene()
{
    static KeptScene kept;
    return kept;
}

// The match frame as the back buffer holds it, for a match frame that redraws only what changed.
struct KeptMatch {
    bool textures = false; // texMatch and texUI hold `scene` and `hud`
    bool valid = false;    // the back buffer holds the last match frame drawn
    int screen_w = 0;
    int screen_h = 0;
    double zoom = 1;
    PanResult sky_pan;
    PanResult scene_pan;
    TexelDamage scene;        // the scene's pixels as last uploaded
    AlphaSummary scene_alpha; // and their alpha
    unsigned int sky = 0;     // the sky frame drawn
    TexelDamage sky_texels{8}; // its pixels: the frames differ in a few stars, birds and glints
    PanResult back_pan;
    PanResult front_pan;
    double cloud_ox = 0;
    std::vector<Cover> back; // where each cloud showed, tile by tile
    std::vector<Cover> front;
    bool hud_shown = false;
    TexelDamage hud; // the HUD's pixels as last uploaded
};
KeptMatch& kept_match()
{
    static KeptMatch kept;
    return kept;
}

// Something else was drawn into the back buffer, or it was swapped: neither kept frame is there.
void forget_kept_frames()
{
    kept_scene().valid = false;
    kept_match().valid = false;
}

// Shows frames by copying the back buffer to the window, when the window system can.
struct Presenter {
    PFNGLXCOPYSUBBUFFERMESAPROC copy = nullptr;
    ::Display* display = nullptr;
    GLXDrawable drawable = 0;
};
Presenter& presenter()
{
    static Presenter p;
    return p;
}

// The window's picture when a match frame is composed by the CPU: an X shared-memory image put on the
// window at the present, with no quad drawn.
struct SoftScreen {
    bool usable = false;  // the window's visual and server allow it
    bool allowed = true;
    bool shown = false;   // the window shows the image at the next present, not the back buffer
    bool holds_scene = false; // the image holds a scene shown alone, one texel per pixel, as scene_texels
    TexelDamage scene_texels;
    ::Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    int w = 0;
    int h = 0;
    // Per layer, bottom first: how it sampled the frames composed lately, the latest first, each kept
    // while there is room: a camera that comes back to a placement finds the renderer's answers.
    std::array<std::list<soft_frame::Sampling>, 5> sampling;
    // The sky frames' texels as RGBA (their surfaces have none), by frame.
    std::map<std::pair<const plat::Surface*, std::uint64_t>, std::vector<std::uint8_t>> sky_rgba;
    // Per layer, which of its texel rows are all see-through, found again every frame.
    std::array<std::vector<std::uint8_t>, 5> clear;
    // Index pictures by size and wrap: texel (i, j) holds i and j, to ask the renderer what it samples.
    std::map<std::tuple<int, int, bool>, GLuint> index_textures;
};
SoftScreen& soft_screen()
{
    static SoftScreen soft;
    return soft;
}

// A frame is being drawn into the back buffer: the window shows it at the next present.
void drawing_with_renderer() { soft_screen().shown = false; }

// The shared-memory image of the screen's size, made on first use; false when the server refuses it.
bool soft_image(SoftScreen& soft, int w, int h);

// The image now holds the frame to show; no plan of the renderer's was made for it.
PanResult shown_composed(SoftScreen& soft, bool scene_alone, ScenePlan& plan, const PanResult& pan, double zoom)
{
    soft.shown = true;
    soft.holds_scene = scene_alone;
    plan = ScenePlan{};
    plan.pan = pan;
    plan.zoom = zoom;
    return pan;
}

void upload(const plat::Surface& surface, unsigned int texture, bool rgba, GLint wrap)
{
    if (texture == texID)
        kept_scene().valid = false;
    if (texture == texMatch || texture == texUI)
        kept_match().textures = kept_match().valid = false;
    const GLenum format = rgba ? GL_RGBA : GL_RGB;
    const std::uint8_t* pixels = nullptr;
    GLint row_length = 0;
    if (rgba && surface.has_alpha() && surface.width() > 0) {
        // Our RGBA surfaces already hold R, G, B, A bytes, top row first.
        pixels = surface.row(0);
        row_length = surface.sdl()->pitch / 4;
    } else {
        auto& buffer = upload_buffer();
        if (rgba)
            surface.to_rgba(buffer);
        else
            surface.to_rgb(buffer);
        pixels = buffer.data();
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    Storage& storage = storages()[texture];
    if (storage.w == surface.width() && storage.h == surface.height() && storage.format == format) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surface.width(), surface.height(), format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), surface.width(), surface.height(), 0, format,
                     GL_UNSIGNED_BYTE, pixels);
        storage = {surface.width(), surface.height(), format};
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void draw_quad(double x, double y, double zoom, Stretch k, double ox, double oy)
{
    const auto [kx, ky] = k;
    glBegin(GL_QUADS);
    glTexCoord2d(x, y);
    glVertex2d(-zoom * kx + ox, zoom * ky + oy);
    glTexCoord2d(x, y + 1);
    glVertex2d(-zoom * kx + ox, -zoom * ky + oy);
    glTexCoord2d(x + 1, y + 1);
    glVertex2d(zoom * kx + ox, -zoom * ky + oy);
    glTexCoord2d(x + 1, y);
    glVertex2d(zoom * kx + ox, zoom * ky + oy);
    glEnd();
}

// Draws the bound texture's quad once per rectangle, each time cut to that rectangle by the scissor.
template <class Draw>
void draw_in(const std::vector<plat::Rect>& where, bool blend, Draw draw)
{
    if (where.empty())
        return;
    if (!blend)
        glDisable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    const int h = screen_h();
    for (const auto& r : where) {
        glScissor(r.x, h - (r.y + r.h), r.w, r.h);
        draw();
    }
    glDisable(GL_SCISSOR_TEST);
    if (!blend)
        glEnable(GL_BLEND);
}

} // namespace

QuadPlacement placement(const PanResult& pan, double zoom, double ox, double oy, int texture_w, int texture_h)
{
    QuadPlacement q;
    q.x = pan.x;
    q.y = pan.y;
    q.zoom = zoom;
    q.kx = pan.stretch.first;
    q.ky = pan.stretch.second;
    q.ox = ox;
    q.oy = oy;
    q.texture_w = texture_w;
    q.texture_h = texture_h;
    q.screen_w = screen_w();
    q.screen_h = screen_h();
    return q;
}

namespace {


// The HUD's tiles on the screen as it is now. The HUD quad spans the screen exactly: texture (0, 0) at
// the top-left corner, (1, 1) at the bottom-right, which is a quad at pan (0, 0), zoom 1, stretch (1, 1).
void hud_tiles(HudCover& hud)
{
    const TileGrid grid(screen_w(), screen_h());
    hud.covers =
        tile_covers(hud.alpha, placement(PanResult{}, 1, 0, 0, hud.alpha.width(), hud.alpha.height()), grid, true);
    hud.regions = grid.regions([&](int c, int r) {
        return hud.covers[static_cast<std::size_t>(r) * grid.columns() + c] != Cover::Empty;
    });
    hud.screen_w = screen_w();
    hud.screen_h = screen_h();
}

// Refills the blocks of an RGBA texture that `damage` holds as changed, from the surface it compared.
void upload_changed(unsigned int texture, const plat::Surface& surface, const TexelDamage& damage)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surface.sdl()->pitch / 4);
    for (const plat::Rect& r : damage.rects())
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, surface.row(r.y) + r.x * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void draw_hud_quad()
{
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2d(-1, 1);
    glTexCoord2d(0, 1);
    glVertex2d(-1, -1);
    glTexCoord2d(1, 1);
    glVertex2d(1, -1);
    glTexCoord2d(1, 0);
    glVertex2d(1, 1);
    glEnd();
}

bool same_pan(const PanResult& a, const PanResult& b)
{
    return a.x == b.x && a.y == b.y && a.stretch == b.stretch;
}

} // namespace

void init()
{
    // A new context: no texture of it has storage yet, and the HUD texture is empty.
    storages().clear();
    hud_cover() = HudCover{};
    SoftScreen& soft = soft_screen();
    soft.index_textures.clear();
    soft.sampling = {};
    soft.shown = false;
    GLuint names[3] = {0, 0, 0};
    glGenTextures(3, names);
    texID = names[0];
    texUI = names[1];
    texMatch = names[2];
}

void config()
{
    glViewport(0, 0, static_cast<GLsizei>(ScreenSize::resolution.x.as_double()),
               static_cast<GLsizei>(ScreenSize::resolution.y.as_double()));
    glDepthRange(0, 1);
    glMatrixMode(GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    // The texel as it is: modulating by the default white colour gives the same bytes, and the
    // renderer then has one multiply less per pixel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

void warm_up()
{
    const plat::Surface blank(screen_w(), screen_h(), true);
    cleangl();
    drawing_with_renderer();
    surfaceToTexture(blank, texID, true);
    glBindTexture(GL_TEXTURE_2D, texID);
    // Both ways a quad is drawn, so that each has its code ready: opaque, and blended.
    const std::vector<plat::Rect> screen{plat::Rect(0, 0, screen_w(), screen_h())};
    draw_in(screen, false, [] { draw_quad(0, 0, 1, {1, 1}, 0, 0); });
    draw_in(screen, true, [] { draw_quad(0, 0, 1, {1, 1}, 0, 0); });
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
}

void cleangl(bool clear)
{
    if (clear) {
        glClear(GL_COLOR_BUFFER_BIT);
        forget_kept_frames();
        drawing_with_renderer();
    }
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
}

void surfaceToTexture(const plat::Surface& surface, unsigned int texture, bool rgba)
{
    upload(surface, texture, rgba, GL_REPEAT);
}

unsigned int returnSurfaceToTexture(const plat::Surface& surface, bool rgba)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    upload(surface, name, rgba, GL_CLAMP_TO_EDGE);
    return name;
}

Stretch stretch_factors(double source_ratio, double screen_ratio_, bool maximize)
{
    if (!maximize)
        return {1, 1};
    if (source_ratio > screen_ratio_)
        return {source_ratio / screen_ratio_, 1};
    return {1, screen_ratio_ / source_ratio};
}

double clamp_pan(double pan, double zoom, double k)
{
    const double limit = (zoom - 1) / (2 * zoom) + (k - 1) / (2 * zoom);
    return std::max(std::min(limit, pan), -limit);
}

namespace {

double ratio_of(double w, double h) { return h != 0 ? w / h : 1.0; }

} // namespace

PanResult fit(double x, double y, double w, double h, double zoom, bool maximize)
{
    const Stretch k = stretch_factors(ratio_of(w, h), screen_ratio(), maximize);
    return {clamp_pan(x, zoom, k.first), clamp_pan(y, zoom, k.second), k};
}

bool ScenePlan::fits(const plat::Surface& surface, double x, double y, double zoom_, bool maximize_) const
{
    return surface_version == surface.version() && asked_x == x && asked_y == y && zoom == zoom_ &&
           maximize == maximize_ && grid.screen_w() == screen_w() && grid.screen_h() == screen_h() &&
           !covers.empty();
}

std::vector<plat::Rect> ScenePlan::uncovered() const
{
    return grid.regions([this](int c, int r) {
        return covers[static_cast<std::size_t>(r) * grid.columns() + c] != Cover::Opaque;
    });
}

ScenePlan plan_scene(const plat::Surface& surface, double x, double y, double zoom, bool maximize)
{
    ScenePlan plan;
    plan.pan = fit(x, y, surface.width(), surface.height(), zoom, maximize);
    plan.zoom = zoom;
    plan.grid = TileGrid(screen_w(), screen_h());
    plan.surface_version = surface.version();
    plan.asked_x = x;
    plan.asked_y = y;
    plan.maximize = maximize;
    static AlphaSummary alpha; // its tables are reused from frame to frame
    alpha.build(surface);
    plan.covers = tile_covers(alpha, placement(plan.pan, zoom, 0, 0, surface.width(), surface.height()), plan.grid,
                              true);
    return plan;
}

namespace {

// A plan for a surface whose alpha `alpha` already sums up.
ScenePlan plan_with(const AlphaSummary& alpha, const plat::Surface& surface, double x, double y, double zoom,
                    bool maximize)
{
    ScenePlan plan;
    plan.pan = fit(x, y, surface.width(), surface.height(), zoom, maximize);
    plan.zoom = zoom;
    plan.grid = TileGrid(screen_w(), screen_h());
    plan.surface_version = surface.version();
    plan.asked_x = x;
    plan.asked_y = y;
    plan.maximize = maximize;
    plan.covers = tile_covers(alpha, placement(plan.pan, zoom, 0, 0, surface.width(), surface.height()), plan.grid,
                              true);
    return plan;
}

} // namespace

PanResult surfaceToScreen(const plat::Surface& surface, const ScenePlan& plan)
{
    drawing_with_renderer();
    kept_match().valid = false;
    surfaceToTexture(surface, texID, true);
    glBindTexture(GL_TEXTURE_2D, texID);
    const auto& p = plan.pan;
    const auto draw = [&] { draw_quad(p.x, p.y, plan.zoom, p.stretch, 0, 0); };
    const auto where = [&plan](Cover c) {
        return plan.grid.regions([&plan, c](int col, int row) {
            return plan.covers[static_cast<std::size_t>(row) * plan.grid.columns() + col] == c;
        });
    };
    draw_in(where(Cover::Opaque), false, draw);
    draw_in(where(Cover::Mixed), true, draw);
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
}

namespace {

// A frame showing a scene alone at one texel per pixel (a menu, the end screen), composed by the CPU
// where its pixels changed since the last such frame: the renderer would draw them over the clear
// colour, black. Nothing when the renderer has to draw it.
std::optional<PanResult> soft_scene(const plat::Surface& surface, double x, double y, double zoom, bool maximize,
                                    ScenePlan& plan)
{
    SoftScreen& soft = soft_screen();
    if (!soft.usable || !soft.allowed || !surface.has_alpha() || surface.width() != screen_w() ||
        surface.height() != screen_h() || zoom != 1)
        return std::nullopt;
    const PanResult pan = fit(x, y, surface.width(), surface.height(), zoom, maximize);
    if (pan.x != 0 || pan.y != 0 || pan.stretch != Stretch{1, 1} || !soft_image(soft, screen_w(), screen_h()))
        return std::nullopt;
    auto* pixels = reinterpret_cast<std::uint32_t*>(soft.image->data);
    const auto stride = static_cast<std::size_t>(soft.image->bytes_per_line) / 4;
    const auto pitch = static_cast<std::size_t>(surface.sdl()->pitch);
    if (!soft.shown || !soft.holds_scene) {
        soft.scene_texels.reset(surface);
        soft_frame::over_black(surface.row(0), pitch, 0, 0, surface.width(), surface.height(), pixels, stride);
    } else if (soft.scene_texels.compare(surface)) {
        for (const plat::Rect& r : soft.scene_texels.rects())
            soft_frame::over_black(surface.row(0), pitch, r.x, r.y, r.w, r.h, pixels, stride);
    }
    forget_kept_frames(); // the back buffer no longer holds what the window shows
    return shown_composed(soft, true, plan, pan, zoom);
}

} // namespace

PanResult sceneChangesToScreen(const plat::Surface& surface, double x, double y, double zoom, bool maximize,
                               ScenePlan& plan)
{
    if (const auto composed = soft_scene(surface, x, y, zoom, maximize, plan))
        return *composed;
    drawing_with_renderer();
    kept_match().valid = false;
    KeptScene& kept = kept_scene();
    const PanResult pan = fit(x, y, surface.width(), surface.height(), zoom, maximize);
    const Storage& storage = storages()[texID];
    const bool same_place = kept.valid && pan.x == kept.pan.x && pan.y == kept.pan.y &&
                            pan.stretch == kept.pan.stretch && zoom == kept.zoom && kept.screen_w == screen_w() &&
                            kept.screen_h == screen_h() && storage.w == surface.width() &&
                            storage.h == surface.height() && storage.format == GL_RGBA && surface.has_alpha();
    if (!same_place) {
        glClear(GL_COLOR_BUFFER_BIT);
        kept.alpha_current = !plan.fits(surface, x, y, zoom, maximize);
        if (kept.alpha_current) {
            kept.alpha.build(surface);
            plan = plan_with(kept.alpha, surface, x, y, zoom, maximize);
        }
        const PanResult shown = surfaceToScreen(surface, plan);
        kept.texels.reset(surface);
        kept.valid = true;
        kept.pan = shown;
        kept.zoom = zoom;
        kept.screen_w = screen_w();
        kept.screen_h = screen_h();
        return shown;
    }
    if (!kept.texels.compare(surface)) {
        // The same pixels at the same place: the back buffer shows them already, and a plan made
        // there still holds for them.
        if (plan.pan.x == pan.x && plan.pan.y == pan.y && plan.pan.stretch == pan.stretch && plan.zoom == zoom &&
            plan.maximize == maximize && plan.grid.screen_w() == screen_w() && plan.grid.screen_h() == screen_h() &&
            !plan.covers.empty()) {
            plan.surface_version = surface.version();
            plan.asked_x = x;
            plan.asked_y = y;
        } else {
            if (!std::exchange(kept.alpha_current, true))
                kept.alpha.build(surface);
            plan = plan_with(kept.alpha, surface, x, y, zoom, maximize);
        }
        return plan.pan;
    }
    if (std::exchange(kept.alpha_current, true))
        kept.alpha.update(surface, kept.texels.rects());
    else
        kept.alpha.build(surface);
    plan = plan_with(kept.alpha, surface, x, y, zoom, maximize); // the covers follow the new pixels

    upload_changed(texID, surface, kept.texels); // only the changed blocks are refilled
    glBindTexture(GL_TEXTURE_2D, texID);

    const auto changed = damaged_tiles(kept.texels, placement(plan.pan, zoom, 0, 0, surface.width(), surface.height()),
                                       plan.grid);
    const auto where = [&](auto wanted) {
        return plan.grid.regions([&](int col, int row) {
            const auto i = static_cast<std::size_t>(row) * plan.grid.columns() + col;
            return changed[i] && wanted(plan.covers[i]);
        });
    };
    // Where the scene is not opaque, a whole frame starts from the clear colour: so do these tiles.
    const int h = screen_h();
    glEnable(GL_SCISSOR_TEST);
    for (const plat::Rect& r : where([](Cover c) { return c != Cover::Opaque; })) {
        glScissor(r.x, h - (r.y + r.h), r.w, r.h);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    const auto& p = plan.pan;
    const auto draw = [&] { draw_quad(p.x, p.y, plan.zoom, p.stretch, 0, 0); };
    draw_in(where([](Cover c) { return c == Cover::Opaque; }), false, draw);
    draw_in(where([](Cover c) { return c == Cover::Mixed; }), true, draw);
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
}

namespace {

// More than this many pixels of odd columns and rows to ask the renderer about (a quad whose pixel
// centres fall on texel edges all along, as at zoom 1) and the renderer draws the frame itself.
constexpr std::size_t most_asked_pixels = 400000;

GLuint index_texture(int w, int h, bool repeat)
{
    SoftScreen& soft = soft_screen();
    const auto key = std::make_tuple(w, h, repeat);
    if (const auto it = soft.index_textures.find(key); it != soft.index_textures.end())
        return it->second;
    // Twelve bits each for the column and the row, in the red, green and blue bytes that a back
    // buffer without alpha keeps.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(w) * h * 4);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            std::uint8_t* t = &texels[(static_cast<std::size_t>(j) * w + i) * 4];
            t[0] = static_cast<std::uint8_t>(i & 0xFF);
            t[1] = static_cast<std::uint8_t>((i >> 8) | (j & 0xF) << 4);
            t[2] = static_cast<std::uint8_t>(j >> 4);
            t[3] = 0xFF;
        }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    soft.index_textures.emplace(key, name);
    return name;
}

// A draw costs the renderer about as much as rasterising this many pixels of the index picture: odd
// lines this near are drawn as one band, and a layer asked about lines all over the screen draws it
// whole once.
constexpr long draw_cost_pixels = 18000;

// Screen lines first..last (columns, or rows counted from the top).
struct Band {
    int first;
    int last;
};

// A sampling, the odd lines of it that the renderer is asked about, and where its quad is drawn for
// them: bands of columns, then bands of rows, or the whole screen once for both.
struct Asking {
    soft_frame::Sampling* sampling;
    soft_frame::Sampling::Questions lines;
    std::vector<Band> column_bands;
    std::vector<Band> row_bands;
    bool whole = false;

    const std::vector<std::size_t>& of(bool columns) const { return columns ? lines.columns : lines.rows; }
    int at(bool columns, std::size_t k) const
    {
        return columns ? sampling->odd_columns()[k] : sampling->odd_rows()[k];
    }
    // The lines, merged into bands where a draw costs more than the pixels between them; the band
    // count and pixels drawn go into `cost`.
    std::vector<Band> bands(bool columns, long across, long& cost) const
    {
        std::vector<Band> out;
        for (const std::size_t k : of(columns)) {
            const int p = at(columns, k);
            if (!out.empty() && (p - out.back().last - 1) * across < draw_cost_pixels)
                out.back().last = p;
            else
                out.push_back({p, p});
        }
        for (const Band& b : out)
            cost += draw_cost_pixels + (b.last - b.first + 1) * across;
        return out;
    }
    void plan()
    {
        const QuadPlacement& q = sampling->placement();
        long cost = 0;
        column_bands = bands(true, q.screen_h, cost);
        row_bands = bands(false, q.screen_w, cost);
        whole = cost > draw_cost_pixels + static_cast<long>(q.screen_w) * q.screen_h;
    }
    // The bands drawn in one of the two rounds: the whole screen counts as the columns' round.
    std::vector<Band> drawn(bool columns) const
    {
        const QuadPlacement& q = sampling->placement();
        if (whole)
            return columns ? std::vector<Band>{{0, q.screen_w - 1}} : std::vector<Band>{};
        return columns ? column_bands : row_bands;
    }
};

// Has the renderer draw the sampling's quad with its index picture in one round's bands, into the back
// buffer.
void draw_bands(const Asking& a, bool columns)
{
    const QuadPlacement& q = a.sampling->placement();
    glBindTexture(GL_TEXTURE_2D, index_texture(q.texture_w, q.texture_h, a.sampling->repeat()));
    for (const Band& b : a.drawn(columns)) {
        const int n = b.last - b.first + 1;
        if (columns)
            glScissor(b.first, 0, n, q.screen_h);
        else
            glScissor(0, q.screen_h - 1 - b.last, q.screen_w, n);
        draw_quad(q.x, q.y, q.zoom, {q.kx, q.ky}, q.ox, q.oy);
    }
}

// Reads back which texel each pixel of the asked columns (or rows) sampled.
void read_lines(const Asking& a, bool columns, std::vector<std::uint8_t>& read)
{
    soft_frame::Sampling& s = *a.sampling;
    const QuadPlacement& q = s.placement();
    // Twelve bits each: the column in the red byte and the green's low half, the row above them.
    const auto column = [](const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] & 0xF) << 8); };
    const auto row = [](const std::uint8_t* p) { return static_cast<std::uint16_t>(p[1] >> 4 | p[2] << 4); };
    for (const std::size_t k : a.of(columns)) {
        const int at = a.at(columns, k);
        if (columns) {
            glReadPixels(at, 0, 1, q.screen_h, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            std::vector<std::uint16_t> answers(static_cast<std::size_t>(q.screen_h));
            for (int y = 0; y < q.screen_h; ++y) // the read's rows run from the bottom
                answers[static_cast<std::size_t>(y)] = column(&read[static_cast<std::size_t>(q.screen_h - 1 - y) * 4]);
            s.set_column(k, std::move(answers));
        } else {
            glReadPixels(0, q.screen_h - 1 - at, q.screen_w, 1, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            std::vector<std::uint16_t> answers(static_cast<std::size_t>(q.screen_w));
            for (int x = 0; x < q.screen_w; ++x)
                answers[static_cast<std::size_t>(x)] = row(&read[static_cast<std::size_t>(x) * 4]);
            s.set_row(k, std::move(answers));
        }
    }
}

// Asks the renderer which texel it samples on the asked columns and rows. Every wait for the renderer
// costs, so the layers are drawn together and read back once, columns first, then rows; only a layer
// whose bands another layer of the batch also draws waits for the next batch.
void ask_renderer(std::vector<Asking>& asking)
{
    if (asking.empty())
        return;
    const QuadPlacement& first = asking.front().sampling->placement();
    std::vector<std::uint8_t> read(static_cast<std::size_t>(std::max(first.screen_w, first.screen_h)) * 4);
    for (Asking& a : asking)
        a.plan();
    glDisable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (const bool columns : {true, false}) {
        std::vector<const Asking*> left;
        for (const Asking& a : asking)
            if (!a.drawn(columns).empty())
                left.push_back(&a);
        while (!left.empty()) {
            std::vector<bool> taken(static_cast<std::size_t>(columns ? first.screen_w : first.screen_h), false);
            std::vector<const Asking*> batch;
            std::vector<const Asking*> later;
            for (const Asking* a : left) {
                const std::vector<Band> bands = a->drawn(columns);
                const bool crosses = std::any_of(bands.begin(), bands.end(), [&](const Band& b) {
                    return std::any_of(taken.begin() + b.first, taken.begin() + b.last + 1, [](bool t) { return t; });
                });
                if (crosses) {
                    later.push_back(a);
                    continue;
                }
                for (const Band& b : bands)
                    std::fill(taken.begin() + b.first, taken.begin() + b.last + 1, true);
                batch.push_back(a);
            }
            for (const Asking* a : batch)
                draw_bands(*a, columns);
            for (const Asking* a : batch) {
                read_lines(*a, columns, read);
                if (a->whole)
                    read_lines(*a, false, read);
            }
            left = std::move(later);
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool same_placement(const QuadPlacement& a, const QuadPlacement& b)
{
    return a.x == b.x && a.y == b.y && a.zoom == b.zoom && a.kx == b.kx && a.ky == b.ky && a.ox == b.ox &&
           a.oy == b.oy && a.texture_w == b.texture_w && a.texture_h == b.texture_h && a.screen_w == b.screen_w &&
           a.screen_h == b.screen_h;
}

// `tell_server`: the image's connection is still the window's; a new window may come with a new
// connection, which never knew the segment (the old one let it go when it closed).
void drop_image(SoftScreen& soft, bool tell_server)
{
    if (!soft.image)
        return;
    if (tell_server) {
        XShmDetach(soft.display, &soft.shm);
        XSync(soft.display, False);
    }
    soft.image->data = nullptr; // the segment is not XDestroyImage's to free
    XDestroyImage(soft.image);
    shmdt(soft.shm.shmaddr);
    soft.image = nullptr;
    soft.w = soft.h = 0;
}

bool attach_failed = false;
int note_attach_failure(::Display*, XErrorEvent*)
{
    attach_failed = true;
    return 0;
}

bool soft_image(SoftScreen& soft, int w, int h)
{
    if (soft.image && soft.w == w && soft.h == h)
        return true;
    drop_image(soft, true);
    XImage* image = XShmCreateImage(soft.display, soft.visual, static_cast<unsigned>(soft.depth), ZPixmap, nullptr,
                                    &soft.shm, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image)
        return soft.usable = false;
    soft.holds_scene = false;
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        XDestroyImage(image);
        return soft.usable = false;
    }
    soft.shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
    if (soft.shm.shmid < 0) {
        XDestroyImage(image);
        return soft.usable = false;
    }
    soft.shm.shmaddr = image->data = static_cast<char*>(shmat(soft.shm.shmid, nullptr, 0));
    soft.shm.readOnly = False;
    attach_failed = false;
    XSync(soft.display, False);
    const auto previous = XSetErrorHandler(note_attach_failure);
    const bool attached = XShmAttach(soft.display, &soft.shm) && (XSync(soft.display, False), !attach_failed);
    XSetErrorHandler(previous);
    // Marked for removal now: the segment goes when both sides have let it go, even after a crash.
    shmctl(soft.shm.shmid, IPC_RMID, nullptr);
    if (image->data == reinterpret_cast<char*>(-1) || !attached) {
        if (image->data != reinterpret_cast<char*>(-1))
            shmdt(image->data);
        image->data = nullptr;
        XDestroyImage(image);
        return soft.usable = false;
    }
    soft.image = image;
    soft.w = w;
    soft.h = h;
    return true;
}

// The layer's sampling for a placement: a kept one, now the latest, or a new one with the kept ones'
// answers that hold for it.
soft_frame::Sampling& kept_sampling(std::list<soft_frame::Sampling>& kept, const QuadPlacement& q, bool repeat)
{
    constexpr std::size_t most_kept = 16;
    constexpr std::size_t most_bytes = 12u << 20;
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const soft_frame::Sampling& s) {
        return s.repeat() == repeat && same_placement(s.placement(), q);
    });
    if (it != kept.end()) {
        kept.splice(kept.begin(), kept, it);
    } else {
        kept.emplace_front(q, repeat);
        for (auto other = std::next(kept.begin()); other != kept.end(); ++other)
            kept.front().take_answers(*other);
    }
    // Only those with answers are worth keeping, besides the latest; when there are too many, those
    // with the fewest go first (they cost the least to ask again), the oldest of them first.
    std::size_t bytes = 0;
    std::size_t n = 0;
    for (auto s = std::next(kept.begin()); s != kept.end();) {
        if (s->bytes() == 0) {
            s = kept.erase(s);
            continue;
        }
        bytes += s->bytes();
        ++n;
        ++s;
    }
    while (n > most_kept || bytes > most_bytes) {
        auto least = std::next(kept.begin());
        for (auto s = least; s != kept.end(); ++s)
            if (s->bytes() <= least->bytes())
                least = s;
        bytes -= least->bytes();
        --n;
        kept.erase(least);
    }
    return kept.front();
}

// The match frame composed by the CPU into the shared-memory image, or nothing when the renderer has
// to draw it.
std::optional<PanResult> soft_match(const MatchFrame& frame, ScenePlan& plan)
{
    SoftScreen& soft = soft_screen();
    const BackgroundLayers& layers = frame.background;
    const plat::Surface& scene = *frame.scene;
    if (!soft.usable || !soft.allowed || !layers.background_pixels || !layers.cloud_back_pixels ||
        !layers.cloud_front_pixels || !scene.has_alpha() || !layers.cloud_back_pixels->has_alpha() ||
        !layers.cloud_front_pixels->has_alpha() || (frame.hud && !frame.hud->has_alpha()))
        return std::nullopt;
    const double zoom = std::max(1.0, frame.zoom);
    const auto [bw, bh] = layers.background_size;
    const PanResult sky = fit(frame.x, frame.y, bw, bh, zoom, frame.maximize);
    const double ox = -sky.x * zoom * 2;
    const auto cloud = [&](double pan, std::pair<double, double> size) {
        return fit(pan, sky.y, size.first, size.second, zoom, frame.maximize);
    };
    const PanResult back = cloud(layers.cloud_back_pan, layers.cloud_back_size);
    const PanResult front = cloud(layers.cloud_front_pan, layers.cloud_front_size);
    const PanResult scene_pan = fit(sky.x, sky.y, scene.width(), scene.height(), zoom, frame.maximize);

    struct Wanted {
        QuadPlacement q;
        bool repeat;
        const plat::Surface* pixels;
    };
    // Each texture holds its picture at the picture's own size.
    const auto at = [&](const PanResult& pan, double z, double ox_, const plat::Surface& pixels) {
        return placement(pan, z, ox_, 0, pixels.width(), pixels.height());
    };
    std::vector<Wanted> wanted{{at(sky, zoom, 0, *layers.background_pixels), false, layers.background_pixels},
                               {at(back, zoom, ox, *layers.cloud_back_pixels), false, layers.cloud_back_pixels},
                               {at(front, zoom, ox, *layers.cloud_front_pixels), false, layers.cloud_front_pixels},
                               {at(scene_pan, zoom, 0, scene), true, &scene}};
    if (frame.hud)
        wanted.push_back({at(PanResult{}, 1, 0, *frame.hud), true, frame.hud});

    const plat::Surface& sky_pixels = *layers.background_pixels;
    if (soft.sky_rgba.size() > 64) // pictures of a background that is gone
        soft.sky_rgba.clear();
    std::vector<std::uint8_t>& sky_rgba = soft.sky_rgba[{&sky_pixels, sky_pixels.version()}];
    if (sky_rgba.empty())
        sky_pixels.to_rgba(sky_rgba);
    std::vector<soft_frame::Layer> composed;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        soft_frame::Layer l;
        if (k == 0) {
            l.rgba = sky_rgba.data();
            l.pitch = static_cast<std::size_t>(sky_pixels.width()) * 4;
            l.opaque = true;
        } else {
            l.rgba = wanted[k].pixels->row(0);
            l.pitch = static_cast<std::size_t>(wanted[k].pixels->sdl()->pitch);
            l.hides = wanted[k].pixels == &scene; // the island and the sea hide the sky and the clouds
            if (!l.hides) { // the clouds and the HUD: mostly sky
                const plat::Surface& p = *wanted[k].pixels;
                soft_frame::clear_rows(l.rgba, l.pitch, p.width(), p.height(), soft.clear[k]);
                l.clear = &soft.clear[k];
            }
        }
        composed.push_back(l);
    }

    // Each layer's sampling for its placement, kept or new, and what the renderer must answer for it.
    std::vector<Asking> asking;
    std::size_t asked = 0;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        const Wanted& want = wanted[k];
        if (want.q.texture_w > 4096 || want.q.texture_h > 4096)
            return std::nullopt;
        soft_frame::Sampling& s = kept_sampling(soft.sampling[k], want.q, want.repeat);
        if (!s.covers())
            return std::nullopt;
        composed[k].sampling = &s;
        Asking a{&s, s.settle(composed[k].rgba, composed[k].pitch, !composed[k].opaque), {}, {}, false};
        asked += a.lines.columns.size() * static_cast<std::size_t>(want.q.screen_h) +
                 a.lines.rows.size() * static_cast<std::size_t>(want.q.screen_w);
        if (!a.lines.columns.empty() || !a.lines.rows.empty())
            asking.push_back(std::move(a));
    }
    if (asked > most_asked_pixels || !soft_image(soft, screen_w(), screen_h()))
        return std::nullopt;
    if (!asking.empty()) {
        ask_renderer(asking);
        // The back buffer now holds the questions, and the textures were not refilled.
        forget_kept_frames();
        kept_match().textures = false;
        for (const soft_frame::Layer& l : composed)
            if (!l.sampling->complete())
                return std::nullopt;
    }

    // On both cores at once: the renderer's threads, which would have drawn the frame, are idle.
    auto* pixels = reinterpret_cast<std::uint32_t*>(soft.image->data);
    const auto stride = static_cast<std::size_t>(soft.image->bytes_per_line) / 4;
    std::thread other([&] { soft_frame::compose(composed, pixels, stride, screen_w(), screen_h(), 1, 2); });
    soft_frame::compose(composed, pixels, stride, screen_w(), screen_h(), 0, 2);
    other.join();
    return shown_composed(soft, false, plan, scene_pan, zoom);
}

} // namespace

PanResult matchToScreen(const MatchFrame& frame, ScenePlan& plan, bool changes_only)
{
    if (const auto composed = soft_match(frame, plan))
        return *composed;
    drawing_with_renderer();
    const BackgroundLayers& layers = frame.background;
    const plat::Surface& scene = *frame.scene;
    const double zoom = std::max(1.0, frame.zoom);
    const auto [bw, bh] = layers.background_size;
    const PanResult sky = fit(frame.x, frame.y, bw, bh, zoom, frame.maximize);

    KeptMatch& kept = kept_match();
    const Storage& scene_storage = storages()[texMatch];
    const Storage& hud_storage = storages()[texUI];
    const bool textures_kept = kept.textures && scene_storage.w == scene.width() &&
                               scene_storage.h == scene.height() && scene_storage.format == GL_RGBA &&
                               scene.has_alpha() &&
                               (!frame.hud || (hud_storage.w == frame.hud->width() &&
                                               hud_storage.h == frame.hud->height() &&
                                               hud_storage.format == GL_RGBA && frame.hud->has_alpha()));
    kept_scene().valid = false; // the back buffer now holds a match frame
    // The scene's pixels against those the texture holds; its alpha summary follows the changed blocks.
    bool scene_changed_any = false;
    if (textures_kept) {
        scene_changed_any = kept.scene.compare(scene);
        if (scene_changed_any)
            kept.scene_alpha.update(scene, kept.scene.rects());
    } else {
        kept.scene.reset(scene);
        kept.scene_alpha.build(scene);
    }
    // The sky and the clouds show only where the scene drawn over them is not opaque.
    plan = plan_with(kept.scene_alpha, scene, sky.x, sky.y, zoom, frame.maximize);
    const TileGrid& grid = plan.grid;
    const std::size_t tiles = plan.covers.size();
    const double ox = -sky.x * zoom * 2;
    struct Cloud {
        unsigned int texture;
        PanResult pan;
        std::vector<Cover> covers;
    };
    const auto cloud = [&](unsigned int texture, double pan, std::pair<double, double> size, const AlphaSummary* alpha) {
        Cloud c{texture, fit(pan, sky.y, size.first, size.second, zoom, frame.maximize), {}};
        c.covers = alpha ? layer_covers(*alpha, c.pan, zoom, ox, 0, grid) : std::vector<Cover>(tiles, Cover::Mixed);
        return c;
    };
    const Cloud back = cloud(layers.cloud_back, layers.cloud_back_pan, layers.cloud_back_size, layers.cloud_back_alpha);
    const Cloud front =
        cloud(layers.cloud_front, layers.cloud_front_pan, layers.cloud_front_size, layers.cloud_front_alpha);

    const bool over_last = changes_only && kept.valid && textures_kept && kept.screen_w == screen_w() &&
                           kept.screen_h == screen_h() && kept.zoom == zoom && same_pan(kept.sky_pan, sky) &&
                           same_pan(kept.scene_pan, plan.pan) && kept.hud_shown == (frame.hud != nullptr) &&
                           kept.back.size() == tiles && layers.background_pixels;
    HudCover& hud = hud_cover();
    // Every pixel of a whole frame is drawn by an opaque layer first, the sky or the scene, so the
    // back buffer needs no clearing.
    std::vector<bool> redraw(tiles, true);
    const auto where = [&](auto wanted) {
        return grid.regions([&](int c, int r) {
            const auto i = static_cast<std::size_t>(r) * grid.columns() + c;
            return redraw[i] && wanted(i);
        });
    };
    const auto under_scene = [&](std::size_t i) { return plan.covers[i] != Cover::Opaque; };
    const auto draw_background = [&] {
        glBindTexture(GL_TEXTURE_2D, layers.background);
        draw_in(where(under_scene), false, [&] { draw_quad(sky.x, sky.y, zoom, sky.stretch, 0, 0); });
        for (const Cloud* c : {&back, &front}) {
            glBindTexture(GL_TEXTURE_2D, c->texture);
            draw_in(where([&](std::size_t i) { return under_scene(i) && c->covers[i] != Cover::Empty; }), true,
                    [&] { draw_quad(c->pan.x, c->pan.y, zoom, c->pan.stretch, ox, 0); });
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    };
    if (!over_last) {
        draw_background();
        if (layers.background_pixels && layers.background != kept.sky)
            kept.sky_texels.reset(*layers.background_pixels);
    }

    // The textures are refilled where their pixels changed, even when the whole frame is drawn.
    std::vector<bool> scene_changed(tiles, false);
    std::vector<bool> hud_changed(tiles, false);
    if (textures_kept) {
        if (scene_changed_any) {
            upload_changed(texMatch, scene, kept.scene);
            scene_changed = damaged_tiles(kept.scene, placement(plan.pan, zoom, 0, 0, scene.width(), scene.height()),
                                          grid);
        }
        if (frame.hud && kept.hud.compare(*frame.hud)) {
            upload_changed(texUI, *frame.hud, kept.hud);
            hud_changed = damaged_tiles(kept.hud, placement(PanResult{}, 1, 0, 0, frame.hud->width(),
                                                            frame.hud->height()), grid);
            hud.alpha.build(*frame.hud);
            hud_tiles(hud);
        }
    } else {
        surfaceToTexture(scene, texMatch, true);
        if (frame.hud) {
            surfaceToTexture(*frame.hud, texUI, true);
            kept.hud.reset(*frame.hud);
            hud.alpha.build(*frame.hud);
            hud_tiles(hud);
        }
    }
    if (frame.hud && (hud.screen_w != screen_w() || hud.screen_h != screen_h()))
        hud_tiles(hud);

    if (over_last) {
        // What shows under a scene that is not opaque: the sky's changed texels, and every tile where
        // a cloud that moved showed before or shows now.
        std::vector<bool> under(tiles, false);
        if (layers.background != kept.sky && kept.sky_texels.compare(*layers.background_pixels))
            under = damaged_tiles(kept.sky_texels, placement(sky, zoom, 0, 0, static_cast<int>(bw), static_cast<int>(bh)),
                                  grid, false);
        const auto moved = [&](const Cloud& now, const PanResult& then_pan, const std::vector<Cover>& then) {
            if (same_pan(now.pan, then_pan) && kept.cloud_ox == ox)
                return;
            for (std::size_t i = 0; i < tiles; ++i)
                if (now.covers[i] != Cover::Empty || then[i] != Cover::Empty)
                    under[i] = true;
        };
        moved(back, kept.back_pan, kept.back);
        moved(front, kept.front_pan, kept.front);
        for (std::size_t i = 0; i < tiles; ++i)
            redraw[i] = scene_changed[i] || hud_changed[i] || (plan.covers[i] != Cover::Opaque && under[i]);
        draw_background();
    }

    const PanResult& p = plan.pan;
    const auto draw_scene = [&] { draw_quad(p.x, p.y, zoom, p.stretch, 0, 0); };
    glBindTexture(GL_TEXTURE_2D, texMatch);
    draw_in(where([&](std::size_t i) { return plan.covers[i] == Cover::Opaque; }), false, draw_scene);
    draw_in(where([&](std::size_t i) { return plan.covers[i] == Cover::Mixed; }), true, draw_scene);
    if (frame.hud) {
        glBindTexture(GL_TEXTURE_2D, texUI);
        draw_in(where([&](std::size_t i) { return hud.covers[i] != Cover::Empty; }), true, draw_hud_quad);
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    kept.textures = true;
    kept.valid = layers.background_pixels != nullptr;
    kept.screen_w = screen_w();
    kept.screen_h = screen_h();
    kept.zoom = zoom;
    kept.sky_pan = sky;
    kept.scene_pan = plan.pan;
    kept.sky = layers.background;
    kept.back_pan = back.pan;
    kept.front_pan = front.pan;
    kept.cloud_ox = ox;
    kept.back = back.covers;
    kept.front = front.covers;
    kept.hud_shown = frame.hud != nullptr;
    return plan.pan;
}

void init_presenter(SDL_Window* window)
{
    Presenter& p = presenter();
    p = {};
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    // Only a software renderer gains: it pays for every pixel, while a GPU's swap also keeps its pacing.
    if (name.find("llvmpipe") == std::string::npos && name.find("softpipe") == std::string::npos)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    using QueryExtensions = const char* (*)(::Display*, int);
    const auto query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!query)
        return;
    const char* extensions = query(info.info.x11.display, DefaultScreen(info.info.x11.display));
    std::string listed(1, ' ');
    listed.append(extensions ? extensions : "").push_back(' ');
    if (listed.find(" GLX_MESA_copy_sub_buffer ") == std::string::npos)
        return;
    p.copy = reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    p.display = info.info.x11.display;
    p.drawable = info.info.x11.window;

    // Composed match frames need the server's shared memory and a visual whose 32-bit pixels are
    // 0x00RRGGBB.
    SoftScreen& soft = soft_screen();
    drop_image(soft, false);
    soft.usable = false;
    soft.shown = false;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(p.display) || !XGetWindowAttributes(p.display, p.drawable, &attributes) ||
        attributes.depth != 24 || !attributes.visual || attributes.visual->red_mask != 0xFF0000 ||
        attributes.visual->green_mask != 0xFF00 || attributes.visual->blue_mask != 0xFF)
        return;
    soft.display = p.display;
    soft.window = p.drawable;
    soft.visual = attributes.visual;
    soft.depth = attributes.depth;
    soft.usable = true;
}

bool soft_frames() { return soft_screen().usable && soft_screen().allowed; }

void allow_soft_frames(bool allowed) { soft_screen().allowed = allowed; }

bool frame_composed() { return soft_screen().shown && soft_screen().image; }

std::vector<std::uint8_t> read_frame(int w, int h)
{
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    const SoftScreen& soft = soft_screen();
    if (!soft.shown || !soft.image) {
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    for (int y = 0; y < std::min(h, soft.h); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(soft.image->data + static_cast<std::ptrdiff_t>(y) *
                                                                                     soft.image->bytes_per_line);
        std::uint8_t* out = &px[static_cast<std::size_t>(h - 1 - y) * w * 4];
        for (int x = 0; x < std::min(w, soft.w); ++x) {
            out[x * 4] = static_cast<std::uint8_t>(row[x] >> 16);
            out[x * 4 + 1] = static_cast<std::uint8_t>(row[x] >> 8);
            out[x * 4 + 2] = static_cast<std::uint8_t>(row[x]);
            out[x * 4 + 3] = 0xFF; // as the back buffer, which has no alpha, reads
        }
    }
    return px;
}

bool keeps_back_buffer() { return presenter().copy != nullptr; }

void submit() { glFlush(); }

void present(SDL_Window* window)
{
    const Presenter& p = presenter();
    SoftScreen& soft = soft_screen();
    if (soft.shown && soft.image) {
        // The screen's default GC copies every plane, as the put needs; Xlib owns it.
        XShmPutImage(soft.display, soft.window, DefaultGC(soft.display, DefaultScreen(soft.display)), soft.image, 0, 0,
                     0, 0, static_cast<unsigned>(soft.w), static_cast<unsigned>(soft.h), False);
        // The next frame is composed into the same memory: the server must have copied this one.
        XSync(soft.display, False);
        return;
    }
    if (p.copy) {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        p.copy(p.display, p.drawable, 0, 0, w, h);
        return;
    }
    SDL_GL_SwapWindow(window);
    forget_kept_frames(); // a swapped back buffer holds nothing known
}

PanResult surfaceToScreen(const plat::Surface& surface, double x, double y, double zoom, bool maximize)
{
    return surfaceToScreen(surface, plan_scene(surface, x, y, zoom, maximize));
}

Coords checkCoord(double x, double y, double zoom, const plat::Surface& surface, bool maximize)
{
    zoom = std::max(1.0, zoom);
    const Stretch k = stretch_factors(ratio_of(surface.width(), surface.height()), screen_ratio(), maximize);
    return {clamp_pan(x, zoom, k.first), clamp_pan(y, zoom, k.second), zoom};
}

void uiToScreen(const plat::Surface* surface)
{
    drawing_with_renderer();
    kept_match().valid = false;
    HudCover& hud = hud_cover();
    if (surface) {
        surfaceToTexture(*surface, texUI, true);
        hud.alpha.build(*surface);
        hud.screen_w = 0; // the tiles follow the new picture
    }
    if (hud.screen_w != screen_w() || hud.screen_h != screen_h())
        hud_tiles(hud);
    glBindTexture(GL_TEXTURE_2D, texUI);
    draw_in(hud.regions, true, draw_hud_quad);
    glBindTexture(GL_TEXTURE_2D, 0);
}

PanResult simpleRender(unsigned int texture, double x, double y, double w, double h, double zoom, bool maximize,
                       double ox, double oy)
{
    const Stretch k = stretch_factors(ratio_of(w, h), screen_ratio(), maximize);
    x = clamp_pan(x, zoom, k.first);
    y = clamp_pan(y, zoom, k.second);
    glBindTexture(GL_TEXTURE_2D, texture);
    draw_quad(x, y, zoom, k, ox, oy);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {x, y, k};
}

PanResult simpleRender(unsigned int texture, double x, double y, double w, double h, double zoom, bool maximize,
                       double ox, double oy, const std::vector<plat::Rect>& where, bool opaque)
{
    const PanResult p = fit(x, y, w, h, zoom, maximize);
    glBindTexture(GL_TEXTURE_2D, texture);
    draw_in(where, !opaque, [&] { draw_quad(p.x, p.y, zoom, p.stretch, ox, oy); });
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
}

std::vector<Cover> layer_covers(const AlphaSummary& summary, const PanResult& pan, double zoom, double ox, double oy,
                                const TileGrid& grid)
{
    // The background layers clamp at their edges.
    return tile_covers(summary, placement(pan, zoom, ox, oy, summary.width(), summary.height()), grid, false);
}

background::background(std::filesystem::path root) : root_(std::move(root)) {}

void background::upload()
{
    const auto dir = root_ / "assets" / "environnement";
    sprite_sheet sky(dir / "background_sheet.png", 448, 252);
    for (std::size_t k = 0; k < sky.count(); ++k) {
        frames_.push_back(returnSurfaceToTexture(sky.frame(k), false));
        frame_pixels_.push_back(sky.frame(k).copy());
    }
    cloud_back_pixels_ = plat::Surface::load(dir / "cloud_back_sheet.png");
    cloud_front_pixels_ = plat::Surface::load(dir / "cloud_front_sheet.png");
    cloud_back_ = returnSurfaceToTexture(cloud_back_pixels_, true);
    cloud_front_ = returnSurfaceToTexture(cloud_front_pixels_, true);
    cloud_back_alpha_.build(cloud_back_pixels_);
    cloud_front_alpha_.build(cloud_front_pixels_);
}

void background::prepare()
{
    if (frames_.empty())
        upload();
    forget_kept_frames();
    // One pixel of each kind of layer, in a corner of the back buffer that the next frame clears.
    const std::vector<plat::Rect> corner{plat::Rect(0, 0, 1, 1)};
    const auto draw = [] { draw_quad(0, 0, 1, {1, 1}, 0, 0); };
    glBindTexture(GL_TEXTURE_2D, frames_.front());
    draw_in(corner, false, draw);
    glBindTexture(GL_TEXTURE_2D, cloud_back_);
    draw_in(corner, true, draw);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
}

double background::back_pan(std::uint32_t t) { return std::fmod(t / 40000.0, 0.5) - 0.25; }
double background::front_pan(std::uint32_t t) { return std::fmod(t / 80000.0, 0.5) - 0.25; }

BackgroundLayers background::next()
{
    if (frames_.empty())
        upload();
    const std::uint32_t t = plat::ticks().now_ms();
    BackgroundLayers out;
    const std::size_t k = (t / 150) % frames_.size();
    out.background = frames_[k];
    out.background_pixels = &frame_pixels_[k];
    out.cloud_back = cloud_back_;
    out.cloud_back_pan = back_pan(t);
    out.cloud_front = cloud_front_;
    out.cloud_front_pan = front_pan(t);
    out.cloud_back_alpha = &cloud_back_alpha_;
    out.cloud_front_alpha = &cloud_front_alpha_;
    out.cloud_back_pixels = &cloud_back_pixels_;
    out.cloud_front_pixels = &cloud_front_pixels_;
    return out;
}

} // namespace gl_compositor
