#pragma once
// Custom events travel through SDL's own queue, so their order with key and mouse events is kept.
// A payload is owned by the platform while its event is queued and by the Event once polled:
// it is released when the Event is dropped, or by flush_events, never leaked.
#include <SDL2/SDL_events.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plat {

struct EventPayload {
    virtual ~EventPayload() = default;
};

// One event taken from the queue, with its payload when it is one of ours.
class Event {
public:
    explicit Event(const SDL_Event& raw, std::shared_ptr<EventPayload> payload = nullptr)
        : raw_(raw), payload_(std::move(payload)) {}

    Uint32 type() const { return raw_.type; }
    const SDL_Event& sdl() const { return raw_; }

    // The payload as T, or nullptr when there is none or it is of another kind.
    template <class T>
    T* payload() const { return dynamic_cast<T*>(payload_.get()); }

private:
    SDL_Event raw_;
    std::shared_ptr<EventPayload> payload_; // shared: handlers may keep an Event around
};

// Posts an event of the given type (SDL_USEREVENT + offset) at the end of the queue.
// Returns false, releasing the payload, when SDL refuses it (queue full, events not initialised).
bool post_event(Uint32 type, std::unique_ptr<EventPayload> payload = nullptr);

// A function that sees every event before the scenes do (the window's own keys and size changes):
// an event it returns true for is taken from the queue. None by default.
void set_event_hook(std::function<bool(const SDL_Event&)> taken);

// The next event, or nothing when the queue is empty. Key-downs that the desktop repeats while a key
// is held are dropped here: for every menu and the match a held key is one press.
std::optional<Event> poll_event();
// Every event queued now, in order.
std::vector<Event> drain_events();
// Drops every queued event and releases the payloads of ours among them.
void flush_events();
// Payloads of events still in the queue (for checks).
std::size_t pending_payloads();

} // namespace plat
