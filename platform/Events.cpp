/*
 * Carries events through SDL's queue, where an event holds only the number of its payload while
 * the payload itself waits in a registry under that number. post_event fills the registry and then
 * the queue; poll_event offers each event to the hook, then moves the payload of the one it
 * returns out of the registry and into the Event.
 */
#include "platform/Events.hpp"

#include "platform/Log.hpp"

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace plat {

namespace {

// Marks events that carry a payload of ours in the registry.
constexpr Sint32 kPayloadMark = 0x47554c4c;

struct Registry {
    // Ids start at 1, so that 0 can stand for an event without a payload.
    std::uint64_t next_id = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<EventPayload>> pending;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::shared_ptr<EventPayload> take_payload(const SDL_Event& e)
{
    // The type is tested first: the user fields mean nothing in SDL's own events.
    if (e.type < SDL_USEREVENT || e.user.code != kPayloadMark)
        return nullptr;
    auto& pending = registry().pending;
    auto it = pending.find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(e.user.data1)));
    if (it == pending.end())
        return nullptr;
    std::shared_ptr<EventPayload> out = std::move(it->second);
    pending.erase(it);
    return out;
}

} // namespace

bool post_event(Uint32 type, std::unique_ptr<EventPayload> payload)
{
    SDL_Event e{};
    e.type = type;
    e.user.type = type;
    e.user.timestamp = SDL_GetTicks();
    std::uint64_t id = 0;
    if (payload) {
        auto& r = registry();
        id = r.next_id++;
        // Registered before the push, so the event is never in the queue without its payload.
        r.pending.emplace(id, std::move(payload));
        e.user.code = kPayloadMark;
        e.user.data1 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    }
    // SDL answers 0 when a filter drops the event and a negative number on an error; either way
    // the payload is released here.
    if (SDL_PushEvent(&e) != 1) {
        if (id)
            registry().pending.erase(id);
        log_error(std::string("Cannot post event ") + std::to_string(type) + ": " + SDL_GetError());
        return false;
    }
    return true;
}

namespace {

std::function<bool(const SDL_Event&)>& hook()
{
    static std::function<bool(const SDL_Event&)> h;
    return h;
}

} // namespace

void set_event_hook(std::function<bool(const SDL_Event&)> taken)
{
    hook() = std::move(taken);
}

std::optional<Event> poll_event()
{
    SDL_Event e;
    for (;;) {
        if (!SDL_PollEvent(&e))
            return std::nullopt;
        if (hook() && hook()(e))
            continue;
        // A desktop repeats a held key; the game counts a held key as one press.
        if (e.type != SDL_KEYDOWN || e.key.repeat == 0)
            break;
    }
    auto payload = take_payload(e);
    return Event(e, std::move(payload));
}

std::vector<Event> drain_events()
{
    std::vector<Event> out;
    while (auto e = poll_event())
        out.push_back(std::move(*e));
    return out;
}

void flush_events()
{
    // Pumping first brings in what the system has already delivered, so that it is dropped too.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    registry().pending.clear();
}

std::size_t pending_payloads() { return registry().pending.size(); }

} // namespace plat
