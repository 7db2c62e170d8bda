/*
 * Decides where a player's files are kept and finds the game's own root. of() only works out
 * paths, from where the root lies and whether it can be written; make_folder() creates a folder
 * when something is about to be stored. Callers can pass their own environment lookup and write
 * test in place of the system's.
 */
#include "settings/UserFiles.hpp"

#include "platform/Log.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>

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

// Debian's games layout: whoever runs an installed game, even the administrator, writes nothing there.
bool in_games_layout(const std::filesystem::path& root)
{
    const auto clean = root.lexically_normal();
    // A trailing slash leaves an empty file name, which parent_path() drops, so
    // "/usr/share/games/gullstrike/" matches too. The names are then compared from the last one
    // upwards, whatever comes before "share".
    auto part = (clean.has_filename() ? clean : clean.parent_path());
    const char* const tail[] = {"gullstrike", "games", "share"};
    for (const char* name : tail) {
        if (part.filename() != name)
            return false;
        part = part.parent_path();
    }
    return true;
}

} // namespace

UserFiles UserFiles::of(const std::filesystem::path& root, const Environment& env_, const Writable& writable)
{
    const Environment env = env_ ? env_ : Environment(from_environment);
    UserFiles files;
    // The layout is tested first because access() succeeds for the administrator even there.
    if (!in_games_layout(root) && (writable ? writable(root) : ::access(root.c_str(), W_OK) == 0)) {
        const auto data = root / "data";
        files.settings = data / "settings.json";
        files.error_log = data / "log.txt";
        files.replays = data / "replays";
        return files;
    }
    files.beside_game = false;
    std::filesystem::path home = base(env, "HOME").value_or(std::filesystem::path());
    // Also reached when HOME is empty or relative, since base() turns those down.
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

std::filesystem::path UserFiles::root_of_program(const std::filesystem::path& program_dir)
{
    // With an error code, is_directory() answers false instead of throwing when a folder cannot be
    // examined.
    std::error_code ignored;
    if (std::filesystem::is_directory(program_dir / "assets", ignored))
        return program_dir;
    const auto installed = (program_dir / ".." / "share" / "games" / "gullstrike").lexically_normal();
    if (std::filesystem::is_directory(installed / "assets", ignored))
        return installed;
    return program_dir;
}

bool UserFiles::make_folder(const std::filesystem::path& dir, const char* what)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!error && std::filesystem::is_directory(dir, error))
        return true;
    // No error was reported, yet the path is not a folder, so the log is given a reason to print.
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    static std::mutex mutex;
    // Shared by all calls for the whole run, hence the lock. insert().second is true only the
    // first time a path is added.
    static std::set<std::filesystem::path> warned;
    const std::lock_guard lock(mutex);
    if (warned.insert(dir).second)
        plat::log_warning("Cannot make the folder " + dir.string() + " for " + what + " (" + error.message() +
                          "); the game plays on without keeping them");
    return false;
}
