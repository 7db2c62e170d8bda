#include "settings/UserFiles.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::optional<std::string> from_environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

// A base folder from the environment: only an absolute path counts, as the XDG rules say.
std::optional<std::filesystem::path> base(const UserFiles::Environment& env, const char* name)
{
    const auto value = env(name);
    if (!value || value->empty() || (*value)[0] != '/')
        return std::nullopt;
    return std::filesystem::path(*value);
}

} // namespace

UserFiles UserFiles::of(const std::filesystem::path& root, const Environment& env_, const Writable& writable)
{
    const Environment env = env_ ? env_ : Environment(from_environment);
    UserFiles files;
    if (writable ? writable(root) : ::access(root.c_str(), W_OK) == 0) {
        const auto data = root / "data";
        files.settings = data / "settings.json";
        files.error_log = data / "log.txt";
        files.replays = data / "replays";
        return files;
    }
    files.beside_game = false;
    std::filesystem::path home = base(env, "HOME").value_or(std::filesystem::path());
    if (home.empty()) {
        // No HOME: the account's own home folder, as the system knows it.
        const passwd* account = ::getpwuid(::getuid());
        home = account && account->pw_dir ? std::filesystem::path(account->pw_dir) : std::filesystem::path("/");
    }
    const auto config = base(env, "XDG_CONFIG_HOME").value_or(home / ".config") / "gullstrike";
    const auto data = base(env, "XDG_DATA_HOME").value_or(home / ".local" / "share") / "gullstrike";
    files.settings = config / "settings.json";
    files.error_log = data / "log.txt";
    files.replays = data / "replays";
    return files;
}
