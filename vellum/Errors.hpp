#pragma once
// The toolkit's own errors. Their messages are the texts players and menu authors see in reports.
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace vellum {

// A value of the wrong kind reached the toolkit where C++ types could not rule it out.
class TypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The readable name of a type, for error messages.
std::string type_name(const std::type_info& type);

} // namespace vellum
