#include "simulator/model/breakpoint.h"

#include <climits>
#include <iterator>
#include <istream>
#include <ostream>
#include <string_view>

#include "platform/cnumbers.h"
#include "platform/simulationlock.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/experiment/keyedfields.h"
#include "simulator/model/model.h"
#include "simulator/model/variable.h"

namespace {

constexpr const char* kOperators[] = {"<", "<=", "==", ">=", ">", "after count"};

}  // namespace

const char* BreakPointOperator(int kind) { return kind >= 0 && kind <= 5 ? kOperators[kind] : nullptr; }

BreakPoint::BreakPoint(Model* model) : owner(model) {}

BreakPoint::BreakPoint(const BreakPoint& other)
    : kind(other.kind),
      breakWhen(other.breakWhen),
      active(other.active),
      hitCount(0),
      skipCount(other.skipCount),
      compareValue(other.compareValue),
      owner(other.owner),
      breakName(other.breakName),
      compareName(other.compareName),
      breakRow(other.breakRow),
      breakColumn(other.breakColumn),
      compareRow(other.compareRow),
      compareColumn(other.compareColumn)
{
}

void BreakPoint::Lookup()
{
    breakVariable = compareVariable = nullptr;
    resolved = false;
    if (!owner) return;
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) return;
    int row = 0, col = 0;
    if (!breakName.empty() && (breakVariable = owner->FindVariable(breakName, row, col, 0))) {
        breakRow = row < 0 ? 0 : row;
        breakColumn = col < 0 ? 0 : col;
    }
    if (!compareName.empty() && (compareVariable = owner->FindVariable(compareName, row, col, 0))) {
        compareRow = row < 0 ? 0 : row;
        compareColumn = col < 0 ? 0 : col;
    }
    resolvedGeneration = owner->GetVariablesGeneration();
    resolved = true;
}

void BreakPoint::Resolve()
{
    if (!resolved || !owner || resolvedGeneration != owner->GetVariablesGeneration()) Lookup();
}

Variable* BreakPoint::GetBreakVariable()
{
    Resolve();
    return breakVariable;
}

Variable* BreakPoint::GetCompareVariable()
{
    Resolve();
    return compareVariable;
}

void BreakPoint::SetBreakVariableName(const std::string& name)
{
    breakName = name;
    Lookup();
}

void BreakPoint::SetCompareVariableName(const std::string& name)
{
    compareName = name;
    Lookup();
}

double BreakPoint::Factor()
{
    Variable* v = GetBreakVariable();
    return v ? v->GetFactor() : 1.0;
}

std::string BreakPoint::UnitName()
{
    Variable* v = GetBreakVariable();
    if (!v || v->GetUnitName().empty()) return std::string();
    return v->GetDisplayUnitName().empty() ? v->GetUnitName() : v->GetDisplayUnitName();
}

double BreakPoint::GetDisplayCompareValue() { return compareValue * Factor(); }

void BreakPoint::SetDisplayCompareValue(double value)
{
    const double f = Factor();
    compareValue = f != 0.0 ? value / f : value;
}

int BreakPoint::IsReached()
{
    Resolve();
    if (!active || !breakVariable) return 0;
    const double* cell = breakVariable->ElementPointer(breakRow, breakColumn);
    if (!cell) return 0;
    if (compareVariable) {
        // A compare variable without storage has no value to compare with.
        const double* other = compareVariable->ElementPointer(compareRow, compareColumn);
        if (!other) return 0;
        compareValue = *other;
    }
    const double v = *cell, c = compareValue;
    bool hit = false;
    switch (kind) {
    case Less: hit = v < c; break;
    case LessEqual: hit = v <= c; break;
    case Equal: hit = v == c; break;
    case GreaterEqual: hit = v >= c; break;
    case Greater: hit = v > c; break;
    case AfterCount: hit = true; break;
    default: return 0;
    }
    if (hit) ++hitCount;
    if (hitCount != skipCount + 1) return 0;
    hitCount = breakWhen ? 0 : hitCount + 1;
    const char* op = BreakPointOperator(kind);
    std::string text;
    const std::string unit = UnitName();
    if (compareVariable)
        text = platform::StringFormatC("\nBreakpoint reached: %s%s %s %s%s\n", breakName.c_str(), "", op,
                                       compareName.c_str(), "");
    else if (!unit.empty())
        text = platform::StringFormatC("\nBreakpoint reached: %s%s %s %.13lg {%s}\n", breakName.c_str(), "", op,
                                       GetDisplayCompareValue(), unit.c_str());
    else
        text = platform::StringFormatC("\nBreakpoint reached: %s%s %s %.13lg\n", breakName.c_str(), "", op,
                                       GetDisplayCompareValue());
    PostLogText(text.c_str());
    return 1;
}

int BreakPoint::WriteExperimentData(std::ostream& out) const
{
    out << "BreakVariable\t\"" << breakName << "\"\n";
    out << "BreakCondition\t" << kind << '\n';
    out << "CompareVariable\t\"" << compareName << "\"\n";
    out << "CompareValue\t" << compareValue << '\n';
    out << "SkipNumber\t" << skipCount << '\n';
    out << "Active\t" << active << '\n';
    out << "BreakWhen\t" << (breakWhen ? 1 : 0) << '\n';
    out << "EndBreakPoint\n";
    return 1;
}

namespace {

// The keys of a breakpoint's record in the order they are written; every
// one is given once, then "EndBreakPoint".
constexpr const char* kRecordKeys[] = {"BreakVariable", "BreakCondition", "CompareVariable", "CompareValue",
                                       "SkipNumber",    "Active",         "BreakWhen"};

int RecordKeyIndex(const std::string& key)
{
    for (std::size_t i = 0; i < std::size(kRecordKeys); ++i)
        if (key == kRecordKeys[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace

int BreakPoint::ReadExperimentData(std::istream& in, std::string* refused, long* lineNumber, NameLines* nameLines)
{
    std::string line, why;
    bool given[std::size(kRecordKeys)] = {};
    bool first = true;
    auto refuse = [&](const std::string& reason) {
        if (refused) *refused = reason;
        return 0;
    };
    while (::ReadExperimentLine(in, line)) {
        if (lineNumber) ++*lineNumber;
        // One empty line may stand before a record.
        if (first && ShownText(line).empty()) {
            first = false;
            continue;
        }
        first = false;
        const std::string key = FirstWord(line);
        if (key == "EndBreakPoint") {
            if (!ShownText(std::string_view(line).substr(line.find(key) + key.size())).empty())
                return refuse("\"" + ShownText(line) + "\" holds more than EndBreakPoint");
            for (std::size_t i = 0; i < std::size(kRecordKeys); ++i)
                if (!given[i]) return refuse(std::string("the key ") + kRecordKeys[i] + " is missing");
            return 1;
        }
        const int index = RecordKeyIndex(key);
        if (index < 0) {
            return refuse(ShownText(line).empty() ? std::string("the record ends before its EndBreakPoint line")
                                                  : "\"" + ShownText(line) + "\" is no key of a breakpoint");
        }
        if (given[index]) return refuse("the key " + key + " is given twice");
        given[index] = true;
        if (nameLines && lineNumber && key == "BreakVariable") nameLines->breakVariable = *lineNumber;
        if (nameLines && lineNumber && key == "CompareVariable") nameLines->compareVariable = *lineNumber;
        if (ReadKeyLine(line, why) != LineRead::Taken) return refuse(why);
    }
    return refuse("the experiment ends before the record's EndBreakPoint line");
}

int BreakPoint::ReadExperimentLine(const std::string& line)
{
    std::string refused;
    return ReadKeyLine(line, refused) == LineRead::Taken ? 1 : 0;
}

BreakPoint::LineRead BreakPoint::ReadKeyLine(const std::string& line, std::string& refused)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return LineRead::NoKey;
    const std::size_t stop = line.find_first_of(" \t", start);
    const std::string key = line.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    const std::string_view value = stop == std::string::npos ? std::string_view() : std::string_view(line).substr(stop);
    if (key == "BreakVariable" || key == "CompareVariable") {
        // A name between quotes, and nothing after it.
        const std::string quoted = ShownText(value);
        if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
            if (refused.empty()) refused = key + " \"" + ShownText(value) + "\" is not a name between double quotes";
            return LineRead::Refused;
        }
        const std::string name = quoted.substr(1, quoted.size() - 2);
        if (key == "BreakVariable")
            SetBreakVariableName(name);
        else
            SetCompareVariableName(name);
        return LineRead::Taken;
    }
    // Every number is the whole field, as everywhere in an experiment.
    long number = 0;
    if (key == "CompareValue")
        return ReadKeyedNumber(key, value, false, compareValue, refused) ? LineRead::Taken : LineRead::Refused;
    if (key != "BreakCondition" && key != "SkipNumber" && key != "Active" && key != "BreakWhen") return LineRead::NoKey;
    const bool condition = key == "BreakCondition";
    // A switch is 0 or 1, a count 0 or more, a condition one of the kinds.
    const long lowest = condition ? Less : 0;
    const long highest = condition ? NoCondition : key == "SkipNumber" ? INT_MAX : 1;
    if (!ReadKeyedWhole(key, value, lowest, highest, number, refused)) return LineRead::Refused;
    if (condition)
        kind = static_cast<int>(number);
    else if (key == "SkipNumber")
        skipCount = static_cast<int>(number);
    else if (key == "Active")
        active = static_cast<int>(number);
    else
        breakWhen = static_cast<int>(number);
    return LineRead::Taken;
}

void BreakPoint::WriteDescription(std::vector<std::string>& lines)
{
    std::string first = "\"" + breakName + "\"\t";
    std::string compare;
    if (!compareName.empty()) {
        compare = "\t\"" + compareName + "\"";
    } else {
        const std::string unit = UnitName();
        compare = unit.empty() ? platform::StringFormatC("\t%lg", GetDisplayCompareValue())
                               : platform::StringFormatC("\t%lg {%s}", GetDisplayCompareValue(), unit.c_str());
    }
    if (kind >= Less && kind <= Greater)
        first += std::string(BreakPointOperator(kind)) + "\t" + compare;
    else if (kind == AfterCount)
        first += "After Count\t";
    else if (kind == NoCondition)
        first += "No Condition\t";
    else
        first += "???\t";
    lines.push_back(first);
    lines.push_back(platform::StringFormatC("Skip Number Of Times:\t%d", skipCount));
    lines.push_back(std::string("Is Active:\t") + (active == 1 ? "TRUE" : "FALSE"));
    lines.push_back(std::string("Break When:\t") + (breakWhen ? "Always" : "Once"));
}

std::string BreakPoint::ConditionText()
{
    if (kind == AfterCount) return platform::StringFormatC("after %d", skipCount);
    if (kind < Less || kind > Greater) return "?????";
    Variable* v = GetBreakVariable();
    std::string text = v ? breakName : std::string("No break variable");
    text += std::string(" ") + BreakPointOperator(kind) + " ";
    if (GetCompareVariable()) return text + compareName;
    const std::string unit = UnitName();
    if (!unit.empty()) return text + platform::StringFormatC("%.13lg {%s}", GetDisplayCompareValue(), unit.c_str());
    return text + platform::StringFormatC("%.13lg", GetDisplayCompareValue());
}
