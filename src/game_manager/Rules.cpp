/*
 * Boils the rules version and two collision pictures down to one 64-bit identity, and words the
 * refusal when two identities differ. Both public overloads share one cache keyed by root and
 * differ only in where the island's digest comes from.
 */
#include "game_manager/Rules.hpp"

#include "platform/Mask.hpp"
#include "platform/Surface.hpp"

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

namespace {

// Both multipliers are odd, so each step can be undone: from one h, two different values never
// give the same result.
std::uint64_t mix(std::uint64_t h, std::uint64_t v)
{
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return (h ^ v) * 0x100000001b3ULL;
}

std::uint64_t mask_digest(const std::filesystem::path& picture)
{
    return plat::Mask::from_surface(plat::Surface::load(picture)).digest();
}

} // namespace

namespace {

// The identity under `root`, made from the island's mask digest by `island` at the first call.
std::uint64_t identity(const std::filesystem::path& root, const std::function<std::uint64_t()>& island)
{
    static std::mutex lock;
    static std::map<std::filesystem::path, std::uint64_t> known;
    const std::lock_guard guard(lock);
    // A known root returns before island is called, so a mask passed in later for that root is not
    // looked at.
    if (const auto it = known.find(root); it != known.end())
        return it->second;
    std::uint64_t h = mix(0xcbf29ce484222325ULL, rules_version);
    h = mix(h, island());
    h = mix(h, mask_digest(root / "assets" / "weapons" / "shield.png"));
    // Stored only once both digests are made: a picture that throws while loading leaves nothing
    // cached.
    known.emplace(root, h);
    return h;
}

} // namespace

std::uint64_t rules_identity(const std::filesystem::path& root)
{
    return identity(root, [&root] { return mask_digest(root / "assets" / "environnement" / "map.png"); });
}

std::uint64_t rules_identity(const std::filesystem::path& root, const plat::Mask& island)
{
    return identity(root, [&island] { return island.digest(); });
}

std::string other_rules_text(std::uint64_t theirs, std::uint64_t ours)
{
    char text[160];
    std::snprintf(text, sizeof text, "played by other rules (%016llx; this game plays %016llx)",
                  static_cast<unsigned long long>(theirs), static_cast<unsigned long long>(ours));
    return text;
}
