#include "menu_main/menu_main.hpp"

namespace menu_main {

void build_settings(vellum::Menu&) {}

} // namespace menu_main
