/*
 * Turns a recorded match into a checksummed run of bytes and back, and keeps a folder of such
 * recordings down to a given number. On the way out, store_replay picks a numbered name,
 * save_replay encodes the match and puts the file in place through a temporary one, and older
 * recordings are then removed. On the way in, load_replay reads a bounded number of bytes and
 * decode_replay checks the header before the body is parsed. The encoder and decoder share no
 * table of fields, so their order and widths must be changed together.
 */
#include "game_manager/Replay.hpp"

#include "mobs/FrameCodec.hpp"

#include <boost/crc.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <regex>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char magic[8] = {'G', 'U', 'L', 'L', 'R', 'P', 'L', 'Y'};
// That is 8 + 2 + 4 + 4 = 18 bytes. The checksum covers the body alone, not these fields.
constexpr std::size_t header_size = sizeof(magic) + 2 + 4 + 4; // magic, version, body size, checksum
constexpr std::size_t longest_name = 64;

std::uint32_t checksum(std::span<const std::uint8_t> bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

Side read_side(ByteReader& r)
{
    const std::uint8_t b = r.byte();
    // Checked before the cast, so that no Side is made from a number past the last one.
    if (b > static_cast<std::uint8_t>(last_side_value))
        throw BytesError("a side that is neither a player nor a computer crew");
    return static_cast<Side>(b);
}

// Reads the fields in the order encode_replay writes them. A bad value leaves as a BytesError,
// which decode_replay turns into a ReplayError.
Replay decode_body(std::span<const std::uint8_t> body)
{
    ByteReader r(body);
    Replay replay;
    replay.rules = r.fixed(8);
    replay.team1 = r.text(longest_name, "a crew name");
    replay.team2 = r.text(longest_name, "a crew name");
    replay.side1 = read_side(r);
    replay.side2 = read_side(r);
    replay.seed = r.fixed(8);
    replay.winner = r.text(longest_name, "a crew name");
    replay.loser = r.text(longest_name, "a crew name");
    // Read frame by frame rather than made at the size the file claims: a wrong value is refused
    // before its frames take any memory.
    const std::size_t frames = r.count(smallest_frame, "frames");
    // Reserves 65,536 frames at most: a body claiming a million starts with that much and grows
    // only as frames are really read.
    replay.frames.reserve(std::min<std::size_t>(frames, 1 << 16));
    std::uint32_t previous = 0;
    for (std::size_t n = 0; n < frames; ++n) {
        // Each frame is read against the tick of the one before it, starting from 0 as in
        // encode_replay, so frames cannot be decoded out of order or singly.
        replay.frames.push_back(read_frame(r, previous, n == 0, n));
        previous = replay.frames.back().tick;
    }
    replay.hashes.resize(r.count(8, "state hashes"));
    // The division rounds down, so a last stretch shorter than hash_every frames allows no hash of
    // its own.
    if (replay.hashes.size() > replay.frames.size() / Replay::hash_every)
        throw BytesError("more state hashes than seconds of play");
    for (std::uint64_t& h : replay.hashes)
        h = r.fixed(8);
    if (r.left() != 0)
        throw BytesError(std::to_string(r.left()) + " bytes after its last record");
    return replay;
}

} // namespace

// The second is kept as a number beside the message, so a catcher need not parse the text.
ReplayDesync::ReplayDesync(int second_)
    : ReplayError("the playback no longer matches the recording at second " + std::to_string(second_)),
      second(second_)
{
}

ReplayDesync::ReplayDesync(int second_, const std::string& what)
    : ReplayError("the playback no longer matches the recording at second " + std::to_string(second_) + ": " + what),
      second(second_)
{
}

std::vector<std::uint8_t> encode_replay(const Replay& replay)
{
    // The body is built first because the header in front of it holds its size and checksum.
    ByteWriter body;
    body.fixed(replay.rules, 8);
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
        write_frame(body, f, previous);
        previous = f.tick;
    }
    body.varint(replay.hashes.size());
    for (const std::uint64_t h : replay.hashes)
        body.fixed(h, 8);

    ByteWriter file;
    file.out.assign(std::begin(magic), std::end(magic));
    file.fixed(Replay::version, 2);
    file.fixed(body.out.size(), 4);
    file.fixed(checksum(body.out), 4);
    file.out.insert(file.out.end(), body.out.begin(), body.out.end());
    return file.out;
}

Replay decode_replay(std::span<const std::uint8_t> bytes)
{
    // The length is tested first so that memcmp stays inside the bytes. Twelve bytes that begin
    // with the magic pass here and are reported as truncated just below.
    if (bytes.size() < sizeof(magic) || std::memcmp(bytes.data(), magic, sizeof(magic)) != 0)
        throw ReplayError("not a Gullstrike replay");
    if (bytes.size() < header_size)
        throw ReplayError("truncated: it ends inside its header");
    ByteReader head(bytes.subspan(sizeof(magic), header_size - sizeof(magic)));
    const auto version = static_cast<std::uint16_t>(head.fixed(2));
    // Checked before the size and checksum, so a recording in another format is reported as that
    // and not as damaged.
    if (version != Replay::version)
        throw ReplayError("recorded in replay format " + std::to_string(version) + ", this game plays format " +
                          std::to_string(Replay::version));
    const std::uint64_t size = head.fixed(4);
    const auto sum = static_cast<std::uint32_t>(head.fixed(4));
    const std::size_t present = bytes.size() - header_size;
    // With a stated body of 100 bytes, a 98-byte file has 80 after the header and is truncated; a
    // 120-byte one has 102 and is refused below for the 2 extra.
    if (present < size)
        throw ReplayError("truncated: " + std::to_string(present) + " of its " + std::to_string(size) +
                          " bytes are there");
    if (present > size)
        throw ReplayError("corrupted: " + std::to_string(present - size) + " bytes after its end");
    const auto body = bytes.subspan(header_size);
    if (checksum(body) != sum)
        throw ReplayError("corrupted: its checksum does not match its contents");

    try {
        // A matching checksum does not prove the values are valid, so parsing can still fail. The
        // error is converted because load_replay catches ReplayError to add the path.
        return decode_body(body);
    } catch (const BytesError& e) {
        throw ReplayError(std::string("corrupted: ") + e.what());
    }
}

namespace {

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        // A negative number means the open failed or close() has already run.
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes it now, for the error a close can report.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    // Becomes -1 once close() is called, so the destructor does not close a number the system may
    // have given to another file since.
    int fd_;
};

// Call it straight after the failing call, before anything else can change errno.
std::string errno_text() { return std::strerror(errno); }

// Replaces what the file held and returns once its bytes are synced. Errors carry the bare reason;
// save_replay adds the path.
void write_synced(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        throw std::runtime_error(errno_text());
    // A write may take less than it was given: if 600 of 1000 bytes go out, the next pass offers
    // the remaining 400 from offset 600.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        // A signal arrived before anything was written, so the same bytes are offered again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(n < 0 ? errno_text() : "nothing written");
        done += static_cast<std::size_t>(n);
    }
    // The explicit close lets a late write error be reported, which the destructor would drop. If
    // the sync fails, the destructor does the closing.
    if (::fsync(fd.get()) != 0 || fd.close() != 0)
        throw std::runtime_error(errno_text());
}

// The folder's entry for a renamed file is on the disk only once the folder itself is synced.
void sync_folder(const std::filesystem::path& dir)
{
    // A bare file name has an empty parent path, which stands for the current folder.
    Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw std::runtime_error(errno_text());
}

} // namespace

// Writes beside the target and then renames over it, so a failure while writing leaves an earlier
// file at that path as it was.
void save_replay(const std::filesystem::path& path, const Replay& replay)
{
    const std::vector<std::uint8_t> bytes = encode_replay(replay);
    // The same limit load_replay applies, tested before the disk is touched.
    if (bytes.size() > Replay::largest_file)
        throw std::runtime_error("Cannot write the replay " + path.string() + ": the match is too long to keep (" +
                                 std::to_string(bytes.size()) + " bytes)");
    std::filesystem::path temporary = path;
    // Added after the whole name, as in "x.gsreplay.part"; store_replay relies on this ending to
    // find leftovers.
    temporary += ".part";
    try {
        write_synced(temporary, bytes);
        std::filesystem::rename(temporary, path);
        sync_folder(path.parent_path());
    } catch (const std::exception& e) {
        std::error_code ignored;
        // The error-code form does not throw, so the first failure is the one reported.
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("Cannot write the replay " + path.string() + ": " + e.what());
    }
}

Replay load_replay(const std::filesystem::path& path)
{
    const auto refuse = [&path](const std::string& fault) { return ReplayError(path.string() + ": " + fault); };
    // Without blocking, so that a pipe with no writer is refused rather than waited on.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throw refuse("cannot be read (" + errno_text() + ")");
    struct stat info {};
    // Asks about the open descriptor rather than the path, so the checks apply to the very file
    // that is read below.
    if (::fstat(fd.get(), &info) != 0)
        throw refuse("cannot be read (" + errno_text() + ")");
    if (S_ISDIR(info.st_mode))
        throw refuse("is a folder, not a replay");
    if (!S_ISREG(info.st_mode))
        throw refuse("is not a regular file, so not a replay");
    if (static_cast<std::uint64_t>(info.st_size) > Replay::largest_file)
        throw refuse("is " + std::to_string(info.st_size) + " bytes, larger than any replay (" +
                     std::to_string(Replay::largest_file) + " at most)");
    // The file may grow while it is read: one byte past the largest replay is enough to refuse it.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        // For a 100-byte file the buffer has 101: one read gets 100, the next gets 0 and ends the
        // loop without growing. Only a file that grew meanwhile fills it, and the buffer then
        // doubles up to one byte past the limit.
        if (got == bytes.size()) {
            if (bytes.size() > Replay::largest_file)
                break;
            bytes.resize(std::min(bytes.size() * 2, Replay::largest_file + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw refuse("cannot be read (" + errno_text() + ")");
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > Replay::largest_file)
        throw refuse("is larger than any replay (" + std::to_string(Replay::largest_file) + " bytes at most)");
    // The unused tail must go, since decode_replay would count it as bytes after the end.
    bytes.resize(got);
    try {
        return decode_replay(bytes);
    } catch (const ReplayError& e) {
        throw refuse(e.what());
    }
}

namespace {

// The game names its replays "<number>_<date>_<time>.gsreplay", numbered in the order they were
// recorded; earlier versions named them "<date>_<time>[-n].gsreplay", and those count as older
// than any numbered one. Any other name is the player's.
const std::regex numbered_name(R"((\d{1,18})_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.gsreplay)");
const std::regex dated_name(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}(-\d+)?\.gsreplay)");

// The order number of a file the game named, nothing for another file.
std::optional<std::uint64_t> recorded_number(const std::string& name)
{
    std::smatch m;
    // The pattern allows 18 digits at most, and 999999999999999999 fits in 64 bits, so the
    // conversion cannot overflow.
    if (std::regex_match(name, m, numbered_name))
        return std::stoull(m[1].str());
    if (std::regex_match(name, dated_name))
        return 0;
    return std::nullopt;
}

} // namespace

// Lists the game's own recordings, oldest first. A folder that cannot be opened gives an empty
// list rather than an error.
std::vector<std::filesystem::path> stored_replays(const std::filesystem::path& dir)
{
    std::vector<std::pair<std::uint64_t, std::filesystem::path>> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (!it->is_regular_file(kind))
            continue;
        if (const auto number = recorded_number(it->path().filename().string()))
            found.emplace_back(*number, it->path());
    }
    // Sorts by number and then by path: 1000000 comes after 999999, which plain text order would
    // reverse, and the dated names, all numbered 0, fall in order of date.
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> out;
    out.reserve(found.size());
    for (auto& [number, path] : found)
        out.push_back(std::move(path));
    return out;
}

// The stamp must have the date and time form of the name patterns above, or the new file will not
// be recognised later for numbering and removal.
std::filesystem::path store_replay(const std::filesystem::path& dir, const Replay& replay, const std::string& stamp,
                                   std::size_t keep)
{
    std::filesystem::create_directories(dir);
    std::uint64_t newest = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A temporary file of the game's that a crash left behind.
        if (name.ends_with(".part")) {
            // Drops the five characters of ".part" and tests the rest, so a player's own file with
            // that ending is left alone.
            if (recorded_number(name.substr(0, name.size() - 5))) {
                std::error_code ignored;
                std::filesystem::remove(it->path(), ignored);
            }
            continue;
        }
        if (const auto number = recorded_number(name))
            newest = std::max(newest, *number);
    }
    std::filesystem::path path;
    // Numbers go on from the highest: with 7 and 12 present the next is 13, and an empty folder
    // starts at 1. The gap is not filled, as that would put a new match among older ones.
    for (std::uint64_t number = newest + 1;; ++number) {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "%06llu_", static_cast<unsigned long long>(number));
        path = dir / (prefix + stamp + replay_extension);
        // The listing can stop early on an error and miss a number, and the rename in save_replay
        // would replace a file of the same name.
        if (!std::filesystem::exists(path))
            break;
    }
    // Saved before anything is removed: if this throws, the older recordings are all still there.
    save_replay(path, replay);
    const std::vector<std::filesystem::path> all = stored_replays(dir);
    // Written as a sum because size minus keep would wrap round when there are fewer files than
    // keep. With 12 files and keep at 10, indexes 0 and 1 go.
    for (std::size_t i = 0; i + keep < all.size(); ++i) {
        // The recording just made stays even when keep is 0.
        if (all[i] == path)
            continue;
        std::error_code ignored;
        std::filesystem::remove(all[i], ignored);
    }
    return path;
}
