#include "input/Pads.hpp"

#include "platform/Log.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace pads {

namespace {

// A third of the stick's travel: a resting stick that drifts never walks or aims.
constexpr int dead_zone = 32767 / 3;

struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    Controls held;
    bool other_held = false; // a button that stands for no control
    std::optional<int> side;
};

struct State {
    bool started = false;
    std::vector<Pad> pads;
    std::vector<PadKey> keys;
};

State& state()
{
    static State s;
    return s;
}

Pad* find(SDL_JoystickID id)
{
    for (Pad& p : state().pads)
        if (p.id == id)
            return &p;
    return nullptr;
}

void open(int device)
{
    if (!SDL_IsGameController(device))
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(device);
    if (!controller) {
        plat::log_warning(std::string("Cannot open the gamepad: ") + SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (find(id)) {
        SDL_GameControllerClose(controller); // already open: SDL counts each open
        return;
    }
    state().pads.push_back(Pad{controller, id, {}, false, std::nullopt});
}

// A pad pulled out: its controls are simply no longer held. No release is sent, so a turn goes on as
// it was (a release of the end-turn button would end it) and the keyboard stays in charge.
void close(SDL_JoystickID id)
{
    auto& pads = state().pads;
    const auto it = std::find_if(pads.begin(), pads.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads.end())
        return;
    SDL_GameControllerClose(it->controller);
    pads.erase(it);
}

// The controls a pad's buttons and left stick stand for now.
Controls read(SDL_GameController* pad)
{
    const auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    const int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    Controls c;
    c.set(Control::right, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > dead_zone);
    c.set(Control::left, button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -dead_zone);
    c.set(Control::up, button(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -dead_zone);
    c.set(Control::down, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > dead_zone);
    c.set(Control::jump, button(SDL_CONTROLLER_BUTTON_A));
    c.set(Control::interact, button(SDL_CONTROLLER_BUTTON_B));
    c.set(Control::inventory, button(SDL_CONTROLLER_BUTTON_X) || button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) ||
                                  button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER));
    c.set(Control::pause, button(SDL_CONTROLLER_BUTTON_START));
    c.set(Control::end_turn, button(SDL_CONTROLLER_BUTTON_BACK));
    return c;
}

bool other_button(SDL_GameController* pad)
{
    for (const auto b : {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_LEFTSTICK,
                         SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_MISC1})
        if (SDL_GameControllerGetButton(pad, b))
            return true;
    return false;
}

} // namespace

void start(const std::filesystem::path& extra_mappings)
{
    State& s = state();
    if (s.started)
        return;
    // Pads are read whether or not the window has the keyboard's focus: a player holding a pad is not
    // looking at which window has it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        plat::log_warning(std::string("Gamepads are not available: ") + SDL_GetError());
        return;
    }
    std::error_code error;
    if (std::filesystem::exists(extra_mappings, error)) {
        if (SDL_GameControllerAddMappingsFromFile(extra_mappings.c_str()) < 0)
            plat::log_warning("Cannot read the gamepad mappings " + extra_mappings.string() + ": " + SDL_GetError());
    }
    s.started = true;
    // The pads already plugged in come as plug events too; opening them now makes the first frame see them.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        open(i);
}

void stop()
{
    State& s = state();
    if (!s.started)
        return;
    for (Pad& p : s.pads)
        SDL_GameControllerClose(p.controller);
    s.pads.clear();
    s.keys.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s.started = false;
}

bool update()
{
    State& s = state();
    s.keys.clear();
    if (!s.started)
        return false;
    SDL_PumpEvents();
    SDL_Event events[16];
    for (int got; (got = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED)) > 0;)
        for (int i = 0; i < got; ++i) {
            if (events[i].type == SDL_CONTROLLERDEVICEADDED)
                open(events[i].cdevice.which);
            else
                close(events[i].cdevice.which);
        }
    for (Pad& p : s.pads) {
        const Controls now = read(p.controller);
        for (int c = 0; c < control_count; ++c) {
            const auto control = static_cast<Control>(c);
            if (now.is_held(control) != p.held.is_held(control))
                s.keys.push_back({p.side.value_or(-1), KeyInput{0, now.is_held(control), main_key_role(control)}});
        }
        p.held = now;
        // Any other button is "another key": like any key, its press starts a turn's controls.
        const bool other = other_button(p.controller);
        if (other != p.other_held)
            s.keys.push_back({p.side.value_or(-1), KeyInput{0, other, 0}});
        p.other_held = other;
    }
    return true;
}

Controls held(int side)
{
    Controls c;
    for (const Pad& p : state().pads)
        if (!p.side || *p.side == side)
            c.held = static_cast<std::uint16_t>(c.held | p.held.held);
    return c;
}

bool held_by_any(Control c)
{
    return std::any_of(state().pads.begin(), state().pads.end(), [c](const Pad& p) { return p.held.is_held(c); });
}

const std::vector<PadKey>& frame_keys() { return state().keys; }

std::vector<SDL_JoystickID> plugged()
{
    std::vector<SDL_JoystickID> out;
    for (const Pad& p : state().pads)
        out.push_back(p.id);
    return out;
}

std::optional<int> side_of(SDL_JoystickID pad)
{
    const Pad* p = find(pad);
    return p ? p->side : std::nullopt;
}

bool claim(SDL_JoystickID pad, int side)
{
    Pad* p = find(pad);
    if (!p)
        return false;
    for (Pad& other : state().pads)
        if (other.side == side)
            other.side.reset();
    p->side = side;
    return true;
}

std::optional<SDL_JoystickID> pad_of(int side)
{
    for (const Pad& p : state().pads)
        if (p.side == side)
            return p.id;
    return std::nullopt;
}

void free_all()
{
    for (Pad& p : state().pads)
        p.side.reset();
}

} // namespace pads
