// Small pictures drawn into the signs, the action labels and the rules titles: a helm wheel, a note,
// a bomb, a speaker, a little captain in the poses of the game's actions, a cannon, a chest, and the like.
#include "assetgen/areas/menus_options_icons.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

namespace assetgen::menus_options {

namespace {

// The hand-drawn pictures, one string per pixel row. The map is built on the first call and handed
// out by reference after that. icon() falls back on it for names that have no drawing function,
// while the two heads, the runner and the jumper also serve as parts that team_icon(), jump_icon()
// and the "move" entry build on, so renaming a key means changing those lookups too.
const std::map<std::string, std::vector<std::string>>& grids()
{
    // Letters name palette colours (see the kit); '.' is transparent.
    static const std::map<std::string, std::vector<std::string>> g = {
        {"note",
         {
             "....dd...",
             "....dYdd.",
             "....dYyyd",
             "....dydOd",
             "....dyd.d",
             "....dyd..",
             "....dyd..",
             "..dddyd..",
             ".dYYyyd..",
             "dYyyyyd..",
             "dyyyyOd..",
             ".dOOOd...",
             "..ddd....",
         }},
        {"bomb",
         {
             "........Y.Y",
             ".........Y.",
             "......dbdYY",
             ".....dbcd.Y",
             "....dSSd...",
             "..KKSgSKK..",
             ".KSGLSSSSK.",
             "KSGLSSSSSNK",
             "KSGSSSSSSNK",
             "KSSSSSSSNNK",
             "KSSSSSSNNNK",
             ".KSNNNNNNK.",
             "..KKKKKKK..",
         }},
        {"runner",
         {
             ".....KKKKK.....",
             "....KNWWWNK....",
             "...KNWKWKWNK...",
             "...KNNWWWNNK...",
             ".KKKNNNNNNNKKK.",
             ".KSSSSSSSSSSSK.",
             "..KKKKKKKKKKK..",
             "....KkkkkkkK...",
             "....KkkKkkkrK..",
             "....KkkkkkrrrK.",
             "....KnkkkkkrK..",
             ".....KKnnnKK...",
             "...KKlllylllK..",
             "..KklKllyllKkK.",
             "..KKKBllyllKKK.",
             "....KBBdBBdK...",
             "...KBBK.KBBK...",
             "..KddK...KddK..",
             ".KddK.....KddK.",
             ".KKK.......KKK.",
         }},
        {"jumper",
         {
             "..KK.KKKKK.KK..",
             ".KkKKNWWWNKKkK.",
             ".KkKNWKWKWNKkK.",
             "..KKNNWWWNNKK..",
             ".KlKNNNNNNNKlK.",
             ".KSSSSSSSSSSSK.",
             ".KlKKKKKKKKKlK.",
             ".KlKKkkkkkkKlK.",
             "..KlKkkKkkkrK..",
             "..KlKkkkkkrrrK.",
             "...KKnkkkkkrK..",
             "....KKKnnnKK...",
             "....KlllylllK..",
             "....KlllylllK..",
             "....KBllyllBK..",
             "....KBBdBBdBK..",
             "...KBBBKKBBBK..",
             "...KddKKKKddK..",
             "...KddK..KddK..",
             "....KK....KK...",
         }},
        {"cutlasses",
         {
             "KK................KK",
             "KLK..............KLK",
             ".KLK............KLK.",
             "..KLK..........KLK..",
             "...KLK........KLK...",
             "....KLGK....KGLK....",
             ".....KLGK..KGLK.....",
             "......KLGKKGLK......",
             ".......KLGGLK.......",
             "........KLLK........",
             ".......KLGGLK.......",
             "......KLGKKGLK......",
             "..KK.KLGK..KGLK.KK..",
             "..KyKLGK....KGLKyK..",
             "...KyyK......KyyK...",
             "...KbyyK....KyybK...",
             "..KbK.KyK..KyK.KbK..",
             ".KbK...KK..KK...KbK.",
             ".KyK............KyK.",
             "..K..............K..",
         }},
        {"tentacle",
         {
             "...........KKK......",
             "..........KqQPK.....",
             ".........KqPPPK.....",
             "........KqPKKK......",
             "........KqPK........",
             "........KqPK..KK....",
             "........KqPPKKQK....",
             ".........KqPPPPK....",
             "..........KKqPPK....",
             "............KqPPK...",
             "............KqPPK...",
             "...........KqPPPK...",
             "..KK......KqQPPK....",
             ".KWCK....KqPQPPK....",
             "KWCClK..KqPPQPK.KK..",
             "KlllBlKKKqPPPKKKCWK.",
             "BllllBBlWCqPPlWWClCK",
             "BBBllllBBBlWCllllBBB",
             "tBBBBlllBBBBlllBBBBt",
             "ttttBBBBBBttBBBBtttt",
         }},
        {"head_captain",
         {
             "...KKKKK...",
             "..KNWWWNK..",
             ".KNWKWKWNK.",
             "KKNNWWWNNKK",
             "KSSSSSSSSSK",
             ".KKKKKKKKK.",
             ".KkkkkkkkK.",
             ".KkKkkkKkK.",
             ".KkkkrrkkK.",
             ".KnkkrRknK.",
             "..KnnnnnK..",
             "..KlKyKlK..",
             ".KlllylllK.",
         }},
        {"head_shark",
         {
             "...KKKKK...",
             "..KrrrrrK..",
             ".KrrWrrrrK.",
             "KRRRRRRRRRKK",
             "KGLGGGGGGKRK",
             "KLKKGGGWKGKR",
             "KGKKGGGKKGK.",
             "KGGGGGGGGGK.",
             "KgKKKKKKKgK.",
             "KgWKWKWKWgK.",
             ".KgggggggK..",
             "..KKKKKKK...",
             "..KRRRRRK...",
         }},
        {"speaker",
         {
             ".....dd.....",
             "....dYd...d.",
             "...dYyd.d..d",
             "dddYyyd..d.d",
             "dYYyyyd..d.d",
             "dyyyyyd.d..d",
             "dyOOOyd.d..d",
             "dddOOyd..d.d",
             "...dOOd..d.d",
             "....dOd.d..d",
             ".....dd...d.",
         }},
    };
    return g;
}

// A small iron cannon on a wooden carriage, its barrel raised by `degrees`, pivot at (px, py).
void cannon(Surface& s, int px, int py, double degrees)
{
    // Rows count downwards, so the sine is negated to make a positive angle raise the barrel. (ux,
    // uy) is the unit vector from breech to muzzle: at 35 degrees it is about (0.82, -0.57).
    const double a = degrees * std::numbers::pi / 180.0, ux = std::cos(a), uy = -std::sin(a);
    const double length = 13;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            // Each pixel's centre is turned into the barrel's own axes: `along` runs from the
            // pivot towards the muzzle, `across` is the distance from the centre line, negative on
            // the upper side. Testing every pixel this way leaves no holes at any angle, which
            // stepping along a rotated shape could do.
            const double dx = x + 0.5 - px, dy = y + 0.5 - py;
            const double along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
            if (along < -2.5 || along > length)
                continue;
            // Thick at the breech, slimmer down the barrel, flared at the muzzle.
            double r = 2.9 - along * 0.06;
            // The half-width is 2.9 at the pivot and about 2.2 at 11 pixels along; the last 2
            // pixels then gain 0.8, which gives the muzzle its ring.
            if (along > length - 2)
                r += 0.8;
            if (std::abs(across) > r)
                continue;
            // The later tests overwrite the earlier ones, so their order matters: the middle grey
            // covers the upper part, then the lightest grey takes only its outer edge. The shading
            // follows `across`, so the light stays on the barrel's upper side when it is raised.
            Color c = pal::grey_dark;
            if (across < -r * 0.35)
                c = pal::grey;
            if (across < -r * 0.75)
                c = pal::grey_light;
            if (across > r * 0.55)
                c = pal::slate;
            // Tested last so that the end of the barrel is dark across its full width, whatever
            // shade the tests above chose.
            if (along > length - 0.8)
                c = pal::ink;
            s.set_at(x, y, c);
        }
    // Carriage and wheel.
    rect(s, px - 5, py + 1, 9, 3, pal::clay);
    rect(s, px - 5, py + 1, 9, 1, pal::sand);
    rect(s, px - 5, py + 3, 9, 1, pal::brown);
    // The carriage and wheel are placed from the pivot alone and do not turn with the barrel.
    // Being drawn after it, they cover the lower part of the breech.
    disc(s, px - 1, py + 5, 3.2, pal::brown);
    disc(s, px - 1, py + 5, 2.2, pal::clay);
    s.set_at(px - 2, py + 4, pal::sand);
    s.set_at(px - 1, py + 5, pal::dark_brown);
}

Surface aim_icon()
{
    Surface s(24, 22, true);
    cannon(s, 7, 14, 35);
    // Outlined before the arc is added, so the dots and arrow heads stay bare, without an ink edge
    // that would run them together.
    outline(s, pal::ink);
    // The arc the barrel sweeps, with arrow heads at both ends.
    for (int k = 0; k <= 14; ++k) {
        // The angles run from 5 to 75 degrees in steps of 5, about the same pivot (7, 14) the
        // cannon was given. The radius of 15 keeps the dots clear of the 13-pixel barrel. For k =
        // 0 the dot lands on (22, 13), for k = 14 on (11, 0).
        const double a = (5 + k * 5) * std::numbers::pi / 180.0;
        const int x = 7 + static_cast<int>(std::lround(std::cos(a) * 15));
        const int y = 14 - static_cast<int>(std::lround(std::sin(a) * 15));
        // Only even steps are drawn, so the dots lie 10 degrees apart and read as a dotted line.
        if (k % 2 == 0)
            s.set_at(x, y, pal::sand_light);
    }
    grid(s, 20, 10, {"ppp", ".p."});
    grid(s, 6, 0, {"p.", "pp", "p."});
    return s;
}

Surface shoot_icon()
{
    Surface s(24, 20, true);
    // At 25 degrees the 13-pixel barrel ends near (17.8, 4.5). The flash's white centre falls on
    // (20, 3), just beyond the muzzle and in line with the barrel, so a change of pivot or angle
    // means moving the flash as well.
    cannon(s, 6, 10, 25);
    outline(s, pal::ink);
    // Muzzle flash.
    grid(s, 16, 0, {
        "....Y.....",
        "..Y.Y.Y...",
        "...YYY....",
        "YYYYWYYYY.",
        "...yYy....",
        "..y.O.y...",
        "....O.....",
    });
    return s;
}

Surface chest_icon()
{
    Surface s(22, 18, true);
    // Lid, rounded on top, and box.
    rect(s, 2, 2, 18, 6, pal::clay);
    rect(s, 3, 1, 16, 1, pal::clay);
    rect(s, 1, 8, 20, 9, pal::clay);
    rect(s, 1, 12, 20, 1, pal::brown);
    // Lights the plain wooden shape first. The seam, bands and lock come after it so that they
    // keep the colours given to them below.
    rim_light(s, pal::sand, pal::brown);
    rect(s, 1, 7, 20, 1, pal::dark_brown);
    // Brass bands and the lock.
    for (int bx : {4, 16}) {
        // The bands fill columns 4-5 and 16-17, mirror images in the 22-pixel width. Each has its
        // light column on the left and a darker right column on the box only, from row 8 down.
        rect(s, bx, 1, 2, 16, pal::gold);
        rect(s, bx, 1, 1, 16, pal::yellow);
        rect(s, bx + 1, 8, 1, 9, pal::orange);
    }
    // The lock covers rows 6 to 10, so it bridges the dark seam at row 7 between lid and box.
    rect(s, 9, 6, 4, 5, pal::gold);
    rect(s, 9, 6, 4, 1, pal::yellow);
    rect(s, 10, 8, 2, 2, pal::dark_brown);
    rect(s, 9, 10, 4, 1, pal::orange);
    outline(s, pal::dark_brown);
    // A glint of gold under the lid.
    grid(s, 6, 7, {"Y.y"});
    return s;
}

Surface hourglass_icon()
{
    Surface s(16, 22, true);
    // Glass bulbs: sand falls from the upper one into a heap in the lower one.
    for (int y = 3; y < 19; ++y) {
        // t runs from -1 at the top row (3) to 1 at the bottom row (18). The curve swells quickly
        // away from the neck and flattens towards the caps: the half-width is 5 at both ends, 4 at
        // row 7 and 2 at rows 10 and 11.
        const double t = (y - 10.5) / 7.5;
        const int half = std::max(1, static_cast<int>(std::lround(1 + 4.2 * std::abs(t) * (2 - std::abs(t)))));
        for (int x = 8 - half; x < 8 + half; ++x) {
            Color c = pal::grey_light;
            // Sand fills rows 7 to 9 of the upper bulb, leaving glass showing above it, and
            // everything from row 14 down in the lower one. The two middle columns of rows 10 to
            // 13 are the falling stream.
            if ((y >= 7 && y < 10) || (y >= 14))
                c = (x < 8) ? pal::yellow : pal::gold;
            if (y >= 10 && y < 14 && (x == 7 || x == 8))
                c = pal::gold;
            s.set_at(x, y, c);
        }
        put(s, 8 - half, y, pal::white);
    }
    // The glass gets its own navy edge before the wood exists. The caps and posts then cover parts
    // of that edge, and the second outline goes round the finished shape in brown.
    outline(s, pal::navy);
    // Wooden caps and posts.
    rect(s, 1, 1, 14, 3, pal::clay);
    rect(s, 1, 18, 14, 3, pal::clay);
    rect(s, 1, 1, 14, 1, pal::sand);
    rect(s, 1, 18, 14, 1, pal::sand);
    rect(s, 1, 3, 14, 1, pal::brown);
    rect(s, 1, 20, 14, 1, pal::brown);
    rect(s, 2, 4, 1, 14, pal::brown);
    rect(s, 13, 4, 1, 14, pal::brown);
    outline(s, pal::dark_brown);
    return s;
}

// The round plate under the pause, fast-forward and bang symbols. The surface is 2 pixels larger
// than the disc, which leaves a free pixel on every side for the outline: d = 18 gives a 20 x 20
// picture centred on (10, 10). The callers place their symbols by fixed coordinates for that size.
Surface badge(Color light, Color body, Color shadow, Color edge, int d)
{
    Surface s(d + 2, d + 2, true);
    disc(s, (d + 2) / 2.0, (d + 2) / 2.0, d / 2.0, body);
    rim_light(s, light, shadow);
    outline(s, edge);
    return s;
}

Surface pause_icon()
{
    Surface s = badge(pal::yellow, pal::gold, pal::orange, pal::dark_brown, 18);
    // The bars take columns 6-8 and 11-13, equally far from the left and right edges of the
    // 20-pixel badge.
    rect(s, 6, 5, 3, 10, pal::dark_brown);
    rect(s, 11, 5, 3, 10, pal::dark_brown);
    rect(s, 6, 5, 3, 1, pal::brown);
    rect(s, 11, 5, 3, 1, pal::brown);
    return s;
}

// The pause badge with two arrowheads pointing on: play faster.
Surface fast_forward_icon()
{
    Surface s = badge(pal::yellow, pal::gold, pal::orange, pal::dark_brown, 18);
    for (int head = 0; head < 2; ++head) {
        const int x0 = 4 + 6 * head;
        for (int dx = 0; dx < 6; ++dx) {
            // Each head is six columns that shrink from 11 pixels tall to 1, all centred on row 9.
            // The heads start at columns 4 and 10, so the second begins right where the tip of the
            // first ends.
            const int half = 5 - dx;
            rect(s, x0 + dx, 9 - half, 1, 2 * half + 1, pal::dark_brown);
        }
        rect(s, x0, 4, 1, 1, pal::brown);
    }
    return s;
}

Surface bang_icon()
{
    Surface s = badge(pal::pink, pal::red, pal::red_dark, pal::ink, 18);
    // The wider block over rows 5 to 9 thickens the upper part of the stroke, so it tapers towards
    // the dot. Row 12 stays red to keep stroke and dot apart.
    rect(s, 9, 4, 2, 8, pal::white);
    rect(s, 8, 5, 4, 5, pal::white);
    rect(s, 9, 13, 2, 2, pal::white);
    return s;
}

Surface trophy_icon()
{
    Surface s(20, 20, true);
    // Cup, handles, stem, foot, then a wooden plinth.
    for (int y = 1; y < 10; ++y) {
        // The cup is 14 pixels wide down to row 5, then loses one pixel on each side per row, down
        // to 6 pixels at row 9.
        const int half = 7 - std::max(0, y - 5);
        rect(s, 10 - half, y, 2 * half, 1, pal::gold);
    }
    rect(s, 8, 10, 4, 1, pal::gold);
    rect(s, 9, 11, 2, 3, pal::gold);
    rect(s, 7, 14, 6, 1, pal::gold);
    for (int side : {0, 1}) {
        const int x = side ? 17 : 1;
        rect(s, x, 2, 2, 1, pal::gold);
        rect(s, side ? 18 : 1, 3, 1, 3, pal::gold);
        rect(s, side ? 17 : 2, 6, 1, 1, pal::gold);
    }
    // Applied while only the gold parts are on the surface. The plinth is added afterwards with
    // its own light and dark rows, so wood never takes the cup's yellow and orange rim.
    rim_light(s, pal::yellow, pal::orange);
    rect(s, 5, 3, 1, 4, pal::white);
    rect(s, 5, 15, 10, 4, pal::clay);
    rect(s, 5, 15, 10, 1, pal::sand);
    rect(s, 5, 18, 10, 1, pal::brown);
    outline(s, pal::dark_brown);
    return s;
}

Surface heart_icon()
{
    Surface s(22, 20, true);
    static const std::vector<std::string> heart = {
        ".KKK..KKK.",
        "KrQrKKrrrK",
        "KQWrrrrrRK",
        "KrQrrrrrRK",
        "KrrrrrrrRK",
        ".KrrrrrRK.",
        "..KrrrRK..",
        "...KrRK...",
        "....KK....",
    };
    // A curved arrow round the heart: back to life.
    s.blit(from_grid(heart), 6, 6);
    for (int k = 0; k < 34; ++k) {
        // The arc starts at 40 degrees, at (18, 5) just under the arrow head, and runs
        // anticlockwise over the top and left to 304 degrees. The rest of the ellipse, at the
        // lower right, stays open.
        const double a = (40 + k * 8) * std::numbers::pi / 180.0;
        const int x = 11 + static_cast<int>(std::lround(std::cos(a) * 9.5));
        const int y = 10 - static_cast<int>(std::lround(std::sin(a) * 8.5));
        s.set_at(x, y, pal::cyan);
    }
    outline(s, pal::teal_dark);
    // Added after the outline, so the arrow head has no dark edge of its own and covers whatever
    // edge lies beneath it.
    grid(s, 16, 0, {"CC...", ".CCC.", "..CCC", ".CC..", "C...."});
    return s;
}

Surface team_icon()
{
    Surface s(22, 18, true);
    // The order of the two blits sets the depth: the captain's head comes second and lies in front
    // where the two meet, at column 10.
    s.blit(from_grid(grids().at("head_shark")), 10, 0);
    s.blit(from_grid(grids().at("head_captain")), 0, 4);
    return s;
}

// Widens the figure's picture on the left and draws three strokes there, at rows 8, 12 and 16.
// With lines_left = 6 the strokes are 4, 2 and 4 pixels long, the middle one set in by a pixel.
// The figure has to be at least 17 rows tall and lines_left more than 4, or strokes are lost.
Surface with_speed_lines(const Surface& figure, int lines_left)
{
    Surface s(figure.width() + lines_left, figure.height(), true);
    s.blit(figure, lines_left, 0);
    for (int k = 0; k < 3; ++k)
        rect(s, k % 2, 8 + 4 * k, lines_left - 2 - (k % 2) * 2, 1, pal::sand_light);
    return s;
}

Surface jump_icon()
{
    const Surface figure = from_grid(grids().at("jumper"));
    // The 15 x 20 jumper gains 2 columns on each side and 4 rows below. The dust rows are written
    // out for the resulting width of 19, so they must change along with the figure's width.
    Surface s(figure.width() + 4, figure.height() + 4, true);
    s.blit(figure, 2, 0);
    // Streaks under the feet and a puff of dust left on the ground: the figure is on its way up.
    for (int x : {6, 10, 14})
        rect(s, x, 20, 1, x == 10 ? 2 : 3, pal::sand_light);
    grid(s, 0, 22, {".pp.............pp.", "pp...............pp"});
    return s;
}

} // namespace

// Gives the picture for a name, drawn anew on each call. A drawing function wins over a grid of
// the same name, and an unknown name throws std::logic_error. The menu labels call this from
// inside their make functions, so a misspelt name shows up when the picture is made and not when
// it is registered.
Surface icon(const std::string& name)
{
    static const std::map<std::string, std::function<Surface()>> drawn = {
        {"aim", aim_icon},
        {"shoot", shoot_icon},
        {"chest", chest_icon},
        {"hourglass", hourglass_icon},
        {"pause", pause_icon},
        {"fast_forward", fast_forward_icon},
        {"bang", bang_icon},
        {"trophy", trophy_icon},
        {"heart", heart_icon},
        {"team", team_icon},
        {"jump", jump_icon},
        {"move", [] { return with_speed_lines(from_grid(grids().at("runner")), 6); }},
    };
    if (auto d = drawn.find(name); d != drawn.end())
        return d->second();
    auto it = grids().find(name);
    if (it == grids().end())
        throw std::logic_error("No icon " + name);
    return from_grid(it->second);
}

Surface helm(int r)
{
    // The handles reach r + 2.5 from the centre, which rounds to at most r + 3, and the outline
    // needs one pixel more. That makes a centre of r + 4 and an odd side of 2r + 9, so the hub
    // sits on an exact middle pixel: r = 9 gives 27 x 27 with its centre at 13.
    const int cx = r + 4, cy = r + 4;
    Surface s(2 * r + 9, 2 * r + 9, true);
    // Spokes with turned handles beyond the rim, the rim, then the brass hub.
    for (int k = 0; k < 8; ++k) {
        const double a = k * std::numbers::pi / 4;
        // Quarter-pixel steps are fine enough that rounding skips no pixel along a spoke, on the
        // diagonals too.
        for (double t = 0; t <= r + 2.5; t += 0.25) {
            const int x = cx + static_cast<int>(std::lround(std::cos(a) * t));
            const int y = cy + static_cast<int>(std::lround(std::sin(a) * t));
            s.set_at(x, y, t > r + 0.5 ? pal::clay : pal::brown);
        }
    }
    for (int y = -r - 1; y <= r + 1; ++y)
        for (int x = -r - 1; x <= r + 1; ++x) {
            const double d = std::sqrt(x * x + y * y);
            // The rim is a ring 2 pixels thick, lighter in its upper left half. It is drawn over
            // the spokes, so they seem to pass behind it.
            if (d > r - 1.5 && d <= r + 0.5)
                s.set_at(cx + x, cy + y, (x + y < 0) ? pal::sand : pal::clay);
            else if (d > r + 0.5 && d <= r + 1.4 && s.get_at(cx + x, cy + y).a == 0)
                s.set_at(cx + x, cy + y, pal::dark_brown);
        }
    // The corners of the hub's grid are transparent, which lets the diagonal spokes run right up
    // to the brass.
    grid(s, cx - 2, cy - 2, {".bbb.", "bYyyb", "byOyb", "byyOb", ".bbb."});
    outline(s, pal::dark_brown);
    return s;
}

// Builds the frond and the bird on separate surfaces, so that each gets its own outline, and lays
// the bird over the frond.
Surface owl()
{
    Surface s(26, 30, true);
    // A palm frond across the top: a drooping stem with leaflets hanging from it, light above.
    Surface frond(26, 16, true);
    for (int x = 0; x < 26; ++x) {
        // Integer division makes the droop come in steps: the stem is at row 6 for x = 6 to 20 and
        // at row 8 at both ends.
        const int y = 6 + (x - 13) * (x - 13) / 60;
        frond.set_at(x, y, pal::green_dark);
        frond.set_at(x, y - 1, pal::green);
        // Hanging leaflets grow only near the ends, leaving the middle free for the bird. They are
        // 4 or 5 pixels long and lean outwards on each side, one column for every two rows.
        if (x % 3 == 0 && (x < 8 || x > 18))
            for (int k = 1; k <= 4 + x % 2; ++k)
                frond.set_at(x - (x < 13 ? k / 2 : -k / 2), y + k, k < 3 ? pal::green_light : pal::green);
        if (x % 3 == 1)
            for (int k = 1; k <= 3; ++k)
                frond.set_at(x + k / 2, y - 1 - k, k < 2 ? pal::green : pal::green_light);
    }
    outline(frond, pal::teal_dark);
    s.blit(frond, 0, 2);
    // Hanging upside down by its talons: body, then the big head below it.
    Surface bird(26, 30, true);
    ellipse(bird, 13, 16, 5, 5.5, pal::clay);
    ellipse(bird, 13, 23.5, 7.5, 5, pal::clay);
    // Ear tufts point down.
    grid(bird, 6, 27, {"cc", ".c"});
    grid(bird, 18, 27, {"cc", "c."});
    // Folded wings down the sides of the body.
    ellipse(bird, 8.5, 16.5, 2, 4.5, pal::brown);
    ellipse(bird, 17.5, 16.5, 2, 4.5, pal::brown);
    // Shades body, head, tufts and wings together as one shape. Belly, face and beak follow, so
    // the rim colours cannot cut into them.
    rim_light(bird, pal::sand, pal::brown);
    bird.set_at(8, 12, pal::clay);
    bird.set_at(7, 14, pal::clay);
    bird.set_at(18, 12, pal::clay);
    // Belly feathers.
    ellipse(bird, 13, 15.5, 2.5, 3.5, pal::sand);
    // The half-row term shifts alternate rows by one pixel: the spots are at columns 12 and 14 on
    // rows 13 and 17, but at 13 and 15 on row 15.
    for (int y = 13; y <= 18; y += 2)
        for (int x = 12; x <= 14; x += 2)
            bird.set_at(x + (y / 2) % 2, y, pal::orange_brown);
    // Facial discs and eyes, the beak above them (towards the feet).
    disc(bird, 10, 23.5, 3, pal::sand_light);
    disc(bird, 16, 23.5, 3, pal::sand_light);
    disc(bird, 10, 23.5, 2, pal::yellow);
    disc(bird, 16, 23.5, 2, pal::yellow);
    rect(bird, 9, 23, 2, 2, pal::ink);
    rect(bird, 15, 23, 2, 2, pal::ink);
    bird.set_at(9, 23, pal::white);
    bird.set_at(15, 23, pal::white);
    grid(bird, 12, 19, {"yy", "Oy", ".O"});
    // The talons are drawn after this outline and so get no edge of their own. With the frond laid
    // 2 rows down, the middle of its stem is on rows 7 and 8, which the left foot's rows 7 to 9
    // cover; the bird has to be laid down last for the feet to grip it.
    outline(bird, pal::dark_brown);
    // Talons round the stem.
    grid(bird, 10, 7, {"O.O", "OOO", ".y."});
    grid(bird, 14, 8, {"O.O", "OOO", ".y."});
    s.blit(bird, 0, 0);
    return s;
}

} // namespace assetgen::menus_options
