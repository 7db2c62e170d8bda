#include "game/Game.hpp"

#include "game_manager/Partie.hpp"

Game::Game() = default;
Game::~Game() = default;
