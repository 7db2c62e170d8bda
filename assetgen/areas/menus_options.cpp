#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_menus_options(Manifest&) {}

} // namespace assetgen
