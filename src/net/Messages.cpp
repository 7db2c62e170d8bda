/*
 * Turns match messages into bytes and back, checking them on the way in. encode writes the
 * variant's index as a type byte and then the fields through the write overload for that type;
 * decode checks the size, lets read choose the matching reader, and insists that no bytes remain.
 * The bytes carry no field names, so a writer and its reader must agree on order and widths.
 * Readers report bad content as BytesError, which decode passes on as MessageError.
 */
#include "net/Messages.hpp"

#include "mobs/FrameCodec.hpp"

#include <array>

namespace net {

namespace {

constexpr std::array<std::uint8_t, 4> hello_magic{'G', 'U', 'L', 'L'};
constexpr std::size_t longest_team = 32;

void write(ByteWriter& w, const Hello& m)
{
    // These bytes lead the greeting so that read_hello can turn away a foreign sender before it
    // interprets other fields.
    for (const std::uint8_t b : hello_magic)
        w.byte(b);
    w.fixed(m.protocol, 2);
    w.fixed(m.rules, 8);
    w.byte(static_cast<std::uint8_t>(m.role));
    w.text(m.team);
}

void write(ByteWriter& w, const Welcome& m)
{
    w.fixed(m.protocol, 2);
    w.fixed(m.rules, 8);
}

// Cut to the length the reader accepts, so a long reason arrives shortened instead of being
// refused.
void write(ByteWriter& w, const Refuse& m) { w.text(m.reason.substr(0, longest_text)); }

void write(ByteWriter& w, const Choice& m)
{
    w.byte(m.side);
    w.text(m.team);
    w.byte(static_cast<std::uint8_t>(m.who));
}

void write(ByteWriter& w, const Start& m)
{
    w.fixed(m.seed, 8);
    w.text(m.team1);
    w.text(m.team2);
    w.byte(static_cast<std::uint8_t>(m.side1));
    w.byte(static_cast<std::uint8_t>(m.side2));
    w.fixed(m.frames, 4);
}

void write(ByteWriter& w, const Frames& m)
{
    w.varint(m.first);
    w.varint(m.frames.size());
    // An empty list ends after its count, with no base tick; read_frames stops at the same point.
    if (m.frames.empty())
        return;
    w.fixed(m.frames.front().tick, 4);
    // Each frame is written against the tick before it. For ticks 100, 116 and 133 the base is 100
    // and the frames are written against 100, 100 and 116.
    std::uint32_t previous = m.frames.front().tick;
    for (const FrameInput& f : m.frames) {
        write_frame(w, f, previous);
        previous = f.tick;
    }
}

void write(ByteWriter& w, const Hash& m)
{
    w.fixed(m.second, 4);
    w.fixed(m.hash, 8);
}

// The type byte says it all.
void write(ByteWriter&, const Leave&) {}

Side read_side(ByteReader& r)
{
    const std::uint8_t b = r.byte();
    // Checked before the cast, so no Side outside the known values gets into the program.
    if (b > static_cast<std::uint8_t>(last_side_value))
        throw BytesError("a side played by neither a player nor a computer crew (" + std::to_string(b) + ")");
    return static_cast<Side>(b);
}

Hello read_hello(ByteReader& r)
{
    for (const std::uint8_t expected : hello_magic)
        if (r.byte() != expected)
            throw BytesError("a greeting from something that is not Gullstrike");
    Hello m;
    m.protocol = static_cast<std::uint16_t>(r.fixed(2));
    m.rules = r.fixed(8);
    const std::uint8_t role = r.byte();
    if (role > static_cast<std::uint8_t>(Role::watcher))
        throw BytesError("a role that is neither player nor watcher");
    m.role = static_cast<Role>(role);
    m.team = r.text(longest_team, "a crew name");
    return m;
}

Frames read_frames(ByteReader& r)
{
    Frames m;
    const std::uint64_t first = r.varint();
    // A varint can exceed 32 bits, so the range is tested before narrowing would silently cut it.
    if (first > 0xffffffffULL)
        throw BytesError("frames numbered past the end of any match");
    m.first = static_cast<std::uint32_t>(first);
    const std::size_t count = r.count(smallest_frame, "frames");
    // Tested before the reserve below, so the count a sender claims cannot ask for more memory
    // than the limit allows.
    if (count > most_frames_per_message)
        throw BytesError(std::to_string(count) + " frames in one message (at most " +
                         std::to_string(most_frames_per_message) + ")");
    if (count == 0)
        return m;
    // The sum is made in 64 bits, as 32 would wrap. A first of 0xfffffffe with one frame passes;
    // with two it is refused.
    if (std::uint64_t{m.first} + count > 0xffffffffULL)
        throw BytesError("frames numbered past the end of any match");
    std::uint32_t previous = static_cast<std::uint32_t>(r.fixed(4));
    m.frames.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        m.frames.push_back(read_frame(r, previous, false, m.first + n));
        for (const SideInput& side : m.frames.back().sides)
            if (side.keys.size() > most_keys_per_frame)
                throw BytesError(std::to_string(side.keys.size()) + " key events in one frame");
        // Must follow the same chain of ticks as the writer, or the later frames would be decoded
        // against the wrong base.
        previous = m.frames.back().tick;
    }
    return m;
}

Message read(ByteReader& r)
{
    // The case numbers are the positions of the types in Message, because encode writes index().
    // Reordering the variant means changing them and the table in name_of.
    switch (const std::uint8_t type = r.byte()) {
    case 0:
        return read_hello(r);
    case 1:
        // Braces evaluate their items from left to right, so the protocol is read before the
        // rules, as written.
        return Welcome{static_cast<std::uint16_t>(r.fixed(2)), r.fixed(8)};
    case 2:
        return Refuse{r.text(longest_text, "a reason")};
    case 3: {
        Choice m;
        m.side = r.byte();
        // Sides are 0 and 1 in the bytes, but the error text counts them from 1.
        if (m.side > 1)
            throw BytesError("a choice for side " + std::to_string(m.side + 1));
        m.team = r.text(longest_team, "a crew name");
        m.who = read_side(r);
        return m;
    }
    case 4: {
        Start m;
        m.seed = r.fixed(8);
        m.team1 = r.text(longest_team, "a crew name");
        m.team2 = r.text(longest_team, "a crew name");
        m.side1 = read_side(r);
        m.side2 = read_side(r);
        m.frames = static_cast<std::uint32_t>(r.fixed(4));
        return m;
    }
    case 5:
        return read_frames(r);
    case 6: {
        Hash m;
        m.second = static_cast<std::uint32_t>(r.fixed(4));
        m.hash = r.fixed(8);
        return m;
    }
    case 7:
        return Leave{};
    default:
        throw BytesError("a message of unknown type " + std::to_string(type));
    }
}

} // namespace

std::vector<std::uint8_t> encode(const Message& message)
{
    ByteWriter w;
    w.byte(static_cast<std::uint8_t>(message.index()));
    std::visit([&w](const auto& m) { write(w, m); }, message);
    // A member is not moved implicitly on return, so without std::move the whole buffer would be
    // copied.
    return std::move(w.out);
}

Message decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        throw MessageError("an empty message");
    if (bytes.size() > largest_message)
        throw MessageError("a message of " + std::to_string(bytes.size()) + " bytes (at most " +
                           std::to_string(largest_message) + ")");
    try {
        ByteReader r(bytes);
        Message m = read(r);
        // Left-over bytes mean that the sender laid out the message differently, even if the
        // fields themselves could be read.
        if (r.left() != 0)
            throw BytesError(std::to_string(r.left()) + " bytes after the " + name_of(m) + " message");
        return m;
    } catch (const BytesError& e) {
        throw MessageError(std::string("a malformed message: ") + e.what());
    }
}

const char* name_of(const Message& message)
{
    // Listed in the variant's order. The size comes from the variant, so a surplus name fails to
    // compile, while a missing one would leave a null pointer.
    static constexpr std::array<const char*, std::variant_size_v<Message>> names{
        "Hello", "Welcome", "Refuse", "Choice", "Start", "Frames", "Hash", "Leave"};
    return names[message.index()];
}

} // namespace net
