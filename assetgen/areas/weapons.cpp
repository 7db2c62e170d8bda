// Every crew's rifle, launcher and chainsaw with their empty pictures and wheel icons, the weapon
// gauges, the shield pick-up and the two projectiles.
//
// Weapons are painted as grids of materials; each material is shaded from a five-tone ramp (light
// from the upper left) and outlined in its darkest tone, so one drawing serves every crew by
// swapping the accent ramps, and the empty picture by swapping in greyed ramps.
#include "assetgen/Manifest.hpp"
#include "assetgen/Paint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {
namespace {

enum Tone { kOutline = 0, kShadow, kMid, kLight, kShine };
using Ramp = std::array<Color, 5>; // outline, shadow, mid, light, shine

// Ramps are built on demand: the palette constants live in another translation unit.
Ramp wood() { return {pal::dark_brown, pal::brown, pal::clay, pal::orange_brown, pal::sand}; }
Ramp brass() { return {pal::brown, pal::orange_brown, pal::gold, pal::yellow, pal::white}; }
Ramp iron() { return {pal::ink, pal::slate, pal::grey_dark, pal::grey, pal::grey_light}; }
Ramp rust() { return {pal::dark_brown, pal::brown, pal::rust, pal::orange_brown, pal::sand}; }
Ramp hole() { return {pal::ink, pal::ink, pal::navy, pal::slate, pal::slate}; }
Ramp bomb() { return {pal::ink, pal::navy, pal::slate, pal::grey_dark, pal::grey}; }
Ramp fire() { return {pal::rust, pal::orange, pal::gold, pal::yellow, pal::white}; }
// Smoke has no outline and lets the scene through a little.
Ramp smoke()
{
    return {pal::clear, with_alpha(pal::grey, 200), with_alpha(pal::grey_light, 215), with_alpha(pal::white, 225),
            with_alpha(pal::white, 235)};
}

struct Crew {
    const char* key;
    Ramp accent; // the crew's colour: launcher tube, chainsaw housing, rifle bands
    Ramp trim;   // a second colour for stripes and small fittings
    // The heights of the team table's rifle, launcher and chainsaw pivots, as fractions of the picture:
    // each weapon's bore is drawn on that row. The pivots' x only changes where along the weapon the
    // hand falls, so the drawings ignore it.
    double auto_py, launcher_py, melee_py;
};

std::vector<Crew> crews()
{
    return {
        {"perso_1", {pal::navy, pal::blue_dark, pal::blue, pal::cyan, pal::white}, brass(), 0.5, 0.5, 0.5},
        {"perso_2", {pal::dark_brown, pal::red_dark, pal::red, pal::pink, pal::sand_light},
         {pal::brown, pal::sand, pal::sand_light, pal::white, pal::white}, 0.5, 0.5, 0.5},
        {"perso_3", {pal::ink, pal::teal_dark, pal::green_dark, pal::green, pal::green_light},
         {pal::dark_brown, pal::red_dark, pal::red, pal::pink, pal::white}, 0.5, 0.5, 0.5},
        {"perso_4", {pal::purple, pal::pink_dark, pal::pink, pal::skin_light, pal::white}, brass(), 0.2, 0.5, 0.5},
    };
}

// A picture as materials: each pixel holds a material letter ('.' for none) and optionally a forced tone.
class Art {
public:
    Art(int w, int h) : w_(w), h_(h), mat_(static_cast<std::size_t>(w * h), '.'), tone_(mat_.size(), -1) {}
    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    char at(int x, int y) const { return inside(x, y) ? mat_[idx(x, y)] : '.'; }
    int tone(int x, int y) const { return inside(x, y) ? tone_[idx(x, y)] : -1; }
    void set(int x, int y, char m, int t = -1)
    {
        if (!inside(x, y))
            return;
        mat_[idx(x, y)] = m;
        tone_[idx(x, y)] = m == '.' ? -1 : t;
    }
    void force(int x, int y, int t)
    {
        if (inside(x, y) && at(x, y) != '.')
            tone_[idx(x, y)] = t;
    }
    // Material letters; ' ' leaves a pixel alone and '.' clears it.
    void paint(int x, int y, const std::vector<std::string>& rows)
    {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] != ' ')
                    set(x + static_cast<int>(c), y + static_cast<int>(r), rows[r][c]);
    }
    // Forced tones: the digits 0 (outline) to 4 (shine); any other character keeps the automatic tone.
    void shade(int x, int y, const std::vector<std::string>& rows)
    {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] >= '0' && rows[r][c] <= '4')
                    force(x + static_cast<int>(c), y + static_cast<int>(r), rows[r][c] - '0');
    }
    void fill_disc(double cx, double cy, double r, char m)
    {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy <= r * r)
                    set(x, y, m);
            }
    }
    // Shades each material (lit edge on top, shadow at the bottom and on the right) and outlines the
    // whole silhouette in the darkest outline tone that touches it.
    Surface render(const std::map<char, Ramp>& ramps) const
    {
        auto ramp = [&](char m) -> const Ramp& {
            auto it = ramps.find(m);
            if (it == ramps.end())
                throw std::logic_error(std::string("No colours for material ") + m);
            return it->second;
        };
        Surface out(w_, h_, true);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const char m = at(x, y);
                if (m == '.')
                    continue;
                int t = tone(x, y);
                if (t < 0) {
                    if (at(x, y - 1) != m)
                        t = kLight;
                    else if (at(x, y + 1) != m || at(x + 1, y) == '.')
                        t = kShadow;
                    else
                        t = kMid;
                }
                put(out, x, y, ramp(m)[static_cast<std::size_t>(t)]);
            }
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                if (at(x, y) != '.')
                    continue;
                bool found = false;
                Color best{};
                for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    const char m = at(x + dx, y + dy);
                    if (m == '.' || ramp(m)[kOutline].a == 0)
                        continue;
                    const Color c = ramp(m)[kOutline];
                    if (!found || c.r + c.g + c.b < best.r + best.g + best.b)
                        best = c;
                    found = true;
                }
                if (found)
                    out.set_at(x, y, best);
            }
        return out;
    }

private:
    std::size_t idx(int x, int y) const { return static_cast<std::size_t>(y * w_ + x); }
    int w_, h_;
    std::vector<char> mat_;
    std::vector<int> tone_;
};

// The nearest grey of the palette by brightness: an empty weapon loses its colour.
Color to_grey(Color c)
{
    if (c.a == 0)
        return c;
    const Color greys[] = {pal::ink, pal::navy, pal::slate, pal::grey_dark, pal::grey, pal::grey_light};
    auto lum = [](Color k) { return 0.3 * k.r + 0.59 * k.g + 0.11 * k.b; };
    Color best = greys[0];
    for (Color g : greys)
        if (std::abs(lum(g) - lum(c)) < std::abs(lum(best) - lum(c)))
            best = g;
    return with_alpha(best, c.a);
}
Ramp greyed(const Ramp& r) { return {to_grey(r[0]), to_grey(r[1]), to_grey(r[2]), to_grey(r[3]), to_grey(r[4])}; }
// The crew's colour stays readable on an empty weapon, one step darker.
Ramp dulled(const Ramp& r) { return {r[0], r[0], r[1], r[2], r[3]}; }

// Material letters shared by the weapon drawings.
std::map<char, Ramp> weapon_ramps(const Crew& crew, bool empty)
{
    std::map<char, Ramp> m{{'w', wood()}, {'b', brass()}, {'i', iron()}, {'r', rust()}, {'x', hole()},
                           {'k', bomb()}, {'f', fire()},  {'c', iron()}, {'a', crew.accent}, {'t', crew.trim}};
    if (empty) {
        for (auto& [letter, ramp] : m)
            ramp = letter == 'a' || letter == 't' ? dulled(ramp) : greyed(ramp);
        m['c'] = {pal::ink, pal::navy, pal::slate, pal::slate, pal::grey_dark};
    }
    m['m'] = smoke();
    return m;
}

// A weapon drawing and the row of its bore: the barrel's axis, which the picture must put on the pivot's
// height so shots leave along the barrel whatever the aim.
struct Weapon {
    Art art;
    int bore;
};

// Rows above each weapon kept free for the smoke of the empty picture; the loaded one keeps the same size.
constexpr int kHead = 4;

// A short blunderbuss: wooden stock with a plate on its butt, flintlock, brass barrel with the crew's
// bands, and a flared bell.
Weapon rifle(bool empty)
{
    Art a(24, 11 + kHead);
    const int top = 1 + kHead;
    std::vector<std::string> gun = {
        ".....................b", //
        ".....ii............bbb", //
        "......i.i.a...a..bbbbx", //
        "...aaiiiibabbbabbbbbbx", //
        "wwwaaiiiibabbbabbbbbbx", //
        "wwwaawwwwwawwwawwbbbbx", //
        "wwwwww.bib.........bbb", //
        "wwww...bbb...........b", //
        "www...................", //
    };
    for (int y = 4; y <= 8; ++y)
        gun[static_cast<std::size_t>(y)][0] = 't';
    if (empty) {
        // The cock has fallen on the pan.
        gun[1].replace(5, 2, "..");
        gun[2].replace(6, 3, "iii");
    }
    a.paint(1, top, gun);
    // Wood grain, a shine along the barrel and the bell's lip.
    a.shade(1, top, {
                        "                      ", //
                        "                      ", //
                        "                    3 ", //
                        "   13       44        ", //
                        "   31               1 ", //
                        "   13  1    1         ", //
                        "                      ", //
                        "                      ", //
                        "                      ", //
                    });
    for (int y = top + 2; y <= top + 5; ++y)
        a.force(22, y, y == top + 2 ? kShadow : kOutline); // the mouth's inside, darker deeper down
    if (empty)
        a.paint(15, 0, {
                           "  mm   ", //
                           " mmmm  ", //
                           "  mm mm", //
                           "     mm", //
                           "    m  ", //
                       });
    return {std::move(a), top + 4};
}

// A chunky tube with brass rings, a sight and a wooden grip; loaded, a bomb shows in its mouth.
Weapon launcher(bool empty)
{
    Art a(28, 11 + kHead);
    const int top = 1 + kHead;
    std::vector<std::string> tube = {
        "............iii...........", //
        "bbb..........i.....bbb....", //
        "bbbaaataaaaaaaataaabbbkk..", //
        "bbbaaataaaaaaaataaabbbkkk.", //
        "bbbaaataaaaaaaataaabbbkkk.", //
        "bbbaaataaaaaaaataaabbbkkk.", //
        "bbbaaataaaaaaaataaabbbkk..", //
        "bbbwwww....iww.....bbb....", //
        ".............ww...........", //
    };
    if (empty)
        for (auto& row : tube)
            std::replace(row.begin(), row.end(), 'k', '.');
    a.paint(1, top, tube);
    a.shade(1, top, {
                        "                          ", //
                        "                          ", //
                        "    3      4 4            ", //
                        "                       4  ", //
                        "                          ", //
                        "                          ", //
                        "   1                      ", //
                        "                          ", //
                        "                          ", //
                    });
    if (empty) {
        // The open mouth and the smoke of the last shot.
        for (int y = top + 3; y <= top + 5; ++y)
            a.set(22, y, 'x');
        a.paint(21, 0, {
                           "   mm ", //
                           "  m  m", //
                           "   mm ", //
                           "  mm  ", //
                           "    mm", //
                           "   mmm", //
                       });
    }
    return {std::move(a), top + 4};
}

// A rusty chainsaw: the crew's painted engine with its handles, vents and fuel cap, and a pitted bar
// wrapped in a toothed chain.
Weapon chainsaw(bool empty)
{
    Art a(30, 12 + kHead);
    const int top = 1 + kHead;
    a.paint(1, top, {
                        "..iiiiiii...................", //
                        "..i.....i...................", //
                        ".aaabbaattaa.c..c..c..c..c..", //
                        "iaaaaaaattaacccccccccccccccc", //
                        "iaxxxxaattaarrrrrrrrrrrrrrrc", //
                        "iaaaaaaattaarrrrrrrrrrrrrrrc", //
                        "iaxxxxaattaarrrrrrrrrrrrrrrc", //
                        "iaaaaaaattaacccccccccccccccc", //
                        ".aaaaaaattaa..c..c..c..c..c.", //
                        "..ii....ii..................", //
                    });
    // The chain's links alternate light and dark; the bar is pitted with rust.
    for (int x = 13; x <= 27; ++x) {
        a.force(x, top + 3, x % 2 ? kLight : kShadow);
        a.force(x, top + 7, x % 2 ? kMid : kOutline);
    }
    for (int y = top + 4; y <= top + 6; ++y) {
        a.force(28, y, y == top + 4 ? kLight : kShadow);
        for (int x = 13; x <= 27; ++x) {
            if (a.at(x, y) != 'r')
                continue;
            const double n = fractal(x * 0.45, y * 0.6, 2, 7);
            if (n > 0.28)
                a.force(x, y, kLight);
            else if (n < -0.22)
                a.force(x, y, kShadow);
            else if (y == top + 4)
                a.force(x, y, kLight);
            else
                a.force(x, y, kMid);
        }
    }
    a.force(14, top + 4, kShine);
    a.set(26, top + 5, 'i', kLight); // the rivet of the nose sprocket
    for (int y = top + 3; y <= top + 8; ++y)
        a.force(2, y, kLight);
    a.force(5, top + 2, kShine);
    if (empty)
        a.paint(2, 0, {
                          " mm   ", //
                          "mmmm  ", //
                          " mm mm", //
                          "    m ", //
                      });
    return {std::move(a), top + 5};
}

// The height that puts a weapon's bore on the pivot's height, trunc(H × pivot) = bore, with the drawing
// shifted down by the returned offset.
std::pair<int, int> pivot_height(const Weapon& w, double pivot_y)
{
    for (int h = w.art.height();; ++h) {
        const int oy = static_cast<int>(h * pivot_y) - w.bore;
        if (oy >= 0 && oy + w.art.height() <= h)
            return {h, oy};
    }
}

Surface on_pivot(const Weapon& w, const std::map<char, Ramp>& ramps, double pivot_y)
{
    const auto [h, oy] = pivot_height(w, pivot_y);
    Surface out(w.art.width(), h, true);
    out.blit(w.art.render(ramps), 0, oy);
    return out;
}

// Bounds of the opaque pixels.
plat::Rect opaque_bounds(const Surface& s)
{
    int x0 = s.width(), y0 = s.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.get_at(x, y).a) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The wheel's colour key: in the palette, and never used by a weapon.
Color key_colour() { return pal::magenta; }

// The loaded weapon on the opaque key colour, ringed in parchment so that it stands out over the scene as a
// choice rather than a weapon in hand. The wheel sets the three about 25 pixels apart above the
// character's head: without a backing disc they neither overlap nor hide it.
Surface icon(const Weapon& w, const Crew& crew)
{
    const Surface art = w.art.render(weapon_ramps(crew, false));
    const Surface weapon = art.copy_rect(opaque_bounds(art));
    Surface out(weapon.width() + 4, weapon.height() + 4, true);
    for (int y = 0; y < weapon.height(); ++y)
        for (int x = 0; x < weapon.width(); ++x) {
            const Color c = weapon.get_at(x, y);
            if (c.a == 0)
                continue;
            if (with_alpha(c, 255) == key_colour())
                throw std::logic_error("A weapon uses the wheel's colour key");
            out.set_at(x + 2, y + 2, with_alpha(c, 255)); // the key stands for the only transparency
        }
    outline(out, pal::sand_light);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.get_at(x, y).a == 0)
                out.set_at(x, y, key_colour());
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Projectiles

// The rifle's shot, flying right: a glowing ball with a hot trail. Drawn at the 14 × 7 it is shown at.
Surface rifle_shot()
{
    Surface s(14, 7, true);
    draw_grid(s, 0, 0,
              {
                  "..............", //
                  ".........oooo.", //
                  "....rroggowwyo", //
                  "rrrooggyywwyyo", //
                  "....rroggoyygo", //
                  ".........oooo.", //
                  "..............", //
              },
              {{'r', with_alpha(pal::rust, 190)},
               {'o', pal::orange},
               {'g', pal::gold},
               {'y', pal::yellow},
               {'w', pal::white}});
    // The trail fades toward its tail.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 7; ++y)
            if (s.get_at(x, y).a)
                s.set_at(x, y, with_alpha(pal::rust, static_cast<std::uint8_t>(110 + 30 * x)));
    return s;
}

// The launcher's bomb, a round black iron shell with a lit fuse; centred, because it spins about its middle.
Surface grenade_shot()
{
    Surface s(14, 7, true);
    draw_grid(s, 0, 0,
              {
                  "......ooo...yw", //
                  ".....ohsdoof..", //
                  "....ohssddoo..", //
                  "....osdddddo..", //
                  "....odddddno..", //
                  ".....odnnno...", //
                  "......ooo.....", //
              },
              {{'o', pal::ink},
               {'h', pal::grey},
               {'s', pal::slate},
               {'d', pal::navy},
               {'n', pal::ink},
               {'f', pal::clay},
               {'y', pal::gold},
               {'w', pal::yellow}});
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Gauges

// The rifle's counter: a red powder cartridge with a brass head, standing; eight frames of a shine running
// down it and a small bob, so the row (each one frame ahead of the last) ripples.
Surface red_bullet_sheet()
{
    std::vector<Surface> frames;
    const int bob[8] = {0, 0, -1, -1, -1, 0, 0, 0};
    for (int f = 0; f < 8; ++f) {
        Surface s(24, 24, true);
        // A soft shadow on the ground, which does not bob.
        for (int x = 7; x <= 16; ++x)
            put(s, x, 21, with_alpha(pal::ink, x == 7 || x == 16 ? 60 : 110));
        Art a(24, 24);
        const int y0 = 2 + bob[f];
        // Hull and head; the crimped mouth narrows at the top.
        for (int y = y0 + 1; y <= y0 + 13; ++y)
            for (int x = 8; x <= 15; ++x)
                if (y > y0 + 1 || (x > 8 && x < 15))
                    a.set(x, y, 'h');
        for (int y = y0 + 14; y <= y0 + 17; ++y)
            for (int x = 8; x <= 15; ++x)
                a.set(x, y, 'b');
        for (int x = 7; x <= 16; ++x)
            a.set(x, y0 + 18, 'b');
        // Columns shaded as a cylinder lit from the left.
        const int column_tone[10] = {kMid, kLight, kShine, kLight, kMid, kMid, kMid, kShadow, kShadow, kMid};
        for (int y = 0; y < 24; ++y)
            for (int x = 7; x <= 16; ++x)
                if (a.at(x, y) != '.')
                    a.force(x, y, column_tone[x - 7]);
        for (int x = 7; x <= 16; ++x)
            a.force(x, y0 + 18, x < 12 ? kMid : kShadow);
        for (int x = 8; x <= 15; ++x) {
            a.force(x, y0 + 14, kShadow); // the seam between hull and head
            a.force(x, y0 + 1, x < 12 ? kLight : kMid);
        }
        // The crimp's folds.
        a.force(10, y0 + 2, kShadow);
        a.force(13, y0 + 2, kShadow);
        // The running shine: a bright band across the lit side, sliding down hull and head.
        const int sy = y0 + 2 + 2 * f;
        for (int x = 8; x <= 11; ++x)
            a.force(x, sy, x == 8 || x == 11 ? kLight : kShine);
        for (int x = 9; x <= 10; ++x)
            a.force(x, sy + 1, kShine);
        Surface cartridge = a.render({{'h', {pal::dark_brown, pal::red_dark, pal::red, pal::pink, pal::sand_light}},
                                      {'b', brass()}});
        s.blit(cartridge, 0, 0);
        frames.push_back(std::move(s));
    }
    return make_sheet(frames, 24, 24);
}

// Where the HUD (720 × 480) draws a gauge, everything at twice its size: the bar with its top-left at
// (10, 480 − 2 × bar height − 10), the slider at (slider_x, slider_y) and at most reach × the bar's width long.
struct GaugeLayout {
    int slider_x, slider_y;
    double reach;
    int slider_rows;
};
constexpr int kHudHeight = 480;
constexpr int kBarMargin = 10;

// A brass-framed gauge: a round parchment medallion on the left, then a tube whose dark channel lies
// exactly where the HUD lays the slider.
Art gauge_frame(int w, int h, const GaugeLayout& g, double medal_r)
{
    const int bar_top = kHudHeight - 2 * h - kBarMargin;
    const int channel_x = (g.slider_x - kBarMargin) / 2, channel_y = (g.slider_y - bar_top) / 2;
    const int channel_end = channel_x + static_cast<int>(std::ceil(g.reach * w));
    const int channel_h = g.slider_rows;
    if (channel_y < 2 || channel_y + channel_h + 2 > h || channel_end + 4 > w)
        throw std::logic_error("The gauge's channel does not fit its bar");
    Art a(w, h);
    const int tube_top = channel_y - 1, tube_bottom = channel_y + channel_h;
    for (int y = tube_top; y <= tube_bottom; ++y)
        for (int x = channel_x - 3; x < channel_end; ++x)
            a.set(x, y, 'b');
    for (int y = channel_y; y < channel_y + channel_h; ++y)
        for (int x = channel_x; x < channel_end; ++x)
            a.set(x, y, 'x', y == channel_y ? kShadow : kMid);
    for (int x = channel_x - 3; x < channel_end; ++x)
        a.force(x, tube_bottom, kShadow);
    // Quarter marks along the channel's floor.
    for (int q = 1; q < 4; ++q)
        a.force(channel_x + (channel_end - channel_x) * q / 4, channel_y + channel_h - 1, kLight);
    // The rounded end cap.
    for (int y = tube_top - 1; y <= tube_bottom + 1; ++y)
        for (int x = channel_end; x < w - 1; ++x) {
            const bool corner = (y == tube_top - 1 || y == tube_bottom + 1) && (x == channel_end || x == w - 2);
            if (!corner)
                a.set(x, y, 'c');
        }
    for (int y = tube_top; y <= tube_bottom; ++y)
        a.force(channel_end, y, kShadow);
    // The medallion.
    const double cx = 1 + medal_r, cy = h / 2.0;
    a.fill_disc(cx, cy, medal_r, 'b');
    a.fill_disc(cx, cy, medal_r - 1.1, 'n');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.at(x, y) == 'b' && x < 2 * medal_r + 2) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                a.force(x, y, dx + dy < -2 ? kLight : dx + dy > 3 ? kShadow : kMid);
                if (dx + dy < -7.5)
                    a.force(x, y, kShine);
            } else if (a.at(x, y) == 'n') {
                // A parchment face, darker toward the lower right.
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                a.force(x, y, dx + dy > 2.5 ? kShadow : kMid);
            }
    return a;
}

// The launcher's slider reaches 0.75 × factor / 2 of the bar, and the charge stops just past 2.
constexpr GaugeLayout kForce{42, kHudHeight - 20 - kBarMargin, 0.75 * 2.02 / 2, 6};
// The chainsaw's reaches 0.765 of the bar with a full magazine.
constexpr GaugeLayout kEnergy{40, kHudHeight - 16 - kBarMargin, 0.765, 4};

std::map<char, Ramp> gauge_ramps()
{
    return {{'b', brass()},
            {'c', brass()},
            {'x', {pal::ink, pal::ink, pal::navy, pal::slate, pal::grey_dark}},
            {'n', {pal::brown, pal::sand, pal::sand_light, pal::white, pal::white}},
            {'e', {pal::navy, pal::blue_dark, pal::blue, pal::cyan, pal::white}},
            {'k', bomb()},
            {'f', fire()},
            {'w', wood()},
            {'y', {pal::brown, pal::orange, pal::gold, pal::yellow, pal::white}}};
}

// The launcher's force bar.
Surface force_bar()
{
    Art a = gauge_frame(96, 14, kForce, 6.0);
    // A little bomb with a lit fuse in the medallion.
    a.paint(4, 3, {
                      "     f", //
                      "    w ", //
                      " kkk  ", //
                      "kkkkk ", //
                      "kkkkk ", //
                      "kkkkk ", //
                      " kkk  ", //
                  });
    a.force(5, 6, kShine);
    a.force(6, 6, kLight);
    a.force(5, 7, kLight);
    a.force(8, 4, kShadow);
    a.force(9, 3, kOutline);
    return a.render(gauge_ramps());
}

// The chainsaw's energy bar.
Surface energy_bar()
{
    Art a = gauge_frame(96, 12, kEnergy, 5.0);
    // A lightning bolt in the medallion.
    a.paint(3, 2, {
                      "   ee ", //
                      "  ee  ", //
                      " eeeee", //
                      "   ee ", //
                      "  ee  ", //
                      " e    ", //
                  });
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x)
            if (a.at(x, y) == 'e')
                a.force(x, y, x + y < 9 ? kLight : x + y < 11 ? kMid : kShadow);
    return a.render(gauge_ramps());
}

// The sliders: bands that read the same stretched to any width. Loaded without alpha.
Surface slider(const GaugeLayout& g, const std::vector<Color>& rows, bool alpha)
{
    if (static_cast<int>(rows.size()) != g.slider_rows)
        throw std::logic_error("A slider must fill its channel's rows");
    Surface s(16, g.slider_rows, alpha);
    for (std::size_t y = 0; y < rows.size(); ++y)
        s.fill(rows[y], plat::Rect(0, static_cast<int>(y), 16, 1));
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// The heal shield

// A brass-rimmed heater shield with a red heart on sea blue; the top-left pixel is clear, the colour key.
Surface shield()
{
    const int w = 18, h = 21;
    Art a(w, h);
    const double cx = w / 2.0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const double u = std::abs(x + 0.5 - cx) / (cx - 1); // 0 in the middle, 1 at the sides
            const double v = (y - 1.0) / (h - 3.0);             // 0 at the top, 1 at the point
            bool in = true;
            if (v > 0.45)
                in = u <= std::sqrt(std::max(0.0, 1 - std::pow((v - 0.45) / 0.58, 2)));
            if (y == 1 && u > 0.85)
                in = false;
            if (in)
                a.set(x, y, 'b');
        }
    // The field, one pixel inside the rim.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inner = a.at(x, y) == 'b';
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                inner = inner && a.at(x + dx, y + dy) != '.';
            if (inner)
                a.set(x, y, 'e');
        }
    // Sea blue, lit from the upper left: a lit inner edge at the top and left, the lower right in shade,
    // and one diagonal gleam.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (a.at(x, y) != 'e')
                continue;
            int t = kMid;
            if (a.at(x, y - 1) == 'b' || a.at(x - 1, y) == 'b')
                t = kLight;
            else if (a.at(x, y + 1) == 'b' || a.at(x + 1, y) == 'b' || x + y > 22)
                t = kShadow;
            if (x + y == 17 && x > 11)
                t = kLight;
            a.force(x, y, t);
        }
    // Rim shading: light on the upper-left half, shadow on the lower right.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.at(x, y) == 'b')
                a.force(x, y, x + 0.5 < cx && y < 13 ? kLight : (x + 0.5 > cx && y > 4) ? kShadow : kMid);
    a.paint(5, 5, {
                      " hh  hh ", //
                      "hhhhhhhh", //
                      "hhhhhhhh", //
                      " hhhhhh ", //
                      "  hhhh  ", //
                      "   hh   ", //
                  });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.at(x, y) == 'h')
                a.force(x, y, x + y > 18 ? kShadow : kMid);
    a.force(6, 6, kShine);
    a.force(6, 7, kLight);
    a.force(7, 5, kLight);
    // Rivets on the rim.
    a.force(5, 1, kShadow);
    a.force(w - 6, 1, kShadow);
    a.force(1, 6, kShadow);
    a.force(w - 2, 6, kOutline);
    return a.render({{'b', brass()},
                     {'e', {pal::navy, pal::blue_dark, pal::blue, pal::cyan, pal::white}},
                     {'h', {pal::dark_brown, pal::red_dark, pal::red, pal::pink, pal::white}}});
}

void save(const Context& c, const Surface& s) { save_png(s, c.out); }

} // namespace

void register_weapons(Manifest& m)
{
    struct WeaponKind {
        const char* folder;
        Weapon (*draw)(bool empty);
        double Crew::*pivot_y;
        const char* pivot_name;
    };
    const WeaponKind kinds[] = {{"auto", rifle, &Crew::auto_py, "auto_pivot"},
                           {"launcher", launcher, &Crew::launcher_py, "launcher_pivot"},
                           {"chainsaw", chainsaw, &Crew::melee_py, "melee_pivot"}};
    for (const Crew& crew : crews()) {
        for (const WeaponKind& k : kinds) {
            const std::string dir = std::string("perso/") + crew.key + "/weapon/" + k.folder + "/";
            // Both pictures share one size, so the weapon does not jump about its pivot when it runs empty.
            const Weapon loaded = k.draw(false);
            const int w = loaded.art.width(), h = pivot_height(loaded, crew.*k.pivot_y).first;
            for (bool empty : {false, true}) {
                const std::string name = std::string(k.folder) + (empty ? "_alternate" : "") + ".png";
                m.add({.path = dir + name,
                       .width = w,
                       .height = h,
                       .requires_ = std::string(empty ? "the empty weapon" : "the weapon") +
                                    ", facing right, per-pixel alpha; turned about the crew's " + k.pivot_name +
                                    ", its bore on the pivot's height; same size as its " +
                                    (empty ? "loaded" : "empty") + " picture",
                       .make = [crew, k, empty](const Context& c) {
                           save(c, on_pivot(k.draw(empty), weapon_ramps(crew, empty), crew.*k.pivot_y));
                       }});
            }
            m.add({.path = dir + "icon.png",
                   .requires_ = "wheel icon, per-pixel alpha; its top-left pixel's colour is the colour key",
                   .make = [crew, k](const Context& c) { save(c, icon(k.draw(false), crew)); }});
        }
    }

    m.add({.path = "weapons/UI/red_bullet.png",
           .width = 192,
           .height = 24,
           .tile_w = 24,
           .tile_h = 24,
           .frames = 8,
           .requires_ = "rifle counter in 24 x 24 frames shown at 48 x 48; 8 frames of a shine running down, "
                        "each bullet of the row one frame ahead of the last",
           .make = [](const Context& c) { save(c, red_bullet_sheet()); }});
    m.add({.path = "weapons/UI/ForceBar.png",
           .width = 96,
           .height = 14,
           .requires_ = "launcher gauge with alpha, shown doubled at (10, 442); its dark channel lies where the "
                        "slider goes: from x 16, rows 4 to 9, 73 pixels long",
           .make = [](const Context& c) { save(c, force_bar()); }});
    m.add({.path = "weapons/UI/force.png",
           .alpha = false,
           .height = kForce.slider_rows,
           .requires_ = "launcher slider loaded without alpha, doubled then stretched to the charge; its six "
                        "rows fill the bar's channel; plain along its length",
           .make = [](const Context& c) {
               save(c, slider(kForce, {pal::orange, pal::yellow, pal::orange, pal::red, pal::red, pal::red_dark}, false));
           }});
    m.add({.path = "weapons/UI/EnergyBar.png",
           .width = 96,
           .height = 12,
           .requires_ = "chainsaw gauge with alpha, shown doubled at (10, 446); its dark channel lies where the "
                        "slider goes: from x 15, rows 4 to 7, 74 pixels long",
           .make = [](const Context& c) { save(c, energy_bar()); }});
    m.add({.path = "weapons/UI/energy.png",
           .height = kEnergy.slider_rows,
           .requires_ = "chainsaw slider with alpha, doubled then stretched to the cuts left; its four rows "
                        "fill the bar's channel; plain along its length",
           .make = [](const Context& c) {
               save(c, slider(kEnergy, {pal::cyan, pal::cyan, pal::blue, pal::blue_dark}, true));
           }});
    m.add({.path = "weapons/shield.png",
           .requires_ = "heal pick-up with per-pixel alpha; its top-left pixel's colour is also the colour key",
           .make = [](const Context& c) { save(c, shield()); }});
    m.add({.path = "laser/14.png",
           .width = 14,
           .height = 7,
           .requires_ = "rifle bullet flying right, scaled to 14 x 7 and turned along its flight",
           .make = [](const Context& c) { save(c, rifle_shot()); }});
    m.add({.path = "laser/grenade.png",
           .width = 14,
           .height = 7,
           .requires_ = "launcher bomb, scaled to 14 x 7 and spun about its centre",
           .make = [](const Context& c) { save(c, grenade_shot()); }});
}

} // namespace assetgen
