// Keyboard keys for the key-binding menu: light keycaps with their labels, seen slightly from above.
#include "assetgen/areas/menus_options_icons.hpp"

#include <algorithm>
#include <stdexcept>

namespace assetgen::menus_options {

namespace {

// Both the keycap and the empty socket use this side length, so either picture fills the same
// cell. Their outlines run from pixel 1 to pixel 26, which leaves a one pixel margin all round.
constexpr int kSize = 28;
// The key's top face, where labels go.
constexpr int kFaceX = 4, kFaceY = 3, kFaceW = 20, kFaceH = 17;

// The width comes from the first row alone, so there must be at least one row and no later row may
// be shorter than the first. Only '#' sets a pixel; other characters leave it blank.
Mask mask_of(const std::vector<std::string>& rows)
{
    Mask m(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
                m.set(x, y);
    return m;
}

// A solid arrow pointing up: a head and a stem; turned for the other directions.
Mask arrow_up()
{
    // Nine columns by ten rows. The odd width gives a one pixel tip in column 4, on the axis of
    // the three pixel stem.
    return mask_of({
        "....#....",
        "...###...",
        "..#####..",
        ".#######.",
        "#########",
        "...###...",
        "...###...",
        "...###...",
        "...###...",
        "...###...",
    });
}

// Repeats a single clockwise quarter turn, so 0 gives back a plain copy. The arrow's tip at (4, 0)
// in the 9 x 10 mask goes to (10 - 1 - 0, 4) = (9, 4), the right edge of a 10 x 9 mask: one turn
// points right, two down, three left.
Mask turned(const Mask& m, int quarter_turns)
{
    Mask out = m;
    for (int q = 0; q < quarter_turns; ++q) {
        // Width and height swap on each pass, so every turn needs a new mask and cannot be done in
        // place.
        Mask r(out.h, out.w);
        // Clockwise: (x, y) goes to (h - 1 - y, x).
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                if (out.at(x, y))
                    r.set(out.h - 1 - y, x);
        out = r;
    }
    return out;
}

// Bold 5 x 7 capitals, digits and punctuation for the character keys, shown doubled: keycap legends
// must read at a glance, more than they need the game's flourish.
const std::map<char, std::vector<std::string>>& legend_glyphs()
{
    // Every glyph must have seven rows of five columns. Lookups go through at(), so a character
    // without an entry throws instead of giving a blank key.
    static const std::map<char, std::vector<std::string>> g = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
        {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
        {',', {".....", ".....", ".....", ".....", "..##.", "..#..", ".#..."}},
        {';', {".....", "..##.", "..##.", ".....", "..##.", "..#..", ".#..."}},
        {':', {".....", "..##.", "..##.", ".....", "..##.", "..##.", "....."}},
    };
    return g;
}

// The keycap without a label.
Surface blank_key()
{
    // Paint order matters: the skirt goes down first, the face covers its middle, and the navy
    // outline comes last so no shading spills over it.
    Surface s(kSize, kSize, true);
    // Skirt: lit on the left, shaded on the right and in front.
    rect(s, 2, 2, 24, 24, pal::grey);
    rect(s, 2, 2, 24, 1, pal::grey_light);
    rect(s, 2, 2, 1, 23, pal::grey_light);
    rect(s, 25, 3, 1, 23, pal::grey_dark);
    rect(s, 3, 24, 23, 2, pal::grey_dark);
    rect(s, 3, 21, 22, 3, pal::grey);
    // Top face, slightly dished: a white rim upper left, a grey rim lower right.
    rect(s, kFaceX - 1, kFaceY - 1, kFaceW + 2, kFaceH + 2, pal::grey);
    // One pixel smaller on each side than the grey block beneath it. What stays visible of that
    // block on the right and below is the grey rim, while the next two lines cover the top and
    // left with white.
    rect(s, kFaceX, kFaceY, kFaceW, kFaceH, pal::grey_light);
    rect(s, kFaceX, kFaceY - 1, kFaceW, 1, pal::white);
    rect(s, kFaceX - 1, kFaceY, 1, kFaceH, pal::white);
    // Outline with cut corners.
    rect(s, 2, 1, 24, 1, pal::navy);
    rect(s, 2, 26, 24, 1, pal::navy);
    rect(s, 1, 2, 1, 24, pal::navy);
    rect(s, 26, 2, 1, 24, pal::navy);
    // The four outline bars stop short of the corners, leaving those pixels empty. These inner
    // pixels close the gap diagonally, so the corner looks rounded but unbroken.
    s.set_at(2, 2, pal::navy);
    s.set_at(25, 2, pal::navy);
    s.set_at(2, 25, pal::navy);
    s.set_at(25, 25, pal::navy);
    return s;
}

void label_centred(Surface& s, const Mask& m, int dy = 0)
{
    // Adding 1 before halving puts an odd spare pixel above or to the left. A doubled letter of 10
    // x 14 lands at x = 4 + 11 / 2 = 9 and y = 3 + 4 / 2 = 5, with two free rows above it and one
    // below. Nothing here trims a label larger than the face.
    stamp(s, m, kFaceX + (kFaceW - m.w + 1) / 2, kFaceY + (kFaceH - m.h + 1) / 2 + dy, pal::navy);
}

// A symbol above a small word, as on the wide keys of a keyboard.
void label_two(Surface& s, const Mask& symbol, const std::string& word)
{
    // Five letters are the most that fit: "ENTER" is 5 * 4 - 1 = 19 pixels wide on a face of 20.
    const Mask w = key_type(word);
    const int total = symbol.h + 3 + w.h;
    // Symbol, gap of three rows and word are centred as one block. For BACK that is 5 + 3 + 5 = 13
    // rows, so the symbol starts at row 5 and the word at row 13.
    const int top = kFaceY + (kFaceH - total + 1) / 2;
    stamp(s, symbol, kFaceX + (kFaceW - symbol.w + 1) / 2, top, pal::navy);
    stamp(s, w, kFaceX + (kFaceW - w.w + 1) / 2, top + symbol.h + 3, pal::navy);
}

} // namespace

std::vector<Surface> key_pictures()
{
    auto character = [](char ch) {
        Surface s = blank_key();
        const Mask m = mask_of(legend_glyphs().at(ch));
        // Halving the target coordinates makes each glyph pixel a 2 x 2 block, so 5 x 7 becomes 10
        // x 14, which still fits the 20 x 17 face.
        Mask big(m.w * 2, m.h * 2);
        for (int y = 0; y < big.h; ++y)
            for (int x = 0; x < big.w; ++x)
                if (m.at(x / 2, y / 2))
                    big.set(x, y);
        label_centred(s, big);
        return s;
    };

    // A picture's position is what ties it to its key: letters take 0 to 25, digits 26 to 35, and
    // the rest follow in the order of the pushes below. Inserting or moving one shifts every
    // picture after it.
    std::vector<Surface> keys;
    for (char c = 'A'; c <= 'Z'; ++c)
        keys.push_back(character(c));
    for (char c = '0'; c <= '9'; ++c)
        keys.push_back(character(c));
    keys.push_back(character('!'));
    keys.push_back(character(','));
    keys.push_back(character(';'));
    {
        Surface s = blank_key();
        // Words use the small 3 x 5 type of key_type, which throws for a letter it has no glyph
        // for.
        label_centred(s, key_type("ALT"));
        keys.push_back(std::move(s));
    }
    {
        Surface s = blank_key();
        label_two(s, mask_of({"..#....", ".##....", "#######", ".##....", "..#...."}), "BACK");
        keys.push_back(std::move(s));
    }
    {
        Surface s = blank_key();
        label_centred(s, key_type("CTRL"));
        keys.push_back(std::move(s));
    }
    // The colon stands apart from the other punctuation because its place in the order, index 42,
    // counts.
    keys.push_back(character(':'));
    {
        Surface s = blank_key();
        label_two(s, mask_of({"......#", "..#...#", ".##...#", "#######", ".##....", "..#...."}), "ENTER");
        keys.push_back(std::move(s));
    }
    {
        Surface s = blank_key();
        label_centred(s, key_type("ESC"));
        keys.push_back(std::move(s));
    }
    {
        Surface s = blank_key();
        label_two(s, mask_of({"...#...", "..#.#..", ".#...#.", "##...##", ".#...#.", ".#####."}), "SHIFT");
        keys.push_back(std::move(s));
    }
    {
        Surface s = blank_key();
        label_two(s, mask_of({"#.......#", "#.......#", "#########"}), "SPACE");
        keys.push_back(std::move(s));
    }
    {
        Surface s = blank_key();
        label_two(s, mask_of({"...#..#", "...##.#", "#######", "...##.#", "...#..#"}), "TAB");
        keys.push_back(std::move(s));
    }
    // Down, left, right, up.
    for (int turns : {2, 3, 1, 0}) {
        Surface s = blank_key();
        // The turns are clockwise from the upward arrow, so left takes three of them. Centring
        // uses the turned size, 10 x 9 for the sideways arrows and 9 x 10 for the upright ones.
        label_centred(s, turned(arrow_up(), turns));
        keys.push_back(std::move(s));
    }
    // Catches a picture added or dropped without a matching change to key_count. It checks the
    // number only: two pictures in swapped places still pass.
    if (static_cast<int>(keys.size()) != key_count)
        throw std::logic_error("The key sheet must hold one picture per bindable key");
    return keys;
}

Surface empty_key()
{
    // Same size as a key but not part of key_pictures, whose count covers bindable keys alone.
    Surface s(kSize, kSize, true);
    // A socket sunk into the board: shaded inside on the upper left, a lit lip lower right, and a
    // dashed outline where a key would stand.
    rect(s, 2, 2, 24, 24, pal::slate);
    rect(s, 2, 2, 24, 2, pal::navy);
    rect(s, 2, 2, 2, 24, pal::navy);
    rect(s, 1, 1, 26, 1, pal::ink);
    rect(s, 1, 1, 1, 26, pal::ink);
    // The lip starts at 2, so the dark lines keep the two corners where light and shade meet.
    rect(s, 2, 26, 25, 1, pal::grey_dark);
    rect(s, 26, 2, 1, 25, pal::grey_dark);
    // Dashes of two pixels start at 6, 9, 12, 15, 18 and 21, leaving one pixel between them; one
    // loop draws all four sides.
    for (int i = 6; i < 22; i += 3) {
        rect(s, i, 6, 2, 1, pal::grey);
        rect(s, i, 21, 2, 1, pal::grey);
        rect(s, 6, i, 1, 2, pal::grey);
        rect(s, 21, i, 1, 2, pal::grey);
    }
    return s;
}

} // namespace assetgen::menus_options
