// Any bytes as a message from the network: the decoder either gives a message or refuses with a
// MessageError that says why; never another exception, a crash or an allocation the bytes do not
// pay for. A message it gives is encoded back to the same meaning. A broken promise traps, so
// libFuzzer keeps the input.
#include "net/Messages.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace {

[[noreturn]] void broken(const char* promise)
{
    std::fprintf(stderr, "message decoder broke its promise: %s\n", promise);
    std::fflush(stderr);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    net::Message message;
    try {
        message = net::decode(std::span<const std::uint8_t>(data, size));
    } catch (const net::MessageError& e) {
        if (e.what()[0] == '\0')
            broken("a refusal says what is wrong");
        return 0;
    }
    if (net::decode(net::encode(message)) != message)
        broken("a message read back differs from the one written");
    return 0;
}
