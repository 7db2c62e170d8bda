#include "game/Game.hpp"

#include "game_manager/Partie.hpp"
#include "vellum/Menu_Manager.hpp"

#include <cstdlib>

Game::Game() = default;
Game::~Game() = default;

void Game::run() { std::abort(); }
void Game::frame() {}
void Game::start_partie(const std::string&, const std::string&) {}
void Game::start_menu() {}
void Game::start_end(const std::string&, const std::string&) {}
