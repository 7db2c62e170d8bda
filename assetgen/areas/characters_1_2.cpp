// The first two crews, Captain Clown Nose and Crabby, drawn as small puppets: each figure is built
// from shaded parts (masks lit from the upper left, outlined in the darkest tone of their ramp) placed
// by a pose, so every animation shares one body and switching animation never moves the figure.
#include "assetgen/Manifest.hpp"
#include "assetgen/Paint.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }

// One material: outline, shadow, body, light and a rare glint, all from the palette.
struct Ramp {
    Color line, dark, base, light, shine;
    // The same material turned away from the light (far limbs).
    Ramp back() const { return {line, line, dark, base, light}; }
};

// Which pixels a part covers, tested at pixel centres.
class Mask {
public:
    Mask(int w, int h) : w_(w), h_(h), bits_(static_cast<std::size_t>(w * h), 0) {}
    int w() const { return w_; }
    int h() const { return h_; }
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_ && bits_[idx(x, y)]; }
    void set(int x, int y, bool on = true)
    {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            bits_[idx(x, y)] = on;
    }
    Mask& where(const std::function<bool(double, double)>& inside, bool on = true)
    {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (inside(x + 0.5, y + 0.5))
                    bits_[idx(x, y)] = on;
        return *this;
    }
    Mask& ellipse(double cx, double cy, double rx, double ry, bool on = true)
    {
        return where([=](double x, double y) { return sq((x - cx) / rx) + sq((y - cy) / ry) <= 1.0; }, on);
    }
    Mask& disc(Vec c, double r, bool on = true) { return ellipse(c.x, c.y, r, r, on); }
    Mask& capsule(Vec a, Vec b, double r, bool on = true)
    {
        return where([=](double x, double y) { return seg_dist(Vec{x, y}, a, b) <= r; }, on);
    }
    // Pixel centres inside [x0, x1) x [y0, y1).
    Mask& box(double x0, double y0, double x1, double y1, bool on = true)
    {
        return where([=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, on);
    }
    Mask& polygon(const std::vector<Vec>& pts, bool on = true)
    {
        return where(
            [&](double x, double y) {
                bool in = false;
                for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    const Vec a = pts[i], b = pts[j];
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                        in = !in;
                }
                return in;
            },
            on);
    }
    // Every character other than '.' sets a pixel.
    Mask& grid(int x0, int y0, const std::vector<std::string>& rows, bool on = true)
    {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] != '.')
                    set(x0 + static_cast<int>(c), y0 + static_cast<int>(r), on);
        return *this;
    }
    Mask& merge(const Mask& o)
    {
        for (std::size_t i = 0; i < bits_.size(); ++i)
            bits_[i] = bits_[i] || o.bits_[i];
        return *this;
    }
    Mask& cut(const Mask& o)
    {
        for (std::size_t i = 0; i < bits_.size(); ++i)
            bits_[i] = bits_[i] && !o.bits_[i];
        return *this;
    }
    Mask& keep(const Mask& o)
    {
        for (std::size_t i = 0; i < bits_.size(); ++i)
            bits_[i] = bits_[i] && o.bits_[i];
        return *this;
    }

    static double sq(double v) { return v * v; }
    static double seg_dist(Vec p, Vec a, Vec b)
    {
        const Vec ab = b - a, ap = p - a;
        const double len2 = ab.x * ab.x + ab.y * ab.y;
        const double t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0) : 0.0;
        const Vec d = p - (a + ab * t);
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

private:
    std::size_t idx(int x, int y) const { return static_cast<std::size_t>(y * w_ + x); }
    int w_, h_;
    std::vector<char> bits_;
};

enum class Edge {
    Full, // darkest tone all round
    Soft, // darkest tone against the air, the shadow tone where it lies over other parts
    None
};

// Light comes from the upper left.
constexpr Vec kLight{-0.55, -0.835};

// Paints a part: each pixel is banded by where it lies between the lit and the shaded side of the
// shape, then the part is outlined.
void paint(Surface& f, const Mask& m, const Ramp& r, Edge edge = Edge::Full, double lit = 0.3, double shade = 0.68)
{
    auto run = [&](double cx, double cy, Vec d) {
        double s = 0.35;
        while (s < 60 && m.at(static_cast<int>(std::floor(cx + d.x * s)), static_cast<int>(std::floor(cy + d.y * s))))
            s += 0.35;
        return s;
    };
    if (edge != Edge::None) {
        const Surface before = f.copy();
        for (int y = 0; y < m.h(); ++y)
            for (int x = 0; x < m.w(); ++x) {
                if (m.at(x, y) || !(m.at(x - 1, y) || m.at(x + 1, y) || m.at(x, y - 1) || m.at(x, y + 1)))
                    continue;
                const bool over = before.get_at(x, y).a != 0;
                f.set_at(x, y, edge == Edge::Soft && over ? r.dark : r.line);
            }
    }
    for (int y = 0; y < m.h(); ++y)
        for (int x = 0; x < m.w(); ++x) {
            if (!m.at(x, y))
                continue;
            const double a = run(x + 0.5, y + 0.5, kLight), b = run(x + 0.5, y + 0.5, kLight * -1.0);
            const double t = a / (a + b);
            f.set_at(x, y, t < lit ? r.light : t > shade ? r.dark : r.base);
        }
}

void dot(Surface& f, int x, int y, Color c)
{
    if (x >= 0 && y >= 0 && x < f.width() && y < f.height())
        f.set_at(x, y, c);
}

// A twinkle: a small four-pointed star, for dizziness and for joy.
void star(Surface& f, int cx, int cy, bool big)
{
    if (big)
        draw_grid(f, cx - 2, cy - 2, {"..o..", ".oyo.", "oyWyo", ".oyo.", "..o.."},
                  {{'o', pal::orange}, {'y', pal::yellow}, {'W', pal::white}});
    else
        draw_grid(f, cx - 1, cy - 1, {".o.", "oyo", ".o."}, {{'o', pal::orange}, {'y', pal::yellow}});
}

// Three stars circling over a knocked-out head, a twelfth of a turn per picture: after four pictures
// they have traded places, so a four-picture loop runs on without a jump.
void dizzy_stars(Surface& f, Vec centre, double rx, double ry, int frame)
{
    for (int k = 0; k < 3; ++k) {
        const double a = (frame * 30.0 + k * 120.0) * kPi / 180.0;
        const double x = centre.x + std::cos(a) * rx, y = centre.y + std::sin(a) * ry;
        star(f, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), std::sin(a) > -0.2);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Palette ramps shared by both crews.

const Ramp kSkin{pal::brown, pal::skin, pal::skin_light, pal::sand_light, pal::white};
const Ramp kCoat{pal::ink, pal::navy, pal::blue_dark, pal::blue, pal::cyan};
const Ramp kBoot{pal::ink, pal::dark_brown, pal::brown, pal::clay, pal::orange_brown};
const Ramp kCloth{pal::brown, pal::sand, pal::sand_light, pal::white, pal::white};
const Ramp kHair{pal::dark_brown, pal::dark_brown, pal::brown, pal::clay, pal::orange_brown};
const Ramp kNose{pal::red_dark, pal::red_dark, pal::red, pal::pink, pal::white};
const Ramp kSash{pal::ink, pal::red_dark, pal::red, pal::red, pal::pink};
const Ramp kSteel{pal::navy, pal::grey, pal::grey_light, pal::white, pal::white};
const Ramp kBrass{pal::brown, pal::orange, pal::gold, pal::yellow, pal::white};
const Ramp kShell{pal::dark_brown, pal::red_dark, pal::red, pal::orange, pal::gold};
const Ramp kBelly{pal::brown, pal::sand, pal::sand_light, pal::white, pal::white};
const Ramp kEye{pal::dark_brown, pal::grey_light, pal::white, pal::white, pal::white};

// ---------------------------------------------------------------------------------------------------------------
// Captain Clown Nose: a stout captain in a blue coat, tricorn with a skull, round red nose, boots.
// Reference figure: 24 x 28, the soles on row 27, facing right.

struct CaptainPose {
    Vec body;                   // torso, head, hat and shoulders
    double squash = 0;          // > 0 flattens and widens the torso
    Vec head;                   // extra head offset
    Vec hat;                    // extra hat offset
    double hat_tilt = 0;        // degrees, > 0 tips the hat back
    bool hat_on = true;
    Vec front_hand{17, 22.5};   // hands and soles in reference coordinates (body offset not applied)
    Vec back_hand{5, 22.5};
    Vec front_foot{13, 28};     // the sole's middle, on the ground line
    Vec back_foot{8, 28};
    bool blink = false;
    int mouth = 0;              // 0 closed, 1 grin, 2 open shout
    bool dizzy = false;         // eyes as crosses
    bool sword = false;         // a cutlass in the near hand, pointing along sword_angle (degrees, 0 = right, 90 = up)
    double sword_angle = 60;
};

const std::map<char, Color> kCaptainKey{
    {'o', pal::ink},        {'h', pal::navy},      {'H', pal::slate},      {'g', pal::gold},
    {'y', pal::yellow},     {'f', pal::orange},    {'w', pal::white},      {'W', pal::grey_light},
    {'s', pal::skin_light}, {'S', pal::skin},      {'L', pal::sand_light}, {'b', pal::brown},
    {'r', pal::dark_brown}, {'R', pal::brown},     {'n', pal::red},        {'N', pal::red_dark},
    {'p', pal::pink},       {'e', pal::ink},       {'E', pal::white},      {'m', pal::red_dark},
    {'d', pal::brown},      {'D', pal::clay},      {'k', pal::dark_brown},
};

// Nearest-neighbour rotation of a small sprite about pivot (its pixel coordinates), blitted so that the
// pivot lands on at. Counter-clockwise for positive degrees.
void blit_rotated(Surface& f, const Surface& s, Vec pivot, Vec at, double degrees)
{
    const double r = degrees * kPi / 180.0, c = std::cos(r), sn = std::sin(r);
    for (int fy = 0; fy < f.height(); ++fy)
        for (int fx = 0; fx < f.width(); ++fx) {
            // The destination pixel centre, turned back into the sprite.
            const double dx = fx + 0.5 - at.x, dy = fy + 0.5 - at.y;
            const double sx = pivot.x + dx * c - dy * sn, sy = pivot.y + dx * sn + dy * c;
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= s.width() || iy >= s.height())
                continue;
            const Color px = s.get_at(ix, iy);
            if (px.a)
                f.set_at(fx, fy, px);
        }
}

// The tricorn, with the hat's own top-left at at; tilt turns it about the crown's foot.
void draw_hat(Surface& f, Vec at, double tilt)
{
    Surface hat(22, 9, true);
    draw_grid(hat, 0, 0,
              {
                  ".......oooooooo.......",
                  ".....ooHHHHhhhhoo.....",
                  ".o..oHHhhwwwhhhhho..o.",
                  "oyo.oHhhwwwwwhhhho.ogo",
                  "oyyooHhhwowowhhhhoogfo",
                  ".oyyyohhhwwwhhhhoggfo.",
                  "..oyyygggggggggggffo..",
                  "...oohhhhhhhhhhhhoo...",
                  ".....oooooooooooo.....",
              },
              kCaptainKey);
    if (std::abs(tilt) < 0.5) {
        f.blit(hat, static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
        return;
    }
    const Vec pivot{11, 6};
    blit_rotated(f, hat, pivot, at + pivot, tilt);
}

// Hair, face, beard and nose; the hat covers the top rows when worn.
void draw_head(Surface& f, int x, int y, const CaptainPose& p)
{
    draw_grid(f, x, y + 5,
              {
                  "........oooooooo......",
                  "......ooDDDddddkoo....",
                  ".....oDDdddddddddko...",
                  ".....oDddddddddddo....",
                  ".....oDdLsssssssso....",
                  ".....oDdSssssssssrrr..",
                  ".....oDdbSssssssrpnnr.",
                  ".....oDdkSsssspSrnnNr.",
                  "......oDdDSsssssrnNNr.",
                  "......oDDddDDDDddddk..",
                  ".......odDdddddddo....",
                  "........oodddddoo.....",
                  "..........ooooo.......",
              },
              kCaptainKey);
    const int ex = x + 14, ey = y + 9;
    if (p.dizzy) {
        draw_grid(f, ex - 1, ey - 1, {"e.e", ".e.", "e.e"}, kCaptainKey);
    } else if (p.blink) {
        draw_grid(f, ex, ey, {"ss", "Se"}, kCaptainKey);
    } else {
        draw_grid(f, ex, ey, {"Ee", "We"}, kCaptainKey);
    }
    const int mx = x + 12, my = y + 15;
    if (p.mouth == 1)
        draw_grid(f, mx, my, {"www", ".m."}, kCaptainKey);
    else if (p.mouth == 2)
        draw_grid(f, mx, my, {"mm", "mp"}, kCaptainKey);
}

Surface captain(const CaptainPose& p, int w, int h, Vec origin)
{
    Surface f(w, h, true);
    const Vec o = origin + p.body;        // moves with the body
    const Vec g = origin;                 // fixed to the ground
    auto at = [](Vec base, double x, double y) { return Vec{base.x + x, base.y + y}; };

    const Vec hip_back = at(o, 9, 23), hip_front = at(o, 13.5, 23);
    const Vec foot_back = g + p.back_foot, foot_front = g + p.front_foot;
    const Vec sh_back = at(o, 7.5, 17.5), sh_front = at(o, 15.5, 17.5);
    const Vec hand_back = o + p.back_hand, hand_front = o + p.front_hand;

    auto leg = [&](Vec hip, Vec sole, const Ramp& cloth, const Ramp& boot) {
        Mask trousers(w, h);
        trousers.capsule(hip, sole - Vec{0, 3}, 1.6);
        paint(f, trousers, cloth, Edge::Soft);
        Mask b(w, h);
        // The sole's outline lies on the ground row itself.
        const int sx = static_cast<int>(std::floor(sole.x)) - 3, sy = static_cast<int>(std::floor(sole.y)) - 5;
        b.grid(sx, sy, {"#####.", "#####.", "######", "######"});
        paint(f, b, boot, Edge::Full, 0.35, 0.62);
        // A turned-down cuff catches the light.
        for (int x = sx; x < sx + 5; ++x)
            dot(f, x, sy, boot.light);
    };
    auto arm = [&](Vec shoulder, Vec hand, const Ramp& sleeve, const Ramp& skin) {
        Mask a(w, h);
        a.capsule(shoulder, hand, 1.6);
        paint(f, a, sleeve, Edge::Soft);
        Mask cuff(w, h);
        const Vec d = hand - shoulder;
        const double len = std::max(0.1, std::hypot(d.x, d.y));
        cuff.capsule(hand - d * (1.6 / len), hand - d * (1.0 / len), 1.7);
        paint(f, cuff, kBrass, Edge::None);
        Mask fist(w, h);
        fist.disc(hand + d * (0.6 / len), 1.35);
        paint(f, fist, skin, Edge::Full, 0.4, 0.7);
    };

    // Far side first.
    arm(sh_back, hand_back, kCoat.back(), kSkin.back());
    leg(hip_back, foot_back, kCloth.back(), kBoot.back());
    leg(hip_front, foot_front, kCloth, kBoot);

    // The coat: a round belly over flared skirts.
    const double sq = p.squash;
    Mask coat(w, h);
    coat.ellipse(o.x + 11.5, o.y + 19.5 + sq * 0.5, 7.2 + sq, 4.8 - sq * 0.5);
    coat.polygon({at(o, 5 - sq, 20), at(o, 18 + sq, 20), at(o, 18.6 + sq, 24.5), at(o, 4.2 - sq, 24.5)});
    // The skirts part at the front, showing the trousers.
    coat.polygon({at(o, 13.5, 21.5), at(o, 15.5, 24), at(o, 12, 24)}, false);
    paint(f, coat, kCoat, Edge::Full, 0.28, 0.7);
    // A red sash with a brass buckle.
    Mask belt(w, h);
    belt.box(0, o.y + 21 + sq * 0.5, w, o.y + 22.5 + sq * 0.5).keep(coat);
    paint(f, belt, kSash, Edge::None, 0.2, 0.8);
    const int by = static_cast<int>(std::floor(o.y + 21 + sq * 0.5));
    const int bx = static_cast<int>(std::floor(o.x + 15));
    dot(f, bx, by, pal::yellow);
    dot(f, bx + 1, by, pal::gold);
    dot(f, bx, by + 1, pal::gold);
    dot(f, bx + 1, by + 1, pal::orange);
    // Brass buttons down the front edge.
    for (double yy : {15.5, 17.8}) {
        dot(f, static_cast<int>(std::floor(o.x + 16.2 + sq * 0.6)), static_cast<int>(std::floor(o.y + yy + sq * 0.5)),
            pal::gold);
    }

    // The near arm, with a cutlass under the fist that holds it. Raised, it comes from behind the
    // beard and keeps clear of the nose.
    auto near_arm = [&] {
        if (p.sword) {
            const double r = p.sword_angle * kPi / 180.0;
            const Vec dir{std::cos(r), -std::sin(r)}, side{-dir.y, dir.x};
            Mask blade(w, h);
            blade.capsule(hand_front + dir * 2.0, hand_front + dir * 11.5, 0.75);
            blade.capsule(hand_front + dir * 5.0 + side * 0.5, hand_front + dir * 10.5 + side * 0.6, 0.8);
            paint(f, blade, kSteel, Edge::Full, 0.45, 0.8);
            Mask guard(w, h);
            guard.capsule(hand_front + dir * 1.6 - side * 1.6, hand_front + dir * 1.6 + side * 1.6, 0.7);
            paint(f, guard, kBrass, Edge::Full, 0.4, 0.7);
        }
        arm(sh_front, hand_front, kCoat, kSkin);
    };
    const bool raised = hand_front.y < sh_front.y - 2;
    if (raised)
        near_arm();

    // Head and hat, drawn by hand: they carry the character.
    const Vec hc = o + p.head;
    draw_head(f, static_cast<int>(std::floor(hc.x)), static_cast<int>(std::floor(hc.y)), p);
    if (p.hat_on) {
        const Vec hp = hc + p.hat;
        draw_hat(f, hp, p.hat_tilt);
    }
    if (!raised)
        near_arm();
    return f;
}

// ---------------------------------------------------------------------------------------------------------------
// Output.

void add_sheet(Manifest& m, const std::string& path, int tw, int th, int frames, std::string needs,
               std::function<std::vector<Surface>()> draw)
{
    m.add({.path = path,
           .tile_w = tw,
           .tile_h = th,
           .frames = frames,
           .requires_ = std::move(needs),
           .make = [=](const Context& c) {
               const std::vector<Surface> all = draw();
               save_png(make_sheet(all, tw, th), c.out);
           }});
}

std::vector<Surface> captain_idle()
{
    // Breathing: the chest sinks a pixel and the belly spreads; the hat follows a frame late.
    std::vector<Surface> out;
    const double bob[] = {0, 0, 1, 1, 1, 0};
    const double hat[] = {0, 0, -1, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        CaptainPose p;
        p.body = {0, bob[i]};
        p.squash = bob[i] * 0.4;
        p.hat = {0, hat[i]};
        p.front_hand = {17, 22.5 - bob[i] * 0.5};
        p.back_hand = {5, 22.5 - bob[i] * 0.5};
        p.blink = i == 5;
        out.push_back(captain(p, 24, 28, {0, 0}));
    }
    return out;
}

std::vector<Surface> captain_run()
{
    // Contact, down, passing for each leg; arms swing against the legs, the hat bounces late.
    struct Key {
        double bob, ff_x, ff_y, bf_x, bf_y, fh_x, fh_y, bh_x, bh_y, hat;
    };
    const Key keys[] = {
        {0, 17.5, 28, 6.5, 27, 14, 22.5, 9, 21, 0},    // near foot forward
        {1, 15, 28, 6, 25.5, 15.5, 22.5, 7, 21.5, -1}, // down on it
        {-1, 11, 28, 11, 24.5, 17.5, 21.5, 5, 22.5, 1}, // passing
        {0, 6.5, 27, 17.5, 28, 19, 20, 4, 22, 0},      // far foot forward
        {1, 6, 25.5, 15, 28, 18, 21, 5, 22, -1},
        {-1, 11, 24.5, 11, 28, 16, 22.5, 7.5, 21.5, 1},
    };
    std::vector<Surface> out;
    for (const Key& k : keys) {
        CaptainPose p;
        p.body = {1, k.bob};
        p.head = {0.6, 0};
        p.hat = {0, k.hat};
        p.front_foot = {k.ff_x, k.ff_y};
        p.back_foot = {k.bf_x, k.bf_y};
        p.front_hand = {k.fh_x, k.fh_y};
        p.back_hand = {k.bh_x, k.bh_y};
        out.push_back(captain(p, 25, 30, {0, 0}));
    }
    return out;
}

std::vector<Surface> captain_jump()
{
    // Push-off, stretch, tuck. The hat never rises above the frame's top row, so the body only drops.
    std::vector<Surface> out;
    {
        CaptainPose p;
        p.body = {1, 1};
        p.squash = 0.6;
        p.hat = {0, -1};
        p.front_hand = {19.5, 20};
        p.back_hand = {3.5, 21};
        p.front_foot = {14.5, 28};
        p.back_foot = {8, 28};
        out.push_back(captain(p, 26, 30, {0, 0}));
    }
    {
        CaptainPose p;
        p.body = {1, 0};
        p.front_hand = {21.5, 14};
        p.back_hand = {2.5, 14.5};
        p.front_foot = {14, 30};
        p.back_foot = {9.5, 29.5};
        p.mouth = 2;
        out.push_back(captain(p, 26, 30, {0, 0}));
    }
    {
        CaptainPose p;
        p.body = {1, 1};
        p.hat = {0, -1};
        p.front_hand = {22, 16.5};
        p.back_hand = {2, 16};
        p.front_foot = {16.5, 27};
        p.back_foot = {9, 26.5};
        p.mouth = 2;
        out.push_back(captain(p, 26, 30, {0, 0}));
    }
    return out;
}

std::vector<Surface> captain_fall()
{
    // Arms flapping out, legs dangling, the hat lifting off the head.
    std::vector<Surface> out;
    for (int i = 0; i < 2; ++i) {
        CaptainPose p;
        p.body = {0, 1};
        p.hat = {0, -1};
        p.hat_tilt = i == 0 ? 5 : -5;
        p.front_hand = i == 0 ? Vec{21.5, 13.5} : Vec{22, 16};
        p.back_hand = i == 0 ? Vec{2.5, 16} : Vec{2, 13.5};
        p.front_foot = {14, i == 0 ? 28.0 : 27.0};
        p.back_foot = {8, i == 0 ? 27.0 : 28.0};
        p.mouth = 2;
        out.push_back(captain(p, 25, 28, {0, 0}));
    }
    return out;
}

std::vector<Surface> captain_ground()
{
    // Landing: squash with the feet apart, then half way back up.
    std::vector<Surface> out;
    const double drop[] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        CaptainPose p;
        p.body = {0.5, drop[i]};
        p.squash = drop[i] * 0.6;
        p.hat = {0, i == 0 ? 1.0 : -1.0};
        p.front_hand = {18.5, 22.5};
        p.back_hand = {4, 22.5};
        p.front_foot = {15, 28};
        p.back_foot = {7, 28};
        out.push_back(captain(p, 26, 28, {0, 0}));
    }
    return out;
}

std::vector<Surface> captain_emote()
{
    // Victory: a hop that throws the hat, the catch, then the cutlass raised. The frame leaves 12 rows
    // above the standing figure for the hat's flight.
    const Vec origin{20, 12};
    std::vector<Surface> out;
    auto frame = [&](const CaptainPose& p) { out.push_back(captain(p, 64, 40, origin)); };
    auto cheer = [](CaptainPose& p) {
        p.front_hand = {21.5, 12.5};
        p.back_hand = {2, 12.5};
    };
    CaptainPose p;
    p.mouth = 1;
    cheer(p);
    frame(p); // arms up
    p.body = {0, 2};
    p.squash = 1;
    p.front_hand = {18.5, 21};
    p.back_hand = {4.5, 21};
    frame(p); // crouch
    p = {};
    p.mouth = 2;
    cheer(p);
    p.body = {0, -5};
    p.hat = {0, -5};
    p.hat_tilt = 12;
    p.front_foot = {13, 24};
    p.back_foot = {8, 23.5};
    frame(p); // leap, the hat leaving
    p.body = {0, -7};
    p.hat = {1, -5};
    p.hat_tilt = 22;
    p.front_foot = {14.5, 20};
    p.back_foot = {8.5, 20.5};
    frame(p); // top
    p.body = {0, -3};
    p.hat = {0, -8};
    p.hat_tilt = -14;
    p.front_foot = {13, 25.5};
    p.back_foot = {8, 25};
    frame(p); // coming down before the hat
    p = {};
    p.mouth = 1;
    p.body = {0, 1};
    p.squash = 0.6;
    p.hat = {0, -3};
    p.hat_tilt = -6;
    cheer(p);
    frame(p); // landing under the hat
    p = {};
    p.mouth = 1;
    p.sword = true;
    p.sword_angle = 65;
    p.front_hand = {21, 12};
    p.back_hand = {3.5, 20};
    frame(p); // cutlass up
    p.mouth = 2;
    p.blink = true;
    p.sword_angle = 85;
    p.front_hand = {20.5, 10.5};
    p.body = {0, -1};
    p.back_hand = {3, 19};
    frame(p); // and higher, eyes shut with joy
    // Twinkles around him on the beat.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool even = i % 2 == 0;
        star(out[i], even ? 8 : 55, even ? 10 : 14, true);
        star(out[i], even ? 56 : 10, even ? 24 : 28, false);
    }
    return out;
}

std::vector<Surface> captain_losed()
{
    // Flat on his back, cross-eyed under circling stars, a limp hand waving a white rag; his hat lies
    // where it fell. Drawn lying rather than turned, so the light still comes from the upper left.
    // The lowest two rows sink into the end screen's platform.
    std::vector<Surface> out;
    const int w = 64, h = 34;
    for (int i = 0; i < 4; ++i) {
        Surface f(w, h, true);
        draw_hat(f, {0, 25}, 0);
        const double heave = i % 2 ? 0.6 : 0;
        // Legs and boots, toes up; the far boot peeks behind.
        for (int side = 0; side < 2; ++side) {
            const double dy = side == 0 ? -1.5 : 0.5, dx = side == 0 ? -1 : 0;
            const bool twitch = side == 1 && i == 2;
            Mask leg(w, h);
            leg.capsule({46 + dx, 30 + dy}, {51 + dx, 30 + dy}, 1.6);
            paint(f, leg, side == 0 ? kCloth.back() : kCloth, Edge::Soft);
            Mask boot(w, h);
            const std::vector<std::string> still{"...##.", "..####", "..####", "######", "######", "######", "#####."};
            const std::vector<std::string> kick{"....##", "...###", "..####", "######", "######", "######", "#####."};
            boot.grid(static_cast<int>(50 + dx), static_cast<int>(std::floor(25 + dy)), twitch ? kick : still);
            paint(f, boot, side == 0 ? kBoot.back() : kBoot, Edge::Full, 0.35, 0.62);
        }
        // Coat, belly up.
        Mask coat(w, h);
        coat.ellipse(40, 28, 9, 6.2 + heave).box(0, 33, w, h, false);
        coat.polygon({{44, 26}, {50, 27.5}, {50.5, 33}, {44, 33}});
        paint(f, coat, kCoat, Edge::Full, 0.28, 0.7);
        Mask sash(w, h);
        sash.box(42, 0, 43.5, h).keep(coat);
        paint(f, sash, kSash, Edge::None, 0.2, 0.8);
        for (int k = 0; k < 3; ++k)
            dot(f, 35 + 3 * k, static_cast<int>(std::floor(23 - heave + (k == 1 ? -0.6 : 0.4))), pal::gold);
        // Head: hair at the crown, face up, beard spilling onto the chest.
        Mask head(w, h);
        head.ellipse(26.5, 26.5, 6.6, 6.2);
        paint(f, head, kSkin, Edge::Full, 0.3, 0.72);
        Mask hair(w, h);
        hair.ellipse(26.5, 26.5, 6.6, 6.2).keep(Mask(w, h).box(0, 0, 22.5, h));
        hair.ellipse(26.5, 26.5, 6.6, 6.2).keep(Mask(w, h).box(0, 30, w, h));
        Mask beard(w, h);
        beard.ellipse(32.5, 27.5, 3.8, 5);
        beard.merge(Mask(w, h).ellipse(26.5, 26.5, 6.6, 6.2).keep(Mask(w, h).box(29.5, 0, w, h)));
        paint(f, hair.merge(beard), kHair, Edge::Full, 0.3, 0.72);
        Mask nose(w, h);
        nose.disc({27.5, 20}, 2.3);
        paint(f, nose, kNose, Edge::Full, 0.3, 0.7);
        dot(f, 26, 19, pal::white);
        draw_grid(f, 23, 22, {"e.e", ".e.", "e.e"}, kCaptainKey);
        draw_grid(f, 30, 22, {"mm", "mp"}, kCaptainKey);
        // The near arm, raised limp, waving a rag on a stick.
        const Vec shoulder{37, 25}, hand{38 + (i % 2 ? 0.5 : 0), 17.5};
        line(f, static_cast<int>(hand.x), static_cast<int>(hand.y) - 1, static_cast<int>(hand.x), 8, pal::brown);
        const std::vector<std::vector<std::string>> rags = {
            {"ooooo..", "owwwWoo", "owwwwWo", "owwwWoo", "ooooo.."},
            {"oooo...", "owwwoo.", "owwwwWo", "owwwWWo", "ooooooo"},
            {"ooooooo", "owwwwWo", "owwwwWo", "owwwWoo", "ooooo.."},
            {"oooooo.", "owwwwWo", "owwwwoo", "owwwWo.", "oooooo."},
        };
        draw_grid(f, static_cast<int>(hand.x) + 1, 8, rags[static_cast<std::size_t>(i)],
                  {{'o', pal::slate}, {'w', pal::white}, {'W', pal::grey_light}});
        Mask arm(w, h);
        arm.capsule(shoulder, hand, 1.6);
        paint(f, arm, kCoat, Edge::Soft);
        Mask fist(w, h);
        fist.disc(hand + Vec{0, -0.5}, 1.4);
        paint(f, fist, kSkin, Edge::Full, 0.4, 0.7);
        dizzy_stars(f, {24, 14}, 7, 2.5, i);
        out.push_back(std::move(f));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Crabby: a broad red crab, big claws raised, eyes on stalks, a little sailor hat. Reference figure:
// 40 x 29 (idle's frame adds two empty columns), the leg tips on row 28, facing right.

struct CrabPose {
    Vec body;                        // shell, eyes, hat and the claws' roots
    double squash = 0;               // > 0 flattens and widens the shell
    Vec back_claw{5, 9}, front_claw{35, 9}; // pincer centres, body offset applied
    double back_open = 0.5, front_open = 0.5; // 0 shut, 1 wide
    double stride = 0;               // leg swing, -1 .. 1
    double legs_lift = 0;            // leg tips raised off the ground (jump, fall)
    Vec eyes;                        // extra offset of the eyes on their stalks
    bool blink = false;
    int mouth = 0;                   // 0 smile, 1 open grin, 2 'o' of surprise
    Vec hat;
    double hat_tilt = 0;
    bool hat_on = true;
};

// The sailor's cap: white crown, blue band.
void draw_sailor_cap(Surface& f, Vec at, double tilt)
{
    Surface cap(9, 6, true);
    draw_grid(cap, 0, 0,
              {
                  "..ooooo..",
                  ".owwwwWo.",
                  "owwwwwwWo",
                  "obbbbbbBo",
                  "oWwwwwWWo",
                  ".ooooooo.",
              },
              {{'o', pal::slate}, {'w', pal::white}, {'W', pal::grey_light}, {'b', pal::blue}, {'B', pal::blue_dark}});
    if (std::abs(tilt) < 0.5)
        f.blit(cap, static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
    else
        blit_rotated(f, cap, {4.5, 5}, at + Vec{4.5, 5}, tilt);
}

// One pincer opening upward; side -1 for the far claw (mirrored, thumb inward).
void pincer(Surface& f, Vec c, double open, double side, const Ramp& r)
{
    const int w = f.width(), h = f.height();
    Mask m(w, h);
    m.ellipse(c.x, c.y, 4.1, 3.6);
    // The fixed finger on the outside, the moving one inside, a notch between them.
    m.capsule(c + Vec{1.5 * side, -1.5}, c + Vec{1.6 * side, -5.2}, 2.0);
    m.capsule(c + Vec{-1.7 * side, -1.5}, c + Vec{(-2.0 - 1.4 * open) * side, -4.4 + open * 0.8}, 1.6);
    m.capsule(c + Vec{-0.2 * side, -2.6}, c + Vec{(-0.4 - 0.8 * open) * side, -7.5}, 0.5 + 0.4 * open, false);
    paint(f, m, r, Edge::Full, 0.3, 0.68);
    dot(f, static_cast<int>(std::floor(c.x - 1.5)), static_cast<int>(std::floor(c.y - 1)), r.shine);
}

Surface crab(const CrabPose& p, int w, int h, Vec origin)
{
    Surface f(w, h, true);
    const Vec o = origin + p.body;
    const Vec g = origin;
    const double sq = p.squash;
    const Vec centre = o + Vec{20, 19.5 + sq * 0.6};

    // Three legs a side, thin and pointed, behind the shell.
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < 3; ++k) {
            const double phase = (k % 2 ? -1 : 1) * p.stride * side;
            const Vec root = centre + Vec{side * (5.5 + 2.6 * k + sq), 3.5};
            const Vec knee = root + Vec{side * (2.4 + 0.6 * k) + phase * 0.8, 1.2 - p.legs_lift * 0.3};
            Vec tip = {knee.x + side * 0.8 + phase * 1.2, g.y + 28.5 - p.legs_lift - (phase > 0.3 ? 1 : 0)};
            if (tip.y < knee.y + 1)
                tip.y = knee.y + 1;
            Mask leg(w, h);
            leg.capsule(root, knee, 1.05).capsule(knee, tip, 0.75);
            paint(f, leg, k == 1 ? kShell.back() : kShell, Edge::Full, 0.35, 0.65);
        }
    }
    // Claw arms come out from under the shell.
    const Vec back_root = centre + Vec{-9 - sq, 0}, front_root = centre + Vec{9 + sq, 0};
    const Vec back_claw = o + p.back_claw, front_claw = o + p.front_claw;
    for (const auto& [root, claw, ramp] : {std::tuple{back_root, back_claw, kShell.back()},
                                            std::tuple{front_root, front_claw, kShell}}) {
        Mask arm(w, h);
        const Vec elbow = Vec{(root.x + claw.x) / 2 + (claw.x < root.x ? -1.5 : 1.5), root.y - 1.5};
        arm.capsule(root, elbow, 1.6).capsule(elbow, claw + Vec{0, 2}, 1.4);
        paint(f, arm, ramp, Edge::Full, 0.35, 0.65);
    }

    // Eye stalks rise from the top of the shell.
    const Vec eye_l = o + Vec{13.5, 7.5} + p.eyes, eye_r = o + Vec{26.5, 7.5} + p.eyes;
    for (const Vec e : {eye_l, eye_r}) {
        Mask stalk(w, h);
        stalk.capsule(Vec{e.x + (e.x < centre.x ? 0.8 : -0.8), centre.y - 4}, e, 0.8);
        paint(f, stalk, kShell, Edge::Full, 0.4, 0.6);
    }

    // The shell: a broad dome over a pale belly.
    Mask shell(w, h);
    shell.ellipse(centre.x, centre.y, 12.2 + sq, 6.6 - sq * 0.6);
    shell.ellipse(centre.x, centre.y + 4.2, 9.6 + sq, 4.4 - sq * 0.5, false);
    Mask belly(w, h);
    belly.ellipse(centre.x, centre.y, 12.2 + sq, 6.6 - sq * 0.6).cut(shell);
    paint(f, shell.merge(belly), kShell, Edge::Full, 0.2, 0.72);
    paint(f, belly, kBelly, Edge::None, 0.25, 0.75);
    // Spots on the shell's back catch the light.
    dot(f, static_cast<int>(centre.x - 6), static_cast<int>(centre.y - 4), kShell.light);
    dot(f, static_cast<int>(centre.x - 3), static_cast<int>(centre.y - 5), kShell.light);
    dot(f, static_cast<int>(centre.x - 8), static_cast<int>(centre.y - 2), kShell.light);
    // Mouth, toward the front.
    const int mx = static_cast<int>(std::floor(centre.x + 3)), my = static_cast<int>(std::floor(centre.y - 1));
    const std::map<char, Color> face{{'k', pal::dark_brown}, {'m', pal::red_dark}, {'w', pal::white}, {'p', pal::pink}};
    if (p.mouth == 1)
        draw_grid(f, mx - 1, my - 1, {"k...k", "kwwwk", ".kpk."}, face);
    else if (p.mouth == 2)
        draw_grid(f, mx, my - 1, {".k.", "kmk", ".k."}, face);
    else
        draw_grid(f, mx - 1, my, {"k...k", ".kkk."}, face);

    // Eyes: white balls looking right.
    for (const Vec e : {eye_l, eye_r}) {
        Mask ball(w, h);
        ball.disc(e, 2.4);
        paint(f, ball, kEye, Edge::Full, 0.3, 0.75);
        const int ex = static_cast<int>(std::floor(e.x)), ey = static_cast<int>(std::floor(e.y));
        if (p.blink) {
            draw_grid(f, ex - 2, ey - 2, {".kkk.", "kkkkk", "kmmmk", "kkkkk"},
                      {{'k', pal::red_dark}, {'m', pal::red}});
        } else {
            dot(f, ex + 1, ey - 1, pal::ink);
            dot(f, ex + 1, ey, pal::ink);
            dot(f, ex, ey, pal::ink);
        }
    }
    if (p.hat_on)
        draw_sailor_cap(f, o + Vec{16, 8} + p.hat, p.hat_tilt);

    pincer(f, back_claw, p.back_open, -1, kShell.back());
    pincer(f, front_claw, p.front_open, 1, kShell);
    return f;
}

std::vector<Surface> crab_idle()
{
    // Breathing bob; the claws snap open and shut in turn, a blink at the end.
    std::vector<Surface> out;
    const double bob[] = {0, 0, 1, 1, 0, 0};
    const double open_b[] = {0.6, 0.2, 0.0, 0.4, 0.8, 0.6};
    const double open_f[] = {0.2, 0.6, 0.8, 0.4, 0.0, 0.2};
    for (int i = 0; i < 6; ++i) {
        CrabPose p;
        p.body = {0, bob[i]};
        p.squash = bob[i] * 0.5;
        p.back_claw = {5, 9 - bob[i] * 0.6};
        p.front_claw = {35, 9 - bob[i] * 0.6};
        p.back_open = open_b[i];
        p.front_open = open_f[i];
        p.blink = i == 5;
        out.push_back(crab(p, 42, 29, {0, 0}));
    }
    return out;
}

std::vector<Surface> crab_run()
{
    // A sideways scuttle: the legs swing in two alternating sets, the claws sway.
    std::vector<Surface> out;
    for (int i = 0; i < 6; ++i) {
        const double a = i * 2 * kPi / 6;
        CrabPose p;
        p.body = {0, std::abs(std::sin(a)) > 0.5 ? 0.0 : 1.0};
        p.stride = std::sin(a);
        p.back_claw = {5 - std::sin(a) * 0.8, 9.5 + std::cos(a) * 0.8};
        p.front_claw = {35 + std::sin(a) * 0.8, 9.5 - std::cos(a) * 0.8};
        p.back_open = 0.3 + 0.3 * std::sin(a);
        p.front_open = 0.3 - 0.3 * std::sin(a);
        p.eyes = {0.6, 0};
        out.push_back(crab(p, 40, 29, {0, 0}));
    }
    return out;
}

std::vector<Surface> crab_jump()
{
    std::vector<Surface> out;
    {   // Crouch, claws low.
        CrabPose p;
        p.body = {0, 2};
        p.squash = 1;
        p.back_claw = {5, 13};
        p.front_claw = {35, 13};
        p.back_open = p.front_open = 0.1;
        p.hat = {0, 1};
        out.push_back(crab(p, 40, 29, {0, 0}));
    }
    {   // Stretch, claws high, legs hanging.
        CrabPose p;
        p.back_claw = {6, 7};
        p.front_claw = {34, 7};
        p.back_open = p.front_open = 1;
        p.legs_lift = -0.5;
        p.mouth = 1;
        p.hat = {0, -1};
        out.push_back(crab(p, 40, 29, {0, 0}));
    }
    {   // Tuck.
        CrabPose p;
        p.back_claw = {5, 8};
        p.front_claw = {35, 8};
        p.back_open = p.front_open = 0.7;
        p.legs_lift = 2.5;
        p.mouth = 1;
        p.hat = {0, -1};
        out.push_back(crab(p, 40, 29, {0, 0}));
    }
    return out;
}

std::vector<Surface> crab_fall()
{
    // Claws flailing up, legs spread, eyes wide.
    std::vector<Surface> out;
    for (int i = 0; i < 2; ++i) {
        CrabPose p;
        p.back_claw = i == 0 ? Vec{4, 7} : Vec{6, 8};
        p.front_claw = i == 0 ? Vec{34, 8} : Vec{36, 7};
        p.back_open = i == 0 ? 1 : 0.4;
        p.front_open = i == 0 ? 0.4 : 1;
        p.legs_lift = 1.5;
        p.stride = i == 0 ? 0.6 : -0.6;
        p.mouth = 2;
        p.hat = {0, -1};
        p.hat_tilt = i == 0 ? 8 : -8;
        out.push_back(crab(p, 40, 29, {0, 0}));
    }
    return out;
}

std::vector<Surface> crab_ground()
{
    std::vector<Surface> out;
    const double drop[] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        CrabPose p;
        p.body = {0, drop[i]};
        p.squash = drop[i] * 0.7;
        p.back_claw = {4.5, 9 + drop[i] * 1.5};
        p.front_claw = {35.5, 9 + drop[i] * 1.5};
        p.back_open = p.front_open = 0.2;
        p.hat = {0, i == 0 ? 1.0 : -1.0};
        out.push_back(crab(p, 40, 29, {0, 0}));
    }
    return out;
}

std::vector<Surface> crab_emote()
{
    // Victory: a sideways shuffle left and right across the wide frame, claws snapping high in turn.
    std::vector<Surface> out;
    const double shift[] = {0, -4, -8, -4, 0, 4, 8, 4};
    for (int i = 0; i < 8; ++i) {
        const bool left_up = i % 2 == 0;
        CrabPose p;
        p.body = {0, i % 2 ? 1.0 : 0.0};
        p.squash = i % 2 ? 0.5 : 0;
        p.stride = i % 2 ? 0.8 : -0.8;
        p.back_claw = left_up ? Vec{5, 7} : Vec{3.5, 11.5};
        p.front_claw = left_up ? Vec{36.5, 11.5} : Vec{35, 7};
        p.back_open = left_up ? 1.0 : 0.1;
        p.front_open = left_up ? 0.1 : 1.0;
        p.mouth = 1;
        p.blink = i == 3 || i == 7;
        p.hat = {0, i % 2 ? -1.0 : 0.0};
        Surface f = crab(p, 72, 29, {16 + shift[i], 0});
        // Twinkles on the beat.
        star(f, i % 4 < 2 ? 6 : 65, i % 4 < 2 ? 6 : 10, i % 2 == 0);
        star(f, i % 4 < 2 ? 66 : 7, i % 4 < 2 ? 14 : 16, i % 2 == 1);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<Surface> crab_losed()
{
    // Flipped on its back: pale belly up, legs pedalling in the air, claws limp on the ground, eyes
    // crossed under circling stars, the cap rolled away. The lowest three rows sink into the platform.
    std::vector<Surface> out;
    const int w = 72, h = 32;
    for (int i = 0; i < 4; ++i) {
        Surface f(w, h, true);
        const Vec c{35, 24.5};
        draw_sailor_cap(f, {2, 25}, 0);
        // Legs up, pedalling.
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < 3; ++k) {
                const double phase = std::sin((i + k * 1.3 + (side > 0 ? 2 : 0)) * kPi / 2);
                const Vec root = c + Vec{side * (3.5 + 3.0 * k), -5};
                const Vec knee = root + Vec{side * (2.2 + 0.6 * k) + phase, -5.5};
                const Vec tip = knee + Vec{side * -0.8 - phase * 0.8, -4.5 + std::abs(phase)};
                Mask leg(w, h);
                leg.capsule(root, knee, 1.05).capsule(knee, tip, 0.75);
                paint(f, leg, k == 1 ? kShell.back() : kShell, Edge::Full, 0.35, 0.65);
            }
        // Claws flopped on the ground either side.
        for (int side = -1; side <= 1; side += 2) {
            Mask arm(w, h);
            const Vec root = c + Vec{side * 10.0, 1}, claw = c + Vec{side > 0 ? 24.5 : -20.0, 3.5};
            arm.capsule(root, claw, 1.5);
            paint(f, arm, side < 0 ? kShell.back() : kShell, Edge::Full, 0.35, 0.65);
            pincer(f, claw, side < 0 ? 0.2 : 0.5, side, side < 0 ? kShell.back() : kShell);
        }
        // Shell underneath, belly plate on top.
        Mask body(w, h);
        body.ellipse(c.x, c.y, 12.5, 7.2).box(0, 31, w, h, false);
        Mask plate(w, h);
        plate.ellipse(c.x, c.y - 3.2, 10.5, 4.3).keep(body);
        paint(f, body, kShell, Edge::Full, 0.2, 0.72);
        paint(f, plate, kBelly, Edge::Full, 0.3, 0.72);
        // The plate's segments.
        for (int x = -6; x <= 6; x += 4)
            for (int y = -5; y <= -2; ++y)
                if (plate.at(static_cast<int>(c.x) + x, static_cast<int>(c.y) + y))
                    dot(f, static_cast<int>(c.x) + x, static_cast<int>(c.y) + y, pal::sand);
        // Eyes drooping out of the front, crossed.
        for (const Vec e : {c + Vec{14.5, -4.5}, c + Vec{18.5, -1}}) {
            Mask stalk(w, h);
            stalk.capsule(c + Vec{10, 0}, e, 0.8);
            paint(f, stalk, kShell, Edge::Full, 0.4, 0.6);
            Mask ball(w, h);
            ball.disc(e, 2.6);
            paint(f, ball, kEye, Edge::Full, 0.3, 0.75);
            const int ex = static_cast<int>(std::floor(e.x)), ey = static_cast<int>(std::floor(e.y));
            draw_grid(f, ex - 1, ey - 1, {"k.k", ".k.", "k.k"}, {{'k', pal::ink}});
        }
        // A wobbly mouth on the shell's side.
        const std::vector<std::string> wobble_a{".k.k", "k.k."}, wobble_b{"k.k.", ".k.k"};
        draw_grid(f, static_cast<int>(c.x) + 5, static_cast<int>(c.y) + 3, i % 2 ? wobble_a : wobble_b,
                  {{'k', pal::dark_brown}});
        dizzy_stars(f, c + Vec{18, -15}, 7, 2.5, i);
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace

void register_characters_1_2(Manifest& m)
{
    // Every sheet is one row of frames facing right, cut at the team's frame size and played left to right.
    add_sheet(m, "perso/perso_1/idle.png", 24, 28, 6,
              "24x28 frames (the body size): breathing loop, also the team-choice preview; soles on the bottom row",
              captain_idle);
    add_sheet(m, "perso/perso_1/run.png", 25, 30, 6, "25x30 frames: run loop; soles on row 27 like idle", captain_run);
    add_sheet(m, "perso/perso_1/jump.png", 26, 30, 3, "26x30 frames: push-off, stretch, tuck, then fall", captain_jump);
    add_sheet(m, "perso/perso_1/fall.png", 25, 28, 2, "25x28 frames: falling loop", captain_fall);
    add_sheet(m, "perso/perso_1/ground.png", 26, 28, 2,
              "26x28 frames: landing squash, then idle; soles on the bottom row", captain_ground);
    add_sheet(m, "perso/perso_1/emote.png", 64, 40, 8,
              "64x40 frames: the winner's victory loop, shown 10x; soles on the bottom row", captain_emote);
    add_sheet(m, "perso/perso_1/losed.png", 64, 34, 4,
              "64x34 frames: the loser's loop, shown 8x; lying on the bottom rows, which sink 2 into the platform",
              captain_losed);

    add_sheet(m, "perso/perso_2/idle.png", 42, 29, 6,
              "42x29 frames (the body size): breathing loop, also the team-choice preview; leg tips on the bottom row",
              crab_idle);
    add_sheet(m, "perso/perso_2/run.png", 40, 29, 6, "40x29 frames: scuttle loop; leg tips on the bottom row",
              crab_run);
    add_sheet(m, "perso/perso_2/jump.png", 40, 29, 3, "40x29 frames: crouch, stretch, tuck, then fall", crab_jump);
    add_sheet(m, "perso/perso_2/fall.png", 40, 29, 2, "40x29 frames: falling loop", crab_fall);
    add_sheet(m, "perso/perso_2/ground.png", 40, 29, 2,
              "40x29 frames: landing squash, then idle; leg tips on the bottom row", crab_ground);
    add_sheet(m, "perso/perso_2/emote.png", 72, 29, 8,
              "72x29 frames: the winner's victory shuffle, shown 10x; leg tips on the bottom row", crab_emote);
    add_sheet(m, "perso/perso_2/losed.png", 72, 32, 4,
              "72x32 frames: the loser's loop, shown 8x; the shell on the bottom rows, which sink 3 into the platform",
              crab_losed);
}

} // namespace assetgen
