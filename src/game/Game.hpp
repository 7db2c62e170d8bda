#pragma once
// The program-wide game state that the scenes reach through GAME and that bodies, weapons and the
// map receive as an argument: the frame factor and the current match. One per program; tests build
// their own. The main loop and the scene switches live with the program's entry.
#include <memory>

class Partie;
class Presence;

class Game {
public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool running = true;
    // The previous frame's duration in ms divided by 16.7: 1.0 at 60 frames per second, 0 at first.
    double serialized = 0;
    std::unique_ptr<Partie> partie;
    Presence* rcp = nullptr; // the chat presence controller, when there is one
};
