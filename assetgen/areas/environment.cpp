#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_environment(Manifest&) {}

} // namespace assetgen
