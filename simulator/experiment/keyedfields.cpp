/*
 * Turns the text after a key into a number, or into a sentence naming the key, the field and the
 * form wanted. Both readers parse into a local and copy it out only on success, so a refused field
 * leaves the caller's value alone. One refusal string can serve several reads, since the first
 * reason stays.
 */
#include "simulator/experiment/keyedfields.h"

#include <climits>

#include "platform/numberfield.h"
#include "simulator/experiment/experimentlines.h"

namespace {

bool Refuse(const std::string& key, std::string_view field, const std::string& what, std::string& refused)
{
    if (refused.empty()) refused = key + " \"" + ShownText(field) + "\" is not " + what;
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
    // A max of INT_MAX counts as no upper limit: 0 to INT_MAX gives "a whole number, 0 or more".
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
