#pragma once
// One action's binding: a main key and an optional alias, either of which triggers the action.
// Codes are SDL keycodes; -1 stands for "no key". Bindings are plain values that the key-binding
// menu edits in place.

class Key {
public:
    // 0 is no key on any keyboard, so an alias of 0 means "no alias", as -1 does.
    constexpr explicit Key(int key_code, int alias_code = -1)
        : key(key_code), alias(alias_code == 0 ? -1 : alias_code)
    {
    }

    // True while the main key or the alias is held in the current keyboard snapshot.
    bool is_pressed() const;

    int key;
    int alias;

    friend bool operator==(const Key&, const Key&) = default;
};
