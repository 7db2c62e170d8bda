/*
 * Picks the backend for the window and builds it. The environment is asked first, then the name
 * the GL driver reports, and the text left in `why` tells which of them decided.
 */
#include "render/Backends.hpp"

#include <GL/gl.h>

#include <cstdlib>
#include <string>

namespace render {

BackendKind choose_backend(std::string& why)
{
    if (const char* asked = std::getenv("GULL_RENDERER")) {
        const std::string name = asked;
        if (name == "gpu" || name == "cpu") {
            why = "GULL_RENDERER=" + name;
            return name == "gpu" ? BackendKind::Gpu : BackendKind::Cpu;
        }
        // This text ends in a separator because the renderer's name is appended to it below, and
        // that name then decides.
        if (!name.empty())
            why = "GULL_RENDERER=" + name + " is neither gpu nor cpu; ";
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A null name from GL becomes an empty one, which counts as software below.
    const std::string name = renderer ? renderer : "";
    // A software renderer pays for every pixel of every quad: composing the frame ourselves costs less.
    const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                          name.find("swrast") != std::string::npos || name.empty();
    why += "the renderer is " + (name.empty() ? std::string("unknown") : name);
    return software ? BackendKind::Cpu : BackendKind::Gpu;
}

std::unique_ptr<Backend> make_backend(SDL_Window* window, BackendKind kind)
{
    return kind == BackendKind::Gpu ? make_gpu_backend(window) : make_cpu_backend(window);
}

} // namespace render
