#pragma once
// The X display the tests run on, used as a player and a window manager would: real key and button
// presses through XTest, the screen read back from the root window, and a polite close request.
#include <sys/types.h>


#include <array>
#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

// Xlib stays out of this header: its macros (None, Status...) clash with the test framework's names.
struct _XDisplay;

namespace e2e {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

class Screenshot {
public:
    Screenshot(int w, int h, std::vector<Rgb> pixels) : w_(w), h_(h), pixels_(std::move(pixels)) {}
    int width() const { return w_; }
    int height() const { return h_; }
    Rgb at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * w_ + x]; }
    // The share of pixels, in a region, that differ from another picture's.
    double difference(const Screenshot& other, int x, int y, int w, int h) const;

private:
    int w_;
    int h_;
    std::vector<Rgb> pixels_;
};

class XPlayer {
public:
    // The display DISPLAY names, or the one given (":3").
    XPlayer();
    explicit XPlayer(const std::string& display);
    ~XPlayer();
    XPlayer(const XPlayer&) = delete;
    XPlayer& operator=(const XPlayer&) = delete;

    // A key held for `hold` then released, as a player taps it.
    void tap(unsigned long keysym, std::chrono::milliseconds hold = std::chrono::milliseconds(100));
    void key_down(unsigned long keysym);
    void key_up(unsigned long keysym);
    void click(int x, int y, unsigned int button = 1);
    void move(int x, int y);
    Screenshot screenshot();
    // Whether the server repeats a key held down, as a desktop's does (Xvfb started without -r).
    bool repeats_held_keys();
    // Asks the window of that process to close, as a window manager does (WM_DELETE_WINDOW).
    // False when the process has no window.
    bool close_window_of(pid_t pid);
    // Resizes the window of that process, as a player dragging its corner does; false when it has none.
    bool resize_window_of(pid_t pid, int w, int h);
    // The window's place and size on the screen (x, y, w, h); none when the process has no window.
    std::optional<std::array<int, 4>> window_of(pid_t pid);

private:
    unsigned long find_window(unsigned long under, pid_t pid);

    _XDisplay* display_ = nullptr;
};

} // namespace e2e
