// Any bytes as a replay file: the reader either gives a replay or refuses with a ReplayError that
// says why; never another exception, a crash or an allocation the bytes do not pay for. A replay it
// gives is written back to the same bytes' meaning. A broken promise traps, so libFuzzer keeps
// the input.
#include "game_manager/Replay.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace {

[[noreturn]] void broken(const char* promise)
{
    std::fprintf(stderr, "replay reader broke its promise: %s\n", promise);
    std::fflush(stderr);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Replay replay;
    try {
        replay = decode_replay(std::span<const std::uint8_t>(data, size));
    } catch (const ReplayError& e) {
        if (e.what()[0] == '\0')
            broken("a refusal says what is wrong");
        return 0;
    }
    // What was read is what the file says: encoded again, it reads back the same.
    if (decode_replay(encode_replay(replay)) != replay)
        broken("a replay read back differs from the one written");
    return 0;
}
