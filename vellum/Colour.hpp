#pragma once
// A text colour given by name ("white", "brown"...) or by value.
#include "platform/Color.hpp"

#include <stdexcept>
#include <string>

namespace vellum {

class Colour {
public:
    Colour(plat::Color value) : value_(value) {}
    // Throws std::invalid_argument naming the colour when the name is unknown.
    Colour(const std::string& name) : value_(lookup(name)) {}
    Colour(const char* name) : Colour(std::string(name)) {}

    plat::Color value() const { return value_; }
    friend bool operator==(const Colour&, const Colour&) = default;

private:
    static plat::Color lookup(const std::string& name)
    {
        if (auto c = plat::color_named(name))
            return *c;
        throw std::invalid_argument("Unknown colour name: " + name);
    }

    plat::Color value_;
};

} // namespace vellum
