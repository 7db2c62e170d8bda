#pragma once
// Text forms of numbers as players and the settings file see them.
#include <string>

namespace plat {

// The shortest text that reads back as the same double, always with a decimal point or an exponent:
// 1.0, 0.3, 1e-05, 1e+16. Non-finite values are refused (std::invalid_argument).
std::string repr_double(double value);

} // namespace plat
