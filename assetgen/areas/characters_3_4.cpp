// The crews Fierce Tooth (perso_3, a shark buccaneer) and Pink Star (perso_4, a starfish pirate).
//
// Both are drawn as small rigs: each pose places body parts (shapes and little character grids) into a
// buffer of materials, and one pass then shades every part (light from the upper left) and outlines it
// in the darkest tone of its own ramp. Parts drawn later sit in front and get an outline where they
// cover earlier ones, so limbs stay readable over the body at 1x as well as at the menus' 5-10x.
//
// Every sheet is one row of frames with the figure facing right. Standing figures have their body's
// centre on the frame's middle column and the outline under their feet on the bottom row, so that
// switching animation (frames of different widths, drawn at the body's top-left) moves them little.
#include "assetgen/Manifest.hpp"
#include "assetgen/Paint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979;

int fl(double v) { return static_cast<int>(std::floor(v)); }

struct V {
    double x = 0, y = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(V a, double k) { return {a.x * k, a.y * k}; }

// ---------------------------------------------------------------------------------------------------
// The rig buffer

// One material: its outline and three shades.
struct Ramp {
    Color edge, dark, base, light;
};

// Auto lets the shading pass choose from the part's silhouette; the others fix the shade.
enum Tone : std::uint8_t { Auto, Edge, Dark, Base, Light };

// A grid character's material and, where the drawing fixes it, its tone.
struct Ink {
    int mat;
    Tone tone = Auto;
};

class Figure {
public:
    // Square, so that a figure can be laid down by a quarter turn about its origin. The origin is the
    // ground under the body's centre; y grows downwards.
    static constexpr int N = 72, OX = 36, OY = 46;

    explicit Figure(const std::vector<Ramp>& ramps) : ramps_(ramps), cells_(N * N) {}

    // Starts a part in front of every earlier one. Parts of one non-zero group shade and outline as one.
    void part(int group = 0)
    {
        ++part_;
        group_.push_back(group ? group : 1000 + part_);
    }

    void dot(int x, int y, int mat, Tone tone = Auto)
    {
        const int cx = OX + x, cy = OY + y;
        if (cx < 0 || cy < 0 || cx >= N || cy >= N)
            throw std::logic_error("figure drawn outside its buffer");
        cells_[index(cx, cy)] = {static_cast<std::uint8_t>(part_), static_cast<std::uint8_t>(mat), tone};
    }

    // Every pixel of the box whose centre lies inside the shape.
    void shape(const std::function<bool(double, double)>& inside, int mat, int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (inside(x + 0.5, y + 0.5))
                    dot(x, y, mat);
    }

    void ellipse(V c, double rx, double ry, int mat)
    {
        shape([&](double x, double y) { return sq((x - c.x) / rx) + sq((y - c.y) / ry) <= 1.0; }, mat,
              fl(c.x - rx), fl(c.y - ry), fl(c.x + rx), fl(c.y + ry));
    }

    // A limb: the segment a-b thickened to radius ra at a and rb at b.
    void capsule(V a, V b, double ra, double rb, int mat)
    {
        const double r = std::max(ra, rb);
        const V d = b - a;
        const double len2 = d.x * d.x + d.y * d.y;
        shape(
            [&](double x, double y) {
                const double t = len2 > 0 ? std::clamp(((x - a.x) * d.x + (y - a.y) * d.y) / len2, 0.0, 1.0) : 0;
                const V p = a + d * t;
                return sq(x - p.x) + sq(y - p.y) <= sq(ra + (rb - ra) * t);
            },
            mat, fl(std::min(a.x, b.x) - r), fl(std::min(a.y, b.y) - r), fl(std::max(a.x, b.x) + r),
            fl(std::max(a.y, b.y) + r));
    }

    // A polygon, filled by the even-odd rule.
    void polygon(const std::vector<V>& pts, int mat)
    {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const V& p : pts)
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        shape(
            [&](double x, double y) {
                bool in = false;
                for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    const V a = pts[i], b = pts[j];
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                        in = !in;
                }
                return in;
            },
            mat, fl(x0), fl(y0), fl(x1), fl(y1));
    }

    // A character grid with its top-left at (x, y); characters missing from the key are left alone.
    void grid(int x, int y, const std::vector<std::string>& rows, const std::map<char, Ink>& key)
    {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (auto it = key.find(rows[r][c]); it != key.end())
                    dot(x + static_cast<int>(c), y + static_cast<int>(r), it->second.mat, it->second.tone);
    }

    // Recolours the current part's pixels inside a shape.
    void paint(const std::function<bool(double, double)>& inside, int mat)
    {
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                Cell& c = cells_[index(x, y)];
                if (part_ && c.part == part_ && inside(x - OX + 0.5, y - OY + 0.5))
                    c.mat = static_cast<std::uint8_t>(mat);
            }
    }

    // A quarter turn clockwise about the origin. It turns materials, not colours, so the shading done
    // afterwards still comes from the upper left.
    void turn_clockwise()
    {
        std::vector<Cell> turned(cells_.size());
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const Cell& c = cells_[index(x, y)];
                const int nx = OX - (y - OY), ny = OY + (x - OX);
                if (nx < 0 || ny < 0 || nx >= N || ny >= N) {
                    if (c.part)
                        throw std::logic_error("figure turned outside its buffer");
                    continue;
                }
                turned[index(nx, ny)] = c;
            }
        cells_ = std::move(turned);
    }

    Surface render() const;

private:
    struct Cell {
        std::uint8_t part = 0, mat = 0;
        Tone tone = Auto;
    };
    static double sq(double v) { return v * v; }
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(y * N + x); }
    const Cell& cell(int x, int y) const
    {
        static const Cell none;
        return x < 0 || y < 0 || x >= N || y >= N ? none : cells_[index(x, y)];
    }
    int group_of(int part) const { return group_[static_cast<std::size_t>(part - 1)]; }
    // Whether b covers a: a later part of another group.
    bool covers(const Cell& b, const Cell& a) const
    {
        return b.part && a.part && b.part > a.part && group_of(b.part) != group_of(a.part);
    }
    // Whether a is open towards its neighbour n: nothing there, or something behind a.
    bool open(const Cell& a, const Cell& n) const
    {
        return !n.part || (n.part < a.part && group_of(n.part) != group_of(a.part));
    }

    std::vector<Ramp> ramps_;
    std::vector<Cell> cells_;
    std::vector<int> group_;
    int part_ = 0;
};

Surface Figure::render() const
{
    Surface out(N, N, true);
    static constexpr int dx4[] = {0, -1, 1, 0}, dy4[] = {1, 0, 0, -1};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const Cell& c = cell(x, y);
            // Outline: an empty pixel beside a part, or a pixel beside a part covering it, takes the
            // edge colour of the front-most such neighbour.
            const Cell* front = nullptr;
            for (int k = 0; k < 4; ++k) {
                const Cell& n = cell(x + dx4[k], y + dy4[k]);
                if (n.part && (!c.part || covers(n, c)) && (!front || n.part > front->part))
                    front = &n;
            }
            if (front) {
                out.set_at(x, y, ramps_[front->mat].edge);
                continue;
            }
            if (!c.part)
                continue;
            const Ramp& r = ramps_[c.mat];
            Tone t = c.tone;
            if (t == Auto) {
                // Lit along the upper-left silhouette, shaded along the lower-right one and under
                // anything that overhangs it.
                const Cell &up = cell(x, y - 1), &left = cell(x - 1, y);
                if (open(c, cell(x, y + 1)) || open(c, cell(x + 1, y)) || covers(up, c))
                    t = Dark;
                else if (open(c, up) || open(c, left))
                    t = Light;
                else
                    t = Base;
            }
            out.set_at(x, y, t == Edge ? r.edge : t == Dark ? r.dark : t == Light ? r.light : r.base);
        }
    return out;
}

// The rendered figure in a frame of w x h with the rig's origin at (ax, h - 1 - lift): the outline
// under the feet lands on the bottom row. Throws when any of the figure falls outside the frame.
Surface place(const Surface& fig, int w, int h, int ax, int lift = 0)
{
    Surface frame(w, h, true);
    const int ox = ax - Figure::OX, oy = h - 1 - lift - Figure::OY;
    for (int y = 0; y < fig.height(); ++y)
        for (int x = 0; x < fig.width(); ++x) {
            const Color c = fig.get_at(x, y);
            if (!c.a)
                continue;
            const int fx = x + ox, fy = y + oy;
            if (fx < 0 || fy < 0 || fx >= w || fy >= h)
                throw std::logic_error("figure does not fit its " + std::to_string(w) + "x" + std::to_string(h) +
                                       " frame at (" + std::to_string(fx) + ", " + std::to_string(fy) + ")");
            frame.set_at(fx, fy, c);
        }
    return frame;
}

// The rendered figure in a frame of w x h, its bounding box centred across and resting on the bottom
// row: for figures lying down.
Surface place_lying(const Surface& fig, int w, int h)
{
    int x0 = fig.width(), x1 = -1, y1 = -1;
    for (int y = 0; y < fig.height(); ++y)
        for (int x = 0; x < fig.width(); ++x)
            if (fig.get_at(x, y).a)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y1 = std::max(y1, y);
    return place(fig, w, h, Figure::OX - x0 + (w - (x1 - x0 + 1)) / 2, y1 - Figure::OY);
}

// Two-bone reach: the joint between root and end for bones of lengths l1 and l2, bent to the side
// (+1: to the right of the way from root to end as seen on screen, -1: to its left).
V joint(V root, V end, double l1, double l2, double side)
{
    const V d = end - root;
    const double full = std::hypot(d.x, d.y);
    if (full < 1e-6)
        return root;
    const double dist = std::min(full, l1 + l2 - 1e-6);
    const double a = (l1 * l1 - l2 * l2 + dist * dist) / (2 * dist);
    const double h = std::sqrt(std::max(0.0, l1 * l1 - a * a));
    const V u = d * (1.0 / full);
    return root + u * a + V{-u.y * side, u.x * side} * h;
}

// Two little stars circling over a dazed head, a quarter turn further in each of four frames; mat is
// a gold material of the figure.
void dizzy_stars(Figure& f, int mat, int frame, V centre)
{
    for (int k = 0; k < 2; ++k) {
        const double a = (45.0 + frame * 90.0 + k * 180.0) * kPi / 180;
        f.part();
        f.grid(static_cast<int>(std::lround(centre.x + 6.0 * std::cos(a))) - 1,
               static_cast<int>(std::lround(centre.y + 2.0 * std::sin(a))) - 1, {".y.", "yYy", ".y."},
               {{'y', {mat, Base}}, {'Y', {mat, Light}}});
    }
}

// ---------------------------------------------------------------------------------------------------
// Fierce Tooth: a big-headed shark in a red polka-dot bandana, an eye patch and a grin of jagged teeth,
// a striped shirt under a leather vest, his dorsal fin poking out behind.

namespace shark {

enum Mat {
    Skin, Belly, Bandana, Dots, Patch, Teeth, Mouth, Eye, Pupil, Vest, Belt, Buckle, Pants, Boot, Fist, Shirt, Stripe
};

const std::vector<Ramp>& ramps()
{
    static const std::vector<Ramp> r = {
        /* Skin    */ {pal::teal_dark, pal::green_dark, pal::grey_dark, pal::grey},
        /* Belly   */ {pal::teal_dark, pal::grey, pal::grey_light, pal::white},
        /* Bandana */ {pal::dark_brown, pal::red_dark, pal::red, pal::pink},
        /* Dots    */ {pal::dark_brown, pal::sand_light, pal::sand_light, pal::sand_light},
        /* Patch   */ {pal::ink, pal::ink, pal::ink, pal::navy},
        /* Teeth   */ {pal::teal_dark, pal::grey_light, pal::white, pal::white},
        /* Mouth   */ {pal::teal_dark, pal::dark_brown, pal::dark_brown, pal::red_dark},
        /* Eye     */ {pal::teal_dark, pal::white, pal::white, pal::white},
        /* Pupil   */ {pal::ink, pal::ink, pal::ink, pal::ink},
        /* Vest    */ {pal::dark_brown, pal::brown, pal::clay, pal::orange_brown},
        /* Belt    */ {pal::ink, pal::dark_brown, pal::dark_brown, pal::brown},
        /* Buckle  */ {pal::ink, pal::orange, pal::gold, pal::yellow},
        /* Pants   */ {pal::ink, pal::navy, pal::slate, pal::grey_dark},
        /* Boot    */ {pal::ink, pal::dark_brown, pal::brown, pal::clay},
        /* Fist    */ {pal::teal_dark, pal::grey_dark, pal::grey, pal::grey},
        /* Shirt   */ {pal::navy, pal::grey, pal::grey_light, pal::white},
        /* Stripe  */ {pal::navy, pal::navy, pal::slate, pal::slate},
    };
    return r;
}

enum class Face { Normal, Blink, Roar, Dizzy };

// One pose, in rig coordinates (the soles on y = -1).
struct Pose {
    V hip{0, -6.5}, chest{0, -10}, head{1, -19};
    V foot_b{-2, -1}, foot_f{2, -1}; // back and front foot
    V hand_b{-4.5, -8}, hand_f{5.5, -8};
    bool point_b = false, point_f = false; // toes pointed down: a foot in the air
    Face face = Face::Normal;
    int tails = 0;                         // bandana tails: 0 hanging, 1 lifted, 2 streaming back, 3 blown up
    bool lying = false;                    // posed to be laid down on the belly
};

void draw_leg(Figure& f, V hip, V foot, bool pointed, int group)
{
    f.part(group);
    const V ankle = foot + V{0, pointed ? -1.5 : -2.0};
    const V knee = joint(hip, ankle, 2.4, 2.4, -1);
    f.capsule(hip, knee, 1.4, 1.3, Pants);
    f.capsule(knee, ankle, 1.3, 1.1, Pants);
    const std::map<char, Ink> key = {{'b', {Boot}}};
    if (pointed)
        f.grid(fl(foot.x) - 1, fl(foot.y) - 2, {"bbb.", "bbbb", ".bbb"}, key);
    else
        f.grid(fl(foot.x) - 2, fl(foot.y) - 1, {"bbbbb.", "bbbbbb"}, key);
}

void draw_arm(Figure& f, V shoulder, V hand)
{
    f.part();
    const V elbow = joint(shoulder, hand, 3.2, 3.2, 1);
    // Striped sleeve to the elbow, then the bare arm and a pale fist.
    f.capsule(shoulder, elbow, 1.3, 1.1, Shirt);
    f.paint([](double, double y) { return fl(y) % 2 == 0; }, Stripe);
    f.capsule(elbow, hand, 0.9, 0.9, Skin);
    f.grid(fl(hand.x) - 1, fl(hand.y) - 1, {"ff", "ff"}, {{'f', {Fist}}});
}

void draw_tails(Figure& f, const Pose& p)
{
    static const std::array<std::array<V, 2>, 4> ends = {{
        {{{-2.0, 3.0}, {-3.5, 1.5}}},   // hanging
        {{{-3.0, 2.0}, {-3.5, 0.0}}},   // lifted
        {{{-3.5, 1.0}, {-3.5, -1.0}}},  // streaming
        {{{-2.0, -3.0}, {-3.5, -1.5}}}, // blown up
    }};
    f.part();
    const V knot = p.head + V{-7.5, -1.5};
    for (const V& e : ends[static_cast<std::size_t>(p.tails)])
        f.capsule(knot, knot + e, 0.9, 0.7, Bandana);
    f.ellipse(knot, 1.2, 1.2, Bandana);
}

// Swept back like a real dorsal fin: convex leading edge, hollow trailing edge. On a shark laid down it
// sweeps towards the tail instead.
void draw_fin(Figure& f, const Pose& p)
{
    static const std::vector<V> shape = {{-1.0, -3.0}, {-5.5, -4.5}, {-9.5, -4.5},
                                         {-7.5, -2.5}, {-6.0, 0.5},  {-3.0, 2.5}};
    std::vector<V> pts;
    for (const V& q : shape)
        pts.push_back(p.chest + V{q.x, p.lying ? -q.y : q.y});
    f.part();
    f.polygon(pts, Skin);
}

void draw_head(Figure& f, const Pose& p)
{
    // Bandana over the crown and the back of the skull, patch over the near eye, the far eye under a
    // heavy brow, and a long grin of jagged teeth under the snout.
    static const std::map<char, Ink> key = {
        {'s', {Skin}},         {'S', {Skin, Dark}},    {'L', {Skin, Light}},  {'o', {Skin, Edge}},
        {'w', {Belly}},        {'r', {Bandana}},       {'R', {Bandana, Dark}}, {'d', {Dots, Base}},
        {'p', {Patch, Base}},  {'P', {Patch, Light}},  {'t', {Teeth, Base}},  {'m', {Mouth, Base}},
        {'M', {Mouth, Light}}, {'e', {Eye, Base}},     {'i', {Pupil, Base}},
    };
    std::vector<std::string> rows = {
        "....rrrrrr........",
        "..rrrrdrrrRs......",
        ".rrdrrrrrRsLss....",
        ".rrrrrrrRssoosL...",
        "rrdrrrRpsssSeiss..",
        "rrrrRspppssseisss.",
        "rrRssspPpsssssssss",
        "RsssssspsssssssSSS",
        "ssssssttttttttttSS",
        ".sSssmmtmmtmmtmos.",
        "..ssomtmmtmmtmo...",
        "...wwttttttttw....",
    };
    switch (p.face) {
    case Face::Normal: break;
    case Face::Blink: rows[4].replace(12, 2, "oo"), rows[5].replace(12, 2, "ss"); break;
    case Face::Roar:
        rows[10] = "..ssommMMMMMMo....";
        rows[11] = "...wwmtmmtmmtw....";
        rows.push_back("....wwtttttttw....");
        break;
    case Face::Dizzy:
        // A crossed-out eye, the jaw hanging open and the tongue lolling out.
        rows[3].replace(11, 4, "sioi"), rows[4].replace(11, 4, "sSis"), rows[5].replace(11, 4, "sisi");
        rows[10] = "..ssommmmmmMMMo...";
        rows[11] = "...wwtttttMMMMw...";
        rows.push_back(".....wwwwwwMMw....");
        break;
    }
    f.part();
    f.grid(static_cast<int>(std::lround(p.head.x)) - 8, static_cast<int>(std::lround(p.head.y)) - 6, rows, key);
}

void draw_torso(Figure& f, const Pose& p)
{
    // Striped shirt under an open leather vest, belt with a brass buckle. The stripes keep to even rows
    // whatever the breathing does, like the sleeves'.
    std::vector<std::string> rows = {
        ".vvvvvwwv.",
        "vvvvvVwwwv",
        "vvvvvVwwwv",
        "vvvvvVwwwv",
        ".vvvvvVwwv",
        ".bbbbbbGgb",
    };
    const int x = static_cast<int>(std::lround(p.chest.x)) - 5, y = static_cast<int>(std::lround(p.chest.y)) - 3;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if ((y + static_cast<int>(r)) % 2 == 0)
            std::replace(rows[r].begin(), rows[r].end(), 'w', 'n');
    f.part(20);
    f.grid(x, y, rows,
           {{'v', {Vest}}, {'V', {Vest, Dark}}, {'w', {Shirt}}, {'n', {Stripe}}, {'b', {Belt}}, {'g', {Buckle}},
            {'G', {Buckle, Light}}});
}

// Back to front: back leg, back arm, fin, torso, front leg, front arm. The bandana tails go behind all
// of it and the big head in front, hiding the shoulders.
void draw_body(Figure& f, const Pose& p)
{
    draw_leg(f, p.hip + V{-1.5, 0}, p.foot_b, p.point_b, 10);
    draw_arm(f, p.chest + V{-3.0, -2.0}, p.hand_b);
    draw_fin(f, p);
    draw_torso(f, p);
    draw_leg(f, p.hip + V{1.5, 0}, p.foot_f, p.point_f, 11);
    draw_arm(f, p.chest + V{2.5, -2.0}, p.hand_f);
}

// A standing frame w wide (all are 28 high), lifted off the ground by lift pixels.
Surface frame(const Pose& p, int w, int lift = 0)
{
    Figure f(ramps());
    draw_tails(f, p);
    draw_body(f, p);
    draw_head(f, p);
    return place(f.render(), w, 28, w / 2, lift);
}

// Lowers the upper body by dy (a breath, a squash) and leans it forward by lean; the feet stay.
Pose bob(Pose p, double dy, double lean = 0)
{
    p.hip = p.hip + V{lean * 0.25, std::floor(dy * 0.5)};
    p.chest = p.chest + V{lean * 0.5, dy};
    p.head = p.head + V{lean, dy};
    p.hand_b = p.hand_b + V{lean * 0.5, dy}, p.hand_f = p.hand_f + V{lean * 0.5, dy};
    return p;
}

std::vector<Surface> idle()
{
    static const int breath[] = {0, 0, 1, 1, 0, 0};
    std::vector<Surface> out;
    for (int i = 0; i < 6; ++i) {
        Pose p = bob(Pose{}, breath[i]);
        p.face = i == 5 ? Face::Blink : Face::Normal;
        out.push_back(frame(p, 24));
    }
    return out;
}

std::vector<Surface> run()
{
    // Contact, down and passing for the front leg, then for the back one; the fists swing against the
    // legs and the body rises on the passing frames.
    struct Step {
        V foot_f;
        bool point_f;
        V foot_b;
        bool point_b;
        double rise;
        V hand_f, hand_b;
    };
    static const Step steps[] = {
        {{4.0, -1}, false, {-3.5, -2.0}, true, 0, {0.0, -8}, {-1.0, -11}},
        {{2.0, -1}, false, {-3.0, -3.5}, true, -1, {1.5, -7}, {-3.5, -9}},
        {{-0.5, -1}, false, {1.0, -3.5}, true, 1, {3.5, -10}, {-5.5, -10}},
        {{-3.5, -2.0}, true, {4.0, -1}, false, 0, {7.5, -11}, {-6.0, -8}},
        {{-3.0, -3.5}, true, {2.0, -1}, false, -1, {5.0, -9}, {-4.5, -7}},
        {{1.0, -3.5}, true, {-0.5, -1}, false, 1, {3.0, -10}, {-2.5, -10}},
    };
    std::vector<Surface> out;
    for (int i = 0; i < 6; ++i) {
        const Step& st = steps[i];
        Pose p = bob(Pose{}, -st.rise, 1);
        p.hip.y = Pose{}.hip.y - std::max(0.0, st.rise);
        p.foot_f = st.foot_f, p.point_f = st.point_f;
        p.foot_b = st.foot_b, p.point_b = st.point_b;
        p.hand_f = st.hand_f, p.hand_b = st.hand_b;
        p.tails = i % 2 ? 2 : 1;
        out.push_back(frame(p, 25));
    }
    return out;
}

std::vector<Surface> jump()
{
    std::vector<Surface> out;
    Pose crouch = bob(Pose{}, 2, 0.5);
    crouch.foot_b = {-3, -1}, crouch.foot_f = {2.5, -1};
    crouch.hand_b = {-7, -7}, crouch.hand_f = {-1, -7};
    out.push_back(frame(crouch, 27));

    Pose stretch = bob(Pose{}, -1, 1);
    stretch.foot_b = {-1.5, -1}, stretch.foot_f = {1.5, -1};
    stretch.point_b = stretch.point_f = true;
    stretch.hand_b = {-9, -16}, stretch.hand_f = {9.5, -14};
    stretch.face = Face::Roar;
    out.push_back(frame(stretch, 27));

    Pose tuck = bob(Pose{}, 0, 1);
    tuck.foot_b = {-2, -1}, tuck.foot_f = {2.5, -2.5};
    tuck.point_b = tuck.point_f = true;
    tuck.hand_b = {-8, -12}, tuck.hand_f = {8, -11};
    tuck.tails = 1;
    out.push_back(frame(tuck, 27));
    return out;
}

std::vector<Surface> fall()
{
    // Fists flung up (the front one as high as the great head lets it show), legs dangling.
    std::vector<Surface> out;
    for (int i = 0; i < 2; ++i) {
        Pose p;
        p.foot_b = {-2, i ? -1.0 : -1.5}, p.foot_f = {2, i ? -1.5 : -1.0};
        p.point_b = p.point_f = true;
        p.hand_b = {-8.0, i ? -16.5 : -15.5}, p.hand_f = {9.5, i ? -13.0 : -14.0};
        p.face = Face::Roar;
        p.tails = 3;
        out.push_back(frame(p, 24));
    }
    return out;
}

std::vector<Surface> ground()
{
    std::vector<Surface> out;
    Pose squash = bob(Pose{}, 2);
    squash.foot_b = {-3.5, -1}, squash.foot_f = {3.5, -1};
    squash.hand_b = {-8, -6}, squash.hand_f = {8, -6};
    squash.face = Face::Blink;
    squash.tails = 3;
    out.push_back(frame(squash, 26));
    Pose half = bob(Pose{}, 1);
    half.foot_b = {-3, -1}, half.foot_f = {3, -1};
    half.hand_b = {-7, -7}, half.hand_f = {7, -7};
    half.tails = 1;
    out.push_back(frame(half, 26));
    out.push_back(frame(Pose{}, 26));
    return out;
}

std::vector<Surface> emote()
{
    // A victory jig: crouch, hop with the fists up, land, kick each leg, and a great toothy roar.
    std::vector<Surface> out;
    Pose ready = bob(Pose{}, 1);
    ready.hand_b = {-6, -7}, ready.hand_f = {5, -7};
    out.push_back(frame(ready, 31));

    Pose hop;
    hop.foot_b = {-2.5, -2.5}, hop.foot_f = {2, -3};
    hop.point_b = hop.point_f = true;
    hop.hand_b = {-8.5, -16}, hop.hand_f = {9, -13.5};
    hop.face = Face::Roar;
    out.push_back(frame(hop, 31, 1));

    Pose land = bob(Pose{}, 2);
    land.foot_b = {-3, -1}, land.foot_f = {3, -1};
    land.hand_b = {-8, -9}, land.hand_f = {8, -9};
    land.tails = 3;
    out.push_back(frame(land, 31));

    Pose kick_f;
    kick_f.foot_f = {6, -4}, kick_f.point_f = true;
    kick_f.foot_b = {-1, -1};
    kick_f.hand_b = {-9, -15}, kick_f.hand_f = {4, -8};
    kick_f.tails = 1;
    out.push_back(frame(kick_f, 31));

    Pose mid = bob(Pose{}, 1);
    mid.hand_b = {-8, -10}, mid.hand_f = {8, -10};
    out.push_back(frame(mid, 31));

    Pose kick_b;
    kick_b.foot_b = {-6, -4}, kick_b.point_b = true;
    kick_b.foot_f = {1, -1};
    kick_b.hand_b = {-5, -8}, kick_b.hand_f = {9, -13.5};
    kick_b.face = Face::Blink;
    kick_b.tails = 2;
    out.push_back(frame(kick_b, 31));

    for (int i = 0; i < 2; ++i) {
        Pose roar = bob(Pose{}, i ? 0 : -1, 1);
        roar.hand_b = {-9, i ? -12.0 : -14.0}, roar.hand_f = {9, i ? -12.0 : -13.5};
        roar.face = Face::Roar;
        roar.tails = i ? 2 : 3;
        out.push_back(frame(roar, 31));
    }
    return out;
}

// Knocked flat on the belly, fin up, one boot twitching, the head on its cheek with a dazed eye and
// stars circling over it.
std::vector<Surface> losed()
{
    std::vector<Surface> out;
    for (int i = 0; i < 4; ++i) {
        // The body is posed standing and laid down by a quarter turn; the head is drawn after the turn
        // so the face stays upright.
        Pose p;
        p.lying = true;
        p.foot_b = i % 2 ? V{-4.0, -2.5} : V{-1.5, -1.0}, p.point_b = i % 2;
        p.foot_f = {1.5, -1};
        p.hand_f = {4, -8}, p.hand_b = {-1, -8};
        Figure f(ramps());
        draw_body(f, p);
        f.turn_clockwise();
        p.head = {21, -1};
        p.face = Face::Dizzy;
        draw_head(f, p);
        dizzy_stars(f, Buckle, i, {21, -11});
        out.push_back(place_lying(f.render(), 34, 30));
    }
    return out;
}

} // namespace shark

// ---------------------------------------------------------------------------------------------------
// Pink Star: a plump pink starfish with a cheeky face and a tiny gold-trimmed hat perched askew on its
// top point. It walks on its two lower points and waves the two upper ones.

namespace star {

enum Mat { Skin, Bump, Eye, Pupil, Mouth, Tongue, Blush, Hat, Trim, Bone };

const std::vector<Ramp>& ramps()
{
    static const std::vector<Ramp> r = {
        /* Skin   */ {pal::purple, pal::pink_dark, pal::pink, pal::skin_light},
        /* Bump   */ {pal::purple, pal::pink_dark, pal::skin_light, pal::white},
        /* Eye    */ {pal::purple, pal::grey_light, pal::white, pal::white},
        /* Pupil  */ {pal::ink, pal::ink, pal::ink, pal::ink},
        /* Mouth  */ {pal::purple, pal::purple, pal::dark_brown, pal::red_dark},
        /* Tongue */ {pal::purple, pal::red_dark, pal::red, pal::pink},
        /* Blush  */ {pal::purple, pal::pink_dark, pal::pink_dark, pal::pink_dark},
        /* Hat    */ {pal::ink, pal::navy, pal::slate, pal::grey_dark},
        /* Trim   */ {pal::ink, pal::orange, pal::gold, pal::yellow},
        /* Bone   */ {pal::ink, pal::grey_light, pal::white, pal::white},
    };
    return r;
}

enum class Face { Normal, Blink, Wink, Grin, Worry, Dizzy };

// The points: 0 the top one (wears the hat), 1 front arm, 2 front leg, 3 back leg, 4 back arm. Each
// runs from the body's centre to its tip, bowed sideways by bend pixels (+: to the right of its way out).
struct Pose {
    V c{0, -11.5};
    std::array<V, 5> tip{{{1, -21}, {11, -14.5}, {6, -2.5}, {-5.5, -2.5}, {-11, -14.5}}};
    std::array<double, 5> bend{{0, -1.5, 0.5, -0.5, 1.5}};
    double body_r = 6.0; // radius of the central disc
    Face face = Face::Normal;
    bool hat = true;
    int hat_tilt = 1;    // 0 .. 2: how far the hat leans towards the front
    V hat_at;            // the point the hat rests on (see hatted)
};

// A quadratic curve from the centre to a tip, its radius tapering from r0 to r1.
struct Point {
    V a, m, b;
    double r0, r1;
    V at(double t) const { return a * ((1 - t) * (1 - t)) + m * (2 * (1 - t) * t) + b * (t * t); }
};

double point_distance(const Point& pt, double x, double y)
{
    constexpr int n = 12;
    double best = 1e9;
    V prev = pt.a;
    for (int i = 1; i <= n; ++i) {
        const V cur = pt.at(static_cast<double>(i) / n), d = cur - prev;
        const double len2 = d.x * d.x + d.y * d.y;
        const double u = len2 > 0 ? std::clamp(((x - prev.x) * d.x + (y - prev.y) * d.y) / len2, 0.0, 1.0) : 0;
        const double t = (i - 1 + u) / n;
        const double r = pt.r0 + (pt.r1 - pt.r0) * t;
        best = std::min(best, std::hypot(x - (prev.x + d.x * u), y - (prev.y + d.y * u)) - r);
        prev = cur;
    }
    return best;
}

double smooth_min(double a, double b, double k)
{
    const double h = std::max(k - std::abs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k / 4;
}

void draw_body(Figure& f, const Pose& p)
{
    std::array<Point, 5> points;
    for (std::size_t i = 0; i < 5; ++i) {
        const V d = p.tip[i] - p.c;
        const double len = std::hypot(d.x, d.y);
        points[i] = {p.c, p.c + d * 0.5 + V{-d.y / len, d.x / len} * p.bend[i], p.tip[i], 4.2, i == 0 ? 2.4 : 2.1};
    }
    // The body's signed distance (negative inside): the disc and the points blended smoothly, so the
    // points swell into the body.
    auto sdf = [&](double x, double y) {
        double d = std::hypot(x - p.c.x, y - p.c.y) - p.body_r;
        for (const Point& pt : points)
            d = smooth_min(d, point_distance(pt, x, y), 2.5);
        return d;
    };
    f.part();
    // Lit as a plump dome from the upper left: near the edge the surface turns outwards.
    const double lx = -0.55, ly = -0.65, lz = 0.52;
    for (int y = -40; y < 4; ++y)
        for (int x = -24; x < 24; ++x) {
            const double px = x + 0.5, py = y + 0.5, d = sdf(px, py);
            if (d > 0)
                continue;
            const double e = 0.35;
            const double gx = sdf(px + e, py) - sdf(px - e, py), gy = sdf(px, py + e) - sdf(px, py - e);
            const double gl = std::max(1e-9, std::hypot(gx, gy));
            const double h = std::clamp(-d / 2.2, 0.0, 1.0);
            const double nx = gx / gl * (1 - h), ny = gy / gl * (1 - h), nz = 0.25 + h;
            const double lum = (nx * lx + ny * ly + nz * lz) / std::sqrt(nx * nx + ny * ny + nz * nz);
            f.dot(x, y, Skin, lum > 0.80 ? Light : lum < 0.22 ? Dark : Base);
        }
    // Two little knobbles down each point.
    for (const Point& pt : points)
        for (const double t : {0.55, 0.78}) {
            const V q = pt.at(t);
            if (sdf(fl(q.x) + 0.5, fl(q.y) + 0.5) < -1.2)
                f.dot(fl(q.x), fl(q.y), Bump, Base);
        }
}

void draw_face(Figure& f, const Pose& p)
{
    static const std::map<char, Ink> key = {{'e', {Eye, Base}},    {'E', {Eye, Dark}},       {'i', {Pupil}},
                                            {'o', {Skin, Edge}},   {'m', {Mouth, Base}},     {'t', {Tongue, Base}},
                                            {'T', {Tongue, Light}}, {'b', {Blush, Base}}};
    std::vector<std::string> eyes, mouth;
    switch (p.face) {
    case Face::Normal:
    case Face::Grin:
    case Face::Worry: eyes = {"oo...oo", "eio..ei", "eio..ei", "EE...EE"}; break;
    case Face::Blink: eyes = {".......", ".......", "oo...oo"}; break;
    case Face::Wink: eyes = {"oo.....", "eio..o.", "eio...o", "EE..oo."}; break;
    case Face::Dizzy: eyes = {"i.i.i.i", ".i...i.", "i.i.i.i"}; break;
    }
    switch (p.face) {
    case Face::Grin:
    case Face::Wink: mouth = {"b.o...ob", "...mmm", "....tT"}; break; // tongue poked out
    case Face::Worry: mouth = {"b.....b", "...mm", "...mm"}; break;
    case Face::Dizzy: mouth = {"..o...o", "...mtT", "....tt"}; break;
    default: mouth = {"b.o...ob", "...ooo"}; break;
    }
    // A little to the front of the centre: the star faces right.
    const int x = static_cast<int>(std::lround(p.c.x)) - 2, y = static_cast<int>(std::lround(p.c.y)) - 3;
    f.grid(x, y, eyes, key);
    f.grid(x - 1, y + 4, mouth, key);
}

void draw_hat(Figure& f, const Pose& p)
{
    // A tiny gold-trimmed bicorne with a skull badge.
    struct Tilt {
        std::vector<std::string> rows;
        int ax, ay; // the pixel that rests on the point
    };
    static const Tilt tilts[] = {
        {{"g.......g",
          "hg.HHh.gh",
          ".hhhwhhh.",
          "..hhhhh.."}, 4, 3},
        {{"g........",
          "hg..HHh.g",
          ".hhhhwhgh",
          "..hhhhhh.",
          "...hhhh.."}, 5, 4},
        {{"g.........",
          "hg...HH...",
          ".hg.Hhwh.g",
          "..hhhhhhgh",
          "...hhhhhh."}, 6, 4},
    };
    const Tilt& t = tilts[static_cast<std::size_t>(std::clamp(p.hat_tilt, 0, 2))];
    f.part();
    f.grid(fl(p.hat_at.x) - t.ax, fl(p.hat_at.y) - t.ay, t.rows,
           {{'h', {Hat}}, {'H', {Hat, Light}}, {'g', {Trim, Base}}, {'w', {Bone, Base}}});
}

// The pose with its hat on the top point, tilted as the pose says.
Pose hatted(Pose p, int tilt = 1)
{
    p.hat_at = p.tip[0] + V{0, -0.5};
    p.hat_tilt = tilt;
    return p;
}

// A standing frame w wide (all are 28 high), lifted off the ground by lift pixels.
Surface frame(const Pose& p, int w, int lift = 0)
{
    Figure f(ramps());
    draw_body(f, p);
    draw_face(f, p);
    if (p.hat)
        draw_hat(f, p);
    return place(f.render(), w, 28, w / 2, lift);
}

// Everything above the legs turned by deg about a point between the feet: a sway.
Pose swayed(Pose p, double deg)
{
    const double a = deg * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    const V pivot{0, -2};
    auto turn = [&](V q) {
        const V d = q - pivot;
        return pivot + V{d.x * ca - d.y * sa, d.x * sa + d.y * ca};
    };
    p.c = turn(p.c);
    for (const std::size_t i : {0u, 1u, 4u})
        p.tip[i] = turn(p.tip[i]);
    return p;
}

// Lowers the body by dy, the top point and the arms with it; the feet stay.
Pose squat(Pose p, double dy)
{
    p.c.y += dy;
    for (const std::size_t i : {0u, 1u, 4u})
        p.tip[i].y += dy;
    return p;
}

Pose with_arms(Pose p, V front, V back)
{
    p.tip[1] = front, p.tip[4] = back;
    return p;
}

std::vector<Surface> idle()
{
    static const int breath[] = {0, 0, 1, 1, 0, 0};
    static const int wave[] = {0, -1, -1, 0, 1, 1};
    std::vector<Surface> out;
    for (int i = 0; i < 6; ++i) {
        Pose p = squat(Pose{}, breath[i]);
        p.tip[1].y += wave[i], p.tip[4].y += wave[(i + 3) % 6];
        p.face = i == 4 ? Face::Blink : Face::Normal;
        out.push_back(frame(hatted(p), 31));
    }
    return out;
}

std::vector<Surface> run()
{
    // A quick waddle on the two lower points, each kept on its own side so they never merge into one:
    // a point lifts as it swings forward and plants as it pushes back. The arms swing against them.
    std::vector<Surface> out;
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 3, ca = std::cos(a), sa = std::sin(a);
        const double rise = std::abs(sa) > 0.5 ? 0 : 1;
        Pose p;
        p.c = {1, -11.5 - rise};
        p.tip[0] = {3, -20.5 - rise};
        p.tip[2] = {6.0 + 2.0 * ca, -2.5 - 4.0 * std::max(0.0, -sa)};
        p.tip[3] = {-4.5 - 2.0 * ca, -2.5 - 4.0 * std::max(0.0, sa)};
        p.bend = {0, -1.0, sa < 0 ? 2.0 : 1.0, sa > 0 ? -2.0 : -1.0, 1.0};
        p.tip[1] = {8.5 - 1.5 * ca, -15 + 2.0 * ca - rise};
        p.tip[4] = {-8.5 - 1.5 * ca, -15 - 2.0 * ca - rise};
        p.face = Face::Grin;
        out.push_back(frame(hatted(p, rise > 0 ? 2 : 1), 27));
    }
    return out;
}

std::vector<Surface> jump()
{
    std::vector<Surface> out;
    Pose crouch = with_arms(squat(Pose{}, 2.5), {10, -10}, {-10, -10});
    crouch.tip[2] = {7.5, -2.5}, crouch.tip[3] = {-7, -2.5};
    crouch.bend[2] = 2, crouch.bend[3] = -2;
    crouch.face = Face::Grin;
    out.push_back(frame(hatted(crouch), 29));

    Pose stretch;
    stretch.c = {0, -13};
    stretch.tip = {{{1, -21}, {10, -20.5}, {4, -2.5}, {-3.5, -2.5}, {-10, -20.5}}};
    stretch.bend = {0, -1, 0, 0, 1};
    stretch.face = Face::Grin;
    out.push_back(frame(hatted(stretch, 0), 29));

    Pose tuck;
    tuck.c = {0, -13};
    tuck.tip = {{{1.5, -21.5}, {11, -17}, {5, -4.5}, {-4.5, -4.0}, {-11, -17}}};
    tuck.bend = {0, -1.5, 2, -2, 1.5};
    tuck.face = Face::Grin;
    out.push_back(frame(hatted(tuck), 29));
    return out;
}

std::vector<Surface> fall()
{
    std::vector<Surface> out;
    for (int i = 0; i < 2; ++i) {
        Pose p;
        p.c = {0, -12.5};
        p.tip = {{{1, -21.5},
                  {i ? 10.0 : 9.5, i ? -19.0 : -20.5},
                  {5.5, i ? -3.0 : -2.5},
                  {-5.0, i ? -2.5 : -3.0},
                  {i ? -9.5 : -10.0, i ? -20.5 : -19.0}}};
        p.bend = {0, i ? -2.0 : -1.0, -1.5, 1.5, i ? 1.0 : 2.0};
        p.face = Face::Worry;
        out.push_back(frame(hatted(p, i ? 2 : 0), 27));
    }
    return out;
}

std::vector<Surface> ground()
{
    std::vector<Surface> out;
    Pose squash = with_arms(squat(Pose{}, 3), {10.5, -10}, {-10.5, -10});
    squash.tip[2] = {8.5, -2.5}, squash.tip[3] = {-8, -2.5};
    squash.bend[2] = 2, squash.bend[3] = -2;
    squash.body_r = 6.5;
    squash.face = Face::Blink;
    out.push_back(frame(hatted(squash, 2), 29));
    Pose half = with_arms(squat(Pose{}, 1.5), {11, -12.5}, {-11, -12.5});
    half.tip[2] = {7, -2.5}, half.tip[3] = {-6.5, -2.5};
    out.push_back(frame(hatted(half), 29));
    out.push_back(frame(hatted(Pose{}), 29));
    return out;
}

std::vector<Surface> emote()
{
    // A sailor's jig: sway one way and the other with the arms waving, crouch, hop, land, and doff the hat.
    const V up_f{10, -20}, up_b{-10, -20}, out_f{10.5, -14}, out_b{-10.5, -14}, low_f{10, -9}, low_b{-10, -9};
    Pose grin;
    grin.face = Face::Grin;
    Pose wink;
    wink.face = Face::Wink;
    std::vector<Surface> out;
    out.push_back(frame(hatted(swayed(with_arms(grin, up_f, low_b), -10)), 29));
    out.push_back(frame(hatted(with_arms(grin, up_f, up_b)), 29));
    out.push_back(frame(hatted(swayed(with_arms(wink, low_f, up_b), 10)), 29));
    out.push_back(frame(hatted(with_arms(grin, out_f, out_b)), 29));

    Pose crouch = squat(with_arms(grin, low_f, low_b), 2);
    crouch.tip[2] = {7, -2.5}, crouch.tip[3] = {-6.5, -2.5};
    crouch.bend[2] = 2, crouch.bend[3] = -2;
    out.push_back(frame(hatted(crouch), 29));

    Pose hop = with_arms(grin, up_f, up_b);
    hop.tip[2] = {4.5, -4}, hop.tip[3] = {-4, -4};
    hop.bend[2] = 2, hop.bend[3] = -2;
    out.push_back(frame(hatted(hop, 0), 29, 1));

    out.push_back(frame(hatted(squat(with_arms(grin, out_f, out_b), 1)), 29));

    // The front arm lifts the hat off in a bow.
    Pose doff = with_arms(wink, {10, -19}, out_b);
    doff.hat_at = doff.tip[1] + V{0, -1};
    doff.hat_tilt = 2;
    out.push_back(frame(doff, 29));
    return out;
}

// Flat on its back, seen a little from above so the points splay along the ground, dizzy, one point
// twitching, the hat fallen off in front and stars circling overhead.
std::vector<Surface> losed()
{
    std::vector<Surface> out;
    for (int i = 0; i < 4; ++i) {
        Pose p;
        p.c = {0, -7};
        p.body_r = 5.5;
        // One point towards us, two away, all squashed in depth.
        for (std::size_t k = 0; k < 5; ++k) {
            const double a = (36 + 72.0 * static_cast<double>(k)) * kPi / 180;
            const double r = k == 1 && i % 2 ? 11.0 : 12.0;
            p.tip[k] = p.c + V{r * std::sin(a) * 1.15, -r * std::cos(a) * 0.55};
        }
        p.bend = {0, i % 2 ? -1.0 : 0.0, 0, 0, 0};
        p.face = Face::Dizzy;
        Figure f(ramps());
        draw_body(f, p);
        draw_face(f, p);
        Pose h = p;
        h.hat_at = {10, 0};
        h.hat_tilt = 2;
        draw_hat(f, h);
        dizzy_stars(f, Trim, i, {0, -19});
        out.push_back(place_lying(f.render(), 34, 30));
    }
    return out;
}

} // namespace star

} // namespace

void register_characters_3_4(Manifest& m)
{
    // The six match animations and the end screen's defeat per crew, each frame in the size the game
    // cuts it at. The loaders only need the frame size and count; the rest is what the frames show.
    struct Sheet {
        const char* crew;
        const char* name;
        int w, h, frames;
        std::vector<Surface> (*make)();
        const char* shows;
    };
    static const Sheet sheets[] = {
        {"perso_3", "idle", 24, 28, 6, shark::idle,
         "breathing loop, blink on frame 5; the body size and the team-choice preview"},
        {"perso_3", "run", 25, 28, 6, shark::run, "run loop"},
        {"perso_3", "jump", 27, 28, 3, shark::jump, "crouch, stretch, tuck, then fall"},
        {"perso_3", "fall", 24, 28, 2, shark::fall, "falling loop, arms up"},
        {"perso_3", "ground", 26, 28, 3, shark::ground, "landing squash, recover, stand, then idle"},
        {"perso_3", "emote", 31, 28, 8, shark::emote, "the winner's victory jig loop, shown 10x"},
        {"perso_3", "losed", 34, 30, 4, shark::losed,
         "the loser's knocked-out loop, shown 8x; lying on the bottom rows, which sink 2 into the platform"},
        {"perso_4", "idle", 31, 28, 6, star::idle,
         "breathing loop, blink on frame 4; the body size and the team-choice preview"},
        {"perso_4", "run", 27, 28, 6, star::run, "run loop"},
        {"perso_4", "jump", 29, 28, 3, star::jump, "crouch, stretch, tuck, then fall"},
        {"perso_4", "fall", 27, 28, 2, star::fall, "falling loop, arms up"},
        {"perso_4", "ground", 29, 28, 3, star::ground, "landing squash, recover, stand, then idle"},
        {"perso_4", "emote", 29, 28, 8, star::emote, "the winner's victory jig loop, shown 10x"},
        {"perso_4", "losed", 34, 30, 4, star::losed,
         "the loser's knocked-out loop, shown 8x; lying on the bottom row, which sinks 1 into the platform"},
    };
    for (const Sheet& s : sheets) {
        m.add({.path = std::string("perso/") + s.crew + "/" + s.name + ".png",
               .tile_w = s.w,
               .tile_h = s.h,
               .frames = s.frames,
               .requires_ = std::to_string(s.w) + "x" + std::to_string(s.h) + " frames in one row, facing right: " +
                            s.shows,
               .make = [s](const Context& c) {
                   std::vector<Surface> frames;
                   try {
                       frames = s.make();
                   } catch (const std::logic_error& e) {
                       throw std::logic_error(c.out.string() + ": " + e.what());
                   }
                   if (static_cast<int>(frames.size()) != s.frames)
                       throw std::logic_error(c.out.string() + ": wrong frame count");
                   save_png(make_sheet(frames, s.w, s.h), c.out);
               }});
    }
}

} // namespace assetgen
