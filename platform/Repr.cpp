/*
 * Takes the digits and decimal exponent of a finite double from std::to_chars and lays them out
 * again as plain or scientific text. Rounding is finished once that call returns; the steps after
 * it only move characters. The sign is set aside first and put back at the end.
 */
#include "platform/Repr.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace plat {

std::string repr_double(double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("Cannot write a number that is not finite");

    // Shortest round-trip digits and their exponent, e.g. "1.2345e+02".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const auto e_pos = sci.find('e');
    std::string mantissa = sci.substr(0, e_pos);
    const int exponent = std::atoi(sci.c_str() + e_pos + 1);

    // Without the sign, digits.size() counts digits alone. Negative zero keeps its sign and
    // becomes -0.0.
    std::string sign;
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    // Plain notation for exponents in [-4, 16), scientific beyond, as the usual "repr" of a float.
    if (exponent >= -4 && exponent < 16) {
        std::string out;
        if (exponent < 0) {
            // 0.05 has digit 5 and exponent -2, so one zero goes between the point and the 5.
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            // 123.45 has exponent 2, so three digits precede the point; 100 has the single digit
            // 1, padded with two zeros.
            const auto int_len = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= int_len)
                out = digits + std::string(int_len - digits.size(), '0') + ".0";
            else
                out = digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
        return sign + out;
    }
    std::string out = digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    char exp_buf[16];
    std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return sign + out + exp_buf;
}

} // namespace plat
