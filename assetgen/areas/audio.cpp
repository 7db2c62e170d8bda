#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_audio(Manifest&) {}

} // namespace assetgen
