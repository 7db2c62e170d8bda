#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_characters_1_2(Manifest&) {}

} // namespace assetgen
