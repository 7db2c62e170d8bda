#include "platform/Sprite.hpp"

#include "platform/Group.hpp"

namespace plat {

Sprite::~Sprite() = default;

void Sprite::kill()
{
    // The last group may hold the last reference: stay alive until every group has let go.
    auto keep = weak_from_this().lock();
    auto groups = std::move(groups_);
    groups_.clear();
    for (GroupBase* g : groups)
        g->forget(this);
}

} // namespace plat
