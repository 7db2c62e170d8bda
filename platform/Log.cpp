/*
 * Builds a single stderr logger on first use and routes warnings and errors to it. log() attaches
 * the formatter from make_log_formatter(), whose level field is written by LevelName. The two
 * helpers pass their text as a plain message, not as a format string, so braces in it are printed
 * literally.
 */
#include "platform/Log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace plat {

namespace {

// Level names as the log has always spelled them (spdlog's own are "warning" and "error").
class LevelName final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        const char* name = "INFO";
        switch (msg.level) {
        case spdlog::level::trace: name = "TRACE"; break;
        case spdlog::level::debug: name = "DEBUG"; break;
        case spdlog::level::info: name = "INFO"; break;
        case spdlog::level::warn: name = "WARNING"; break;
        case spdlog::level::err: name = "ERROR"; break;
        case spdlog::level::critical: name = "CRITICAL"; break;
        default: break;
        }
        dest.append(name, name + std::char_traits<char>::length(name));
    }
    // spdlog clones a formatter's custom flags along with the formatter; LevelName holds no state,
    // so a fresh object is a full copy.
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelName>(); }
};

} // namespace

std::unique_ptr<spdlog::formatter> make_log_formatter()
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag must be added before set_pattern(), which compiles the pattern and looks up '*' at
    // that moment.
    formatter->add_flag<LevelName>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e - %* - %v");
    return formatter;
}

spdlog::logger& log()
{
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        // Constructed directly, the logger is not in spdlog's registry, so the library's global
        // level and pattern calls do not reach it.
        auto made = std::make_shared<spdlog::logger>("gullstrike", sink);
        made->set_formatter(make_log_formatter());
        made->set_level(spdlog::level::warn);
        made->flush_on(spdlog::level::warn);
        return made;
    }();
    return *logger;
}

void log_warning(const std::string& message) { log().warn(message); }
void log_error(const std::string& message) { log().error(message); }

} // namespace plat
