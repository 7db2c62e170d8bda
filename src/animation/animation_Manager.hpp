#pragma once
// Plays named animations made of sprite sheets. An animation advances one step each time its picture
// is read through surface(), so its pace is counted in reads, and one animation can chain into the next.
#include "animation/sprite_sheet.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

class animation_Manager {
public:
    struct Entry {
        std::shared_ptr<sprite_sheet> sheet;
        double increment = 1; // per read
    };

    // An empty name becomes "animation-" and the current millisecond tick count.
    void add_annimation(std::string name, std::shared_ptr<sprite_sheet> sheet, double reads_per_frame);
    // Makes the named animation current; loading the current one again keeps its position.
    // An unregistered name throws std::out_of_range.
    void load(const std::string& name);
    void add_link(const std::string& from, const std::string& to);

    // One read: advances, then gives a copy of the current picture. Throws std::logic_error before any load.
    plat::Surface surface();
    // The same read without the copy, for a picture drawn or copied at once (the sea, the characters).
    const plat::Surface& read();
    // The current picture without advancing (not a copy).
    const plat::Surface& actual_surface();
    // The current animation's frame size, without making its picture. Throws std::logic_error before any load.
    std::pair<int, int> frame_size() { return current().render_size; }

    const std::optional<std::string>& loaded_name() const { return _loaded_name; }
    const std::shared_ptr<sprite_sheet>& loaded_sheet() const { return loaded_; }

    std::map<std::string, Entry> spritesheets;
    std::map<std::string, std::string> links;
    double frame = 0;
    double incrementor = 1;
    double annim_speed_factor = 1;

private:
    sprite_sheet& current();

    std::shared_ptr<sprite_sheet> loaded_;
    std::optional<std::string> _loaded_name;
};
