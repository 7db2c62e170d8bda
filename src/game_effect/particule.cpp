/*
 * Builds and runs the match's short-lived sprites. A constructor picks position, direction and
 * look, partly at random; after that each update either kills the particle or ages and moves it.
 * Tinted dots start from cached, already turned pictures and copy them before tinting, while
 * digits come from one shared sheet. The random draws come from plat::rng(), whose fingerprint
 * Partie puts in its state hash, so their number and order are part of the match's result.
 */
#include "game_effect/particule.hpp"

#include "platform/Sources.hpp"
#include "game/constant.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <tuple>

double bound(double val, double low, double high) { return std::max(std::min(val, high), low); }

sprite_sheet& SP()
{
    static sprite_sheet digits(PATH / "assets" / "UI" / "numbers.png", 10, 11);
    // A static initialised by a lambda runs this registration a single time, after the sheet
    // exists; later calls only return the sheet.
    static const bool keyed = [] {
        for (long long n = 0; n < 10; ++n) {
            digits.dico[n] = n;
            // Damage numbers arrive as text, one character at a time.
            digits.dico[std::to_string(n)] = n;
        }
        digits.dico[std::string("%")] = 10;
        return true;
    }();
    (void)keyed;
    return digits;
}

namespace {

// Bursts make dozens of particles a frame: each form is read once per game root, scaled once per size and
// turned once per angle; a particle then only copies its turn and tints the copy.
struct ParticlePicture {
    plat::Surface scaled;
    std::array<std::optional<plat::Surface>, 90> turned; // by whole degrees 0 .. 89, made on first use
};

ParticlePicture& particle_picture(const std::string& form, std::pair<int, int> size)
{
    // decoded is kept apart from the scaled pictures so that a second size of a form does not read
    // the file again. The returned reference stays valid, since a std::map does not move its
    // elements on insertion.
    static std::map<std::string, plat::Surface, std::less<>> decoded;
    static std::map<std::string, std::map<std::tuple<std::string, int, int>, ParticlePicture>, std::less<>> roots;

    auto root = roots.find(PATH.native());
    if (root == roots.end())
        root = roots.emplace(PATH.native(), std::map<std::tuple<std::string, int, int>, ParticlePicture>{}).first;
    auto& scaled = root->second;
    const auto key = std::make_tuple(form, size.first, size.second);
    if (auto it = scaled.find(key); it != scaled.end())
        return it->second;
    const std::string path = (PATH / "assets" / (form + ".png")).string();
    auto file = decoded.find(path);
    if (file == decoded.end())
        file = decoded.emplace(path, plat::Surface::load(path)).first;
    return scaled.emplace(key, ParticlePicture{file->second.scaled(size.first, size.second), {}}).first->second;
}

const plat::Surface& turned_picture(ParticlePicture& picture, int degrees)
{
    // at() throws for anything outside 0 to 89. The result belongs to the cache, so a caller that
    // changes pixels has to copy it.
    auto& turn = picture.turned.at(static_cast<std::size_t>(degrees));
    if (!turn)
        turn = picture.scaled.rotated(static_cast<double>(degrees));
    return *turn;
}

// Each component gets -1 or 0: the jitter only ever pushes left and up.
Vec2 jittered(Vec2 direction)
{
    // Two separate statements fix the order of the draws, x before y.
    const auto j1 = static_cast<double>(plat::rng().randint(-1, 0));
    const auto j2 = static_cast<double>(plat::rng().randint(-1, 0));
    return {direction.x + j1, direction.y + j2};
}

double spread(int range) { return static_cast<double>(plat::rng().randint(-range, range - 1)); }

// Clamped before the cast, as converting a double outside the byte's range is undefined.
std::uint8_t channel(double value) { return static_cast<std::uint8_t>(bound(value, 0, 255)); }

} // namespace

void ParticuleBase::handle(const plat::Event& event)
{
    // A particle that does not move has nothing to bend (and the ratio would be infinite).
    if (event.type() == GRAVITY && gravity && speed != 0)
        direction.y -= 9.81 / speed;
}

void ParticuleBase::move(double serialized)
{
    // The bubbles of Death show the truncation: direction y is -1 or -2 and speed 0.5, so at a
    // factor of 1 the first stay put and the others climb one pixel.
    rect.move_ip(direction.x * speed * serialized, direction.y * speed * serialized);
}

Particule::Particule(double lifetime_, Vec2 position_, int range, Vec2 direction_, double speed_, plat::Color teinte,
                     bool gravity_, std::pair<int, int> size, const std::string& form)
{
    lifetime = lifetime_ * plat::rng().uniform(0.9, 1.1);
    // The halves are integer divisions: for a size of 3, a position of (100, 50) and a range of 2,
    // x lies in 97 to 100 and y is 49.
    position = {position_.x + spread(range) - size.first / 2, position_.y - size.second / 2};
    direction = jittered(direction_);
    speed = speed_;
    gravity = gravity_;

    ParticlePicture& source = particle_picture(form, size);
    plat::Surface picture = turned_picture(source, static_cast<int>(plat::rng().randint(0, 89))).copy();

    // Each channel strays on its own, then one loss darkens all three alike.
    double c1[3] = {static_cast<double>(teinte.r), static_cast<double>(teinte.g), static_cast<double>(teinte.b)};
    // With a white teinte this pass leaves 230 to 255, and the common loss below can take that
    // down to 176.
    for (double& c : c1)
        c = bound(c - static_cast<double>(plat::rng().randint(-25, 25)), 0, 255);
    const auto loss = static_cast<double>(plat::rng().randint(0, 54));
    picture.multiply({channel(c1[0] - loss), channel(c1[1] - loss), channel(c1[2] - loss), 255});

    // Measured on the turned picture, and before the move below empties it.
    rect = plat::Rect(position.x, position.y, static_cast<double>(picture.width()),
                      static_cast<double>(picture.height()));
    set_image(std::move(picture));
}

void Particule::update(double serialized)
{
    if (lifetime < 0) {
        kill();
        return;
    }
    // Ages by the frame factor: a lifetime of 2 at factor 1 gives three moves, and the fourth
    // update kills.
    lifetime -= serialized;
    move(serialized);
}

AnimatedParticule::AnimatedParticule(std::shared_ptr<sprite_sheet> spritesheet_, double lifetime_, Vec2 position_,
                                     int range, Vec2 direction_, double speed_, bool gravity_)
    : spritesheet(std::move(spritesheet_)), lifetime(lifetime_)
{
    position = {position_.x + spread(range), position_.y};
    direction = jittered(direction_);
    speed = speed_;
    gravity = gravity_;
    // Without a lifetime the particle dies at its first update and never advances.
    dframe = lifetime > 0 ? static_cast<double>(spritesheet->count()) / lifetime : 0;
    const plat::Surface& first = spritesheet->frame(0);
    rect = plat::Rect(position.x, position.y, static_cast<double>(first.width()), static_cast<double>(first.height()));
}

plat::Surface& AnimatedParticule::image()
{
    const plat::Surface& current = (*spritesheet)[static_cast<long long>(frame)];
    // The address alone would miss a sheet rescaled in place, so the render size is compared too.
    if (&current != shown_ || spritesheet->render_size != shown_size_) {
        image_ = current.copy();
        shown_ = &current;
        shown_size_ = spritesheet->render_size;
    }
    return image_;
}

void AnimatedParticule::update(double serialized)
{
    // With 15 frames and a lifetime of 15 the counter advances by 1, so fifteen updates move the
    // particle and the sixteenth kills it.
    if (lifetime <= frame) {
        kill();
        return;
    }
    frame += dframe;
    move(serialized);
}

textParticle::textParticle(int lifetime_, std::pair<int, int> position_, Vec2 direction_, double speed_,
                           const std::string& text_, std::pair<double, double> size)
    : lifetime(lifetime_), position(position_), text(text_), time(lifetime_)
{
    direction = direction_;
    speed = speed_;
    plat::Surface picture = SP()[text].scaled(size.first, size.second);
    rect = plat::Rect(position.first, position.second, picture.width(), picture.height());
    set_image(std::move(picture));
}

void textParticle::update(double serialized)
{
    if (time < 0) {
        kill();
        return;
    }
    --time;
    const double fraction = lifetime > 0 ? static_cast<double>(time) / lifetime : 0.0;
    // A lifetime of 4 gives alphas of 191, 127 and 63, then 0; at time -1 the value is negative
    // and the clamp holds it at 0.
    image_.set_alpha(static_cast<std::uint8_t>(bound(static_cast<double>(plat::trunc_px(fraction * 255)), 0, 255)));
    move(serialized);
}

void textParticle::handle(const plat::Event&) {}
