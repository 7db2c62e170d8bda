// The CPU's blending against the renderer's, on the game's kind of back buffer (no alpha): composed
// frames are only the same pixels if every source, alpha and destination blends alike.
#include "tools/soft_frame.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <sstream>
#include <vector>

namespace {

// Texture coordinate t = 0 sits on the top edge (y = 1), so the first uploaded row lands at the
// top of the window. No matrix is set, so the corners are clip coordinates, and a 256 by 256
// texture over the 256 by 256 viewport gives one texel per pixel.
void whole_quad()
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

TEST(SoftFrame, BlendsEverySourceAlphaAndDestinationAsTheRenderer)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("blend", 0, 0, 256, 256, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    glViewport(0, 0, 256, 256);
    GLuint names[2];
    glGenTextures(2, names);
    for (GLuint name : names) {
        glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter needs mipmaps, and only level 0 is uploaded, so without
        // this the texture would be incomplete. Nearest sampling also keeps neighbouring texels
        // from mixing.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    glEnable(GL_TEXTURE_2D);
    // GL_REPLACE passes the texel's colour and alpha on unchanged, so the current GL colour has no
    // part in the result.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // Texel (x, y): red blends source y over destination x, so each alpha meets every pair; green and
    // blue mix the pairs otherwise.
    std::vector<std::uint8_t> dst(256 * 256 * 4);
    std::vector<std::uint8_t> src(256 * 256 * 4);
    std::vector<std::uint8_t> got(256 * 256 * 4);
    std::size_t wrong = 0;
    std::ostringstream first;
    for (int a = 0; a < 256; ++a) {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                std::uint8_t* d = &dst[(y * 256 + x) * 4];
                std::uint8_t* s = &src[(y * 256 + x) * 4];
                // For x = 200, y = 10 the destination is (200, 10, 55) and the source (10, 200,
                // 194), since 200 ^ 10 is 194.
                d[0] = static_cast<std::uint8_t>(x);
                d[1] = static_cast<std::uint8_t>(y);
                d[2] = static_cast<std::uint8_t>(255 - x);
                d[3] = 255;
                s[0] = static_cast<std::uint8_t>(y);
                s[1] = static_cast<std::uint8_t>(x);
                s[2] = static_cast<std::uint8_t>(x ^ y);
                s[3] = static_cast<std::uint8_t>(a);
            }
        glBindTexture(GL_TEXTURE_2D, names[0]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst.data());
        // The destination goes down unblended, so it overwrites what the previous alpha left
        // behind; only the second quad is blended.
        glDisable(GL_BLEND);
        whole_quad();
        glBindTexture(GL_TEXTURE_2D, names[1]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, src.data());
        glEnable(GL_BLEND);
        whole_quad();
        // The buffers are not swapped, so this reads the back buffer that was just drawn.
        glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
        for (int row = 0; row < 256; ++row)
            for (int x = 0; x < 256; ++x) {
                const int y = 255 - row; // the texture's first row is at the top
                const std::uint8_t* g = &got[(row * 256 + x) * 4];
                const std::uint8_t* d = &dst[(y * 256 + x) * 4];
                const std::uint8_t* s = &src[(y * 256 + x) * 4];
                // Only the colour channels are compared, because the back buffer keeps no alpha.
                for (int c = 0; c < 3; ++c) {
                    const int want = soft_frame::blend8(s[c], d[c], a);
                    if (g[c] == want)
                        continue;
                    // Every mismatch is counted but only the first is described: a round has 65536
                    // pixels of three channels, and there are 256 rounds.
                    if (wrong++ == 0)
                        first << "source " << int(s[c]) << " alpha " << a << " over " << int(d[c]) << ": renderer "
                              << int(g[c]) << ", composed " << want;
                }
            }
    }
    EXPECT_EQ(wrong, 0u) << first.str();
    glDeleteTextures(2, names);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
