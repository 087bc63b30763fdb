#include "simulator/experiment/keyedfields.h"

#include <climits>

#include "platform/numberfield.h"

namespace {

// The field as written, blanks around it aside; only the first characters
// of a long one.
std::string Shown(std::string_view field)
{
    const std::size_t begin = field.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return std::string();
    field = field.substr(begin, field.find_last_not_of(" \t\r\n") + 1 - begin);
    return field.size() > 64 ? std::string(field.substr(0, 64)) + "..." : std::string(field);
}

bool Refuse(const std::string& key, std::string_view field, const std::string& what, std::string& refused)
{
    if (refused.empty()) refused = key + " \"" + Shown(field) + "\" is not " + what;
    return false;
}

}  // namespace

bool ReadKeyedWhole(const std::string& key, std::string_view field, long min, long max, long& value,
                    std::string& refused)
{
    long read = 0;
    if (platform::ReadWholeField(field, min, max, read) == platform::FieldResult::FieldRead) {
        value = read;
        return true;
    }
    std::string what;
    if (min == 0 && max == 1)
        what = "0 or 1";
    else if (min <= INT_MIN && max >= INT_MAX)
        what = "a whole number";
    else if (max >= INT_MAX)
        what = "a whole number, " + std::to_string(min) + " or more";
    else
        what = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    return Refuse(key, field, what, refused);
}

bool ReadKeyedNumber(const std::string& key, std::string_view field, bool notNegative, double& value,
                     std::string& refused)
{
    double read = 0.0;
    if (platform::ReadDoubleField(field, read) == platform::FieldResult::FieldRead && !(notNegative && read < 0)) {
        value = read;
        return true;
    }
    return Refuse(key, field, notNegative ? "a finite number, 0 or more" : "a finite number", refused);
}
