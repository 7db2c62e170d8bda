/*
 * Turns reads into playback: a read moves a fractional position forward, and its whole part picks
 * the picture from the loaded sheet. Past the last frame the position wraps, and a registered link
 * switches to the next animation.
 */
#include "animation/animation_Manager.hpp"

#include "platform/Sources.hpp"

#include <cmath>
#include <stdexcept>

void animation_Manager::add_annimation(std::string name, std::shared_ptr<sprite_sheet> sheet, double reads_per_frame)
{
    if (name.empty())
        name = "animation-" + std::to_string(plat::ticks().now_ms());
    // With reads_per_frame 4 the increment is 0.25, so at normal speed a picture lasts four reads.
    spritesheets[name] = Entry{std::move(sheet), 1.0 / reads_per_frame};
}

void animation_Manager::load(const std::string& name)
{
    auto it = spritesheets.find(name);
    if (it == spritesheets.end())
        throw std::out_of_range(name);
    if (_loaded_name == name)
        return;
    loaded_ = it->second.sheet;
    _loaded_name = name;
    frame = 0;
    incrementor = it->second.increment;
}

void animation_Manager::add_link(const std::string& from, const std::string& to) { links[from] = to; }

sprite_sheet& animation_Manager::current()
{
    if (!loaded_)
        throw std::logic_error("No animation loaded");
    return *loaded_;
}

plat::Surface animation_Manager::surface() { return read().copy(); }

const plat::Surface& animation_Manager::read()
{
    sprite_sheet& sheet = current();
    frame += incrementor * annim_speed_factor;
    const auto n = static_cast<double>(sheet.count());
    if (frame > n) {
        frame = std::fmod(frame, n);
        if (frame < 0)
            frame += n;
        // load() restarts at frame 0 for a different animation, while a link to itself keeps the
        // wrapped position. The sheet may have changed here, so current() is asked again below.
        if (auto link = links.find(*_loaded_name); link != links.end())
            load(link->second);
    }
    return current()[static_cast<long long>(frame)];
}

const plat::Surface& animation_Manager::actual_surface()
{
    return current()[static_cast<long long>(frame)];
}
