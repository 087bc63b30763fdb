/*
 * Reads a block of settings as one transaction. Each field is parsed and checked when it is asked
 * for, and its value is queued beside the address of its target; Commit then writes the queues
 * out, but only if no field failed. The first failure is reported and remembered, and later reads
 * do nothing, so a caller can list its fields without testing each one. The targets must stay
 * alive until Commit.
 */
#include "kernel/methods/experimentfields.h"

#include <algorithm>
#include <climits>

#include "kernel/engineoutput.h"
#include "platform/cnumbers.h"
#include "platform/numberfield.h"

ExperimentFields::ExperimentFields(std::istream& in, const char* method) : in(in), method(method ? method : "") {}

void ExperimentFields::Fail(const std::string& why)
{
    if (failed) return;
    failed = true;
    const std::string text = "Error reading the " + method + " block of the run specifications: " + why;
    kernel::ErrorOutput(text.c_str());
}

bool ExperimentFields::Refuse(const char* field, const std::string& text, bool outOfRange)
{
    // The field as written, without the blanks that separate it.
    const std::size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    // Text of blanks alone has no first character to start from and is shown as an empty string.
    const std::string bare =
        begin == std::string::npos ? std::string() : text.substr(begin, text.find_last_not_of(" \t\r\n\v\f") + 1 - begin);
    const std::string shown = bare.size() > 64 ? bare.substr(0, 64) + "..." : bare;
    Fail(std::string("the ") + field + " \"" + shown + "\" is " +
         (outOfRange ? "out of range" : "not a number"));
    // The constant result lets ParseWhole report and refuse in one statement.
    return false;
}

bool ExperimentFields::NextWord(const char* field, std::string& word)
{
    if (failed) return false;
    if (in >> word) return true;
    Fail(std::string("the experiment ends before the ") + field);
    return false;
}

void ExperimentFields::Number(const char* field, double& target, double min)
{
    std::string word;
    if (NextWord(field, word)) StoreNumber(field, word, target, min);
}

void ExperimentFields::Whole(const char* field, int& target, long min, long max)
{
    std::string word;
    if (!NextWord(field, word)) return;
    WholeText(field, word, target, min, max);
}

void ExperimentFields::NumberText(const char* field, const std::string& text, double& target)
{
    if (!failed) StoreNumber(field, text, target, -std::numeric_limits<double>::infinity());
}

void ExperimentFields::StoreNumber(const char* field, const std::string& text, double& target, double min)
{
    double value = 0.0;
    const platform::FieldResult r = platform::ReadDoubleField(text, value);
    // A number that was read but lies below min is reported as out of range: with min 0, the word
    // -1 is refused that way, not as text.
    if (r != platform::FieldResult::FieldRead || value < min) {
        Refuse(field, text, r != platform::FieldResult::NotANumber);
        return;
    }
    doubles.emplace_back(&target, value);
}

bool ExperimentFields::ParseWhole(const char* field, const std::string& text, long min, long max, long& value)
{
    if (failed) return false;
    const platform::FieldResult r = platform::ReadWholeField(text, min, max, value);
    if (r == platform::FieldResult::FieldRead) return true;
    return Refuse(field, text, r == platform::FieldResult::OutOfRange);
}

void ExperimentFields::WholeText(const char* field, const std::string& text, long& target, long min, long max)
{
    long value = 0;
    if (ParseWhole(field, text, min, max, value)) longs.emplace_back(&target, value);
}

void ExperimentFields::WholeText(const char* field, const std::string& text, int& target, long min, long max)
{
    long value = 0;
    // The limits are first narrowed to the range of int, so the cast cannot change the value where
    // long is wider.
    if (ParseWhole(field, text, std::max<long>(min, INT_MIN), std::min<long>(max, INT_MAX), value))
        ints.emplace_back(&target, static_cast<int>(value));
}

int ExperimentFields::Commit()
{
    if (failed) return 0;
    // Values go out in the order they were queued, so a target given twice in one list keeps the
    // later value.
    for (auto& [target, value] : doubles) *target = value;
    for (auto& [target, value] : ints) *target = value;
    for (auto& [target, value] : longs) *target = value;
    return 1;
}

void ReadStepModeFields(ExperimentFields& fields, int& fixedFlag, double& fixedSize, int& useInterval, double& interval)
{
    // The words carry no names in the text, so the order of these calls is the format.
    fields.Flag("fixed step flag", fixedFlag);
    fields.Number("fixed step size", fixedSize);
    fields.Flag("communication interval flag", useInterval);
    fields.Number("communication interval", interval);
}
