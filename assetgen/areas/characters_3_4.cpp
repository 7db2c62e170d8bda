#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_characters_3_4(Manifest&) {}

} // namespace assetgen
