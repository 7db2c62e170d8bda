#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_weapons(Manifest&) {}

} // namespace assetgen
