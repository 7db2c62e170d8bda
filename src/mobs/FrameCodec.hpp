#pragma once
// The compact bytes of match inputs, shared by replay files and network messages: little-endian
// fixed fields, variable-length numbers, and frames as tick deltas. The reader checks every count and
// value against what the bytes and the match allow, and refuses with BytesError saying what is wrong.
#include "mobs/FrameInput.hpp"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class BytesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteWriter {
public:
    void byte(std::uint8_t b) { out.push_back(b); }
    void fixed(std::uint64_t v, int bytes);
    void varint(std::uint64_t v);
    void text(const std::string& s);
    std::vector<std::uint8_t> out;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t left() const { return bytes_.size() - at_; }
    std::uint8_t byte();
    std::uint64_t fixed(int bytes);
    std::uint64_t varint();
    // A count of items that each take at least `item_bytes`: never more than the bytes left allow.
    std::size_t count(std::size_t item_bytes, const char* what);
    // A text of at most `longest` bytes; `what` names it in a refusal.
    std::string text(std::size_t longest, const char* what);

private:
    void need(std::size_t n);
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// A frame after the one whose instant was `previous_tick`.
void write_frame(ByteWriter& w, const FrameInput& frame, std::uint32_t previous_tick);
// Frame number `n` (for the refusal's text); its instant is checked against `previous_tick` unless it
// is a first frame, whose instant is the program's clock at the match's start, any time at all.
FrameInput read_frame(ByteReader& r, std::uint32_t previous_tick, bool first, std::size_t n);
// Fewest bytes a frame takes.
inline constexpr std::size_t smallest_frame = 6;
