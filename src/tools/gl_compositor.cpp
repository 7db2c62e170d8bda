#include "tools/gl_compositor.hpp"

#include "platform/Sources.hpp"
#include "tools/ScreenSize.hpp"
#include "tools/sprite_sheet.hpp"

#include <SDL2/SDL_video.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gl_compositor {

unsigned int texID = 0;
unsigned int texUI = 0;

namespace {

PFNGLGENERATEMIPMAPPROC generate_mipmap = nullptr;

// Reused conversion buffer: no allocation per frame once it has grown.
std::vector<std::uint8_t>& upload_buffer()
{
    static std::vector<std::uint8_t> buffer;
    return buffer;
}

double screen_ratio()
{
    const double rx = ScreenSize::resolution.x.as_double();
    const double ry = ScreenSize::resolution.y.as_double();
    return ry != 0 ? rx / ry : 1.0;
}

void upload(const plat::Surface& surface, unsigned int texture, bool rgba, GLint wrap)
{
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
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), surface.width(), surface.height(), 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (generate_mipmap)
        generate_mipmap(GL_TEXTURE_2D);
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

} // namespace

void init()
{
    generate_mipmap = reinterpret_cast<PFNGLGENERATEMIPMAPPROC>(SDL_GL_GetProcAddress("glGenerateMipmap"));
    if (!generate_mipmap)
        generate_mipmap = reinterpret_cast<PFNGLGENERATEMIPMAPPROC>(SDL_GL_GetProcAddress("glGenerateMipmapEXT"));
    GLuint names[2] = {0, 0};
    glGenTextures(2, names);
    texID = names[0];
    texUI = names[1];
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
}

void warm_up()
{
    const plat::Surface blank(static_cast<int>(ScreenSize::resolution.x.as_double()),
                              static_cast<int>(ScreenSize::resolution.y.as_double()), true);
    cleangl();
    surfaceToScreen(blank, 0, 0, 1, false);
    glFinish();
}

void cleangl()
{
    glClear(GL_COLOR_BUFFER_BIT);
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

PanResult surfaceToScreen(const plat::Surface& surface, double x, double y, double zoom, bool maximize)
{
    const Stretch k = stretch_factors(ratio_of(surface.width(), surface.height()), screen_ratio(), maximize);
    x = clamp_pan(x, zoom, k.first);
    y = clamp_pan(y, zoom, k.second);
    surfaceToTexture(surface, texID, true);
    glBindTexture(GL_TEXTURE_2D, texID);
    draw_quad(x, y, zoom, k, 0, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {x, y, k};
}

Coords checkCoord(double x, double y, double zoom, const plat::Surface& surface, bool maximize)
{
    zoom = std::max(1.0, zoom);
    const Stretch k = stretch_factors(ratio_of(surface.width(), surface.height()), screen_ratio(), maximize);
    return {clamp_pan(x, zoom, k.first), clamp_pan(y, zoom, k.second), zoom};
}

void uiToScreen(const plat::Surface* surface)
{
    if (surface)
        surfaceToTexture(*surface, texUI, true);
    glBindTexture(GL_TEXTURE_2D, texUI);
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

background::background(std::filesystem::path root) : root_(std::move(root)) {}

void background::upload()
{
    const auto dir = root_ / "assets" / "environnement";
    sprite_sheet sky(dir / "background_sheet.png", 448, 252);
    for (std::size_t k = 0; k < sky.count(); ++k)
        frames_.push_back(returnSurfaceToTexture(sky.frame(k), false));
    cloud_back_ = returnSurfaceToTexture(plat::Surface::load(dir / "cloud_back_sheet.png"), true);
    cloud_front_ = returnSurfaceToTexture(plat::Surface::load(dir / "cloud_front_sheet.png"), true);
}

double background::back_pan(std::uint32_t t) { return std::fmod(t / 40000.0, 0.5) - 0.25; }
double background::front_pan(std::uint32_t t) { return std::fmod(t / 80000.0, 0.5) - 0.25; }

BackgroundLayers background::next()
{
    if (frames_.empty())
        upload();
    const std::uint32_t t = plat::ticks().now_ms();
    BackgroundLayers out;
    out.background = frames_[(t / 150) % frames_.size()];
    out.cloud_back = cloud_back_;
    out.cloud_back_pan = back_pan(t);
    out.cloud_front = cloud_front_;
    out.cloud_front_pan = front_pan(t);
    return out;
}

} // namespace gl_compositor
