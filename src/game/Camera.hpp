#pragma once
// The view shared by every scene, one per program: the surface the scene draws into, the HUD surface,
// the pan and zoom, and the display modes. Once per frame it hands them to the compositor. It also maps
// screen pixels to scene pixels and back, which is how the mouse reaches menu widgets.
#include "platform/Rect.hpp"
#include "platform/Surface.hpp"
#include "tools/gl_compositor.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

class Camera {
public:
    Camera() = delete;

    // Start-up state: a 1536x864 scene with alpha, a 720x480 HUD, the background source on root.
    static void create(const std::filesystem::path& root);

    // The scene, then the HUD when it is on. `changes_only`: a frame that draws nothing but the scene
    // over the back buffer the last such frame left (HUD off); only what changed is drawn again.
    static void render(bool changes_only = false);
    // A match frame: the sky and the clouds, the scene, the HUD when it is on. `changes_only`: over the
    // back buffer the last match frame left, only what changed is drawn again.
    static void render_match(bool changes_only = false);

    // The scene pixel shown at a screen pixel, and back; both truncate toward zero.
    static plat::Point to_virtual(double sx, double sy);
    static plat::Point to_absolute(double px, double py);

    // The clamped way to move the camera; a missing argument keeps the current value.
    static void Update(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                       std::optional<double> zoom = std::nullopt);

    // The mouse position in scene pixels, or in screen pixels when abs is set.
    static plat::Point get_pos(bool abs = false);
    // Makes get_pos the platform's pointer query, so menu widgets are hit in scene pixels.
    static void install_mouse();

    static inline double x = 0;
    static inline double y = 0;
    static inline double zoom = 1;
    static inline std::pair<double, double> zoom_offset{1, 1};
    static inline bool maximise = true;
    static inline bool HUD = true;
    static inline plat::Surface _off_screen;
    static inline plat::Surface _screen_UI;
    static inline bool cache = false;
    static inline std::unique_ptr<gl_compositor::background> _bg;
    // The scene's plan for the frame being drawn.
    static inline gl_compositor::ScenePlan plan;
};

// The scene modules reach the camera through this name, as they reach the game through GAME.
using CAMERA = Camera;
