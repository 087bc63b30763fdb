#include "platform/roundtripnumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace platform {

std::string RoundTripText(double value)
{
    char buffer[64];
    if (!std::isfinite(value)) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, r.ptr);
    }
    // The shortest digits that read back to the value: "-d.ddde+xx".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<std::size_t>(r.ptr - buffer));
    std::string text;
    if (scientific.front() == '-') {
        text = "-";
        scientific.remove_prefix(1);
    }
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (c != '.') digits += c;
    const std::string_view exponentText = scientific.substr(e);  // "e+05", "e-324"
    int exponent = 0;
    std::from_chars(exponentText.data() + 2, exponentText.data() + exponentText.size(), exponent);
    if (exponentText[1] == '-') exponent = -exponent;
    // %g's choice with at least 13 digits of precision.
    const int precision = std::max(static_cast<int>(digits.size()), 13);
    if (exponent < -4 || exponent >= precision) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        return text += exponentText;
    }
    if (exponent < 0) return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) return text + digits + std::string(whole - digits.size(), '0');
    return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

namespace {

class RoundTripNumPut : public std::num_put<char> {
protected:
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, double value) const override
    {
        constexpr auto kAsked =
            std::ios_base::floatfield | std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase;
        if ((stream.flags() & kAsked) || stream.width() > 0)
            return std::num_put<char>::do_put(out, stream, fill, value);
        for (char c : RoundTripText(value)) *out++ = c;
        return out;
    }
};

}  // namespace

const std::locale& RoundTripNumbersLocale()
{
    static const std::locale locale(std::locale::classic(), new RoundTripNumPut);
    return locale;
}

}  // namespace platform
