#pragma once
// An ordered set of sprites: insertion order, each member once. Iteration works on a snapshot, so
// members may be added or killed while it runs. A group owns its members; destroying the group
// unlinks them.
#include "platform/Sprite.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace plat {

class GroupBase {
public:
    GroupBase() = default;
    GroupBase(const GroupBase&) = delete;
    GroupBase& operator=(const GroupBase&) = delete;
    virtual ~GroupBase() = default;

protected:
    friend class Sprite;
    // Drops a member on the sprite's request (kill); no back-link bookkeeping.
    virtual void forget(const Sprite* sprite) = 0;
    static void link(Sprite& sprite, GroupBase* group) { sprite.groups_.push_back(group); }
    static void unlink(Sprite& sprite, GroupBase* group)
    {
        auto& g = sprite.groups_;
        g.erase(std::remove(g.begin(), g.end(), group), g.end());
    }
};

template <class T = Sprite>
class Group final : public GroupBase {
public:
    using Ptr = std::shared_ptr<T>;

    Group() = default;
    ~Group() override { clear(); }

    // Adds a sprite at the end unless it is already a member; returns whether it was added.
    bool add(const Ptr& sprite)
    {
        if (!sprite || has(sprite.get()))
            return false;
        members_.push_back(sprite);
        link(*sprite, this);
        return true;
    }

    void remove(const Sprite* sprite)
    {
        auto it = std::find_if(members_.begin(), members_.end(), [&](const Ptr& p) { return p.get() == sprite; });
        if (it == members_.end())
            return;
        Ptr keep = *it; // the sprite must outlive its own unlinking
        members_.erase(it);
        unlink(*keep, this);
    }
    void remove(const Ptr& sprite) { remove(sprite.get()); }

    bool has(const Sprite* sprite) const
    {
        return std::any_of(members_.begin(), members_.end(), [&](const Ptr& p) { return p.get() == sprite; });
    }

    // A copy of the member list: safe to iterate while members change.
    std::vector<Ptr> sprites() const { return members_; }
    // The member list itself, for reading without a copy; not valid across adds and kills.
    const std::vector<Ptr>& members() const { return members_; }
    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }

    void clear()
    {
        auto old = std::move(members_);
        members_.clear();
        for (auto& p : old)
            unlink(*p, this);
    }

    // Calls every member's update with the same arguments, in order, over a snapshot.
    template <class... Args>
    void update(Args&&... args)
    {
        for (auto& p : sprites())
            p->update(args...);
    }

    // Draws the visible members in order, each picture at its rectangle.
    void draw(Surface& target) const
    {
        for (auto& p : sprites())
            if (p->visible)
                target.blit(p->image(), p->rect.x, p->rect.y);
    }

private:
    void forget(const Sprite* sprite) override
    {
        auto it = std::find_if(members_.begin(), members_.end(), [&](const Ptr& p) { return p.get() == sprite; });
        if (it != members_.end())
            members_.erase(it);
    }

    std::vector<Ptr> members_;
};

} // namespace plat
