/*
 * Turns match frames into bytes and back. The writer appends to one growing buffer, while the
 * reader moves a position through a span and checks what is left before each fetch. Nothing in the
 * bytes tags a field, so write_frame and read_frame must handle the same fields in the same order.
 * Only the tick's difference is stored, so both need the same previous tick.
 */
#include "mobs/FrameCodec.hpp"

#include <bit>
#include <cmath>

// Lowest byte first; bytes may be 8 at most, as a shift by 64 is undefined.
void ByteWriter::fixed(std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::varint(std::uint64_t v)
{
    // Seven bits go out at a time, lowest first, with the top bit meaning that more follow: 300
    // becomes 0xAC 0x02, and 0 still takes one byte.
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::text(const std::string& s)
{
    varint(s.size());
    out.insert(out.end(), s.begin(), s.end());
}

void ByteReader::need(std::size_t n)
{
    // Checked before at_ moves, so at_ never passes the end and left() cannot wrap below zero.
    if (left() < n)
        throw BytesError("it ends in the middle of a record");
}

std::uint8_t ByteReader::byte()
{
    need(1);
    return bytes_[at_++];
}

std::uint64_t ByteReader::fixed(int bytes)
{
    need(static_cast<std::size_t>(bytes));
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t{bytes_[at_++]} << (8 * i);
    return v;
}

std::uint64_t ByteReader::varint()
{
    std::uint64_t v = 0;
    // Ten bytes at most, at shifts 0 to 63; if the tenth still announces another, the number is
    // refused.
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t b = byte();
        v |= std::uint64_t{b & 0x7fU} << shift;
        if (!(b & 0x80))
            return v;
    }
    throw BytesError("a number runs past 64 bits");
}

std::size_t ByteReader::count(std::size_t item_bytes, const char* what)
{
    const std::uint64_t n = varint();
    // Dividing avoids the overflow n * item_bytes could have. With 10 bytes left and 2-byte items,
    // 5 pass and 6 are refused before the caller allocates. item_bytes must not be 0.
    if (n > left() / item_bytes)
        throw BytesError(std::string("more ") + what + " than the bytes can hold");
    return static_cast<std::size_t>(n);
}

std::string ByteReader::text(std::size_t longest, const char* what)
{
    const std::uint64_t n = varint();
    if (n > longest || n > left())
        throw BytesError(std::string(what) + " of " + std::to_string(n) + " bytes");
    std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return s;
}

namespace {

// Frame factors are almost always a whole number of milliseconds over 16.7, as the frame clock
// makes them: those are kept as that number, anything else as the double itself.
void write_factor(ByteWriter& w, double serialized)
{
    const double ms = std::round(serialized * 16.7);
    // The short form is used only if the reader's own division gives back exactly this double, so
    // replayed frames run with the same factor. 17 ms is written as 34; a NaN fails the test and
    // takes the long form.
    if (ms >= 0 && ms < 1e9 && static_cast<double>(static_cast<std::uint64_t>(ms)) / 16.7 == serialized) {
        w.varint(static_cast<std::uint64_t>(ms) << 1);
        return;
    }
    // Whole milliseconds are doubled and so even, which leaves the odd 1 free to announce eight
    // raw bytes.
    w.varint(1);
    w.fixed(std::bit_cast<std::uint64_t>(serialized), 8);
}

double read_factor(ByteReader& r, std::size_t frame)
{
    const auto too_long = [frame] {
        return BytesError("frame " + std::to_string(frame) + " lasts longer than a match frame may (" +
                          std::to_string(longest_frame_ms) + " ms)");
    };
    const std::uint64_t v = r.varint();
    if (v == 1) {
        const double factor = std::bit_cast<double>(r.fixed(8));
        // Raw bits can hold any double, so NaN, infinities and negatives are turned away before
        // the length is compared.
        if (!std::isfinite(factor) || factor < 0)
            throw BytesError("a frame factor that is no duration");
        if (factor > longest_frame_factor)
            throw too_long();
        return factor;
    }
    if (v & 1U)
        throw BytesError("a frame factor of an unknown kind");
    if ((v >> 1) > longest_frame_ms)
        throw too_long();
    return static_cast<double>(v >> 1) / 16.7;
}

} // namespace

void write_frame(ByteWriter& w, const FrameInput& f, std::uint32_t previous_tick)
{
    // Unsigned subtraction survives a clock wrap: from 0xFFFFFFF0 to 0x10 the step is 32.
    w.varint(static_cast<std::uint32_t>(f.tick - previous_tick));
    write_factor(w, f.serialized);
    for (const SideInput& side : f.sides) {
        w.varint(side.controls.held);
        w.varint(side.keys.size());
        for (const KeyInput& k : side.keys) {
            w.varint(k.at);
            // Roles stop at 18, so the top bit is free for the press: role 1 going down is 0x81.
            w.byte(static_cast<std::uint8_t>(k.role | (k.down ? 0x80U : 0U)));
        }
    }
}

FrameInput read_frame(ByteReader& r, std::uint32_t previous_tick, bool first, std::size_t n)
{
    FrameInput f;
    const std::uint64_t delta = r.varint();
    if (!first && delta > longest_tick_step_ms)
        throw BytesError("frame " + std::to_string(n) + " comes " + std::to_string(delta) +
                         " ms after the one before, more than a match's clock moves at once (" +
                         std::to_string(longest_tick_step_ms) + " ms)");
    // Only a first frame can get here with a delta this large, as later ones are already held to
    // longest_tick_step_ms.
    if (delta > 0xffffffffU)
        throw BytesError("a frame's time does not fit");
    f.tick = static_cast<std::uint32_t>(previous_tick + delta); // the clock may wrap, as the program's does
    f.serialized = read_factor(r, n);
    for (SideInput& side : f.sides) {
        const std::uint64_t held = r.varint();
        // Nine controls fill bits 0 to 8, so 0x200 or above is refused before the cast could drop
        // bits.
        if (held >> control_count)
            throw BytesError("a frame holds keys of no binding");
        side.controls.held = static_cast<std::uint16_t>(held);
        // An event takes at least two bytes, one for its place and one for its role, which bounds
        // the resize.
        side.keys.resize(r.count(2, "key events"));
        for (KeyInput& k : side.keys) {
            const std::uint64_t at = r.varint();
            if (at > 0xffffffffU)
                throw BytesError("a key event out of place");
            k.at = static_cast<std::uint32_t>(at);
            const std::uint8_t b = r.byte();
            k.down = (b & 0x80U) != 0;
            k.role = static_cast<std::uint8_t>(b & 0x7fU);
            if (k.role >= key_role_count)
                throw BytesError("a key event of no binding");
        }
    }
    return f;
}
