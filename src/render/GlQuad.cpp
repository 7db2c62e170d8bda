#include "render/GlQuad.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <vector>

namespace render::gl {

namespace {

struct Storage {
    int w = 0;
    int h = 0;
};
// The storage each texture was given, so a refill of the same size updates it in place.
std::map<unsigned int, Storage>& storages()
{
    static std::map<unsigned int, Storage> known;
    return known;
}

void fill(unsigned int name, const void* pixels, int w, int h, int row_length, GLenum format)
{
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    Storage& s = storages()[name];
    if (s.w == w && s.h == h) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
        s = {w, h};
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

void set_up()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The texel as it is: modulating by the default white gives the same bytes, with one multiply
    // more per pixel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glClearColor(0, 0, 0, 1);
}

unsigned int new_texture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void delete_texture(unsigned int name)
{
    storages().erase(name);
    const GLuint n = name;
    glDeleteTextures(1, &n);
}

void upload(unsigned int name, const plat::Surface& picture)
{
    // Our surfaces hold R, G, B and A (or an unused byte) in that order, top row first.
    fill(name, picture.row(0), picture.width(), picture.height(), picture.sdl()->pitch / 4, GL_RGBA);
}

void upload_x_pixels(unsigned int name, const std::uint32_t* pixels, int w, int h, int stride)
{
    // 0x00RRGGBB words are B, G, R, 0 bytes in memory; the unused byte is never blended.
    fill(name, pixels, w, h, stride, GL_BGRA);
}

void draw(unsigned int name, const Placement& at, Blend blend, Edge edge)
{
    glBindTexture(GL_TEXTURE_2D, name);
    const GLint wrap = edge == Edge::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (blend == Blend::Alpha)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    const double l = -at.zoom * at.kx + at.ox;
    const double r = at.zoom * at.kx + at.ox;
    const double t = at.zoom * at.ky + at.oy;
    const double b = -at.zoom * at.ky + at.oy;
    glBegin(GL_QUADS);
    glTexCoord2d(at.x, at.y);
    glVertex2d(l, t);
    glTexCoord2d(at.x, at.y + 1);
    glVertex2d(l, b);
    glTexCoord2d(at.x + 1, at.y + 1);
    glVertex2d(r, b);
    glTexCoord2d(at.x + 1, at.y);
    glVertex2d(r, t);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void begin_frame(int window_w, int window_h, plat::Rect view)
{
    set_up();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, window_w, window_h);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(view.x, window_h - (view.y + view.h), view.w, view.h);
}

std::vector<std::uint8_t> read_back(int w, int h)
{
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Rows come from the bottom up.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> tmp(row);
    for (int y = 0; y < h / 2; ++y) {
        auto* a = px.data() + static_cast<std::size_t>(y) * row;
        auto* b = px.data() + static_cast<std::size_t>(h - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    return px;
}

} // namespace render::gl
