/*
 * Formats doubles as short text that converts back to the same value, laid out in the style of %g.
 * RoundTripChars takes the shortest digits and exponent from std::to_chars and places the point
 * itself, working in stack buffers. RoundTripText copies its result into a string, and a stream
 * facet, installed by RoundTripNumbersLocale, sends plain stream output through the same routine.
 */
#include "platform/roundtripnumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace platform {

std::size_t RoundTripChars(double value, char (&text)[kRoundTripCharsSize])
{
    char buffer[kRoundTripCharsSize];
    std::size_t n = 0;
    auto put = [&](std::string_view part) {
        for (char c : part) text[n++] = c;
    };
    // "inf" and "nan" have no exponent part for the code below to split.
    if (!std::isfinite(value)) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        put(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
        text[n] = '\0';
        return n;
    }
    // The shortest digits that read back to the value: "-d.ddde+xx".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<std::size_t>(r.ptr - buffer));
    if (scientific.front() == '-') {
        put("-");
        scientific.remove_prefix(1);
    }
    const std::size_t e = scientific.find('e');
    // A double never needs more than 17 significant digits, so 20 hold them without the point.
    char digitBuffer[20];
    std::size_t digitCount = 0;
    for (char c : scientific.substr(0, e))
        if (c != '.') digitBuffer[digitCount++] = c;
    const std::string_view digits(digitBuffer, digitCount);
    const std::string_view exponentText = scientific.substr(e);  // "e+05", "e-324"
    int exponent = 0;
    // The parse starts after 'e' and the sign, because from_chars rejects a '+'.
    std::from_chars(exponentText.data() + 2, exponentText.data() + exponentText.size(), exponent);
    if (exponentText[1] == '-') exponent = -exponent;
    // %g's choice with at least 13 digits of precision.
    const int precision = std::max(static_cast<int>(digits.size()), 13);
    // 1e-05 has exponent -5 and stays scientific; 100000 has digit "1" and exponent 5, below 13,
    // and is written out.
    if (exponent < -4 || exponent >= precision) {
        put(digits.substr(0, 1));
        if (digits.size() > 1) {
            put(".");
            put(digits.substr(1));
        }
        put(exponentText);
    } else if (exponent < 0) {
        // For 0.00012 the digits are "12" and the exponent -4, so three zeros follow the point.
        put("0.");
        for (int i = 0; i < -exponent - 1; ++i) put("0");
        put(digits);
    } else {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            put(digits);
            for (std::size_t i = digits.size(); i < whole; ++i) put("0");
        } else {
            put(digits.substr(0, whole));
            put(".");
            put(digits.substr(whole));
        }
    }
    text[n] = '\0';
    return n;
}

std::string RoundTripText(double value)
{
    char text[kRoundTripCharsSize];
    const std::size_t n = RoundTripChars(value, text);
    return std::string(text, n);
}

namespace {

class RoundTripNumPut : public std::num_put<char> {
protected:
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, double value) const override
    {
        constexpr auto kAsked =
            std::ios_base::floatfield | std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase;
        // Precision is not among the things tested, so setting it alone changes nothing here.
        if ((stream.flags() & kAsked) || stream.width() > 0)
            return std::num_put<char>::do_put(out, stream, fill, value);
        char text[kRoundTripCharsSize];
        const std::size_t n = RoundTripChars(value, text);
        for (std::size_t i = 0; i < n; ++i) *out++ = text[i];
        return out;
    }
};

}  // namespace

const std::locale& RoundTripNumbersLocale()
{
    // The facet inherits num_put's id and so replaces the classic one; the locale owns and deletes
    // it.
    static const std::locale locale(std::locale::classic(), new RoundTripNumPut);
    return locale;
}

}  // namespace platform
