#include "game_manager/Replay.hpp"

#include <boost/crc.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

constexpr char magic[8] = {'G', 'U', 'L', 'L', 'R', 'P', 'L', 'Y'};
constexpr std::size_t header_size = sizeof(magic) + 2 + 4 + 4; // magic, version, body size, checksum
constexpr std::size_t longest_name = 64;

std::uint32_t checksum(std::span<const std::uint8_t> bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

class Writer {
public:
    void byte(std::uint8_t b) { out.push_back(b); }
    void fixed(std::uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void varint(std::uint64_t v)
    {
        while (v >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    void text(const std::string& s)
    {
        varint(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t> out;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t left() const { return bytes_.size() - at_; }
    std::uint8_t byte()
    {
        need(1);
        return bytes_[at_++];
    }
    std::uint64_t fixed(int bytes)
    {
        need(static_cast<std::size_t>(bytes));
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t{bytes_[at_++]} << (8 * i);
        return v;
    }
    std::uint64_t varint()
    {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            v |= std::uint64_t{b & 0x7fU} << shift;
            if (!(b & 0x80))
                return v;
        }
        throw ReplayError("corrupted: a number runs past 64 bits");
    }
    // A count of items that each take at least `item_bytes`: never more than the bytes left allow.
    std::size_t count(std::size_t item_bytes, const char* what)
    {
        const std::uint64_t n = varint();
        if (n > left() / item_bytes)
            throw ReplayError(std::string("corrupted: more ") + what + " than the file can hold");
        return static_cast<std::size_t>(n);
    }
    std::string text()
    {
        const std::uint64_t n = varint();
        if (n > longest_name || n > left())
            throw ReplayError("corrupted: a crew name of " + std::to_string(n) + " bytes");
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
        return s;
    }

private:
    void need(std::size_t n)
    {
        if (left() < n)
            throw ReplayError("corrupted: it ends in the middle of a record");
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Frame factors are almost always a whole number of milliseconds over 16.7, as the frame clock
// makes them: those are kept as that number, anything else as the double itself.
void write_factor(Writer& w, double serialized)
{
    const double ms = std::round(serialized * 16.7);
    if (ms >= 0 && ms < 1e9 && static_cast<double>(static_cast<std::uint64_t>(ms)) / 16.7 == serialized) {
        w.varint(static_cast<std::uint64_t>(ms) << 1);
        return;
    }
    w.varint(1);
    w.fixed(std::bit_cast<std::uint64_t>(serialized), 8);
}

double read_factor(Reader& r)
{
    const std::uint64_t v = r.varint();
    if (v == 1) {
        const double factor = std::bit_cast<double>(r.fixed(8));
        if (!std::isfinite(factor) || factor < 0)
            throw ReplayError("corrupted: a frame factor that is no duration");
        return factor;
    }
    if (v & 1U)
        throw ReplayError("corrupted: a frame factor of an unknown kind");
    return static_cast<double>(v >> 1) / 16.7;
}

Side read_side(Reader& r)
{
    const std::uint8_t b = r.byte();
    if (b > static_cast<std::uint8_t>(Side::computer))
        throw ReplayError("corrupted: a side that is neither a player nor the computer");
    return static_cast<Side>(b);
}

} // namespace

ReplayDesync::ReplayDesync(int second_)
    : ReplayError("the playback no longer matches the recording at second " + std::to_string(second_)),
      second(second_)
{
}

std::vector<std::uint8_t> encode_replay(const Replay& replay)
{
    Writer body;
    body.text(replay.team1);
    body.text(replay.team2);
    body.byte(static_cast<std::uint8_t>(replay.side1));
    body.byte(static_cast<std::uint8_t>(replay.side2));
    body.fixed(replay.seed, 8);
    body.text(replay.winner);
    body.text(replay.loser);
    body.varint(replay.frames.size());
    std::uint32_t previous = 0;
    for (const FrameInput& f : replay.frames) {
        body.varint(static_cast<std::uint32_t>(f.tick - previous));
        previous = f.tick;
        write_factor(body, f.serialized);
        body.varint(f.controls.held);
        body.varint(f.keys.size());
        for (const KeyInput& k : f.keys) {
            body.varint(k.at);
            body.byte(static_cast<std::uint8_t>(k.role | (k.down ? 0x80U : 0U)));
        }
    }
    body.varint(replay.hashes.size());
    for (const std::uint64_t h : replay.hashes)
        body.fixed(h, 8);

    Writer file;
    file.out.assign(std::begin(magic), std::end(magic));
    file.fixed(Replay::version, 2);
    file.fixed(body.out.size(), 4);
    file.fixed(checksum(body.out), 4);
    file.out.insert(file.out.end(), body.out.begin(), body.out.end());
    return file.out;
}

Replay decode_replay(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < sizeof(magic) || std::memcmp(bytes.data(), magic, sizeof(magic)) != 0)
        throw ReplayError("not a Gullstrike replay");
    if (bytes.size() < header_size)
        throw ReplayError("truncated: it ends inside its header");
    Reader head(bytes.subspan(sizeof(magic), header_size - sizeof(magic)));
    const auto version = static_cast<std::uint16_t>(head.fixed(2));
    if (version != Replay::version)
        throw ReplayError("recorded in replay format " + std::to_string(version) + ", this game plays format " +
                          std::to_string(Replay::version));
    const std::uint64_t size = head.fixed(4);
    const auto sum = static_cast<std::uint32_t>(head.fixed(4));
    const std::size_t present = bytes.size() - header_size;
    if (present < size)
        throw ReplayError("truncated: " + std::to_string(present) + " of its " + std::to_string(size) +
                          " bytes are there");
    if (present > size)
        throw ReplayError("corrupted: " + std::to_string(present - size) + " bytes after its end");
    const auto body = bytes.subspan(header_size);
    if (checksum(body) != sum)
        throw ReplayError("corrupted: its checksum does not match its contents");

    Reader r(body);
    Replay replay;
    replay.team1 = r.text();
    replay.team2 = r.text();
    replay.side1 = read_side(r);
    replay.side2 = read_side(r);
    replay.seed = r.fixed(8);
    replay.winner = r.text();
    replay.loser = r.text();
    replay.frames.resize(r.count(4, "frames"));
    std::uint32_t previous = 0;
    for (FrameInput& f : replay.frames) {
        const std::uint64_t delta = r.varint();
        if (delta > 0xffffffffU)
            throw ReplayError("corrupted: a frame's time does not fit");
        f.tick = static_cast<std::uint32_t>(previous + delta);
        previous = f.tick;
        f.serialized = read_factor(r);
        const std::uint64_t held = r.varint();
        if (held >> control_count)
            throw ReplayError("corrupted: a frame holds keys of no binding");
        f.controls.held = static_cast<std::uint16_t>(held);
        f.keys.resize(r.count(2, "key events"));
        for (KeyInput& k : f.keys) {
            const std::uint64_t at = r.varint();
            if (at > 0xffffffffU)
                throw ReplayError("corrupted: a key event out of place");
            k.at = static_cast<std::uint32_t>(at);
            const std::uint8_t b = r.byte();
            k.down = (b & 0x80U) != 0;
            k.role = static_cast<std::uint8_t>(b & 0x7fU);
            if (k.role >= key_role_count)
                throw ReplayError("corrupted: a key event of no binding");
        }
    }
    replay.hashes.resize(r.count(8, "state hashes"));
    if (replay.hashes.size() > replay.frames.size() / Replay::hash_every)
        throw ReplayError("corrupted: more state hashes than seconds of play");
    for (std::uint64_t& h : replay.hashes)
        h = r.fixed(8);
    if (r.left() != 0)
        throw ReplayError("corrupted: " + std::to_string(r.left()) + " bytes after its last record");
    return replay;
}

void save_replay(const std::filesystem::path& path, const Replay& replay)
{
    const std::vector<std::uint8_t> bytes = encode_replay(replay);
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("Cannot write the replay " + path.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("Cannot write the replay " + path.string() + ": " + error.message());
    }
}

Replay load_replay(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ReplayError(path.string() + ": cannot be read");
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw ReplayError(path.string() + ": cannot be read");
    try {
        return decode_replay(bytes);
    } catch (const ReplayError& e) {
        throw ReplayError(path.string() + ": " + e.what());
    }
}

std::vector<std::filesystem::path> stored_replays(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && it->path().extension() == replay_extension)
            found.push_back(it->path());
    // Names start with the date and time, so their order is the order they were played in.
    std::sort(found.begin(), found.end());
    return found;
}

std::filesystem::path store_replay(const std::filesystem::path& dir, const Replay& replay, const std::string& stamp,
                                   std::size_t keep)
{
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / (stamp + replay_extension);
    for (int n = 2; std::filesystem::exists(path); ++n)
        path = dir / (stamp + "-" + std::to_string(n) + replay_extension);
    save_replay(path, replay);
    std::vector<std::filesystem::path> all = stored_replays(dir);
    for (std::size_t i = 0; i + keep < all.size(); ++i) {
        std::error_code ignored;
        std::filesystem::remove(all[i], ignored);
    }
    return path;
}
