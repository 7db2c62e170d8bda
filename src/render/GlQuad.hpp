#pragma once
// The little OpenGL both backends use: pictures as textures, and a placement as one quad, in a
// fixed-function context with identity matrices.
#include "platform/Surface.hpp"
#include "render/Frame.hpp"

namespace render::gl {

// The state every frame is drawn in: nearest sampling, the texel as it is, blending by alpha.
void set_up();
unsigned int new_texture();
void delete_texture(unsigned int name);
// Fills a texture with a picture's RGBA (or RGBX) bytes; a texture of the same size is refilled in place.
void upload(unsigned int name, const plat::Surface& picture);
// The same from 0x00RRGGBB pixels (`stride` pixels from one row to the next).
void upload_x_pixels(unsigned int name, const std::uint32_t* pixels, int w, int h, int stride);
// Draws a texture at a placement; `blend`: by its alpha, else as it is.
void draw(unsigned int name, const Placement& at, Blend blend, Edge edge);
// The window clear and black, with the frame's viewport at `view` (top row first).
void begin_frame(int window_w, int window_h, plat::Rect view);
// The window's back buffer, RGBA, rows top first.
std::vector<std::uint8_t> read_back(int w, int h);

} // namespace render::gl
