// The GPU backend: each layer one textured quad, as plain as OpenGL draws pictures.
#include "render/Backends.hpp"
#include "render/GlQuad.hpp"

#include <SDL2/SDL_video.h>

#include <map>

namespace render {

namespace {

class GpuBackend final : public Backend {
public:
    explicit GpuBackend(SDL_Window* window) : window_(window) {}
    ~GpuBackend() override
    {
        for (const auto& [picture, t] : textures_)
            gl::delete_texture(t.name);
    }
    const char* name() const override { return "gpu"; }

    void draw(const Frame& frame) override
    {
        ++frames_;
        last_.clear();
        for (const Layer& l : frame.layers) {
            if (!l.picture || !l.picture->valid())
                continue;
            Texture& t = textures_[l.picture];
            if (t.name == 0)
                t.name = gl::new_texture();
            if (t.version != l.picture->version() || t.version == 0) {
                gl::upload(t.name, *l.picture);
                t.version = l.picture->version();
            }
            t.last_frame = frames_;
            last_.push_back({t.name, l.at, l.picture->has_alpha() ? l.blend : Blend::Replace, l.edge});
        }
        // Pictures no frame has shown for a while (a scene that is gone) give their memory back.
        std::erase_if(textures_, [&](const auto& kept) {
            if (frames_ - kept.second.last_frame < 600)
                return false;
            gl::delete_texture(kept.second.name);
            return true;
        });
        paint();
    }

    void present() override
    {
        if (!painted_)
            paint(); // a swapped back buffer holds nothing known
        if (window_)
            SDL_GL_SwapWindow(window_);
        painted_ = false;
    }

    std::vector<std::uint8_t> read_window() override
    {
        if (!painted_)
            paint();
        auto px = gl::read_back(window_w_, window_h_);
        for (std::size_t i = 3; i < px.size(); i += 4)
            px[i] = 0xFF; // the window has no alpha
        return px;
    }

private:
    struct Texture {
        unsigned int name = 0;
        std::uint64_t version = 0;
        std::uint64_t last_frame = 0;
    };

    struct Drawn {
        unsigned int texture;
        Placement at;
        Blend blend;
        Edge edge;
    };

    // The last frame's layers from their textures as they are.
    void paint()
    {
        gl::begin_frame(window_w_, window_h_, view_);
        for (const Drawn& d : last_)
            gl::draw(d.texture, d.at, d.blend, d.edge);
        painted_ = true;
    }

    SDL_Window* window_;
    std::map<const plat::Surface*, Texture> textures_;
    std::vector<Drawn> last_; // the last frame, which its pictures may no longer outlive
    std::uint64_t frames_ = 0;
    bool painted_ = false;
};

} // namespace

std::unique_ptr<Backend> make_gpu_backend(SDL_Window* window) { return std::make_unique<GpuBackend>(window); }

} // namespace render
