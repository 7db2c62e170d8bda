#include "end_menu/end_menu.hpp"

namespace end_menu {

void setup_manager(const std::string&, const std::string&) {}

} // namespace end_menu
