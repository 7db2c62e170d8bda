/*
 * Turns lettering into one-bit masks, colours masks onto surfaces, and paints the wood, metal and
 * panels that the menu pictures are built from. Text is rendered large, reduced to a mask, cropped
 * to its ink and shrunk until it fits a box; the mask is then stamped, carved or made into shaded
 * title letters. Signboards and framed boards are layered from plank fills, outlines and small
 * fittings, where later layers cover earlier ones. Wood and texture draw from the caller's random
 * generator, so changing the number or order of draws changes everything painted after them.
 * Fitted text sizes are remembered between calls.
 */
#include "assetgen/areas/menus_options_kit.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace assetgen::menus_options {

namespace {

Mask crop(const Mask& m)
{
    // The bounds start inside out, so the first set pixel fixes all four, and x1 still at -1
    // afterwards means the mask is empty.
    int x0 = m.w, y0 = m.h, x1 = -1, y1 = -1;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.at(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // An empty mask becomes one blank pixel rather than 0 x 0, so fit_px can divide by the width
    // and height.
    if (x1 < 0)
        return Mask(1, 1);
    Mask out(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (m.at(x, y))
                out.set(x - x0, y - y0);
    return out;
}

// One letter per palette colour, so icons can be drawn as character grids.
const std::map<char, Color>& palette_key()
{
    // Case matters: 'g' is dark grey and 'G' grey, 'b' is brown and 'B' dark blue.
    static const std::map<char, Color> key = {
        {'K', pal::ink},        {'N', pal::navy},        {'S', pal::slate},       {'g', pal::grey_dark},
        {'G', pal::grey},       {'L', pal::grey_light},  {'W', pal::white},       {'d', pal::dark_brown},
        {'b', pal::brown},      {'c', pal::clay},        {'s', pal::sand},        {'p', pal::sand_light},
        {'o', pal::orange_brown}, {'r', pal::red},       {'R', pal::red_dark},    {'u', pal::rust},
        {'O', pal::orange},     {'y', pal::gold},        {'Y', pal::yellow},      {'e', pal::green_light},
        {'E', pal::green},      {'D', pal::green_dark},  {'t', pal::teal_dark},   {'B', pal::blue_dark},
        {'l', pal::blue},       {'C', pal::cyan},        {'M', pal::magenta},     {'P', pal::purple},
        {'q', pal::pink_dark},  {'Q', pal::pink},        {'k', pal::skin_light},  {'n', pal::skin},
    };
    return key;
}

// The 3 x 5 type of key labels; each glyph is five rows of three columns.
const std::map<char, std::vector<std::string>>& key_glyphs()
{
    // Only part of the alphabet is here. A label with another letter, such as G or O, needs its
    // glyph added first, or key_type throws.
    static const std::map<char, std::vector<std::string>> g = {
        {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
        {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
        {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
        {'H', {"#.#", "#.#", "###", "#.#", "#.#"}}, {'I', {"###", ".#.", ".#.", ".#.", "###"}},
        {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
        {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
        {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'S', {".##", "#..", ".#.", "..#", "##."}},
        {'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
        {' ', {"...", "...", "...", "...", "..."}},
    };
    return g;
}

} // namespace

Mask dilate(const Mask& m)
{
    // The result is two pixels larger each way, so source pixel (x, y) sits at (x + 1, y + 1) and
    // callers must allow for that shift. Diagonal neighbours count too: a single pixel grows to a
    // 3 x 3 block. The scan asks for positions up to two pixels outside the source, which must
    // read as unset.
    Mask out(m.w + 2, m.h + 2);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (m.at(x - 1 + dx, y - 1 + dy))
                        out.set(x, y);
    return out;
}

Mask text_line(const std::filesystem::path& font, const std::string& words, int px, double x_stretch, double ink)
{
    // Drawn eight times larger, then each target pixel takes the ink if enough of its area is inked.
    constexpr int k = 8;
    // The colour is irrelevant, since only the alpha channel is read below. The margins of the
    // rendered text are kept here; text_mask is the variant that trims them.
    const Surface big = text(font, px * k, words, pal::white);
    // Stretching narrows the source cell instead of scaling the picture: an x_stretch of 2 takes 4
    // source columns per target pixel, which doubles the width and leaves the height alone.
    const double cw = k / x_stretch, ch = k;
    const int w = static_cast<int>(std::ceil(big.width() / cw)), h = static_cast<int>(std::ceil(big.height() / ch));
    Mask m(w, h);
    for (int y = 0; y < h; ++y) {
        const int sy0 = static_cast<int>(y * ch), sy1 = std::min(big.height(), static_cast<int>((y + 1) * ch));
        for (int x = 0; x < w; ++x) {
            // With a fractional cell width the cells differ in size: at x_stretch 1.2 they cover
            // columns 0 to 5, 6 to 12 and 13 to 19. That is why the pixels are counted rather than
            // assumed to be 64.
            const int sx0 = static_cast<int>(x * cw), sx1 = std::min(big.width(), static_cast<int>((x + 1) * cw));
            long sum = 0, count = 0;
            for (int sy = sy0; sy < sy1; ++sy) {
                const std::uint8_t* row = big.row(sy);
                for (int sx = sx0; sx < sx1; ++sx, ++count)
                    sum += row[sx * 4 + 3];
            }
            // The parameter ink is the share of full coverage a pixel needs. For an 8 x 8 cell at
            // 0.5 the alpha sum must reach 0.5 * 64 * 255 = 8160, the same as 32 opaque pixels.
            // Without the count check an empty cell would pass as 0 >= 0.
            if (count > 0 && sum >= ink * count * 255)
                m.set(x, y);
        }
    }
    return m;
}

Mask text_mask(const std::filesystem::path& font, const std::string& words, int px, double x_stretch, double ink)
{
    // Cropping makes the mask's size that of the visible ink, which is what fit_px measures.
    return crop(text_line(font, words, px, x_stretch, ink));
}

int fit_px(const std::filesystem::path& font, const std::string& words, int w, int h, double x_stretch, double ink)
{
    // Labels of one family share the size of the longest, so the same fits are asked for again and again.
    static std::map<std::tuple<std::string, std::string, int, int, double, double>, int> known;
    // Every argument that affects the result must be part of the key, or one label would get
    // another's size.
    const auto key = std::make_tuple(font.string(), words, w, h, x_stretch, ink);
    if (auto it = known.find(key); it != known.end())
        return it->second;
    // Starts above the box height because cropped ink is usually lower than the nominal size. The
    // search only goes down from here, so short words are not enlarged past 1.5 times h to fill a
    // wide box.
    int px = std::max(6, h * 3 / 2);
    for (int tries = 0; tries < 40; ++tries) {
        const Mask m = text_mask(font, words, px, x_stretch, ink);
        if (m.w <= w && m.h <= h)
            return known[key] = px;
        // The tighter direction decides. At px 40, a mask 120 wide for a box of 90 gives 0.75, so
        // the next try is 40 * 0.75 + 1 = 31. The extra 1 avoids jumping below a size that would
        // fit, and the cap of px - 1 makes each try smaller until the floor of 4.
        const double shrink = std::min(static_cast<double>(w) / m.w, static_cast<double>(h) / m.h);
        px = std::max(4, std::min(px - 1, static_cast<int>(px * shrink + 1)));
    }
    // Reached when even the smallest size tried is too large, so unfitting text stops the run
    // instead of being cut off.
    throw std::logic_error("Lettering does not fit: " + words);
}

Mask fit_text(const std::filesystem::path& font, const std::string& words, int w, int h, double x_stretch, double ink)
{
    // The mask is often smaller than the box in one direction, so callers have to place it
    // themselves.
    return text_mask(font, words, fit_px(font, words, w, h, x_stretch, ink), x_stretch, ink);
}

Mask key_type(const std::string& words)
{
    const auto& glyphs = key_glyphs();
    // Each letter takes four columns, three of glyph and one of gap, and the last gap is dropped:
    // "ALT" is 11 wide. The text must not be empty, as the width would come out as -1.
    Mask m(static_cast<int>(words.size()) * 4 - 1, 5);
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto it = glyphs.find(words[i]);
        if (it == glyphs.end())
            throw std::logic_error(std::string("No key glyph for ") + words[i]);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                if (it->second[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
                    m.set(static_cast<int>(i) * 4 + x, y);
    }
    return m;
}

Surface title_letters(const Mask& m, Color light, Color face, Color edge, Color shadow, int drop)
{
    const Mask rim = dilate(m);
    // One more column and drop more rows make room for the shadow. A 20 x 10 mask with a drop of 3
    // has a 22 x 12 rim and gives a 23 x 15 surface.
    Surface out(rim.w + 1, rim.h + drop, true);
    for (int y = 0; y < rim.h; ++y)
        for (int x = 0; x < rim.w; ++x)
            if (rim.at(x, y))
                for (int d = 1; d <= drop; ++d)
                    out.set_at(x + 1, y + d, shadow);
    for (int y = 0; y < rim.h; ++y)
        for (int x = 0; x < rim.w; ++x)
            if (rim.at(x, y))
                out.set_at(x, y, edge);
    // The light colour takes the upper 11/20 of the letters: 11 of 20 rows, leaving 9 for the face
    // colour.
    const int split = m.h * 11 / 20;
    // Painted last, over shadow and rim, and shifted by one to match the margin that dilate adds.
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.at(x, y))
                out.set_at(x + 1, y + 1, y < split ? light : face);
    return out;
}

void carve(Surface& s, const Mask& m, int x, int y, Color groove, Color lip)
{
    // A lip pixel is a blank one directly below an inked one, so each stroke gets a lit lower
    // edge. The loop runs one row past the mask for letters that touch its bottom, so the lip may
    // reach row y + m.h.
    for (int j = 0; j <= m.h; ++j)
        for (int i = 0; i <= m.w; ++i)
            if (!m.at(i, j) && m.at(i, j - 1))
                put(s, x + i, y + j, lip);
    stamp(s, m, x, y, groove);
}

void stamp(Surface& s, const Mask& m, int x, int y, Color c)
{
    // Blank mask pixels leave the surface as it was, so what lies beneath shows between the
    // strokes.
    for (int j = 0; j < m.h; ++j)
        for (int i = 0; i < m.w; ++i)
            if (m.at(i, j))
                put(s, x + i, y + j, c);
}

void planks(Surface& s, int x, int y, int w, int h, int plank_h, std::mt19937& rng, const Ramp& wood)
{
    const int seed = static_cast<int>(rng() % 997);
    for (int top = 0; top < h; top += plank_h) {
        // The last plank takes whatever height is left. plank_h must be positive, or the loop
        // would not advance.
        const int ph = std::min(plank_h, h - top);
        // Planks are cut at different points of the tree: each gets its own stretch of grain.
        const double gx = static_cast<double>(rng() % 1000);
        for (int j = 0; j < ph; ++j)
            for (int i = 0; i < w; ++i) {
                Color c = wood.body;
                // The noise changes slowly along the plank and quickly across it, which draws it
                // out into long streaks. The vertical version swaps the two factors.
                const double grain = fractal((i + gx) * 0.045, (top + j) * 0.55, 3, seed);
                if (grain > 0.22)
                    c = wood.shadow;
                else if (grain < -0.38)
                    c = wood.light;
                if (j == 0)
                    c = wood.light;
                // Runs after the lit top row, so a plank one pixel high is all edge and the seam
                // stays dark whatever the grain.
                if (j == ph - 1)
                    c = wood.edge;
                else if (j == ph - 2 && grain > -0.1)
                    c = wood.shadow;
                rect(s, x + i, y + top + j, 1, 1, c);
            }
        // A knot or two, where the grain swirls.
        if (ph >= 6 && w >= 24) {
            // Gives no knot or one per plank. The size test above keeps w - 12 positive for the
            // modulo and the knot clear of both ends. Smaller planks skip these draws, so size
            // also affects the random sequence.
            const int knots = static_cast<int>(rng() % 2);
            for (int k = 0; k < knots; ++k) {
                const int kx = x + 6 + static_cast<int>(rng() % static_cast<unsigned>(w - 12));
                const int ky = y + top + ph / 2 - 1;
                rect(s, kx - 1, ky, 4, 1, wood.shadow);
                rect(s, kx, ky + 1, 2, 1, wood.edge);
                rect(s, kx - 1, ky + 2, 4, 1, wood.shadow);
            }
        }
    }
}

void planks_vertical(Surface& s, int x, int y, int w, int h, int plank_w, std::mt19937& rng, const Ramp& wood)
{
    // Draws once for the seed and once per plank; there are no knots and no shading beside the
    // seam, so it uses the generator differently from planks.
    const int seed = static_cast<int>(rng() % 997);
    for (int left = 0; left < w; left += plank_w) {
        const int pw = std::min(plank_w, w - left);
        const double gy = static_cast<double>(rng() % 1000);
        for (int i = 0; i < pw; ++i)
            for (int j = 0; j < h; ++j) {
                Color c = wood.body;
                const double grain = fractal((left + i) * 0.55, (j + gy) * 0.045, 3, seed);
                if (grain > 0.22)
                    c = wood.shadow;
                else if (grain < -0.38)
                    c = wood.light;
                if (i == 0)
                    c = wood.light;
                if (i == pw - 1)
                    c = wood.edge;
                rect(s, x + left + i, y + j, 1, 1, c);
            }
    }
}

void nail(Surface& s, int x, int y)
{
    // A 2 x 2 head lit from the upper left, like the boards.
    put(s, x, y, pal::grey_light);
    put(s, x + 1, y, pal::grey);
    put(s, x, y + 1, pal::grey);
    put(s, x + 1, y + 1, pal::navy);
}

void bolt(Surface& s, int x, int y)
{
    grid(s, x, y, {".b.", "bYy", ".yO"});
    // Rounds out the head with three brown corners; none is put at the upper left, where the light
    // falls.
    put(s, x + 2, y + 2, pal::brown);
    put(s, x, y + 2, pal::brown);
    put(s, x + 2, y, pal::brown);
}

void eye(Surface& s, int cx, int y, bool up)
{
    // Here y is the board's outermost row: the upper eye fills the four rows above it and the
    // lower eye the four rows below, five columns wide around cx.
    if (up)
        grid(s, cx - 2, y - 4, {".NNN.", "NL.GN", "NG.gN", ".NgN."});
    else
        grid(s, cx - 2, y + 1, {".NLN.", "NL.GN", "NG.gN", ".NNN."});
}

Surface signboard(int w, int h, int plank_h, std::mt19937& rng, const std::vector<int>& top_eyes,
                  const std::vector<int>& bottom_eyes, const Ramp& wood)
{
    // Eyes stick out 4 pixels above and below the boards.
    const int top = top_eyes.empty() ? 0 : 4;
    const int bottom = bottom_eyes.empty() ? 0 : 4;
    // The height h is that of the boards alone. A 100 x 40 sign with top eyes only becomes 100 x
    // 44, its boards starting at row 4, so callers must add that offset when placing lettering.
    Surface s(w, h + top + bottom, true);
    planks(s, 1, top + 1, w - 2, h - 2, plank_h, rng, wood);
    // Outline with rounded corners.
    rect(s, 2, top, w - 4, 1, wood.edge);
    rect(s, 2, top + h - 1, w - 4, 1, wood.edge);
    rect(s, 0, top + 2, 1, h - 4, wood.edge);
    rect(s, w - 1, top + 2, 1, h - 4, wood.edge);
    // The edge bars stop two pixels before the corners; these single pixels join them, leaving
    // three empty pixels outside each rounded corner.
    put(s, 1, top + 1, wood.edge);
    put(s, w - 2, top + 1, wood.edge);
    put(s, 1, top + h - 2, wood.edge);
    put(s, w - 2, top + h - 2, wood.edge);
    // Light from the upper left: a lit left edge, a shaded right edge.
    rect(s, 1, top + 2, 1, h - 4, wood.light);
    rect(s, w - 2, top + 2, 1, h - 4, wood.shadow);
    for (int px = 0; px < plank_h * 64; px += plank_h) {
        // A last plank shorter than about half the full height gets no nails. With h 36 and
        // plank_h 10, the planks at 0, 10 and 20 are nailed, but at 30 the sum 40 exceeds 34 + 5
        // and the loop ends.
        if (px + plank_h > h - 2 + plank_h / 2)
            break;
        const int ny = top + 1 + px + std::max(1, plank_h / 2 - 1);
        if (ny + 1 < top + h - 2) {
            nail(s, 3, ny);
            nail(s, w - 5, ny);
        }
    }
    for (int cx : top_eyes)
        eye(s, cx, top, true);
    for (int cx : bottom_eyes)
        eye(s, cx, top + h - 1, false);
    return s;
}

Surface chain(int h)
{
    // Both kinds of link repeat every eight rows, half a period apart. Starting at -4 shows the
    // top link cut through, so lengths that are multiples of eight join without a seam. The grid
    // calls therefore reach past the top and bottom of the surface.
    Surface s(5, h, true);
    // Edge-on links first, the face-on links over them.
    for (int y = -4; y < h; y += 8)
        grid(s, 1, y + 4, {".N.", "NLN", "NGN", "NgN", "NgN", ".N."});
    for (int y = -4; y < h; y += 8)
        grid(s, 0, y, {".NNN.", "NL.GN", "NL.gN", "NG.gN", ".NNN."});
    return s;
}

Surface board(int w, int h, int frame, int band, const Ramp& field, std::mt19937& rng, plat::Rect window,
              double calm)
{
    Surface s(w, h, true);
    // Field with a soft painted texture: broad, faint patches of its lighter and darker tone, their
    // edges dithered.
    const int seed = static_cast<int>(rng() % 997);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double n = fractal(x * 0.045, y * 0.06, 3, seed);
            const bool checker = (x + y) % 2 == 0;
            Color c = field.body;
            // Raising calm moves all thresholds outward and leaves more of the plain body colour.
            // At 0, noise above 0.42 is solid light and from 0.3 to 0.42 only every other pixel
            // is, which softens the patch edge.
            if (n > 0.42 + calm || (n > 0.3 + calm && checker))
                c = field.light;
            else if (n < -0.42 - calm || (n < -0.3 - calm && checker))
                c = field.shadow;
            s.set_at(x, y, c);
        }
    // Parchment band, speckled and with a darker worn inner edge.
    const int in = frame + band;
    for (int y = frame; y < h - frame; ++y)
        for (int x = frame; x < w - frame; ++x) {
            // Skips the field inside the band, so only the ring between frame and field is painted
            // over.
            if (x >= in && x < w - in && y >= in && y < h - in)
                continue;
            const double n = noise(x * 0.5, y * 0.5, 1.7, seed);
            s.set_at(x, y, n > 0.45 ? pal::sand : pal::sand_light);
        }
    // Dark lines above and left with light ones below and right make the field look sunk into the
    // band.
    rect(s, in, in, w - 2 * in, 1, field.edge);
    rect(s, in, in, 1, h - 2 * in, field.edge);
    rect(s, in + 1, in + 1, w - 2 * in - 1, 1, field.shadow);
    rect(s, in + 1, in + 1, 1, h - 2 * in - 1, field.shadow);
    rect(s, in, h - in - 1, w - 2 * in, 1, field.light);
    rect(s, w - in - 1, in, 1, h - 2 * in, field.light);
    rect(s, frame, h - frame - 1, w - 2 * frame, 1, pal::sand);
    rect(s, w - frame - 1, frame, 1, h - 2 * frame, pal::sand);
    // Recessed window: a dark edge all round, its upper and left insides in shadow.
    if (window.w > 0) {
        // The window rectangle is in board coordinates. Its dark edge lies one pixel outside it,
        // while the shadow takes its own first row and column.
        rect(s, window.x - 1, window.y - 1, window.w + 2, 1, field.edge);
        rect(s, window.x - 1, window.y + window.h, window.w + 2, 1, field.edge);
        rect(s, window.x - 1, window.y - 1, 1, window.h + 2, field.edge);
        rect(s, window.x + window.w, window.y - 1, 1, window.h + 2, field.edge);
        rect(s, window.x, window.y, window.w, 1, field.shadow);
        rect(s, window.x, window.y, 1, window.h, field.shadow);
    }
    // Wooden frame: top and bottom rails run across, the stiles run down between them.
    planks(s, 0, 0, w, frame, frame, rng, oak);
    planks(s, 0, h - frame, w, frame, frame, rng, oak);
    // The stiles are shorter by both rails so they do not cover them. Passing frame as the plank
    // size makes each piece a single plank.
    planks_vertical(s, 0, frame, frame, h - 2 * frame, frame, rng, oak);
    planks_vertical(s, w - frame, frame, frame, h - 2 * frame, frame, rng, oak);
    rect(s, 0, 0, w, 1, pal::dark_brown);
    rect(s, 0, h - 1, w, 1, pal::dark_brown);
    rect(s, 0, 0, 1, h, pal::dark_brown);
    rect(s, w - 1, 0, 1, h, pal::dark_brown);
    rect(s, frame - 1, frame - 1, w - 2 * frame + 2, 1, pal::dark_brown);
    rect(s, frame - 1, h - frame, w - 2 * frame + 2, 1, pal::dark_brown);
    rect(s, frame - 1, frame - 1, 1, h - 2 * frame + 2, pal::dark_brown);
    rect(s, w - frame, frame - 1, 1, h - 2 * frame + 2, pal::dark_brown);
    // Brass corner plates with bolts.
    const int c = frame + 2;
    for (int corner = 0; corner < 4; ++corner) {
        const bool right = corner % 2 == 1, low = corner >= 2;
        // Set in by one pixel, so the board's dark outline stays visible around the plates.
        const int x0 = right ? w - c - 1 : 1, y0 = low ? h - c - 1 : 1;
        for (int j = 0; j < c; ++j)
            for (int i = 0; i < c; ++i) {
                // Distances are counted from the board's own corner, so one diagonal test serves
                // all four plates. With a frame of 8, c is 10: sums of 10 and 11 form the brown
                // slanted edge and larger ones are left to the wood.
                const int di = right ? c - 1 - i : i, dj = low ? c - 1 - j : j;
                if (di + dj > c + 1)
                    continue;
                Color col = pal::gold;
                if (di + dj == c + 1 || di + dj == c)
                    col = pal::brown;
                else if ((!right && i == 0) || (!low && j == 0))
                    col = pal::yellow;
                else if ((right && i == c - 1) || (low && j == c - 1))
                    col = pal::orange;
                s.set_at(x0 + i, y0 + j, col);
            }
        bolt(s, right ? w - 6 : 3, low ? h - 6 : 3);
    }
    // Protruding corners trimmed so the frame reads as a solid block.
    s.set_at(0, 0, pal::clear);
    s.set_at(w - 1, 0, pal::clear);
    s.set_at(0, h - 1, pal::clear);
    s.set_at(w - 1, h - 1, pal::clear);
    return s;
}

void grid(Surface& s, int x, int y, const std::vector<std::string>& rows) { draw_grid(s, x, y, rows, palette_key()); }

Surface from_grid(const std::vector<std::string>& rows)
{
    // The longest row sets the width, so rows may differ in length; no rows at all give a 0 x 0
    // surface.
    std::size_t w = 0;
    for (const auto& r : rows)
        w = std::max(w, r.size());
    Surface s(static_cast<int>(w), static_cast<int>(rows.size()), true);
    grid(s, 0, 0, rows);
    return s;
}

} // namespace assetgen::menus_options
