/*
 * Keeps the key bindings in memory and moves them to and from the "keys" object of the settings
 * document. The ten named ones are static Key objects reached by index through a pointer table
 * parallel to default_bindings; bindings under other names live in extras_. Loading overwrites the
 * binding of the same name or adds an extra, and saving writes both groups back. All of this is
 * static state shared by the whole program, with no lock around it.
 */
#include "input/Keyboard.hpp"

#include "settings/Settings.hpp"
#include "settings/UserFiles.hpp"

#include "platform/JsonFile.hpp"
#include "platform/Log.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// The bindings, in the order of default_bindings.
const std::array<Key*, Keyboard::default_bindings.size()>& bindings()
{
    // save and reset_defaults pair entry i here with default_bindings[i], so a swapped pair would
    // store one action's keys under another's name.
    static const std::array<Key*, Keyboard::default_bindings.size()> table{
        &Keyboard::right, &Keyboard::left,     &Keyboard::up,        &Keyboard::down,
        &Keyboard::jump,  &Keyboard::interact, &Keyboard::pause,     &Keyboard::end_turn,
        &Keyboard::inventory, &Keyboard::fast_forward};
    return table;
}

// SDL keycodes are 32-bit; a number beyond that is no key at all.
std::optional<int> key_code(const nlohmann::ordered_json& value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    // Tested first because is_number_integer holds for unsigned numbers too: 18446744073709551615
    // read as signed would become -1, which means no key, instead of being refused.
    if (value.is_number_unsigned()) {
        const auto code = value.get<std::uint64_t>();
        if (code > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(code);
    }
    const auto code = value.get<std::int64_t>();
    if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(code);
}

// A binding is [main, alias, ...]; anything shorter or not made of key codes cannot be used.
std::optional<Key> parse_binding(const nlohmann::ordered_json& value)
{
    if (!value.is_array() || value.size() < 2)
        return std::nullopt;
    const auto main_code = key_code(value[0]);
    const auto alias_code = key_code(value[1]);
    if (!main_code || !alias_code)
        return std::nullopt;
    // An alias of 0 becomes -1 in Key's constructor, so [100, 0] loads as key 100 without an
    // alias.
    return Key(*main_code, *alias_code);
}

} // namespace

Key* Keyboard::named_binding(std::string_view name)
{
    for (std::size_t i = 0; i < default_bindings.size(); ++i)
        if (default_bindings[i].name == name)
            return bindings()[i];
    // The pointer aims into the vector, so it lasts only until an extra is added or the list is
    // cleared.
    for (auto& [extra_name, binding] : extras_)
        if (extra_name == name)
            return &binding;
    return nullptr;
}

bool Keyboard::key_used(int code)
{
    for (const Key* binding : bindings())
        if (binding->key == code || binding->alias == code)
            return true;
    for (const auto& [name, binding] : extras_)
        if (binding.key == code || binding.alias == code)
            return true;
    return false;
}

void Keyboard::load(const std::filesystem::path& path)
{
    const auto document = SettingsFile::load_document(path);
    for (const auto& [name, value] : document.at("keys").items()) {
        const auto binding = parse_binding(value);
        if (!binding) {
            // The log is a convenience for the player; failing to write it must not stop the game.
            try {
                const auto log = SettingsFile::error_log_path(path);
                if (UserFiles::make_folder(log.parent_path(), "the error log"))
                    plat::append_text(log, load_error_text);
            } catch (const std::runtime_error& error) {
                plat::log_warning(error.what());
            }
            continue;
        }
        // Extras are found here as well, so loading twice overwrites them instead of adding
        // duplicates.
        if (Key* existing = named_binding(name))
            *existing = *binding;
        else
            extras_.emplace_back(name, *binding);
    }
}

void Keyboard::save(const std::filesystem::path& path)
{
    auto document = SettingsFile::load_document(path);
    // Built from empty, so an entry that load could not parse under an unknown name is gone after
    // the save, while a known name gets its current keys.
    auto keys = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < default_bindings.size(); ++i)
        keys[std::string(default_bindings[i].name)] = {bindings()[i]->key, bindings()[i]->alias};
    for (const auto& [name, binding] : extras_)
        keys[name] = {binding.key, binding.alias};
    document["keys"] = std::move(keys);
    try {
        SettingsFile::save_document(path, document);
    } catch (const std::exception& e) {
        // The bindings still apply until the game ends; the log says why they were not kept.
        plat::log_error(std::string("Cannot save the key bindings: ") + e.what());
    }
}

const std::vector<std::pair<std::string, Key>>& Keyboard::extra_bindings() { return extras_; }

void Keyboard::reset_defaults()
{
    // Assigns into the existing Key objects, so pointers to the named bindings stay good.
    for (std::size_t i = 0; i < default_bindings.size(); ++i)
        *bindings()[i] = Key(default_bindings[i].key, default_bindings[i].alias);
    extras_.clear();
}
