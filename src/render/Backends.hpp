#pragma once
// The two backends' makers, for make_backend and the tests.
#include "render/Backend.hpp"

namespace render {

std::unique_ptr<Backend> make_gpu_backend(SDL_Window* window);
// `shared_memory` false: always the opaque quad, as where X shared memory is missing.
std::unique_ptr<Backend> make_cpu_backend(SDL_Window* window, bool shared_memory = true);

} // namespace render
