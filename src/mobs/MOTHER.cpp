/*
 * Moves a body through a solid made of masks and turns contact into a corrected displacement.
 * MOB::move builds the solid, move_through cuts the frame's displacement into sub-steps, and
 * collide_reaction corrects a sub-step before the rectangle moves, so the next one starts from the
 * place just reached. Gravity events change inertia between moves, and collide_reaction relies on
 * actual_speed as move_through has just set it. The solid and its layers are statics shared by the
 * bodies, so moves must run one after another.
 */
#include "mobs/MOTHER.hpp"

#include "game/Game.hpp"
#include "game_manager/Partie.hpp"
#include "map/render_map.hpp"
#include "mobs/player.hpp"
#include "game/constant.hpp"

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

void require_mask(const plat::Sprite& target)
{
    if (target.mask.width() == 0)
        throw std::invalid_argument("target must have a mask to detect collision");
}

double sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

} // namespace

BodyPartSprite::BodyPartSprite(Vec2 pos, Vec2 size)
    : x(static_cast<int>(std::ceil(pos.x))), y(static_cast<int>(std::ceil(pos.y))),
      mask(static_cast<int>(size.x), static_cast<int>(size.y), true)
{
}

bool BodyPartSprite::collide(Vec2 pos, const plat::Sprite& target) const
{
    return collide_point(pos, target).has_value();
}

std::optional<plat::Point> BodyPartSprite::collide_point(Vec2 pos, const plat::Sprite& target) const
{
    require_mask(target);
    return mask.overlap(target.mask, target.rect.x - (pos.x + x), target.rect.y - (pos.y + y));
}

Vec2 BodyPartSprite::collide_normal(Vec2 pos, const plat::Sprite& target) const
{
    require_mask(target);
    const int ox = plat::trunc_px(target.rect.x - (pos.x + x));
    const int oy = plat::trunc_px(target.rect.y - (pos.y + y));
    auto area = [&](int dx, int dy) { return static_cast<double>(mask.overlap_area(target.mask, ox + dx, oy + dy)); };
    // With a flat floor under a part 10 pixels wide that has sunk 2 rows, shifting the floor down
    // leaves 10 pixels of overlap and up gives 30, so y is -20: upward, as y grows downward.
    return {area(1, 0) - area(-1, 0), area(0, 1) - area(0, -1)};
}

MOB::MOB(Vec2 pos, Vec2 size)
    : body_mask({0, 0}, size), feet({0.15 * size.x, 0.6 * size.y}, {0.7 * size.x, 0.8 * size.y}),
      head({0, -0.2 * size.y}, {size.x, 0.5 * size.y}), side_mask({0, 0.3 * size.y}, {size.x, 0.4 * size.y})
{
    rect = plat::Rect(plat::trunc_px(pos.x), plat::trunc_px(pos.y), plat::trunc_px(size.x), plat::trunc_px(size.y));
    // Below 4 the integer quarter in sub_steps would be 0, and the length is divided by it.
    if (rect.w < 4)
        throw std::invalid_argument("a body must be at least 4 pixels wide");
    mask = body_mask.mask;
}

std::optional<Vec2> MOB::update(Game& game)
{
    if (phatom)
        return std::nullopt;
    return move(game);
}

void MOB::handle(const plat::Event& event, Game&)
{
    if (event.type() != GRAVITY)
        return;
    const auto* payload = event.payload<GravityEvent>();
    fall(payload ? payload->serialized : 0.0);
}

void MOB::fall(double f)
{
    // The limit is tested before adding, so the last addition may carry the fall slightly past 1.5
    // * speed.
    if (!grounded && inertia.y < 1.5 * speed)
        inertia.y += 9.81 * f * gravity;
    if (inertia.x != 0) {
        // Halving brings a small drift toward zero without changing its sign, which a fixed
        // subtraction near zero could do.
        if (std::abs(inertia.x) < speed / 2)
            inertia.x /= 2;
        else
            inertia.x -= sign(inertia.x) * 9.81 * f * gravity * 0.5;
    }
}

void MOB::sub_steps(double length, int width, std::vector<double>& out)
{
    out.clear();
    // Integer division: width 30 gives 7, so a length of 17 becomes 7, 7 and 3.
    const double q = width / 4;
    const auto whole = static_cast<long long>(std::floor(length / q));
    for (long long k = 0; k < whole; ++k)
        out.push_back(q);
    // The rest is pushed even when it is 0, so a body at rest still gets one collide_reaction
    // call, which refreshes grounded.
    out.push_back(std::fmod(length, q));
}

plat::MaskLayers& MOB::solid_layers()
{
    static plat::MaskLayers layers;
    return layers;
}

plat::Sprite& MOB::shared_solid()
{
    static plat::Sprite solid;
    return solid;
}

std::optional<Vec2> MOB::move(Game& game)
{
    Partie& partie = *game.partie;
    plat::Sprite& solid = shared_solid();
    build_solid(*partie.map, partie.players(), solid);
    move_through(solid, game.serialized);
    return std::nullopt;
}

void MOB::move_through(const plat::Sprite& solid, double f)
{
    // Truncation keeps the displacement in whole pixels; 0.9 pixels in a frame means no movement.
    const Vec2 d{std::trunc((x_axis.get() * speed + inertia.x) * f), std::trunc(inertia.y * f)};
    actual_speed = d.lenght();
    std::vector<double> steps;
    sub_steps(actual_speed, rect.w, steps);
    for (double i : steps) {
        Vec2 s;
        if (!d.is_zero())
            s = d.unity() * i;
        else
            i = 0;
        s = collide_reaction(s, i, solid, f);
        rect.move_ip(s.x, s.y);
    }
}

Vec2 MOB::collide_reaction(Vec2 d, double i, const plat::Sprite& target, double serialized)
{
    const double f = serialized;
    const Vec2 origin = topleft();
    auto at = [&](Vec2 v) { return origin + v; };
    auto body_hits = [&](Vec2 v) { return body_mask.collide(at(v), target); };

    Vec2 n = body_mask.collide_normal(at(d), target);
    // A zero normal means no contact nearby or an overlap that is equal on opposite sides; in the
    // second case the body stays where it is.
    if (n.is_zero()) {
        grounded = false;
        return body_hits(d) ? Vec2{} : d;
    }

    // Side pass: step sideways out of a wall the middle band touches.
    if (side_mask.collide(at(d), target)) {
        grounded = false;
        if (n.x > 0 || n.x < 0) {
            const double step = n.x > 0 ? 1.0 : -1.0;
            while (side_mask.collide(at(d), target) && std::abs(d.x) < 2 * i)
                d.x += step;
            if (d.y != 0)
                d.y += 0.5 * sign(d.y);
        }
    }

    // The side pass may have changed d, so the normal is taken again at the new place.
    n = body_mask.collide_normal(at(d), target);
    if (n.is_zero())
        return body_hits(d) ? Vec2{} : d;
    const double angle = *n.arg();

    // actual_speed is a distance per frame, hence the division by f. With speed 5 the bounce
    // starts above 10, and a life_multiplicator of 0 leaves no inertia after it.
    if (actual_speed / f > 2 * speed && d.lenght() > 0) {
        // Bounce: reflect about the normal, in proportion to the damage taken.
        const double phi = 2 * (*d.arg() - angle);
        inertia.x = -(std::cos(phi) * d.x + std::sin(phi) * d.y) * life_multiplicator / f;
        inertia.y = -(std::sin(phi) * d.x + std::cos(phi) * d.y) * 2 * life_multiplicator / f;
    } else if (-3 * pi / 4 < angle && angle < -pi / 4 && feet.collide(at(d), target)) {
        // Landing, then a step up by the sub-step length when the raised place is free.
        inertia.y = 0;
        grounded = true;
        while (body_hits(d) && d.y > 0)
            d.y -= 1;
        // With a sub-step of 7, a ledge that is cleared by rising 7 pixels is climbed without a
        // jump.
        if (!body_hits(d - Vec2{0, i}) && std::abs(d.x) > 0 && body_hits(d))
            d.y -= i;
    } else if (pi / 4 < angle && angle < 3 * pi / 4 && head.collide(at(d), target)) {
        // Ceiling: slide around it if either side is free, else stop rising.
        grounded = false;
        if (!body_hits(d - Vec2{1.2 * i, 0}))
            d.x -= 1.2 * i;
        else if (!body_hits(d + Vec2{1.2 * i, 0}))
            d.x += 1.2 * i;
        else {
            inertia.y = 0;
            while (body_hits(d) && d.y < 0)
                d.y += 1;
        }
    } else {
        // Push out along the normal while that keeps reducing the contact.
        double m = n.lenght();
        while (body_hits(d) && d.lenght() < 3 * i) {
            d = d + n.unity();
            n = body_mask.collide_normal(at(d), target);
            if (n.lenght() >= m)
                break;
            m = n.lenght();
        }
    }
    // A displacement that still overlaps is dropped whole, so this sub-step adds no movement into
    // the solid.
    return body_hits(d) ? Vec2{} : d;
}
