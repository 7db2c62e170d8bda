#pragma once
// The base widget: a picture at a rectangle, a name, an active flag, a click layer, event handlers by
// event type and an optional per-frame function. Widgets are held by their menu (or by a composite
// widget) through shared pointers and keep a plain link to their manager, which outlives them.
#include "platform/Events.hpp"
#include "platform/Sprite.hpp"
#include "vellum/Vector2.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vellum {

class Menu_Manager;

class sprite : public plat::Sprite {
public:
    // A handler gets the event and, from a scrolling box, the pointer in the box's content coordinates.
    using Handler = std::function<void(const plat::Event&, std::optional<plat::Point> pos)>;

    // Loads the picture with its alpha; a missing file is logged and raised as FileNotFound.
    sprite(std::string name, const std::filesystem::path& path, Menu_Manager& manager, bool isactive = true,
           int layer = 0);

    // Places the widget: per coordinate, a real number is a fraction of the screen's (or the parent's
    // picture's) size, a whole number a count of pixels; with a parent both are taken from its corner.
    virtual void set_position(Vector2 pos, bool TopLeft = false, const sprite* parent = nullptr);
    // Resizes: per coordinate, a real multiplies initial_size, a whole number is pixels.
    virtual void set_scale(Vector2 sca, bool TopLeft = false);

    // Registers a handler for every event of exactly that type.
    virtual void Event(Uint32 type, Handler func);
    void Event(Uint32 type, std::function<void(const plat::Event&)> func);
    // Registers (or replaces) the per-frame function.
    virtual void Event(std::nullopt_t, std::function<void()> func);

    // Gives the event to the handlers, in order, while the widget is active.
    virtual void Handle(const plat::Event& event, std::optional<plat::Point> pos = std::nullopt);
    // The per-frame step: the registered function while the widget is active.
    virtual void update();
    // Draws the picture at rect; the menu calls it for active widgets only.
    virtual void draw(plat::Surface& surface);
    // The size of the picture, without composing one.
    virtual plat::Point image_size() { return image().size(); }

    // False when an active widget of the current menu under the pointer has a higher layer.
    bool check_layer();

    Menu_Manager& manager() const { return *manager_; }

    std::string name;
    Vector2 initial_size;
    bool isactive;
    int layer;
    std::vector<Handler> handles;
    // Whether it acts on the mouse's buttons, so a pad's focus may stop on it.
    bool takes_clicks = false;

protected:
    // For widgets built without a picture file.
    sprite(std::string name, plat::Surface image, Menu_Manager& manager, bool isactive, int layer);

    std::function<void()> per_frame_;

private:
    Menu_Manager* manager_;
};

// The pointer as the platform reports it (scene pixels in the game).
plat::Point mouse_position();

template <class T>
struct is_sprite_pointer : std::false_type {};
template <class T>
struct is_sprite_pointer<std::shared_ptr<T>> : std::is_base_of<plat::Sprite, T> {};

// The result of a widget builder as a widget; a TypeError when it is null or not a toolkit widget.
std::shared_ptr<sprite> as_widget(const std::shared_ptr<plat::Sprite>& made);

} // namespace vellum
