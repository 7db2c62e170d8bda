/*
 * Fits a text into a fixed box by breaking it at spaces and shrinking the font until the lines are
 * low enough. Setting a text runs this search at once and stores the result with the font, colour
 * and alignment of that moment; the first read of the picture then draws it. Rendering directly
 * skips the wait and discards any stored text. Measuring and drawing split the text with the same
 * function, so the word counts in a layout match the pieces drawn.
 */
#include "vellum/textZone.hpp"

#include "platform/Log.hpp"
#include "vellum/Menu_Manager.hpp"

#include <cmath>
#include <numeric>
#include <stdexcept>

namespace vellum {

namespace {

plat::Surface unwritten(Vector2 size)
{
    plat::Surface s(size.x.to_int(), size.y.to_int());
    s.fill(plat::Color{255, 0, 0, 100});
    return s;
}

const std::filesystem::path& required_font(const Menu_Manager& manager)
{
    if (!manager.FONT)
        throw std::logic_error("You must define the FONT of your MenuManager to use textZone");
    return *manager.FONT;
}

} // namespace

textZone::textZone(std::string name_, Vector2 size, Menu_Manager& manager, bool isactive_, Colour text_color_,
                   double interline_, int layer_)
    : sprite(std::move(name_), plat::Surface(), manager, isactive_, layer_), text_color(text_color_),
      interline(interline_), zone_size_{size.x.to_int(), size.y.to_int()}
{
    font_path = required_font(manager);
    FONT = plat::Font::open(font_path, 36);
    // The picture itself is made when first read.
    rect = plat::Rect(0, 0, zone_size_.x, zone_size_.y);
    // The base constructor measured an empty surface, so the rectangle and initial size are set
    // again from the zone.
    initial_size = Vector2(zone_size_.x, zone_size_.y);
}

void textZone::set_font(const std::filesystem::path& path, int size)
{
    FONT = plat::Font::open(path, size);
    font_path = path;
}

// Joined together, the pieces give the text back: "a  b" becomes "a ", " " and "b". An empty text
// gives one empty piece.
std::vector<std::string> textZone::words(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        if (space == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, space - start + 1));
        start = space + 1;
    }
}

void textZone::set_text(std::string new_text, std::pair<bool, bool> new_align)
{
    align = new_align;
    if (new_text.find('\n') != std::string::npos) {
        // Nothing takes the place of a removed break, so the words on either side of it run
        // together.
        std::erase(new_text, '\n');
        plat::log_warning("You can't use the \\n in your text");
    }
    text = std::move(new_text);
    std::vector<int> layout = fit_to_size();
    // FONT is copied after the search, which may have replaced it. Later changes to the public
    // fields do not reach this text.
    undrawn_ = Lettering{std::move(layout), FONT, text, align, text_color.value(), interline};
}

plat::Surface& textZone::image()
{
    if (!image_.valid())
        image_ = unwritten(Vector2(zone_size_.x, zone_size_.y));
    if (undrawn_) {
        const Lettering lettering = std::move(*undrawn_);
        undrawn_.reset();
        draw(lettering);
    }
    return image_;
}

void textZone::set_scale(Vector2 sca, bool TopLeft)
{
    image(); // the text is scaled with the picture, as if drawn before
    sprite::set_scale(sca, TopLeft);
}

std::vector<int> textZone::fit_to_size(std::optional<int> size)
{
    const std::size_t characters = plat::utf8_length(text);
    // Nothing to lay out: no division by the character count, and nothing will be drawn.
    if (characters == 0)
        return {};
    int attempt = 0;
    if (size) {
        attempt = std::max(1, *size);
        FONT = plat::Font::open(font_path, attempt);
    } else {
        // For 100 characters in a 400 by 100 zone this gives 20. The first pass still measures
        // with FONT as it stands and keeps it if the text fits; otherwise the next size opened is
        // 19.
        attempt = static_cast<int>(std::sqrt(static_cast<double>(zone_size_.x) * zone_size_.y /
                                             static_cast<double>(characters)));
    }
    const std::vector<std::string> pieces = words(text);
    for (;;) {
        std::vector<int> layout;
        std::vector<int> line_heights;
        int line_width = 0;
        int first_height = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const plat::Point m = FONT->size(pieces[i]);
            if (i == 0)
                first_height = m.y;
            // In a zone 100 wide, pieces of 40, 40 and 30 give the layout {2, 1}, since 80 fits
            // and 110 does not. A piece wider than the zone gets a line of its own and is not
            // split.
            if (!layout.empty() && line_width + m.x < zone_size_.x) {
                ++layout.back();
                line_width += m.x;
                line_heights.back() = std::max(line_heights.back(), m.y);
            } else {
                layout.push_back(1);
                line_width = m.x;
                line_heights.push_back(m.y);
            }
        }
        const double height = std::accumulate(line_heights.begin(), line_heights.end(), 0.0) +
                              static_cast<double>(layout.size()) * interline * first_height;
        // Size 1 is the last size tried: a text that does not fit even there is drawn at it.
        if (height <= zone_size_.y || FONT->point_size() <= 1)
            return layout;
        attempt = std::max(1, attempt - 1);
        FONT = plat::Font::open(font_path, attempt);
    }
}

void textZone::render(std::vector<int> layout)
{
    if (layout.empty())
        layout = fit_to_size();
    // Any text still waiting is dropped, or the next read of the picture would draw it over this
    // one.
    undrawn_.reset();
    draw(Lettering{std::move(layout), FONT, text, align, text_color.value(), interline});
}

void textZone::draw(const Lettering& lettering)
{
    // These names hide the members of the same name, so drawing uses the stored values.
    const auto& [layout, font, text, align, colour, interline] = lettering;
    if (!image_.valid())
        image_ = plat::Surface(zone_size_.x, zone_size_.y);
    plat::Surface& out = image_;
    out.fill(plat::Color{0, 0, 0, 0});
    if (layout.empty())
        return;
    const std::vector<std::string> pieces = words(text);
    std::vector<std::string> lines;
    std::size_t next = 0;
    for (int count : layout) {
        std::string line;
        // The bound on next matters for a layout given to render that counts more words than the
        // text has.
        for (int i = 0; i < count && next < pieces.size(); ++i)
            line += pieces[next++];
        lines.push_back(std::move(line));
    }
    const double font_height = font->height();
    plat::Surface block(zone_size_.x, zone_size_.y);
    double y = 0;
    for (const std::string& line : lines) {
        double x = 0;
        if (align.first)
            x = (zone_size_.x - font->size(line).x) / 2.0;
        if (!line.empty())
            block.blit(font->render(line, colour), plat::trunc_px(x), plat::trunc_px(y));
        y += font_height * (1 + interline);
    }
    int offset = 0;
    if (align.second) {
        // The gap after the last line is left out of centring: with height 20, interline 0.5 and
        // three lines, y falls from 90 to 80, so a zone 100 high gets an offset of 10.
        y -= interline * font_height;
        offset = static_cast<int>(std::floor((zone_size_.y - y) / 2));
    }
    out.blit(block, 0, offset);
}

} // namespace vellum
