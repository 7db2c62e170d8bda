// Any bytes as data/settings.json: loading must give a usable document, leave a valid file behind
// and never lose what the player had. A broken promise traps, so libFuzzer keeps the input.
#include "settings/Settings.hpp"

#include "platform/JsonFile.hpp"
#include "platform/Log.hpp"

#include <spdlog/logger.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// One game root per process; each input starts from an empty data/ folder inside it.
fs::path root;

void remove_root() { fs::remove_all(root); }

[[noreturn]] void broken(const char* promise)
{
    std::fprintf(stderr, "settings loader broke its promise: %s\n", promise);
    std::fflush(stderr);
    // libFuzzer saves the input itself; the folder would only pile up in /tmp.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    __builtin_trap();
}

void expect(bool held, const char* promise)
{
    if (!held)
        broken(promise);
}

// What the loader promises to return and to leave in the file: an object with bindings and
// both volumes.
bool is_usable(const nlohmann::ordered_json& document)
{
    return document.is_object() && document.contains("keys") && document["keys"].is_object() &&
           document.contains("volume_musique") && document["volume_musique"].is_number() &&
           document.contains("volume_effect") && document["volume_effect"].is_number();
}

// The text parsed the way the loader parses it; discarded when that fails in any way.
nlohmann::ordered_json parse(const std::string& text)
{
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception&) {
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Thousands of repairs a second would otherwise each print a warning.
    plat::log().set_level(spdlog::level::off);
    char pattern[] = "/tmp/gull-fuzz-settings-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        std::abort();
    }
    root = pattern;
    std::atexit(remove_root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto file = SettingsFile::settings_path(root);
    const auto backup = fs::path(file.string() + ".bak");
    fs::remove_all(root / "data");
    fs::create_directories(root / "data");
    // A plain write: the loader's own atomic writes already cost a disk flush each.
    std::ofstream(file, std::ios::binary) << input;

    nlohmann::ordered_json document;
    try {
        document = SettingsFile::load_document(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "exception: %s\n", error.what());
        broken("no exception escapes");
    } catch (...) {
        broken("no exception escapes");
    }
    expect(is_usable(document), "the returned document is usable");

    const std::optional<std::string> written = plat::read_file(file);
    expect(written.has_value(), "a settings file is left behind");
    expect(is_usable(parse(*written)), "the file left behind is a usable document");

    const auto given = parse(input);
    if (is_usable(given))
        expect(*written == input, "a usable file is left byte for byte as it was");
    if (!given.is_object())
        expect(plat::read_file(backup) == input, "a file that is not a JSON object is kept as backup");
    return 0;
}
