// The older run-specification file.

#include "simulator/experiment/oldrunspecs.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "platform/numberfield.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/olderwords.h"

namespace {

// The display names of the method numbers 0 to 5.
const char* const kOldMethodNames[] = {"Euler",
                                       "Adams-Bashforth 2",
                                       "Runge-Kutta 4",
                                       "Backward Differentiation Formula (BDF)",
                                       "Runge-Kutta-Fehlberg",
                                       "Vode Adams"};

// The keys of the method's lines: those of the older methods' settings
// and the output interval's.
const char* const kOldKeys[] = {"#Tstep", "#Iabserr", "#Irelerr", "#Tstinit", "#Tstmax", "#Ialpabserr", "#Tcomint"};

std::string OldKeysText()
{
    std::string text;
    for (const char* key : kOldKeys) text += (text.empty() ? "" : ", ") + std::string(key);
    return text;
}

}  // namespace

namespace {

constexpr const char* kKind = "run specification file";

// A refusal of the file, with its place and what was expected.
void Refuse(const std::string& file, long line, const std::string& detail)
{
    PostLogError(("Error in " + OlderRefusalPlace(kKind, file, line) + ": " + detail).c_str());
}

// A word the older reader reads by count that stands elsewhere than the
// written layout puts it: read all the same, with a warning.
void Warn(const std::string& file, long line, const std::string& detail)
{
    PostLogWarning((OlderPlace(kKind, file, line) + ": " + detail).c_str());
}

// Words `from` to `from + count - 1` stand on one line of their own (after
// the line of the word before): the layout that the file is written in.
bool OnALineOfTheirOwn(const std::vector<OlderWord>& w, std::size_t from, std::size_t count)
{
    if (from + count > w.size()) return false;
    const long line = w[from].line;
    for (std::size_t k = from; k < from + count; ++k)
        if (w[k].line != line) return false;
    return (from == 0 || w[from - 1].line < line) && (from + count == w.size() || w[from + count].line > line);
}

}  // namespace

int ReadOldRunSpecsFile(const std::string& file, Simulator* simulator, const std::vector<IntegrationMethod*>& list,
                        const std::function<bool()>& stopped)
{
    if (!simulator) return -1;
    std::string contents;
    if (ReadExperimentInput(file, contents) != 1) return -1;
    const std::vector<OlderWord> w = SplitOlderWords(contents);
    const long lastLine = 1 + static_cast<long>(std::count(contents.begin(), contents.end(), '\n'));
    // The layout as written: five words of heading; the method number; a
    // line "start time START"; a line "finish time FINISH"; the method's
    // own lines up to an empty line. The words go by their count.
    const std::size_t methodAt = 5, startAt = 6, finishAt = 9;
    if (w.size() > methodAt && !OnALineOfTheirOwn(w, 0, 5))
        Warn(file, w[0].line, "the heading is " + OlderWordsFrom(w, 0, 6) + ", where five words on a line of "
                              "their own are expected");
    // Where each part belongs: the line after the part before it.
    auto expectedLine = [&](std::size_t at) { return at == 0 || at > w.size() ? 1L : w[at - 1].line + 1; };
    auto found = [&](std::size_t at) {
        return OlderWordsFrom(w, at, 1) + (at < w.size() ? " (at line " + std::to_string(w[at].line) + ")" : "");
    };
    long number = -1;
    if (w.size() <= methodAt ||
        platform::ReadWholeField(w[methodAt].text, 0, 5, number) != platform::FieldResult::FieldRead) {
        Refuse(file, expectedLine(methodAt),
               "the method number from 0 to 5 is expected (the sixth word, after a heading of five), where " +
                   found(methodAt) + " stands");
        simulator->ShowWarningMessage("Unknown integration method in run specs file");
        return -1;
    }
    if (!OnALineOfTheirOwn(w, methodAt, 1))
        Warn(file, w[methodAt].line, "the method number " + OlderWordsFrom(w, methodAt, 1) +
                                         " is expected on a line of its own");
    int chosen = -1;
    for (std::size_t i = 0; i < list.size() && chosen < 0; ++i)
        if (list[i] && list[i]->GetName() == kOldMethodNames[number]) chosen = static_cast<int>(i);
    if (chosen < 0) simulator->ShowWarningMessage("Unknown integration method in run specs file");
    double times[2] = {0.0, 0.0};
    const char* what[2] = {"start", "finish"};
    const std::size_t at[2] = {startAt, finishAt};
    for (int k = 0; k < 2; ++k) {
        const std::size_t value = at[k] + 2;
        if (value >= w.size() ||
            platform::ReadDoubleField(w[value].text, times[k]) != platform::FieldResult::FieldRead) {
            Refuse(file, std::min(expectedLine(at[k]), lastLine),
                   "\"" + std::string(what[k]) + " time " + (k ? "FINISH" : "START") + "\" with a finite number is " +
                       "expected, where " + found(value) + " stands for the " + what[k] + " time");
            return -1;
        }
        const std::string label = std::string(what[k]) + " time";
        if (w[at[k]].text + " " + w[at[k] + 1].text != label)
            Warn(file, w[at[k]].line,
                 OlderWordsFrom(w, at[k], 3) + " is read as the " + what[k] + " time " + w[value].text +
                     ", where \"" + label + "\" is expected before it");
        else if (!OnALineOfTheirOwn(w, at[k], 3))
            Warn(file, w[at[k]].line,
                 OlderWordsFrom(w, at[k], 3) + " is read as the " + what[k] + " time " + w[value].text +
                     ", where a line \"" + what[k] + " time " + (k ? "FINISH" : "START") + "\" is expected");
    }
    simulator->startTime = times[0];
    simulator->finishTime = times[1];
    // The rest of the finish time's line is not read.
    const long finishLine = w[finishAt + 2].line;
    if (finishAt + 3 < w.size() && w[finishAt + 3].line == finishLine)
        Warn(file, finishLine, OlderWordsFrom(w, finishAt + 3, 3) + " after the finish time is not read");
    // The method's lines, to the first empty line.
    std::size_t lineStart = 0;
    for (long line = 1; line < finishLine && lineStart != std::string::npos; ++line) {
        lineStart = contents.find('\n', lineStart);
        if (lineStart != std::string::npos) ++lineStart;
    }
    if (lineStart != std::string::npos) lineStart = contents.find('\n', lineStart);
    long lineNumber = finishLine;
    std::map<std::string, long> keyLines;
    std::size_t next = lineStart == std::string::npos ? contents.size() : lineStart + 1;
    for (long read = 0; next < contents.size(); ++read) {
        if (read % 4096 == 4095 && stopped && stopped()) break;
        std::size_t end = contents.find('\n', next);
        if (end == std::string::npos) end = contents.size();
        std::string line = contents.substr(next, end - next);
        next = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            // What follows the empty line is never read.
            const std::size_t rest = contents.find_first_not_of(" \t\r\n\v\f", std::min(next, contents.size()));
            if (rest != std::string::npos)
                Warn(file, lineNumber, "the lines after this empty line are not read (the method's lines end here)");
            break;
        }
        const std::vector<OlderWord> fields = SplitOlderWords(line);
        // Each line is a key of the older methods or of the output
        // interval, given once: a key misspelt would leave its setting as
        // it was, and a second one change it, without a word.
        if (!fields.empty()) {
            const std::string& key = fields[0].text;
            if (std::find(std::begin(kOldKeys), std::end(kOldKeys), key) == std::end(kOldKeys)) {
                Refuse(file, lineNumber, "\"" + key.substr(0, 200) + "\" is none of the keys " + OldKeysText() +
                                             " of the method's lines");
                return -1;
            }
            if (const auto [at, fresh] = keyLines.try_emplace(key, lineNumber); !fresh) {
                Refuse(file, lineNumber, "the key " + key + " is given twice (at lines " + std::to_string(at->second) +
                                             " and " + std::to_string(lineNumber) + ")");
                return -1;
            }
        }
        if (chosen >= 0) list[chosen]->ReadOldVersionString(line.c_str());
        if (fields.empty() || fields[0].text != "#Tcomint") continue;
        long after = 0;
        double interval = 0.0;
        if (fields.size() != 3 || platform::ReadWholeField(fields[1].text, 0, 1, after) != platform::FieldResult::FieldRead ||
            platform::ReadDoubleField(fields[2].text, interval) != platform::FieldResult::FieldRead) {
            Refuse(file, lineNumber, "\"" + line.substr(0, 200) + "\" is not \"#Tcomint AFTER INTERVAL\" (AFTER 0 or 1, "
                                     "INTERVAL a finite number)");
            return -1;
        }
        simulator->outputAfterEach = static_cast<int>(after);
        simulator->outputAfterEachTime = interval;
    }
    return chosen;
}
