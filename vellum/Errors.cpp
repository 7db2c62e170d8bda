/*
 * Turns a type's mangled name into a readable one, or returns it unchanged when demangling fails.
 */
#include "vellum/Errors.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace vellum {

std::string type_name(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates with malloc, hence std::free.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? readable.get() : type.name();
}

} // namespace vellum
