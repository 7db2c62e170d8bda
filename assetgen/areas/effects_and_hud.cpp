#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_effects_and_hud(Manifest&) {}

} // namespace assetgen
