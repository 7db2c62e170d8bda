// The CPU backend: the whole frame composed on every core, then put on the window as one picture.
#include "render/Backends.hpp"
#include "render/Compose.hpp"
#include "render/GlQuad.hpp"

#include "platform/Log.hpp"

#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_video.h>

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace render {

namespace {

// Threads beside the caller that each run a share of a job; the caller runs share 0.
class Helpers {
public:
    // Helper k runs share k + 1, because share 0 belongs to the thread that calls run. With 0
    // helpers, run simply does the whole job on the caller.
    explicit Helpers(int helpers)
    {
        for (int k = 0; k < helpers; ++k)
            threads_.emplace_back([this, k] { work(k + 1); });
    }
    ~Helpers()
    {
        {
            // The flag is set under the mutex so that a helper about to sleep on go_ cannot miss
            // it. A joinable std::thread must be joined before the vector destroys it.
            const std::lock_guard lock(m_);
            quit_ = true;
        }
        go_.notify_all();
        for (auto& t : threads_)
            t.join();
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    int parts() const { return static_cast<int>(threads_.size()) + 1; }

    // Returns only when every share is done, so the job and whatever it captures by reference need
    // to live no longer than this call. One call at a time: job_, left_ and round_ describe a
    // single round.
    void run(const std::function<void(int part)>& job)
    {
        {
            const std::lock_guard lock(m_);
            job_ = &job;
            // Set before the helpers wake, since each counts itself off when its share ends; with
            // no helpers it is 0 and the wait below passes at once.
            left_ = static_cast<int>(threads_.size());
            ++round_;
        }
        go_.notify_all();
        job(0);
        std::unique_lock lock(m_);
        done_.wait(lock, [&] { return left_ == 0; });
        job_ = nullptr;
    }

private:
    void work(int part)
    {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job = nullptr;
            {
                std::unique_lock lock(m_);
                // Comparing round numbers, rather than relying on the notification, lets a helper
                // that was not yet waiting still find the new round, and keeps a finished one from
                // running the same round twice.
                go_.wait(lock, [&] { return quit_ || round_ != seen; });
                if (quit_)
                    return;
                seen = round_;
                job = job_;
            }
            (*job)(part);
            // The share itself ran without the mutex, so shares overlap; only the count is
            // guarded. The last helper to finish wakes the caller.
            const std::lock_guard lock(m_);
            if (--left_ == 0)
                done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable go_;
    std::condition_variable done_;
    const std::function<void(int)>* job_ = nullptr;
    std::uint64_t round_ = 0;
    int left_ = 0;
    bool quit_ = false;
};

// An X image in memory shared with the server, put on the window without a copy through the socket.
class SharedImage {
public:
    // Nothing when the window is not on X, its visual's pixels are not 32-bit 0x00RRGGBB, or the server
    // has no shared memory.
    static std::unique_ptr<SharedImage> open(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        // SDL reads the version the caller was built with from this field, so it must be filled in
        // before the query.
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return nullptr;
        ::Display* d = info.info.x11.display;
        XWindowAttributes a;
        // The composer writes plain 0x00RRGGBB words, so a visual with other masks would show
        // wrong colours; here the caller gets nothing and keeps to OpenGL.
        if (!XShmQueryExtension(d) || !XGetWindowAttributes(d, info.info.x11.window, &a) || a.depth != 24 ||
            !a.visual || a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 || a.visual->blue_mask != 0xFF)
            return nullptr;
        auto s = std::unique_ptr<SharedImage>(new SharedImage);
        s->display_ = d;
        s->window_ = info.info.x11.window;
        s->visual_ = a.visual;
        return s;
    }
    ~SharedImage() { drop(); }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    // An image of w x h, made anew when the size changes; false when the server refuses it.
    bool size(int w, int h)
    {
        // Same size, same segment: the usual frame costs no call to the server. Otherwise the old
        // image goes first, as shm_ describes only one segment.
        if (image_ && w_ == w && h_ == h)
            return true;
        drop();
        // Created without pixel memory: its bytes_per_line is needed first, to know how large a
        // segment to ask for.
        XImage* image = XShmCreateImage(display_, visual_, 24, ZPixmap, nullptr, &shm_, static_cast<unsigned>(w),
                                        static_cast<unsigned>(h));
        if (!image)
            return false;
        // Pixels are written as 32-bit words and stride() divides by 4, so any other layout is
        // refused.
        if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
            XDestroyImage(image);
            return false;
        }
        shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h),
                            IPC_CREAT | 0600);
        if (shm_.shmid < 0) {
            XDestroyImage(image);
            return false;
        }
        void* at = shmat(shm_.shmid, nullptr, 0);
        bool attached = false;
        if (at != reinterpret_cast<void*>(-1)) {
            shm_.shmaddr = image->data = static_cast<char*>(at);
            shm_.readOnly = False;
            failed_ = false;
            // Flushes errors of earlier requests to the handler they belong to, before
            // note_failure takes over and would count them as a failed attach.
            XSync(display_, False);
            const auto previous = XSetErrorHandler(note_failure);
            // XShmAttach only queues the request; a refusal comes back later as an X error. The
            // XSync waits for it, so failed_ is settled before it is read.
            attached = XShmAttach(display_, &shm_) && (XSync(display_, False), !failed_);
            // The handler is shared by the whole process, so it is replaced only for this one
            // request.
            XSetErrorHandler(previous);
        }
        // Marked for removal at once: the segment goes when both sides have let go of it, even when the
        // game is killed.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (at != reinterpret_cast<void*>(-1))
                shmdt(at);
            image->data = nullptr;
            XDestroyImage(image);
            return false;
        }
        image_ = image;
        w_ = w;
        h_ = h;
        return true;
    }

    // Valid only after size() has returned true, and only until the next size() that changes the
    // size: the memory is then another segment.
    std::uint32_t* pixels() const { return reinterpret_cast<std::uint32_t*>(image_->data); }
    // In pixels, not bytes: a row of 5464 bytes gives 1366. The rows may be longer than the image
    // is wide, so callers step by this and not by the width.
    std::size_t stride() const { return static_cast<std::size_t>(image_->bytes_per_line) / 4; }

    void put()
    {
        // The screen's default GC copies every plane, as the put needs; Xlib owns it.
        XShmPutImage(display_, window_, DefaultGC(display_, DefaultScreen(display_)), image_, 0, 0, 0, 0,
                     static_cast<unsigned>(w_), static_cast<unsigned>(h_), False);
        // The next frame is composed into the same memory: the server must have copied this one.
        XSync(display_, False);
    }

private:
    SharedImage() = default;
    static int note_failure(::Display*, XErrorEvent*)
    {
        failed_ = true;
        return 0;
    }
    void drop()
    {
        if (!image_)
            return;
        // The server lets go first, and the XSync makes sure it has, before the memory is unmapped
        // on this side.
        XShmDetach(display_, &shm_);
        XSync(display_, False);
        image_->data = nullptr; // the segment is not XDestroyImage's to free
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
        image_ = nullptr;
        w_ = h_ = 0;
    }

    // Static because Xlib calls the error handler as a plain function, with no pointer to the
    // object that set it.
    static inline bool failed_ = false;
    ::Display* display_ = nullptr;
    ::Window window_ = 0;
    Visual* visual_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    int w_ = 0;
    int h_ = 0;
};

// draw composes the frame into shared memory or into pixels_, and present shows whichever holds
// it. The shared image is tried first; once it is refused, every later frame goes through pixels_
// and an OpenGL texture.
class CpuBackend final : public Backend {
public:
    // At most four threads compose, the caller included: 16 cores give 3 helpers and 4 parts.
    // hardware_concurrency may return 0 when it does not know; the clamp makes that 1, so no
    // helpers.
    CpuBackend(SDL_Window* window, bool shared_memory)
        : window_(window), helpers_(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4) - 1)
    {
        if (shared_memory)
            image_ = SharedImage::open(window);
    }
    ~CpuBackend() override
    {
        // The texture exists only if a frame was presented through OpenGL, whose context must
        // still be current here.
        if (texture_)
            gl::delete_texture(texture_);
    }
    const char* name() const override { return image_ ? "cpu (X shared memory)" : "cpu"; }

    void draw(const Frame& frame) override
    {
        if (window_w_ <= 0 || window_h_ <= 0)
            return;
        std::uint32_t* out = nullptr;
        std::size_t stride = 0;
        if (image_ && !image_->size(window_w_, window_h_)) {
            plat::log_warning("The window refuses X shared memory: frames are drawn as one picture by OpenGL");
            // Dropped for good, not just for this frame: present and read_window choose their path
            // by image_ and so follow to pixels_.
            image_.reset();
        }
        if (image_) {
            out = image_->pixels();
            stride = image_->stride();
        } else {
            pixels_.resize(static_cast<std::size_t>(window_w_) * static_cast<std::size_t>(window_h_));
            out = pixels_.data();
            stride = static_cast<std::size_t>(window_w_);
        }
        // A view as large as the window leaves no border, and the composer writes only inside the
        // view.
        if (view_.w != window_w_ || view_.h != window_h_)
            clear_outside(out, stride);
        composer_.prepare(frame, view_.w, view_.h);
        // The view's top-left pixel. The stride stays the whole picture's, so each composed row
        // lands inside the borders.
        std::uint32_t* at = out + static_cast<std::size_t>(view_.y) * stride + static_cast<std::size_t>(view_.x);
        const int parts = helpers_.parts();
        // prepare has finished on this thread before the parts start; they then only read the
        // composer, and run returns once the whole frame is in place.
        helpers_.run([&](int part) { composer_.compose(at, stride, part, parts); });
        // The texture still holds the previous frame, so the next present has to upload again.
        uploaded_ = false;
    }

    void present() override
    {
        if (image_) {
            image_->put();
            return;
        }
        if (pixels_.empty())
            return;
        // The composed picture as one opaque quad over the whole window.
        if (!texture_)
            texture_ = gl::new_texture();
        // Presenting again without a new draw reuses the texture and only draws the quad.
        if (!uploaded_)
            gl::upload_x_pixels(texture_, pixels_.data(), window_w_, window_h_, window_w_);
        uploaded_ = true;
        gl::begin_frame(window_w_, window_h_, plat::Rect(0, 0, window_w_, window_h_));
        gl::draw(texture_, whole_screen, Blend::Replace, Edge::Clamp);
        if (window_)
            SDL_GL_SwapWindow(window_);
    }

    std::vector<std::uint8_t> read_window() override
    {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(window_w_) * static_cast<std::size_t>(window_h_) * 4);
        // Reads the composed memory, not the screen, so it needs no present first. Before any
        // frame reaches pixels_, the result is all zero bytes.
        const std::uint32_t* from = image_ ? image_->pixels() : pixels_.data();
        const std::size_t stride = image_ ? image_->stride() : static_cast<std::size_t>(window_w_);
        if (!from || (!image_ && pixels_.empty()))
            return px;
        for (int y = 0; y < window_h_; ++y)
            for (int x = 0; x < window_w_; ++x) {
                const std::uint32_t c = from[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
                std::uint8_t* o = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(window_w_) +
                                       static_cast<std::size_t>(x)) * 4];
                // Splits the word by value, whatever its byte order: 0x00112233 becomes 0x11,
                // 0x22, 0x33, then an opaque alpha.
                o[0] = static_cast<std::uint8_t>(c >> 16);
                o[1] = static_cast<std::uint8_t>(c >> 8);
                o[2] = static_cast<std::uint8_t>(c);
                o[3] = 0xFF;
            }
        return px;
    }

private:
    // Black around the frame's view, for a window of other proportions.
    void clear_outside(std::uint32_t* out, std::size_t stride) const
    {
        // The view must lie inside the window. In a 1000 x 800 window with a 1000 x 600 view at y
        // = 100, rows 0 to 99 and 700 to 799 turn black whole, and the side fills of the other
        // rows are empty.
        for (int y = 0; y < window_h_; ++y) {
            std::uint32_t* row = out + static_cast<std::size_t>(y) * stride;
            if (y < view_.y || y >= view_.y + view_.h) {
                std::fill(row, row + window_w_, 0u);
                continue;
            }
            std::fill(row, row + view_.x, 0u);
            std::fill(row + view_.x + view_.w, row + window_w_, 0u);
        }
    }

    SDL_Window* window_;
    std::unique_ptr<SharedImage> image_;
    std::vector<std::uint32_t> pixels_; // the frame when no shared image holds it
    unsigned int texture_ = 0;
    // True while texture_ holds the same frame as pixels_.
    bool uploaded_ = false;
    Composer composer_;
    Helpers helpers_;
};

} // namespace

std::unique_ptr<Backend> make_cpu_backend(SDL_Window* window, bool shared_memory)
{
    return std::make_unique<CpuBackend>(window, shared_memory);
}

} // namespace render
