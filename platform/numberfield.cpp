#include "platform/numberfield.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/cnumbers.h"

namespace platform {

namespace {

bool IsFieldBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The field without the blanks around it.
std::string_view Trimmed(std::string_view field)
{
    std::size_t begin = 0, end = field.size();
    while (begin < end && IsFieldBlank(field[begin])) ++begin;
    while (end > begin && IsFieldBlank(field[end - 1])) --end;
    return field.substr(begin, end - begin);
}

}  // namespace

FieldResult ReadDoubleField(std::string_view field, double& value)
{
    std::string_view text = Trimmed(field);
    // One sign at most: "+-1" is no number.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return FieldResult::NotANumber;
    // from_chars reads decimal only and in no locale, as the model file's
    // numbers are read; a blank inside ("1 2") is left after the number.
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ptr != text.data() + text.size() || r.ec == std::errc::invalid_argument) return FieldResult::NotANumber;
    if (r.ec == std::errc::result_out_of_range || !std::isfinite(v)) return FieldResult::OutOfRange;
    value = v;
    return FieldResult::FieldRead;
}

FieldResult ReadWholeField(std::string_view field, long min, long max, long& value)
{
    // ParseLongC reads up to a NUL.
    const std::string text(Trimmed(field));
    if (text.empty()) return FieldResult::NotANumber;
    char* end = nullptr;
    errno = 0;
    const long v = ParseLongC(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size()) return FieldResult::NotANumber;
    if (errno == ERANGE || v < min || v > max) return FieldResult::OutOfRange;
    value = v;
    return FieldResult::FieldRead;
}

}  // namespace platform
