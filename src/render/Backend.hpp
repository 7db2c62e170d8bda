#pragma once
// Puts frames on the window. Two backends read the same layer list (Frame.hpp):
//  - the GPU backend draws each layer as one textured quad;
//  - the CPU backend composes the whole frame on every core (Compose.hpp) and puts it on the window
//    as one picture, by X shared memory where the window allows it, else as one opaque quad.
// A software renderer pays for every pixel of every quad, so there the CPU backend is the one chosen;
// GULL_RENDERER=gpu or GULL_RENDERER=cpu chooses either anywhere.
#include "platform/Rect.hpp"
#include "render/Frame.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace render {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;

    // Where the frame lies in the window (pixels, top row first): the rest of the window is black.
    // A frame not wholly inside the window fills it. Takes effect at the next draw.
    void set_view(int window_w, int window_h, plat::Rect frame)
    {
        window_w_ = std::max(window_w, 0);
        window_h_ = std::max(window_h, 0);
        const bool inside = frame.x >= 0 && frame.y >= 0 && frame.w > 0 && frame.h > 0 &&
                            frame.x + frame.w <= window_w_ && frame.y + frame.h <= window_h_;
        view_ = inside ? frame : plat::Rect(0, 0, window_w_, window_h_);
    }
    plat::Rect view() const { return view_; }

    // Draws the frame, to be shown at the next present. The pictures are read now.
    virtual void draw(const Frame& frame) = 0;
    // Shows the last frame drawn; again, when nothing was drawn since.
    virtual void present() = 0;
    // The window's picture as the next present shows it: RGBA, rows top first.
    virtual std::vector<std::uint8_t> read_window() = 0;

protected:
    int window_w_ = 0;
    int window_h_ = 0;
    plat::Rect view_;
};

enum class BackendKind { Gpu, Cpu };

// The backend GULL_RENDERER names ("gpu" or "cpu"), else the CPU one on a software renderer and the
// GPU one elsewhere. Needs the window's GL context current; `why` says how the choice was made.
BackendKind choose_backend(std::string& why);
std::unique_ptr<Backend> make_backend(SDL_Window* window, BackendKind kind);

} // namespace render
