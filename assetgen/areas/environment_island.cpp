// The island: its shape (shared by the terrain picture and the cave wall behind it), the terrain's
// materials, and a survey that refuses a shape the crews could not play on.
#include "assetgen/areas/environment_common.hpp"
#include "assetgen/areas/environment_makers.hpp"

#include <deque>
#include <limits>
#include <map>
#include <utility>

namespace assetgen::env {
namespace {

// Builds the island as per-pixel masks of ground and cave air, then paints the terrain picture and
// the cave wall from them. island() makes the shape on first use and keeps it, so both makers read
// the same masks and the wall fits behind the hole in the terrain. For the terrain, survey() turns
// the masks into distances, normals and zones; make_map() picks materials by these, lays details
// over them in a fixed order and runs check_terrain() before saving. make_cave() works in its own
// coordinates, shifted by kCaveX and kCaveY. A shape that fails a check throws std::logic_error.
constexpr int W = kMapW, H = kMapH;
constexpr int kSea = 834;                        // the sea's rest level
constexpr int kCaveX = 927, kCaveY = 221;        // where the game draws the cave wall
// Each value is the left edge of a start ledge, not its middle: 160 stands for columns 160 to 201,
// as kWidest is 42.
constexpr std::array<int, 4> kStarts{160, 400, 1030, 1235};
constexpr int kWidest = 42, kTallest = 33;       // the largest crew member
constexpr int kBandLeft = 100, kBandRight = 1336; // where a respawned character may land
constexpr int kRoof = 36;                        // rock kept above the cave

using Points = std::vector<std::pair<double, double>>;

// Straight-line interpolation through points sorted by their first value; the list must not be
// empty. Between (40, 508) and (100, 500), v = 70 gives f = 0.5 and so 504. Outside the list the
// nearest end value holds.
double along(const Points& t, double v)
{
    if (v <= t.front().first)
        return t.front().second;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (v <= t[i].first) {
            // No division by zero here, even with two equal first values: v is already known to be
            // greater than t[i - 1].first and at most t[i].first.
            const double f = (v - t[i - 1].first) / (t[i].first - t[i - 1].first);
            return t[i - 1].second + f * (t[i].second - t[i - 1].second);
        }
    return t.back().second;
}

// Rises from 0 at a to 1 at b with a flat start and end, so blends made with it show no kink. A
// quarter of the way gives 0.156, halfway gives 0.5. a and b must differ.
double smoothstep(double a, double b, double v)
{
    const double t = std::clamp((v - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Row-major index with no bounds check. An x of -1 would quietly land on the last pixel of the row
// above, so callers test or clamp their coordinates first.
std::size_t idx(int x, int y) { return static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x); }

// Held in world coordinates. ceiling is the first hollow row of the column, and the chain spans
// from there down to y.
struct Lantern {
    int x = 0, ceiling = 0, y = 0; // y: top of the lantern's cap
};

// Once build_island returns, no pixel is both solid and hollow; one that is neither is open sky or
// sea. Both masks are indexed by idx. cave_w and cave_h are counted from kCaveX and kCaveY, not
// from the hollow's own edge.
struct Island {
    std::vector<double> surf;         // the smooth top line per column
    std::vector<std::uint8_t> solid;  // ground
    std::vector<std::uint8_t> hollow; // the cave's air
    int cave_w = 0, cave_h = 0;
    std::vector<Lantern> lanterns;
};

// The top line: hand-placed heights (low sunny ledge on the left, a hill, a dip, then a long climb to
// the headland over the cave), smoothed so no slope is steeper than its steepest segment, then
// roughened a little and levelled where the crews start.
std::vector<double> top_line()
{
    // Pairs of column and height. Heights are y values, so a smaller number is higher ground.
    const Points pts = {{-40, 530}, {40, 508},  {100, 500},  {150, 498},  {235, 498},  {300, 468},  {350, 432},
                        {380, 421}, {470, 421}, {525, 440},  {575, 466},  {615, 466},  {665, 440},  {725, 400},
                        {785, 358}, {845, 316}, {905, 274},  {955, 236},  {1000, 204}, {1030, 192}, {1100, 190},
                        {1140, 198}, {1185, 220}, {1215, 234}, {1300, 238}, {1350, 246}, {1420, 258}, {1600, 280}};
    std::vector<double> s(W);
    for (int x = 0; x < W; ++x)
        s[static_cast<std::size_t>(x)] = along(pts, x);
    // Three passes of a 21-column average. Each pass writes to a second buffer so that it reads
    // only values of the pass before; averaging in place would drag the heights sideways. At the
    // map's edges the clamp repeats the outermost column.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<double> t(W);
        for (int x = 0; x < W; ++x) {
            double sum = 0;
            for (int k = -10; k <= 10; ++k)
                sum += s[static_cast<std::size_t>(std::clamp(x + k, 0, W - 1))];
            t[static_cast<std::size_t>(x)] = sum / 21;
        }
        s = t;
    }
    // The roughness comes after the averaging, which would otherwise wipe out the fine noise, and
    // before the levelling, so that the ledges end up free of it.
    for (int x = 0; x < W; ++x)
        s[static_cast<std::size_t>(x)] += 4.0 * fractal(x / 120.0, 0.5, 3, 21) + 1.0 * noise(x / 11.0, 3.3, 0, 22);
    // Pulls the ground around each start toward the height under the ledge's middle. For start 160
    // the weight is 0 at column 134, 1 from 156 to 206 and 0 again at 228, so the full 160 to 201
    // is level and both ends blend into the slope. The columns are not clamped, so a new start
    // needs 26 free columns on its left and 68 on its right inside the map.
    for (int start : kStarts) {
        const double level = std::round(s[static_cast<std::size_t>(start + kWidest / 2)]);
        for (int x = start - 26; x <= start + kWidest + 26; ++x) {
            const double w = smoothstep(start - 26, start - 4, x) * (1 - smoothstep(start + kWidest + 4, start + kWidest + 26, x));
            auto& v = s[static_cast<std::size_t>(x)];
            v = v + (level - v) * w;
        }
    }
    return s;
}

// The steps build on each other: ground first, then holes and rocks, then the cave, then the
// clean-up, and only then the measurements, which must see the final masks. Throws if the cave
// leaves its picture or a lantern has no roof to hang from.
Island build_island()
{
    Island is;
    is.surf = top_line();
    is.solid.assign(static_cast<std::size_t>(W) * H, 0);
    is.hollow.assign(static_cast<std::size_t>(W) * H, 0);

    // The shores: a lip over an undercut on each side, then a cliff foot widening under the sea.
    const Points left = {{0, 50},   {538, 50},  {548, 62},  {570, 78},  {610, 78},
                         {660, 68}, {740, 58},  {800, 48},  {864, 30}};
    // Unlike the top line, these pairs are keyed by y and give an x. The left list uses the same
    // form; the ground of a row runs between the two.
    const Points right = {{0, 1416},   {298, 1416}, {306, 1398}, {318, 1380}, {340, 1367}, {380, 1365},
                          {420, 1373}, {470, 1391}, {600, 1400}, {720, 1410}, {800, 1425}, {864, 1446}};
    // One shore position per row, worked out before the pixel loop so that a whole row shares the
    // same ragged edge.
    std::vector<double> lx(H), rx(H);
    for (int y = 0; y < H; ++y) {
        lx[static_cast<std::size_t>(y)] = along(left, y) + 3.0 * fractal(y / 37.0, 7.7, 2, 31);
        rx[static_cast<std::size_t>(y)] = along(right, y) + 3.0 * fractal(y / 37.0, 2.9, 2, 32);
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (y >= is.surf[static_cast<std::size_t>(x)] && x >= lx[static_cast<std::size_t>(y)] &&
                x <= rx[static_cast<std::size_t>(y)])
                is.solid[idx(x, y)] = 1;

    // A sea arch under the middle of the island: the far sea shows through it.
    for (int y = 600; y < H; ++y)
        for (int x = 380; x < 820; ++x) {
            // lift is the depth below the arch's crown at about y 652, and the opening widens with
            // its square root, which gives a round top. Without the noise, half is 64 a quarter of
            // the way down, at y 697.5, and 128 at sea level. The scan starts higher, at 600,
            // because noise can raise the crown.
            const double lift = std::max(0.0, y - 652 + 6 * fractal(x / 23.0, y / 23.0, 2, 34));
            const double half = 128 * std::sqrt(lift / (kSea - 652)) + 4 * noise(y / 17.0, 0.4, 0, 35);
            // The middle drifts right by 0.08 px a row, so the arch leans: from x 596 at the crown
            // to about 610.6 at sea level.
            if (std::abs(x - 596 - 0.08 * (y - 652)) < half)
                is.solid[idx(x, y)] = 0;
        }

    // Rocks breaking the surface beside the shores.
    struct Rock {
        double x, y, r;
    };
    for (const Rock& r : {Rock{26, 846, 22}, Rock{2, 836, 12}, Rock{1456, 838, 24}, Rock{1490, 852, 17},
                          Rock{1515, 860, 11}})
        for (int y = static_cast<int>(r.y - r.r * 1.3); y < H; ++y)
            for (int x = static_cast<int>(r.x - r.r * 1.3); x <= r.x + r.r * 1.3; ++x) {
                // Some rocks reach over the map's edge, such as the one centred at x 2, so their
                // pixels have to be tested before idx is used.
                if (x < 0 || x >= W || y < 0)
                    continue;
                const double a = std::atan2(y - r.y, x - r.x);
                // The noise is read along a circle, by cosine and sine, so the outline closes with
                // no jump where the angle wraps from pi to -pi. Adding r.x gives each rock its own
                // shape.
                const double rr = r.r * (1 + 0.18 * noise(std::cos(a) * 1.7 + r.x, std::sin(a) * 1.7, 0, 33));
                if (std::hypot((x - r.x) * 0.85, y - r.y) < rr)
                    is.solid[idx(x, y)] = 1;
            }

    // The cave: three chambers run together, a flat floor to stand on, its roof kept thick.
    struct Lobe {
        double x, y, rx, ry;
    };
    const std::array<Lobe, 3> lobes{Lobe{1058, 300, 104, 62}, Lobe{988, 320, 46, 38}, Lobe{1138, 316, 40, 42}};
    for (int y = kCaveY; y < kCaveY + 200; ++y)
        for (int x = kCaveX; x < kCaveX + 300; ++x) {
            // f is the distance from a lobe's centre in units of its radii, and the smallest over
            // the lobes counts, so f < 1 means inside at least one of them. At (1110, 300) the big
            // lobe gives 52 / 104 = 0.5. The noise added below makes the wall uneven.
            double f = 1e9;
            for (const Lobe& l : lobes)
                f = std::min(f, std::hypot((x - l.x) / l.rx, (y - l.y) / l.ry));
            f += 0.09 * fractal(x / 16.0, y / 16.0, 3, 41);
            const double floor_y = 358 + 3 * noise(x / 23.0, 1.5, 0, 42);
            // The hollow is only marked here while solid stays set under it. The spikes below
            // depend on this: clearing a hollow mark is enough to give the rock back.
            if (f < 1 && y >= is.surf[static_cast<std::size_t>(x)] + kRoof && y <= floor_y && is.solid[idx(x, y)])
                is.hollow[idx(x, y)] = 1;
        }
    // Stalactites from the roof and low stumps on the floor.
    auto roof = [&](int x) {
        // Reads the mask as it stands at the time of the call. The spikes need the bare roof,
        // while the lanterns call it again after the clean-up to find the final one.
        for (int y = kCaveY; y < kCaveY + 200; ++y)
            if (is.hollow[idx(x, y)])
                return y;
        return -1;
    };
    auto floor = [&](int x) {
        for (int y = kCaveY + 199; y >= kCaveY; --y)
            if (is.hollow[idx(x, y)])
                return y;
        return -1;
    };
    struct Spike {
        double x, half, len;
    };
    const std::array<Spike, 7> hanging{Spike{968, 6, 14},  Spike{1000, 9, 22}, Spike{1040, 5, 12}, Spike{1078, 7, 17},
                                       Spike{1088, 4, 9},  Spike{1128, 8, 19}, Spike{1152, 5, 11}};
    const std::array<Spike, 3> standing{Spike{1024, 6, 7}, Spike{1100, 5, 6}, Spike{1160, 7, 9}};
    std::vector<int> roofs(W, -1), floors(W, -1);
    for (int x = kCaveX; x < kCaveX + 300; ++x) {
        roofs[static_cast<std::size_t>(x)] = roof(x);
        floors[static_cast<std::size_t>(x)] = floor(x);
    }
    for (int x = kCaveX; x < kCaveX + 300; ++x) {
        const int r0 = roofs[static_cast<std::size_t>(x)], f0 = floors[static_cast<std::size_t>(x)];
        if (r0 < 0)
            continue;
        // A spike is longest at its middle and thins out to nothing at half its width from there.
        // The one at x 1000 reaches 22 px in its own column, 12 px three columns away and 0 at
        // nine. Taking the maximum lets neighbours such as 1078 and 1088 merge without adding up
        // their lengths.
        double down = 0, up = 0;
        for (const Spike& s : hanging)
            down = std::max(down, s.len * std::pow(std::max(0.0, 1 - std::abs(x - s.x) / s.half), 1.4));
        for (const Spike& s : standing)
            up = std::max(up, s.len * std::pow(std::max(0.0, 1 - std::abs(x - s.x) / s.half), 1.2));
        // Filling starts at the roof row itself and grows down, and the stumps grow up from the
        // floor row, so both stay joined to the rock. A length under 1 is cut to 0 and changes
        // nothing.
        for (int y = r0; y < r0 + static_cast<int>(down); ++y)
            is.hollow[idx(x, y)] = 0;
        for (int y = f0; y > f0 - static_cast<int>(up); --y)
            is.hollow[idx(x, y)] = 0;
    }
    // From here on the two masks exclude each other. This has to follow the spikes and come before
    // the flood fill, which sorts pixels by kind.
    for (std::size_t i = 0; i < is.hollow.size(); ++i)
        if (is.hollow[i])
            is.solid[i] = 0;

    // Drop crumbs: anything solid not joined to a large body, and tiny sealed air pockets.
    {
        std::vector<int> comp(static_cast<std::size_t>(W) * H, -1);
        std::vector<std::size_t> sizes;
        // Flood fill that gives every pixel the number of its connected area. Only the four side
        // neighbours count, so areas that touch at a corner stay separate.
        for (std::size_t start = 0; start < comp.size(); ++start) {
            if (comp[start] >= 0)
                continue;
            // Open air and cave air are different kinds, so the hollow is measured as an area of
            // its own even where it might touch the outside.
            const std::uint8_t kind = is.solid[start] ? 1 : (is.hollow[start] ? 2 : 0);
            const int id = static_cast<int>(sizes.size());
            std::deque<std::size_t> queue{start};
            // A pixel is numbered when it enters the queue, not when it leaves it. That way it is
            // queued once and n counts it once.
            comp[start] = id;
            std::size_t n = 0;
            while (!queue.empty()) {
                const std::size_t p = queue.front();
                queue.pop_front();
                ++n;
                const int x = static_cast<int>(p % W), y = static_cast<int>(p / W);
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= W || ny[k] >= H)
                        continue;
                    const std::size_t q = idx(nx[k], ny[k]);
                    const std::uint8_t qk = is.solid[q] ? 1 : (is.hollow[q] ? 2 : 0);
                    if (comp[q] < 0 && qk == kind) {
                        comp[q] = id;
                        queue.push_back(q);
                    }
                }
            }
            // id was taken from the length of sizes before this push, so sizes[id] is the size of
            // area id.
            sizes.push_back(n);
        }
        // The sizes are fixed before the first pixel changes, so the result does not depend on
        // scan order. Ground areas under 300 px become open air, while air areas under 60 px
        // become ground: a pocket of 59 px is filled and one of 60 stays.
        for (std::size_t p = 0; p < comp.size(); ++p) {
            const std::size_t n = sizes[static_cast<std::size_t>(comp[p])];
            if (is.solid[p] && n < 300)
                is.solid[p] = 0;
            else if (!is.solid[p] && n < 60) {
                // Both masks change together, which keeps them exclusive and stops a filled pocket
                // from counting as cave.
                is.solid[p] = 1;
                is.hollow[p] = 0;
            }
        }
    }

    // The cave picture covers the hollow with a margin the terrain's rim hides.
    int x0 = W, y0 = H, x1 = 0, y1 = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (is.hollow[idx(x, y)]) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // Asks for at least 6 columns on the left and 4 rows above the hollow. An empty hollow leaves
    // x1 at 0 and x0 at W, so it throws here too.
    if (x0 < kCaveX + 6 || y0 < kCaveY + 4 || x1 <= x0)
        throw std::logic_error("The cave hollow leaves the cave wall's picture");
    // Leaves 8 columns after the last hollow one. With x1 = 1160 the width is 242; the hollow ends
    // at picture column 233, and 234 to 241 are margin. The height works the same way.
    is.cave_w = x1 + 9 - kCaveX;
    is.cave_h = y1 + 9 - kCaveY;

    // Two lanterns hang from the roof on chains of different lengths.
    for (const auto& [x, chain] : {std::pair{1016, 16}, std::pair{1112, 10}}) {
        const int c = roof(x);
        if (c < 0)
            throw std::logic_error("A lantern hangs outside the cave");
        is.lanterns.push_back({x, c, c + chain});
    }
    return is;
}

// The static is built on the first call and shared from then on, so the cost is paid once
// whichever maker runs first. The reference stays valid until the program ends. If building
// throws, the next call tries again.
const Island& island()
{
    static const Island is = build_island();
    return is;
}

// --- The terrain picture -------------------------------------------------------------------------

enum class Zone : std::uint8_t { Top, Face, Cave };

// Holds one entry per map pixel, but the normal and zone mean something only on ground; air keeps
// the defaults (0, -1) and Top. Distances are taken between pixel positions, so ground with air at
// its side has 1 and ground with air only at a corner has about 1.41.
struct Field {
    std::vector<float> dist;            // to the nearest air pixel
    std::vector<float> nx, ny;          // the outward normal of the ground at the nearest air pixel
    std::vector<Zone> zone;
};

// Distance of every pixel to the nearest seed pixel, by two raster passes that hand on the nearest
// seed found so far; returns the distance and the seed's coordinates.
struct Nearest {
    // The seed coordinates are -1 where no seed was found. They are 16-bit, so the map must stay
    // below 32768 px a side.
    std::vector<float> dist;
    std::vector<std::int16_t> sx, sy;
};
// is_seed takes a flat index as made by idx, not a coordinate pair. The result can be slightly too
// large in rare layouts, because a seed reaches a pixel only through its neighbours, but it is not
// too small, as it is measured to a real seed.
template <class Seed> Nearest nearest(Seed is_seed)
{
    Nearest f;
    const std::size_t n = static_cast<std::size_t>(W) * H;
    std::vector<std::int32_t> d2(n, std::numeric_limits<std::int32_t>::max());
    f.sx.assign(n, -1);
    f.sy.assign(n, -1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (is_seed(idx(x, y))) {
                d2[idx(x, y)] = 0;
                f.sx[idx(x, y)] = static_cast<std::int16_t>(x);
                f.sy[idx(x, y)] = static_cast<std::int16_t>(y);
            }
    // Offers pixel (x, y) the seed its neighbour has found. The distance is measured afresh from
    // the pixel to that seed and not added up step by step, so errors do not pile up along the
    // way. Squared integers keep the comparison exact.
    auto relax = [&](int x, int y, int dx, int dy) {
        const int qx = x + dx, qy = y + dy;
        if (qx < 0 || qy < 0 || qx >= W || qy >= H)
            return;
        const std::size_t q = idx(qx, qy), p = idx(x, y);
        if (f.sx[q] < 0)
            return;
        const int ex = x - f.sx[q], ey = y - f.sy[q];
        const std::int32_t d = ex * ex + ey * ey;
        // The strict comparison keeps the first seed found when two are equally far.
        if (d < d2[p]) {
            d2[p] = d;
            f.sx[p] = f.sx[q];
            f.sy[p] = f.sy[q];
        }
    };
    // The first pass carries seeds downward, with a sweep each way along the row so that they also
    // spread left and right. The second pass does the same upward. With one pass alone, pixels
    // above a seed would not learn of it.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            relax(x, y, -1, 0);
            relax(x, y, -1, -1);
            relax(x, y, 0, -1);
            relax(x, y, 1, -1);
        }
        for (int x = W - 1; x >= 0; --x)
            relax(x, y, 1, 0);
    }
    for (int y = H - 1; y >= 0; --y) {
        for (int x = W - 1; x >= 0; --x) {
            relax(x, y, 1, 0);
            relax(x, y, 1, 1);
            relax(x, y, 0, 1);
            relax(x, y, -1, 1);
        }
        for (int x = 0; x < W; ++x)
            relax(x, y, -1, 0);
    }
    f.dist.resize(n);
    // Without any seed the distance is a huge number, so tests such as "closer than 6" simply
    // fail.
    for (std::size_t i = 0; i < n; ++i)
        f.dist[i] = f.sx[i] < 0 ? 1e9f : std::sqrt(static_cast<float>(d2[i]));
    return f;
}

// Where every pixel lies against the air: distances, and the outward normal of the ground at the
// nearest air pixel, from the slope of a blurred copy of the ground.
Field survey(const Island& is)
{
    Field f;
    const std::size_t n = static_cast<std::size_t>(W) * H;
    // Sky, sea and cave air all count as air here; which of them is nearest is sorted out later
    // through the hollow mask.
    const Nearest all = nearest([&](std::size_t p) { return !is.solid[p]; });
    f.dist = all.dist;

    std::vector<float> b(n), t(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = is.solid[i] ? 1.f : 0.f;
    // Each pass averages 7 pixels along the row into t and then 7 along the column back into b,
    // which equals a 7 x 7 average at far less cost. The blur turns the hard 0 to 1 step at the
    // edge into a slope with a readable direction.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float s = 0;
                for (int k = -3; k <= 3; ++k)
                    s += b[idx(std::clamp(x + k, 0, W - 1), y)];
                t[idx(x, y)] = s / 7;
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float s = 0;
                for (int k = -3; k <= 3; ++k)
                    s += t[idx(x, std::clamp(y + k, 0, H - 1))];
                b[idx(x, y)] = s / 7;
            }
    }
    f.nx.assign(n, 0);
    f.ny.assign(n, -1);
    f.zone.assign(n, Zone::Top);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t p = idx(x, y);
            if (!is.solid[p] || all.sx[p] < 0)
                continue;
            const int ax = all.sx[p], ay = all.sy[p];
            // The blurred ground gets denser toward the rock, so this slope points into it and is
            // negated below to point outward. Flat ground gives gx = 0 and gy > 0, hence the
            // normal (0, -1), straight up on screen.
            float gx = b[idx(std::min(ax + 1, W - 1), ay)] - b[idx(std::max(ax - 1, 0), ay)];
            float gy = b[idx(ax, std::min(ay + 1, H - 1))] - b[idx(ax, std::max(ay - 1, 0))];
            float len = std::hypot(gx, gy);
            // Where the ground is equally dense on opposite sides, as in a narrow gap, the slope
            // vanishes. The direction from the air pixel to this one stands in, and the lower
            // limit on len rules out a division by zero.
            if (len < 1e-4f) {
                gx = static_cast<float>(x - ax);
                gy = static_cast<float>(y - ay);
                len = std::max(1e-4f, std::hypot(gx, gy));
            }
            f.nx[p] = -gx / len;
            f.ny[p] = -gy / len;
            // The hollow is tested before the slope, so the cave's floor does not become Top and
            // gets neither sand nor grass. Elsewhere -0.55 puts the limit at a slope of about 57
            // degrees: flatter ground is Top, while steeper ground and undersides are Face.
            if (is.hollow[idx(ax, ay)])
                f.zone[p] = Zone::Cave;
            else
                f.zone[p] = f.ny[p] < -0.55f ? Zone::Top : Zone::Face;
        }
    return f;
}

// Layers of sediment, gently tilted and warped, each 7 to 24 px thick.
const std::vector<double>& layer_tops()
{
    // Built once. Each top lies 7 to 24 below the last, so the list is ascending, which the binary
    // search in earth needs. It starts above the map and ends below it to leave room for tilt and
    // warp.
    static const std::vector<double> tops = [] {
        std::vector<double> t{-60};
        for (int k = 0; t.back() < H + 80; ++k)
            t.push_back(t.back() + 7 + static_cast<double>(hash3(k, 0, 56) % 18u));
        return t;
    }();
    return tops;
}

// The earth inside: warm layers, the lower ones darker, so craters open onto a cross-section.
Color earth(int x, int y)
{
    // l is the depth measured across the layers. The 0.05 tilts them: 100 px further right, the
    // same layer lies 5 px higher.
    const double l = y + 0.05 * x + 16.0 * fractal(x / 190.0, y / 140.0, 2, 52);
    const auto& tops = layer_tops();
    const auto it = std::upper_bound(tops.begin(), tops.end(), l);
    const int band = static_cast<int>(it - tops.begin());
    const bool bottom_row = it != tops.end() && *it - l < 1.0;
    // The tone is taken from the layer's middle and not from the pixel's own depth, so a layer
    // keeps one base colour along its whole length.
    const double mid = it != tops.end() && it != tops.begin() ? (*it + *(it - 1)) / 2 : l;
    const std::uint32_t hb = hash3(band, 1, 57);
    // Depth alone runs from 0 at 330 to 1 at 810, and each layer's hash shifts it by -0.3 to just
    // under 0.3. A layer with its middle at 570 starts at 0.5 and can end up in any of the three
    // tiers, which mixes light and dark layers.
    const double dark = std::clamp((mid - 330) / 480.0, 0.0, 1.0) + ((hb >> 8) % 100u) / 100.0 * 0.6 - 0.3;
    const int tier = dark < 0.3 ? 0 : (dark < 0.68 ? 1 : 2);
    static const Color primary[3] = {pal::clay, pal::brown, pal::dark_brown};
    Color c = primary[tier];
    if (tier == 0 && (hb % 10u) == 9)
        c = pal::orange_brown;
    // The last row of a layer goes one step darker to draw the seam, with gaps where the noise is
    // low.
    if (bottom_row && noise(x / 21.0, y / 21.0, 0, 53) > -0.2)
        c = c == pal::orange_brown ? pal::clay : (c == pal::clay ? pal::brown : (c == pal::brown ? pal::dark_brown : pal::ink));
    // Pebbles: a lit grain with its shadow under it.
    const int cx = x / 5, cy = y / 5;
    const std::uint32_t hc = hash3(cx, cy, 54);
    // One cell in 23 holds a grain. Its offset is at most 3 in a 5 px cell, so the 2 x 2 grain
    // fits inside, and a pixel need only look at its own cell.
    if ((hc % 23u) == 0) {
        const int px = cx * 5 + static_cast<int>((hc >> 8) % 4u), py = cy * 5 + static_cast<int>((hc >> 12) % 4u);
        const Color light = tier == 0 ? pal::sand : (tier == 1 ? pal::clay : pal::brown);
        const Color shade = tier == 2 ? pal::ink : pal::dark_brown;
        if ((x == px && y == py) || (x == px + 1 && y == py) || (x == px && y == py + 1))
            c = light;
        else if (x == px + 1 && y == py + 1)
            c = shade;
    }
    return c;
}

// Paints only on ground and leaves the masks alone, so a stone that reaches an edge is cut off
// there. squash widens it: at 1.5 it is half as wide again as it would be at 1.
void draw_stone(Canvas& c, const Island& is, double cx, double cy, double r, double squash, std::uint32_t seed)
{
    const double p1 = seed * 1.7, p2 = seed * 0.61;
    const int reach = static_cast<int>(r * 1.3 * std::max(1.0, squash)) + 2;
    for (int y = static_cast<int>(cy) - reach; y <= cy + reach; ++y)
        for (int x = static_cast<int>(cx) - reach; x <= cx + reach; ++x) {
            if (!c.in(x, y) || !is.solid[idx(x, y)])
                continue;
            const double u = (x + 0.5 - cx) / squash, v = y + 0.5 - cy;
            const double a = std::atan2(v, u), q = std::hypot(u, v);
            double rr = r * (1 + 0.15 * std::sin(3 * a + p1) + 0.08 * std::sin(5 * a + p2));
            // Below the middle, the limit on rr keeps v at no more than 0.72 r. A stone of radius
            // 10 thus ends 7.2 px under its centre. The 0.2 stops the division from blowing up
            // near the horizontal.
            if (v > 0)
                rr = std::min(rr, r * 0.72 / std::max(0.2, std::sin(a))); // sits on a flatter base
            if (q > rr)
                continue;
            // Falls toward the upper left and rises toward the lower right, so light comes from
            // the upper left as it does on the rock faces.
            const double k = (u + v) / r;
            Color col = pal::grey;
            if (q > rr - 1.2)
                col = pal::slate;
            else if (k < -0.5 && q > rr * 0.35)
                col = pal::grey_light;
            else if (k > 0.3)
                col = pal::grey_dark;
            c.at(x, y) = col;
        }
}

void draw_plank(Canvas& c, const Island& is, double cx, double cy, double len, double angle, std::uint32_t seed)
{
    const double ca = std::cos(angle), sa = std::sin(angle), half_t = 4.5;
    const int reach = static_cast<int>(len / 2 + 6);
    for (int y = static_cast<int>(cy) - reach; y <= cy + reach; ++y)
        for (int x = static_cast<int>(cx) - reach; x <= cx + reach; ++x) {
            if (!c.in(x, y) || !is.solid[idx(x, y)])
                continue;
            // Turns the pixel into the plank's own axes, a along it and b across it, so the tests
            // for ends, edges and grain need no angle.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double a = dx * ca + dy * sa, b = -dx * sa + dy * ca;
            // One end sawn straight, the other splintered.
            const double jag = a > 0 ? 3.0 * std::abs(std::sin(b * 1.9 + seed)) : 0.0;
            const double end = len / 2 - jag;
            if (std::abs(b) > half_t || std::abs(a) > end)
                continue;
            Color col = pal::clay;
            if (std::abs(b) > half_t - 1 || std::abs(a) > end - 1)
                col = pal::dark_brown;
            else if (b < -half_t + 2)
                col = pal::orange_brown;
            else if (b > half_t - 2)
                col = pal::brown;
            else if ((hash3(static_cast<int>(a / 5), static_cast<int>(std::floor(b)), seed) & 3u) == 0)
                col = pal::brown; // grain
            c.at(x, y) = col;
        }
    // Nails near both ends.
    for (double a : {-len / 2 + 4, len / 2 - 7}) {
        // The nail at the splintered end sits 7 px in and not 4, as the splinters can take up to 3
        // px off that end.
        const int nx = static_cast<int>(cx + a * ca), ny = static_cast<int>(cy + a * sa);
        if (c.in(nx, ny) && is.solid[idx(nx, ny)]) {
            c.at(nx, ny) = pal::grey_light;
            c.paint(nx + 1, ny, pal::grey_dark);
        }
    }
}

// The survey the game relies on; a broken shape stops the build here rather than in a match.
void check_terrain(const Canvas& c, const Island& is)
{
    // Reads the finished canvas and not the mask, so grass, flowers and creepers count as ground
    // here.
    auto solid = [&](int x, int y) { return c.at(x, y).a > 127; };
    auto fail = [](const std::string& why) { throw std::logic_error("map.png: " + why); };
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < W; ++x)
            if (c.at(x, y).a != 0)
                fail("ground above y = 50 at x " + std::to_string(x));
    // A column without ground keeps H, which the sea-level test below rejects along with ground
    // that is too low.
    std::vector<int> top(W, H);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            if (solid(x, y)) {
                top[static_cast<std::size_t>(x)] = y;
                break;
            }
    for (int x = kBandLeft; x <= kBandRight; ++x) {
        const int t = top[static_cast<std::size_t>(x)];
        if (t >= kSea - 40)
            fail("no ground above the sea at x " + std::to_string(x));
        // The limit is 50 + 33 + 10 = 93, which leaves room for the tallest crew member under the
        // drop height plus 10 px.
        if (t < 50 + kTallest + 10)
            fail("ground too close to the drop height at x " + std::to_string(x));
    }
    // Compares columns 24 px apart, so a rise of 24 passes and 25 fails. Small steps such as a
    // grass tuft do not count as a slope by themselves.
    for (int x = kBandLeft; x + 24 <= kBandRight; ++x)
        if (std::abs(top[static_cast<std::size_t>(x + 24)] - top[static_cast<std::size_t>(x)]) > 24)
            fail("slope steeper than 45 degrees at x " + std::to_string(x));
    for (int s : kStarts) {
        const auto [lo, hi] = std::minmax_element(top.begin() + s, top.begin() + s + kWidest);
        // The tolerance of 5 px also has to absorb the tufts, which make_map holds to 2 px on the
        // ledges for this reason.
        if (*hi - *lo > 5)
            fail("the start ledge at x " + std::to_string(s) + " is not flat");
    }
    // Steep shores: open sea beyond the island's ends.
    for (int x : {0, 10, 20, 1480, 1500, 1530})
        if (top[static_cast<std::size_t>(x)] < kSea - 40)
            fail("land where the sea should be at x " + std::to_string(x));
    // An overhang: ground, air, ground again in one column near the right shore.
    bool overhang = false;
    // Counts the changes between ground and air going down a column. Sky, lip, gap and cliff foot
    // make three, and one such column is enough.
    for (int x = kBandRight; x < W && !overhang; ++x) {
        int changes = 0;
        for (int y = 51; y < kSea; ++y)
            changes += solid(x, y) != solid(x, y - 1);
        overhang = changes >= 3;
    }
    if (!overhang)
        fail("no overhang");
    // The hollow stays open so the cave wall shows (a few creepers may hang into it).
    std::size_t hollow = 0, open = 0;
    for (std::size_t p = 0; p < is.hollow.size(); ++p)
        if (is.hollow[p]) {
            ++hollow;
            open += c.px[p].a == 0;
        }
    // Whole-number form of "at least 90 percent open": a hollow of 12000 px needs 10800 clear
    // ones. Creepers use up part of the remaining tenth.
    if (hollow < 10000 || open * 10 < hollow * 9)
        fail("the cave hollow is too small or filled in");
}

// The rocks standing in the sea at both ends are bare rock all over.
bool sea_rock(int x, int y) { return y > 770 && (x < 75 || x > 1400); }

// Draws a character grid on a canvas, only where the canvas is already painted.
void stamp(Canvas& c, int x0, int y0, const std::vector<std::string>& rows, const std::map<char, Color>& key,
           bool anywhere = false)
{
    // Characters missing from the key, such as the dot, are left as they are, so a grid can have
    // any outline. The rows may differ in length.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t q = 0; q < rows[r].size(); ++q) {
            const auto it = key.find(rows[r][q]);
            if (it == key.end())
                continue;
            const int x = x0 + static_cast<int>(q), y = y0 + static_cast<int>(r);
            if (anywhere)
                c.set(x, y, it->second);
            else
                c.paint(x, y, it->second);
        }
}

} // namespace

// Each step paints over the one before: materials, buried things, rims, grass, then creepers. The
// masks are not changed, so later steps still test the built shape even where tufts or creepers
// have been drawn into the air.
void make_map(const Context& ctx)
{
    const Island& is = island();
    const Field f = survey(is);
    Canvas c(W, H);
    std::mt19937& rng = ctx.rng;

    std::vector<int> top(W, H);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            if (is.solid[idx(x, y)]) {
                top[static_cast<std::size_t>(x)] = y;
                break;
            }

    // Is 1 at a point 6 px below the lantern's cap and falls in a straight line to 0 at 70 px;
    // height counts 1.2 times. A pixel 35 px to the side gets 0.5, enough for the warmest of the
    // three rim tones.
    auto lantern_light = [&](int x, int y) {
        double best = 0;
        for (const Lantern& l : is.lanterns)
            best = std::max(best, 1 - std::hypot(x - l.x, (y - l.y - 6) * 1.2) / 70.0);
        return best;
    };

    // Materials.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t p = idx(x, y);
            if (!is.solid[p])
                continue;
            const double d = f.dist[p];
            const bool bare = sea_rock(x, y);
            const Zone z = bare ? Zone::Face : f.zone[p];
            Color col = earth(x, y);
            if (z == Zone::Top) {
                // Sand over clay over the earth, each band a little ragged.
                const double sand = 13 + 6 * fractal(x / 53.0, 0.3, 2, 61);
                const double clay = sand + 11 + 4 * fractal(x / 41.0, 1.3, 2, 67);
                // With the noise at zero, sand reaches 13 px deep, a dithered seam runs from there
                // to 16, and clay lasts to 24 with its last 3 px dithered into brown. Deeper
                // ground keeps its earth colour.
                if (d < sand) {
                    col = d < 4 + 2 * noise(x / 9.0, 0.7, 0, 62) ? pal::sand_light : pal::sand;
                    if ((hash3(x / 2, y / 2, 63) % 37u) == 0)
                        col = pal::clay;
                } else if (d < sand + 3) {
                    col = dither(pal::sand, pal::clay, (d - sand) / 3, x, y);
                } else if (d < clay) {
                    col = d > clay - 3 ? dither(pal::clay, pal::brown, (d - clay + 3) / 3, x, y) : pal::clay;
                    if ((hash3(x / 2, y / 2, 68) % 29u) == 0)
                        col = pal::sand;
                }
            }
            if (z == Zone::Face && (d < 40 || bare)) {
                // Rock: whole stones of a jittered grid, each kept if its middle lies near the face.
                const Cell cell = voronoi(x + 0.5, y + 0.5, 13, 65, 1.5);
                // The stone's own centre decides whether it is kept, so its pixels agree and no
                // stone is cut in half by the depth limit. The centre can lie off the map, hence
                // the clamp, or in the air, where its depth counts as 0.
                const int sx = std::clamp(static_cast<int>(cell.sx), 0, W - 1);
                const int sy = std::clamp(static_cast<int>(cell.sy), 0, H - 1);
                const double ds = is.solid[idx(sx, sy)] ? f.dist[idx(sx, sy)] : 0.0;
                const double depth = 15 + 8 * fractal(sx / 40.0, sy / 40.0, 2, 64);
                if (ds < depth || bare) {
                    // How far the face turns to a light from the upper left: 0.75 for a wall
                    // facing left, -0.75 for one facing right and -0.65 for an underside.
                    const double lit = -(f.nx[p] * 0.75 + f.ny[p] * 0.65);
                    const bool bright = lit > 0.1 && (cell.id % 5u) != 0;
                    const double ux = x + 0.5 - cell.sx, uy = y + 0.5 - cell.sy;
                    // The two nearest centres are almost equally far along the border between two
                    // stones, which makes this the joint.
                    if (cell.d2 - cell.d1 < 1.5)
                        col = bright ? pal::slate : pal::navy;
                    else if (ux + uy < -5.5)
                        col = bright ? pal::grey_light : pal::grey;
                    else if (ux + uy > 3.5)
                        col = bright ? pal::grey_dark : pal::slate;
                    else
                        col = bright ? pal::grey : pal::grey_dark;
                }
            } else if (z == Zone::Cave && d < 6) {
                const double light = lantern_light(x, y);
                const Cell cell = voronoi(x + 0.5, y + 0.5, 9, 66, 1.2);
                const bool crack = cell.d2 - cell.d1 < 1.3;
                if (light > 0.45)
                    col = crack ? pal::brown : (d < 2.5 ? pal::orange_brown : pal::clay);
                else if (light > 0.15)
                    col = crack ? pal::dark_brown : (d < 2.5 ? pal::clay : pal::brown);
                else
                    col = crack ? pal::navy : (d < 2.5 ? pal::grey_dark : pal::slate);
            }
            c.at(x, y) = col;
        }

    // Stones and planks buried here and there (kept out of the topsoil and the cave rim).
    auto buried = [&](double x, double y, double r) {
        // Tests twelve points on a circle, 30 degrees apart. Each must be ground at least 7 px
        // from any air, which keeps finds out of the cave's 6 px rim. The centre must also lie
        // more than 10 px below the top line.
        for (int k = 0; k < 12; ++k) {
            const double a = k * kPi / 6;
            const int px = static_cast<int>(x + r * std::cos(a)), py = static_cast<int>(y + r * std::sin(a));
            if (px < 0 || py < 0 || px >= W || py >= H)
                return false;
            const std::size_t q = idx(px, py);
            if (!is.solid[q] || f.dist[q] < 7)
                return false;
        }
        return y > top[static_cast<std::size_t>(std::clamp(static_cast<int>(x), 0, W - 1))] + 10;
    };
    // The first six stones placed are the large ones, while few others are in the way. Random
    // spots often fail the test, so the cap on tries ends the loop even if fewer than 22 fit.
    for (int placed = 0, tries = 0; placed < 22 && tries < 4000; ++tries) {
        const double x = uniform(rng, 60, 1420), y = uniform(rng, 200, 850);
        const double r = placed < 6 ? uniform(rng, 9, 15) : uniform(rng, 3.5, 8);
        if (!buried(x, y, r * 1.4 + 2))
            continue;
        draw_stone(c, is, x, y, r, uniform(rng, 1.1, 1.5), rng() % 1000u);
        ++placed;
    }
    struct Plank {
        double x, y, len, angle;
    };
    const std::array<Plank, 6> planks{Plank{578, 490, 64, 0.12}, Plank{642, 506, 48, -0.42}, Plank{230, 560, 58, 0.3},
                                      Plank{860, 420, 70, -0.6},  Plank{1270, 300, 52, 0.08}, Plank{470, 640, 80, 0.2}};
    for (std::size_t i = 0; i < planks.size(); ++i)
        draw_plank(c, is, planks[i].x, planks[i].y, planks[i].len, planks[i].angle, static_cast<std::uint32_t>(i + 7));

    // Rims: a dark line round every edge and a light line inside it where the light falls.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t p = idx(x, y);
            if (!is.solid[p])
                continue;
            const double d = f.dist[p];
            const Zone z = sea_rock(x, y) ? Zone::Face : f.zone[p];
            const double lit = -(f.nx[p] * 0.75 + f.ny[p] * 0.65);
            // 1.01 picks ground with air directly beside, above or below it; a corner contact is
            // 1.41 away and belongs to the second line. That keeps the outline one pixel thin. It
            // comes after stones and planks so that they cannot break it.
            if (d < 1.01) {
                c.at(x, y) = z == Zone::Cave ? (lantern_light(x, y) > 0.3 ? pal::brown : pal::ink)
                                             : (z == Zone::Face ? pal::slate : pal::dark_brown);
                // Only for faces that point clearly down, and not in the first rows under the top
                // line, so thin ledges keep their normal outline above.
                if (z == Zone::Face && y > top[static_cast<std::size_t>(x)] + 2 && f.ny[p] > 0.4)
                    c.at(x, y) = pal::navy; // undersides
            } else if (d < 2.01 && z == Zone::Face && lit > 0.45) {
                c.at(x, y) = pal::grey_light;
            } else if (d < 2.01 && z == Zone::Face && lit < -0.35) {
                c.at(x, y) = pal::slate;
            }
        }

    // Grass on the top line: a dark edge, a bright lip, a mid band with ragged drips, and tufts.
    for (int x = 0; x < W; ++x) {
        const int t = top[static_cast<std::size_t>(x)];
        // Also skips columns without ground, whose top is H. This must come before idx(x, t),
        // which would point past the last row.
        if (t >= kSea - 20)
            continue;
        const std::size_t p = idx(x, t);
        if (f.zone[p] != Zone::Top)
            continue;
        // Gives 3 to 5 px, and 3 more in about one of five groups of three columns, so long drips
        // come a few columns wide.
        const int drip = 3 + static_cast<int>(hash3(x, 0, 71) % 3u) + ((hash3(x / 3, 1, 72) % 5u) == 0 ? 3 : 0);
        for (int k = 0; k < drip + 1; ++k) {
            const int y = t + k;
            // Stops at the underside of a thin ledge, so the grass does not hang into the air
            // below it.
            if (y >= H || !is.solid[idx(x, y)])
                break;
            Color col = pal::green;
            if (k == 0)
                col = pal::green_dark;
            else if (k == 1)
                col = f.nx[p] < 0.35f ? pal::green_light : pal::green;
            else if (k >= drip - 1)
                col = pal::green_dark;
            c.at(x, y) = col;
        }
    }
    // Tufts, in clusters, short on the start ledges so standing there stays level.
    auto on_start = [&](int x) {
        for (int s : kStarts)
            if (x >= s - 6 && x <= s + kWidest + 6)
                return true;
        return false;
    };
    for (int x = 1; x < W - 1; ++x) {
        const int t = top[static_cast<std::size_t>(x)];
        if (t >= kSea - 20 || f.zone[idx(x, t)] != Zone::Top)
            continue;
        const double cluster = noise(x / 13.0, 4.4, 0, 73);
        const std::uint32_t hsh = hash3(x, 2, 74);
        if (cluster < 0.05 || (hsh & 3u) == 0)
            continue;
        // A cluster value of 0.5 gives 1 + 3 and perhaps 1 more, so 4 or 5 px. The cap is 2 on the
        // start ledges and 5 elsewhere.
        int height = 1 + static_cast<int>(cluster * 6) + static_cast<int>(hsh % 2u);
        if (on_start(x))
            height = std::min(height, 2);
        height = std::min(height, 5);
        const int lean = (hsh >> 4) % 3u == 0 ? -1 : ((hsh >> 4) % 3u == 1 ? 1 : 0);
        for (int k = 1; k <= height; ++k) {
            const int bx = x + (k > 2 ? lean : 0), by = t - k;
            Color col = k == height ? (lean < 0 ? pal::green_light : pal::green) : pal::green;
            if (k == 1)
                col = pal::green_dark;
            // check_terrain refuses any paint above y 50, so blades that would reach there are
            // cut.
            if (by >= 50)
                c.set(bx, by, col);
        }
        // A rare flower on a tall tuft.
        if (height >= 4 && (hsh >> 9) % 9u == 0 && !on_start(x))
            c.set(x + (height > 2 ? lean : 0), t - height - 1, (hsh >> 13) % 2u ? pal::yellow : pal::pink);
    }

    // Roots and creepers hanging under the shore lips and from the cave roof.
    for (int x = 0; x < W; ++x) {
        // Leaves three stretches for creepers: the shores on both sides, the cave, and the columns
        // around the sea arch.
        if (x > 130 && x < 1336 && !(x > kCaveX && x < kCaveX + is.cave_w) && !(x > 440 && x < 780))
            continue;
        for (int y = 60; y < kSea - 10; ++y) {
            const std::size_t p = idx(x, y);
            // Looks for ground with air right below it, so one column can yield several places: a
            // lip, the cave roof and the arch.
            if (!is.solid[p] || is.solid[idx(x, y + 1)])
                continue;
            const bool in_cave = is.hollow[idx(x, y + 1)];
            if (!in_cave && y <= top[static_cast<std::size_t>(x)] + 3)
                continue;
            const std::uint32_t hsh = hash3(x, y, 81);
            if (hsh % 5u != 0)
                continue;
            // 2 to 7 px in the cave and 2 to 15 outside. The shorter ones help keep the hollow
            // open enough for check_terrain.
            const int len = 2 + static_cast<int>((hsh >> 8) % (in_cave ? 6u : 14u));
            for (int k = 1; k <= len; ++k) {
                const int yy = y + k;
                const std::size_t q = idx(x, yy);
                // A creeper ends where it meets ground, and in the cave also where the hollow
                // ends, so it does not draw over rock.
                if (is.solid[q])
                    break;
                if (in_cave && !is.hollow[q])
                    break;
                c.set(x, yy, k == len ? pal::green_light : (k % 3 == 0 ? pal::green_dark : pal::green));
            }
        }
    }

    // Runs before the save, so a refused shape throws and no picture is written by this call.
    check_terrain(c, is);
    save(c, ctx);
}

// Works in picture coordinates, where (0, 0) is the world's (kCaveX, kCaveY). Wall first, then
// moss, furniture and lanterns, each drawn over the last.
void make_cave(const Context& ctx)
{
    const Island& is = island();
    const int cw = is.cave_w, ch = is.cave_h;
    Canvas c(cw, ch);
    std::mt19937& rng = ctx.rng;
    auto hollow = [&](int x, int y) {
        const int wx = kCaveX + x, wy = kCaveY + y;
        return wx >= 0 && wy >= 0 && wx < W && wy < H && is.hollow[idx(wx, wy)];
    };

    // How far each pixel lies inside the hollow (the wall darkens toward the rock around it), and
    // the wall's extent: the hollow and a margin the terrain's rim hides.
    std::vector<float> inside(static_cast<std::size_t>(cw) * ch, 0.f);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            // A signed distance to the hollow's edge, positive inside and negative outside, found
            // by searching 14 px each way and capped there. Nothing gets 0: the pixels on either
            // side of the edge get 1 and -1.
            float best = 14.f;
            const bool in = hollow(x, y);
            for (int dy = -14; dy <= 14; ++dy)
                for (int dx = -14; dx <= 14; ++dx)
                    if (hollow(x + dx, y + dy) != in)
                        best = std::min(best, static_cast<float>(std::hypot(dx, dy)));
            inside[static_cast<std::size_t>(y) * cw + x] = in ? best : -best;
        }
    auto depth_in = [&](int x, int y) { return inside[static_cast<std::size_t>(y) * cw + x]; };

    auto lantern_light = [&](int x, int y) {
        double best = 0;
        for (const Lantern& l : is.lanterns) {
            const double r = std::hypot(kCaveX + x - l.x, (kCaveY + y - l.y - 7) * 1.15);
            best = std::max(best, std::pow(std::max(0.0, 1 - r / 54.0), 1.3));
        }
        return best;
    };
    // The rock's relief: ridged noise, so light can catch the upper-left of every bulge.
    auto relief = [&](double x, double y) {
        const double n = 1 - std::abs(fractal(x / 26.0, y / 19.0, 3, 93));
        return n * n + 0.35 * fractal(x / 7.0, y / 7.0, 2, 94);
    };

    const std::vector<Color> cool{pal::ink, pal::navy, pal::slate, pal::grey_dark};
    const std::vector<Color> warm{pal::ink, pal::dark_brown, pal::brown, pal::clay, pal::orange_brown};
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const double e = depth_in(x, y);
            // Leaves the canvas clear more than 7 px outside the hollow. The rest overlaps the
            // terrain's rim, so no gap shows along the edge.
            if (e < -7)
                continue;
            const double wx = x + 2.5 * noise(x / 9.0, y / 9.0, 0, 95), wy = y + 2.5 * noise(x / 9.0, y / 9.0, 3, 95);
            const Cell cell = voronoi(wx, wy, 23, 96, 1.35);
            const double slope = relief(x - 1, y - 1) - relief(x + 1, y + 1);
            const double lamp = lantern_light(x, y);
            // Light: a little ambient, the lanterns, less near the rim where the rock closes in.
            double level = 1.2 + lamp * 5.0 - std::max(0.0, (8 - std::max(e, 0.0)) / 8.0) * 1.1;
            level += slope > 0.10 ? 0.9 : (slope < -0.10 ? -0.9 : 0.0);
            // Joints end up in the darkest tone even beside a lantern: 0.4 plus the dither, at
            // most about 0.23, still rounds down to 0.
            if (cell.d2 - cell.d1 < 1.7)
                level = std::min(level, 0.4);
            else if (cell.d2 - cell.d1 < 3.2 && (x - cell.sx) + (y - cell.sy) > 0)
                level -= 0.8; // the shadowed side of each slab's edge
            else if (cell.d2 - cell.d1 < 3.2)
                level += 0.5;
            level += (bayer(x, y) - 0.5) * 0.5;
            // The dither shifts the limit by up to 0.04 either way, so warm and cool rock mix
            // along the edge of the lamplight instead of meeting at a hard line.
            const bool lit = lamp > 0.06 + (bayer(x + 1, y) - 0.5) * 0.08;
            const auto& tones = lit ? warm : cool;
            // level counts tones from dark to light. Deep inside without lamp or relief, 1.2 gives
            // navy; with lamp at 0.5 it is 3.7 and gives clay. Values past either end are held at
            // the first or last tone.
            const int i = std::clamp(static_cast<int>(std::floor(level)), 0, static_cast<int>(tones.size()) - 1);
            c.at(x, y) = tones[static_cast<std::size_t>(i)];
        }

    // Moss on the tops of the slabs, in patches; a few glowing tufts light their own corner.
    std::vector<std::pair<int, int>> glows;
    // Spots lie in the lower half, at least 12 px from the sides. uniform_int needs its upper
    // bound not below the lower, so the cave picture must be at least 24 px wide and 28 px high.
    for (int k = 0; k < 5; ++k)
        glows.emplace_back(uniform_int(rng, 12, cw - 12), uniform_int(rng, ch / 2, ch - 14));
    for (int y = 1; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (c.at(x, y).a == 0 || depth_in(x, y) < -2)
                continue;
            // Must use the same warp, cell size and seeds as the wall above; otherwise the moss
            // would not follow the slabs drawn there.
            const double wx = x + 2.5 * noise(x / 9.0, y / 9.0, 0, 95), wy = y + 2.5 * noise(x / 9.0, y / 9.0, 3, 95);
            const Cell cell = voronoi(wx, wy, 23, 96, 1.35);
            const double up = y - cell.sy;
            const double patch = fractal(x / 17.0, y / 13.0, 2, 97);
            const bool edge = cell.d2 - cell.d1 > 1.7 && cell.d2 - cell.d1 < 4.5 + patch * 4;
            double glow = 0;
            // Is 1 on the spot and fades to 0 at 26 px. Where it exceeds 0.55 the plain rock turns
            // green by dither, about half the pixels at 0.75, while ink joints stay dark.
            for (const auto& [gx, gy] : glows)
                glow = std::max(glow, 1 - std::hypot(x - gx, y - gy) / 26.0);
            if (edge && up < -4 && patch > 0.05) {
                const double lamp = lantern_light(x, y);
                const bool bright = lamp > 0.3 || glow > 0.45;
                c.at(x, y) = (cell.d2 - cell.d1 > 3.4) ? (bright ? pal::green : pal::green_dark)
                                                      : (bright ? pal::green_light : pal::green);
            } else if (glow > 0.55 && bayer(x, y) < (glow - 0.55) * 2.5 && c.at(x, y) != pal::ink) {
                c.at(x, y) = pal::green_dark; // the moss's own faint light
            }
        }
    for (const auto& [gx, gy] : glows)
        for (int k = 0; k < 9; ++k) {
            const int x = gx + uniform_int(rng, -4, 4), y = gy + uniform_int(rng, -2, 2);
            if (c.in(x, y) && c.at(x, y).a != 0)
                c.at(x, y) = k % 3 == 0 ? pal::cyan : pal::green_light;
        }

    auto floor_at = [&](int x) {
        for (int y = ch - 1; y >= 0; --y)
            if (hollow(x, y))
                return y;
        return -1;
    };
    const std::map<char, Color> wood{{'k', pal::dark_brown}, {'o', pal::orange_brown}, {'c', pal::clay},
                                     {'b', pal::brown},      {'g', pal::grey},         {'d', pal::grey_dark},
                                     {'G', pal::gold},       {'Y', pal::yellow},       {'W', pal::white},
                                     {'r', pal::orange}};
    // A barrel and a small chest on the floor, a coin or two spilt.
    {
        const std::vector<std::string> barrel = {"..kkkkkkkk..", ".kccoccbbbk.", ".kdgggggddk.", "kcoccccbbbbk",
                                                 "kcocccccbbbk", "kcoccccbbbbk", "kdggggggdddk", "kcocccccbbbk",
                                                 "kcoccccbbbbk", "kcocccccbbbk", ".kdgggggddk.", ".kccoccbbbk.",
                                                 "..kkkkkkkk.."};
        // The floor is read under the barrel's middle, and the top row is set so that the last one
        // lands on the floor row: 13 rows start at fy - 12.
        const int bx = 58, fy = floor_at(bx + 6);
        stamp(c, bx, fy - static_cast<int>(barrel.size()) + 1, barrel, wood);
    }
    {
        const std::vector<std::string> chest = {"..kkkkkkkkkkkk..", ".koooooGoooocbk.", "kocccccGcccccbbk",
                                                "kkkkkkGYGkkkkkkk", "kcbbbbGYGbbbbbdk", "kcbbbbbGbbbbbbdk",
                                                "kGGGGGGGGGGGGGGk", "kcbbbbbbbbbbbbdk", "kkkkkkkkkkkkkkkk"};
        // Placed from the right edge, so the chest moves along if the hollow changes width. The
        // coins stand 2 px beyond its 16 columns.
        const int bx = cw - 96, fy = floor_at(bx + 8);
        stamp(c, bx, fy - static_cast<int>(chest.size()) + 1, chest, wood);
        stamp(c, bx + 18, fy - 1, {".GY", "GGG"}, wood);
    }

    // Lanterns on chains, and their halo on the rock.
    for (const Lantern& l : is.lanterns) {
        const int lx = l.x - kCaveX, ly = l.y - kCaveY;
        for (int y = ly - 16; y < ly + 30; ++y)
            for (int x = lx - 20; x <= lx + 20; ++x) {
                if (!c.in(x, y) || c.at(x, y).a == 0)
                    continue;
                const double r = std::hypot(x - lx, (y - ly - 6) * 1.1);
                // Full halo within 10 px, then dithered out to 15, with half the pixels lit at
                // 12.5. It lifts warm tones one step and leaves cool rock and moss alone. Chain
                // and lantern come later, so they are not recoloured.
                if (r < 10 || (r < 15 && bayer(x, y) < (15 - r) / 5.0)) {
                    Color& was = c.at(x, y);
                    if (was == pal::orange_brown)
                        was = pal::gold;
                    else if (was == pal::clay || was == pal::brown)
                        was = pal::orange_brown;
                }
            }
        // Starts 8 rows above the roof, so the chain seems to come out of the rock even where the
        // roof is uneven; paint skips rows that are still clear.
        for (int y = l.ceiling - kCaveY - 8; y < ly; ++y)
            c.paint(lx, y, (y % 3 == 0) ? pal::grey : pal::grey_dark);
        const std::vector<std::string> lantern = {"...kkk...", "..k...k..", "..kkkkk..", ".kGGGGGk.", "kGrYYYrGk",
                                                  "kGYWWWYGk", "kGYWWWYGk", "kGrYWYrGk", "kGrrYrrGk", ".kGGGGGk.",
                                                  "..kkkkk.."};
        stamp(c, lx - 4, ly - 1, lantern, wood, true);
    }
    // The terrain is open over the hollow, so a clear pixel here would let the background show
    // through the wall.
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (hollow(x, y) && c.at(x, y).a != 255)
                throw std::logic_error("cave.png leaves a hole in the hollow at (" + std::to_string(x) + ", " +
                                       std::to_string(y) + ")");
    save(c, ctx);
}

} // namespace assetgen::env
