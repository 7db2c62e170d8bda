#pragma once
// A drawable object: a picture, a rectangle, a visibility flag and, for bodies and the map, a collision
// mask. Sprites live in shared_ptrs: groups own their members, and a queued event may still name a
// sprite that has been killed. A sprite links back to its groups without owning them.
#include "platform/Mask.hpp"
#include "platform/Rect.hpp"
#include "platform/Surface.hpp"

#include <memory>
#include <vector>

namespace plat {

class GroupBase;

class Sprite : public std::enable_shared_from_this<Sprite> {
public:
    Sprite() = default;
    virtual ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // The picture to draw now. Animated sprites override it; reading it may advance their animation.
    virtual Surface& image() { return image_; }
    void set_image(Surface image) { image_ = std::move(image); }

    // Removes the sprite from every group it belongs to.
    void kill();
    bool alive() const { return !groups_.empty(); }
    const std::vector<GroupBase*>& groups() const { return groups_; }

    Rect rect;
    bool visible = true;
    Mask mask;

protected:
    Surface image_;

private:
    friend class GroupBase;
    std::vector<GroupBase*> groups_;
};

} // namespace plat
