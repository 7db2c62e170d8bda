#include "menu_main/menu_main.hpp"

namespace menu_main {

void build_credits(vellum::Menu&) {}

} // namespace menu_main
