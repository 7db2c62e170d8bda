#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_menus_main(Manifest&) {}

} // namespace assetgen
