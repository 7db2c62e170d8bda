#pragma once
// A pick-up lying on the map; the game has one kind, the heal shield. A damaged character running
// into it is healed, and any explosion near it blows it up. It neither falls nor animates: it stays
// where it was placed, even over a crater or under the sea.
//
// Owned by the match's object group; removed from its groups when collected or blown up.
#include "platform/Events.hpp"
#include "platform/Rect.hpp"
#include "platform/Sprite.hpp"

#include <filesystem>
#include <string>

class Game;

class Object_map final : public plat::Sprite {
public:
    // Loads the picture at `path` with its top-left at `pos`; its top-left pixel's colour is not drawn.
    Object_map(std::string name, plat::Point pos, const std::filesystem::path& path);

    // INTERACT heals a character that runs into it; IMPACT within twice the blast radius blows it up.
    void handle(const plat::Event& event, Game& game);
    void update(Game&) {}

    std::string name;
};
