// Any bytes as everything the Discord application says on the IPC socket. The client may return
// or throw DiscordIpcError; any other exception, a crash, a sanitizer report or a hang is a finding.
#include "utils/discord_ipc.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

// The client tags its activity update "<its pid>-1", which changes from run to run. A stream stands
// for it with this marker, as wide as any such nonce in quotes; it is swapped in, padded with
// spaces (JSON whitespace), so the frames' lengths still hold and a saved input replays anywhere.
constexpr std::string_view nonce_marker = "\"<our nonce>\"";

std::string with_our_nonce(const std::uint8_t* data, std::size_t size)
{
    std::string stream(reinterpret_cast<const char*>(data), size);
    std::string quoted = "\"" + std::to_string(::getpid()) + "-1\"";
    quoted.resize(nonce_marker.size(), ' ');
    for (auto at = stream.find(nonce_marker); at != std::string::npos; at = stream.find(nonce_marker, at))
        stream.replace(at, nonce_marker.size(), quoted);
    return stream;
}

// A connected pair: `ours` for the client, `theirs` already holding the whole input followed by
// the end of the stream, so the client never waits for more.
struct Peer {
    int ours = -1;
    int theirs = -1;
};

Peer feed(const std::string& stream)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::perror("socketpair");
        std::abort();
    }
    const Peer peer{ends[0], ends[1]};
    // Only what fits in the socket's buffer: nobody reads it before the client runs.
    ::fcntl(peer.theirs, F_SETFL, ::fcntl(peer.theirs, F_GETFL) | O_NONBLOCK);
    std::size_t done = 0;
    while (done < stream.size()) {
        const ssize_t n = ::send(peer.theirs, stream.data() + done, stream.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::shutdown(peer.theirs, SHUT_WR);
    return peer;
}

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "presence client: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

// One connection over the input: the handshake, then, when `update` is set, an activity update,
// then serving until the client gives up (each call reads at least one frame or throws).
void converse(const std::string& stream, bool update)
{
    const Peer peer = feed(stream);
    try {
        DiscordIpc ipc("1234567890");
        ipc.connect(peer.ours);
        if (update)
            ipc.set_activity(4242, "In a match", "logo", 1700000000);
        for (;;)
            ipc.serve(std::chrono::milliseconds(0));
    } catch (const DiscordIpcError&) {
        // The one way the client may refuse what it was sent.
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unexpected exception: %s\n", error.what());
        finding("threw something other than DiscordIpcError");
    } catch (...) {
        finding("threw something other than DiscordIpcError");
    }
    ::close(peer.theirs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The same stream twice: once answering an activity update, once only being served, so both
    // paths after the handshake see every input.
    const std::string stream = with_our_nonce(data, size);
    converse(stream, true);
    converse(stream, false);
    return 0;
}
