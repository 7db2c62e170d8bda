/*
 * Writes JSON as one line of pure ASCII, and reads, replaces and appends to files through POSIX
 * calls. dump_compact walks the document recursively and builds the whole text in memory, so a
 * value it refuses throws before any file is touched. write_file_atomic puts the content in a
 * temporary file beside the target and renames it over the target as the last step that can fail.
 * System errors are carried as errno values and become exceptions in fail.
 */
#include "platform/JsonFile.hpp"

#include "platform/Repr.hpp"

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

void append_u_escape(std::string& out, unsigned unit)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(unit >> shift) & 0xfu];
}

// Decodes one UTF-8 sequence starting at `pos`, advancing `pos` past it. Overlong forms,
// surrogates and values beyond U+10FFFF are refused, as no escape could carry them faithfully.
char32_t next_code_point(std::string_view text, std::size_t& pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte's high bits give the number of continuation bytes, and min is the smallest
    // value that needs a sequence of that length.
    if ((lead & 0xe0u) == 0xc0u) {
        extra = 1;
        cp = lead & 0x1fu;
        min = 0x80;
    } else if ((lead & 0xf0u) == 0xe0u) {
        extra = 2;
        cp = lead & 0x0fu;
        min = 0x800;
    } else if ((lead & 0xf8u) == 0xf0u) {
        extra = 3;
        cp = lead & 0x07u;
        min = 0x10000;
    } else {
        throw std::invalid_argument("Cannot write text that is not UTF-8");
    }
    // pos + extra is the index of the last byte needed, so a sequence cut off by the end of the
    // text is refused before it is read.
    if (pos + extra >= text.size())
        throw std::invalid_argument("Cannot write text that is not UTF-8");
    for (std::size_t i = 1; i <= extra; ++i) {
        const unsigned cont = byte(pos + i);
        if ((cont & 0xc0u) != 0x80u)
            throw std::invalid_argument("Cannot write text that is not UTF-8");
        // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xe9.
        cp = (cp << 6) | (cont & 0x3fu);
    }
    // The bytes C0 AF decode to 0x2f, which is below min 0x80, so this overlong form is refused.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        throw std::invalid_argument("Cannot write text that is not UTF-8");
    pos += extra + 1;
    return cp;
}

void dump_string(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = next_code_point(text, pos);
        switch (cp) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\t': out += "\\t"; break;
        case U'\b': out += "\\b"; break;
        case U'\f': out += "\\f"; break;
        default:
            // Printable ASCII goes as is; DEL and controls are escaped like anything non-ASCII.
            if (cp >= 0x20 && cp < 0x7f) {
                out += static_cast<char>(cp);
            } else if (cp <= 0xffff) {
                append_u_escape(out, static_cast<unsigned>(cp));
            } else {
                // Beyond U+FFFF a character takes a surrogate pair: U+1F600 leaves n = 0xf600,
                // whose upper bits give d83d and whose lower ten bits give de00.
                const auto n = static_cast<unsigned>(cp - 0x10000);
                append_u_escape(out, 0xd800u | (n >> 10));
                append_u_escape(out, 0xdc00u | (n & 0x3ffu));
            }
        }
    }
    out += '"';
}

// Appends to one shared string at every depth. Object members keep the order of the document, and
// separators are ", " and ": " with no line breaks.
void dump_value(std::string& out, const nlohmann::ordered_json& value)
{
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::null: out += "null"; break;
    case Type::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Type::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case Type::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Type::number_float: out += repr_double(value.get<double>()); break;
    case Type::string: dump_string(out, value.get_ref<const std::string&>()); break;
    case Type::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += ", ";
            first = false;
            dump_value(out, item);
        }
        out += ']';
        break;
    }
    case Type::object: {
        out += '{';
        bool first = true;
        for (const auto& [name, item] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            dump_string(out, name);
            out += ": ";
            dump_value(out, item);
        }
        out += '}';
        break;
    }
    // Neither type has a form in JSON text, so the whole dump is refused.
    case Type::binary:
    case Type::discarded:
        throw std::invalid_argument("Cannot write a JSON value of type " + std::string(value.type_name()));
    }
}

[[noreturn]] void fail(const std::string& action, const std::filesystem::path& path, int error)
{
    throw std::runtime_error("Cannot " + action + " " + path.string() + ": " +
                             std::generic_category().message(error));
}

// Writes all of `content`, riding over short writes and interrupted calls; returns 0 or errno.
int write_all(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Only the part that was written is dropped: if 4096 of 10000 bytes went out, the next
        // turn starts at byte 4096.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// A descriptor closed on every path out, so an early throw cannot leak it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closing may report a delayed write error, so it is checked where it matters.
    int close()
    {
        const int result = ::close(fd_);
        // Forgotten even when closing failed, so the destructor cannot close a number that may by
        // then belong to another file.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// The temporary shares the target's folder because a rename cannot cross file systems. For
// settings.json, process 4321 and serial 0 the name is .settings.json.tmp-4321-0.
std::filesystem::path temporary_beside(const std::filesystem::path& path, unsigned serial)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of string concatenations here.
    std::string name = ".";
    name += path.filename().string();
    name += ".tmp-";
    name += std::to_string(::getpid());
    name += "-";
    name += std::to_string(serial);
    return path.parent_path() / name;
}

} // namespace

std::string dump_compact(const nlohmann::ordered_json& document)
{
    std::string out;
    dump_value(out, document);
    return out;
}

// Nothing is returned only when the file does not exist; an empty file gives an empty string, and
// other failures throw.
std::optional<std::string> read_file(const std::filesystem::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A path through something that is not a folder names no file either.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail("read", path, errno);
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("read", path, errno);
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

void write_file_atomic(const std::filesystem::path& path, std::string_view content)
{
    // Atomic, so threads of this process writing at once get different names.
    static std::atomic<unsigned> serial{0};

    // Created with O_EXCL under a name of our own, so two writers never share a temporary;
    // 0666 lets the umask decide the permissions of a new file.
    std::filesystem::path temporary;
    int raw_fd = -1;
    // A name already taken, such as one left by an earlier process with the same id, moves on to
    // the next serial; any other error ends the attempt at once.
    for (int attempt = 0; attempt < 100 && raw_fd < 0; ++attempt) {
        temporary = temporary_beside(path, serial++);
        raw_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw_fd < 0 && errno != EEXIST)
            fail("write", path, errno);
    }
    if (raw_fd < 0)
        fail("write", path, EEXIST);
    FileDescriptor fd(raw_fd);

    int error = 0;
    struct stat old {};
    // A regular file that is being replaced passes its permission bits on to the new one, before
    // any content is written.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = write_all(fd.get(), content);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    // The descriptor is closed whatever happened before, but an earlier error is kept over one
    // from closing.
    if (const int closed = fd.close(); error == 0)
        error = closed;
    // The rename replaces the target in one step, so a reader opens either the old content or the
    // new, never a mixture.
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    // The error is already saved, so unlink changing errno does not alter the message.
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail("write", path, error);
    }

    // Make the rename itself durable; the new content is already complete, so a failure here
    // is not worth refusing the write for.
    const auto directory = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    FileDescriptor dir_fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir_fd.get() >= 0)
        ::fsync(dir_fd.get());
}

// Creates the file if needed and writes at its end directly, without a temporary, so a failure
// midway can leave part of the content in place.
void append_text(const std::filesystem::path& path, std::string_view content)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        fail("append to", path, errno);
    int error = write_all(fd.get(), content);
    if (const int closed = fd.close(); error == 0)
        error = closed;
    if (error != 0)
        fail("append to", path, error);
}

} // namespace plat
