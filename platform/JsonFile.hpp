#pragma once
// Reading and writing the small text files the game keeps (settings, error log), and the one-line
// JSON form those settings are written in. Files are replaced atomically so a crash mid-write
// never leaves a player with a truncated settings file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plat {

// The document on one line: ", " between items, ": " after a name, member order kept, ASCII only
// (\u escapes, surrogate pairs beyond U+FFFF), whole numbers as whole, reals in shortest
// round-trip form ("1.0", "0.3", "1e-05"). Throws std::invalid_argument for text that is not
// UTF-8, for a non-finite real and for binary values, none of which the file can carry.
std::string dump_compact(const nlohmann::ordered_json& document);

// The whole file, byte for byte; std::nullopt when it does not exist (nor a folder on its path). Any other failure
// (a directory, no permission) throws std::runtime_error naming the file and the reason.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Replaces the file with `content` through a temporary file beside it, flushed to disk and then
// renamed over the target. On failure the old file is untouched, the temporary is removed, and
// std::runtime_error names the file and the reason. An existing file keeps its permissions.
void write_file_atomic(const std::filesystem::path& path, std::string_view content);

// Appends `content` as is (no line end added), creating the file when absent.
// Throws std::runtime_error naming the file and the reason.
void append_text(const std::filesystem::path& path, std::string_view content);

} // namespace plat
