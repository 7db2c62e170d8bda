#pragma once
// The end screen: who won, with a way back to the menus or out of the game. Built from nothing by
// setup_manager for each finished match; the latest one is kept in `game`.
#include "vellum/Menu_Manager.hpp"

#include <memory>
#include <string>

namespace end_menu {

inline std::shared_ptr<vellum::Menu_Manager> game;

// winner and loser are team keys of TEAM. A message, when given, is shown under the title (a
// replay that could not be played, and why).
void setup_manager(const std::string& winner, const std::string& loser, const std::string& message = "");

// setup_manager in two halves, so the screen can be built off the loop: build_screen lays the end
// screen out into `screen` (any thread, touching nothing else); show_screen, on the loop, makes the
// view and the cursor the end screen's and opens it, which starts its music.
std::shared_ptr<vellum::Menu_Manager> build_screen(plat::Surface& screen, const std::string& winner,
                                                   const std::string& loser, const std::string& message = "");
void show_screen();

} // namespace end_menu
