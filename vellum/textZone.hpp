#pragma once
// A box of fixed size that fits a text: it searches a font size and breaks lines at spaces.
// set_text fits the text at once but draws it when the picture is first read, and the picture
// itself is made then: a menu tree holds many zones (the credits, the rules) that the player may
// never open.
#include "platform/Font.hpp"
#include "vellum/Colour.hpp"
#include "vellum/sprite.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellum {

class textZone : public sprite {
public:
    // size in pixels. Needs the manager's FONT; the zone starts at that font at size 36.
    textZone(std::string name, Vector2 size, Menu_Manager& manager, bool isactive = true,
             Colour text_color = "white", double interline = 0.8, int layer = 0);

    // Stores and draws the text; line breaks are dropped with a warning. align is
    // (centre each line horizontally, centre the block vertically).
    void set_text(std::string text, std::pair<bool, bool> align = {false, false});
    void set_font(const std::filesystem::path& path, int size = 36);

    // The number of words on each line, searching a size when none is given.
    std::vector<int> fit_to_size(std::optional<int> size = std::nullopt);
    // Draws text into image by that layout; an empty layout is searched anew.
    void render(std::vector<int> layout);

    // The words as the layout cuts them: split at every space, each piece but the last keeping one.
    static std::vector<std::string> words(const std::string& text);

    // The picture, with the last text set drawn into it as it was set.
    plat::Surface& image() override;
    plat::Point image_size() override { return image_.valid() ? image_.size() : zone_size_; }
    void set_scale(Vector2 sca, bool TopLeft = false) override;

    Colour text_color;
    double interline;
    std::shared_ptr<plat::Font> FONT;
    std::filesystem::path font_path;
    std::string text;
    std::pair<bool, bool> align{false, false};

private:
    // Everything a text is drawn with, as it stood when the text was set.
    struct Lettering {
        std::vector<int> layout;
        std::shared_ptr<plat::Font> font;
        std::string text;
        std::pair<bool, bool> align;
        plat::Color colour;
        double interline = 0;
    };
    void draw(const Lettering& lettering);

    plat::Point zone_size_;
    std::optional<Lettering> undrawn_;
};

} // namespace vellum
