#include "game_run.hpp"

#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

namespace {

// A file that cannot be opened reads as an empty string, so a log not yet written or a process
// already gone needs no special case in the callers.
std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path fresh_dir(const char* stem)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp creates the folder and writes its real name over the X's, so pattern is the result.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace

GameRun::GameRun(const fs::path& runtime_dir, const fs::path& missing_asset)
    : root_(fresh_dir("gull-e2e")), runtime_dir_(runtime_dir)
{
    // Another build of the program can be played by hand (a release build, for a long soak).
    const char* other = std::getenv("GULL_E2E_GAME");
    // A copy, not a link: /proc/<pid>/exe then points into this root, which running_copies()
    // relies on.
    fs::copy_file(other ? other : GULL_GAME_EXE, root_ / "gullstrike");
    const fs::path assets = fs::path(GULL_BUILD_DIR) / "assets";
    if (missing_asset.empty()) {
        fs::create_directory_symlink(assets, root_ / "assets");
    } else {
        // The same tree file by file, but for the one left out.
        for (const auto& entry : fs::recursive_directory_iterator(assets)) {
            // A folder is visited before its contents, so each link finds its parent already made.
            const fs::path relative = fs::relative(entry.path(), assets);
            if (entry.is_directory())
                fs::create_directories(root_ / "assets" / relative);
            else if (relative != missing_asset)
                fs::create_symlink(entry.path(), root_ / "assets" / relative);
        }
    }
    fs::copy_file(fs::path(GULL_BUILD_DIR) / "README.md", root_ / "README.md");
    fs::create_directories(root_ / "data");
    fs::copy_file(fs::path(GULL_SOURCE_DIR) / "data/settings.json", root_ / "data/settings.json");
    fs::create_directories(root_ / "bin");
    // Appends its arguments as one line to opened.txt, which opened() returns. start() puts this
    // bin folder first on PATH so that it is found before the system's xdg-open.
    std::ofstream opener(root_ / "bin/xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (root_ / "opened.txt").string() << "'\n";
    opener.close();
    fs::permissions(root_ / "bin/xdg-open", fs::perms::owner_all);
}

GameRun::~GameRun()
{
    // Once reaped, the pid may belong to another process and must not be signalled. The waitpid
    // after the kill leaves no zombie.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void GameRun::read_only_data()
{
    fs::permissions(root_ / "data", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root passes over permission bits through its capabilities, so the mode alone would not stop
    // a game run as root; start() drops them as well.
    drop_file_privileges_ = true;
}

void GameRun::record_sound() { record_sound_ = true; }

void GameRun::log_frames() { log_frames_ = true; }

void GameRun::on_display(const std::string& display) { display_ = display; }

void GameRun::set_env(const std::string& name, const std::string& value) { env_.emplace_back(name, value); }

void GameRun::use_program(const fs::path& exe)
{
    fs::copy_file(exe, root_ / "gullstrike", fs::copy_options::overwrite_existing);
}

// Needs the assets entry to be the single link made when no asset is left out; read_symlink throws
// on a real folder, so it also works only once per root.
void GameRun::replace_asset(const fs::path& asset, const fs::path& with)
{
    // The tree becomes a folder of links to the shared one, but for the replaced file.
    const fs::path shared = fs::read_symlink(root_ / "assets");
    // Removes the link itself and leaves the shared tree untouched, which is why its target was
    // read first.
    fs::remove(root_ / "assets");
    for (const auto& entry : fs::recursive_directory_iterator(shared)) {
        const fs::path relative = fs::relative(entry.path(), shared);
        if (entry.is_directory())
            fs::create_directories(root_ / "assets" / relative);
        else
            fs::create_symlink(relative == asset ? with : entry.path(), root_ / "assets" / relative);
    }
}

std::size_t GameRun::frames_of(const std::string& scene) const
{
    std::istringstream lines(read_all(root_ / "frames.log"));
    std::size_t n = 0;
    // Each line: swap time, CPU time, scene, then the frame's own timings.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string at, cpu, shown;
        // Adds 1 only when all three fields were read and the scene matches, so a line cut off
        // before its scene does not count.
        n += (fields >> at >> cpu >> shown) && shown == scene;
    }
    return n;
}

std::vector<std::int16_t> GameRun::sound() const
{
    const std::string bytes = read_all(root_ / "sound.raw");
    // Halving the size drops an odd last byte from a recording still being written: 5 bytes give 2
    // samples, and 4 bytes are copied.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

void GameRun::start(const std::vector<std::string>& args)
{
    const std::string path = (root_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", record_sound_ ? "disk" : "dummy", 1);
        if (record_sound_)
            ::setenv("SDL_DISKAUDIOFILE", (root_ / "sound.raw").c_str(), 1);
        // Unset otherwise, so that a value in the test's own environment does not reach the game.
        if (log_frames_)
            ::setenv("GULL_FRAME_LOG", (root_ / "frames.log").c_str(), 1);
        else
            ::unsetenv("GULL_FRAME_LOG");
        ::unsetenv("TMPDIR");
        if (!display_.empty())
            ::setenv("DISPLAY", display_.c_str(), 1);
        // Applied after the settings above, so a caller's value wins over them, PATH and DISPLAY
        // included.
        for (const auto& [name, value] : env_)
            ::setenv(name.c_str(), value.c_str(), 1);
        const std::string out = (root_ / "stdout.txt").string();
        const std::string err = (root_ / "stderr.txt").string();
        // The redirected streams carry over execv. Failures leave through _exit, which skips the
        // exit handlers and buffers inherited from the test, with 125, 126 or 127 telling which
        // step failed.
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
            ::_exit(126);
        // Lowering the bounding set acts at execv: a root process then regains only the
        // capabilities still in it.
        if (drop_file_privileges_)
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EPERM) // EPERM: not root, nothing to drop
                    ::_exit(125);
        const std::string exe = (root_ / "gullstrike").string();
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
}

// Returns the exit status, or 128 plus the signal number for a killed game (SIGKILL, 9, gives
// 137). On nullopt the game still runs and may be waited for again; once a status was returned,
// another call throws.
std::optional<int> GameRun::wait_exit(std::chrono::milliseconds limit)
{
    if (reaped_)
        throw std::logic_error("the game was already reaped");
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Tested after waitpid, so even a limit of zero looks at the process once.
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void GameRun::signal(int sig) const { ::kill(pid_, sig); }

// Direct children only, without zombies, which have ended but are not yet reaped.
std::vector<pid_t> GameRun::children() const
{
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = read_all(entry.path() / "stat");
        // The program name stands in parentheses and may itself hold spaces or a ')', so parsing
        // starts after the last one.
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid_ && state != 'Z')
            out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    // Oldest first: the 22nd field of stat is the start time (a process gone meanwhile counts as 0).
    auto started = [](pid_t p) -> unsigned long long {
        const std::string stat = read_all(fs::path("/proc") / std::to_string(p) / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            return 0;
        // The first field after the name is number 3, the state; twenty reads, 3 to 22, leave the
        // start time in field.
        std::istringstream rest(stat.substr(close + 1));
        std::string field;
        for (int i = 3; i <= 22; ++i)
            rest >> field;
        return rest ? std::stoull(field) : 0;
    };
    std::sort(out.begin(), out.end(), [&](pid_t a, pid_t b) { return started(a) < started(b); });
    return out;
}

// Goes by the executable, not the parent, so it also finds copies that are no longer children of
// the game.
std::vector<pid_t> GameRun::running_copies() const
{
    std::vector<pid_t> out;
    const fs::path exe = root_ / "gullstrike";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The link cannot be read for a process that has ended or belongs to another user; the
        // error code turns that into a skip instead of an exception.
        std::error_code gone;
        const fs::path target = fs::read_symlink(entry.path() / "exe", gone);
        const pid_t p = static_cast<pid_t>(std::stol(name));
        if (!gone && target == exe && process_alive(p))
            out.push_back(p);
    }
    return out;
}

// Gives 0 when the process is gone or is a zombie, whose status has no VmRSS line.
long GameRun::resident_kib() const
{
    std::istringstream status(read_all(fs::path("/proc") / std::to_string(pid_) / "status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

std::string GameRun::out() const { return read_all(root_ / "stdout.txt"); }
std::string GameRun::err() const { return read_all(root_ / "stderr.txt"); }
std::string GameRun::settings() const { return read_all(root_ / "data/settings.json"); }
std::string GameRun::opened() const { return read_all(root_ / "opened.txt"); }

// A zombie counts as not alive, although its pid still exists. The state letter sits two
// characters after the ')'.
bool process_alive(pid_t pid)
{
    const std::string stat = read_all(fs::path("/proc") / std::to_string(pid) / "stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

} // namespace e2e
