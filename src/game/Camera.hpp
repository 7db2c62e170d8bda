#pragma once
// The view shared by every scene, one per program: the surface the scene draws into, the HUD surface,
// the pan and zoom, and the display modes. Once per frame it gives the layers the screen shows. It also
// maps screen pixels to scene pixels and back, which is how the mouse reaches menu widgets.
#include "platform/Rect.hpp"
#include "platform/Surface.hpp"
#include "render/Frame.hpp"
#include "render/Sky.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

class Camera {
public:
    Camera() = delete;

    // Start-up state: a 1536x864 scene with alpha, a 720x480 HUD, the background source on root.
    static void create(const std::filesystem::path& root);

    // The frame's layers: the scene, then the HUD when it is on; in a match, the sky and the clouds
    // under them, as they stand at `ticks` (ms since start-up). The pan is clamped as it is shown.
    static render::Frame frame(bool match, std::uint32_t ticks);

    // The scene pixel shown at a screen pixel, and back; both truncate toward zero.
    static plat::Point to_virtual(double sx, double sy);
    static plat::Point to_absolute(double px, double py);

    // The clamped way to move the camera; a missing argument keeps the current value.
    static void Update(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                       std::optional<double> zoom = std::nullopt);

    // The mouse position in scene pixels, or in frame pixels when abs is set.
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
    static inline std::unique_ptr<render::Sky> sky;
};

// The scene modules reach the camera through this name, as they reach the game through GAME.
using CAMERA = Camera;
