// Any bytes as everything the Discord application says on the IPC socket. The client may return
// or throw DiscordIpcError; any other exception, a crash, a sanitizer report or a hang is a finding.
#include "utils/discord_ipc.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// A connected pair: `ours` for the client, `theirs` already holding the whole input followed by
// the end of the stream, so the client never waits for more.
struct Peer {
    int ours = -1;
    int theirs = -1;
};

Peer feed(const std::uint8_t* data, std::size_t size)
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
    while (done < size) {
        const ssize_t n = ::send(peer.theirs, data + done, size - done, MSG_NOSIGNAL);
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
void converse(const std::uint8_t* data, std::size_t size, bool update)
{
    const Peer peer = feed(data, size);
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
    converse(data, size, true);
    converse(data, size, false);
    return 0;
}
