/*
 * Defines a registration step that leaves the manifest it receives unchanged.
 */
#include "assetgen/Manifest.hpp"

namespace assetgen {

void register_menus(Manifest&) {}

} // namespace assetgen
