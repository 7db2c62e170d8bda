#pragma once
// The program's log: one line per message on standard error,
// "2026-12-16 10:28:13,042 - WARNING - message"; nothing below warning is emitted.
#include <memory>
#include <string>

#include <spdlog/fwd.h>

namespace plat {

// The formatter that gives the line its exact form (also used by tests on their own sinks).
std::unique_ptr<spdlog::formatter> make_log_formatter();

// The program-wide logger; made on first use, writing to standard error.
spdlog::logger& log();

void log_warning(const std::string& message);
void log_error(const std::string& message);

} // namespace plat
