// The older multiple-run file.

#include "simulator/experiment/oldmultirunfile.h"

#include <climits>
#include <memory>
#include <vector>

#include "platform/numberfield.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/olderwords.h"
#include "simulator/model/model.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunparameter.h"
#include "simulator/multirun/multirunsettings.h"

namespace {

constexpr const char* kKind = "multiple-run file";

void Refuse(const std::string& file, long line, const std::string& detail)
{
    PostLogError(("Error in " + OlderRefusalPlace(kKind, file, line) + ": " + detail).c_str());
}

void Warn(const std::string& file, long line, const std::string& detail)
{
    PostLogWarning((OlderPlace(kKind, file, line) + ": " + detail).c_str());
}

// The words of the file grouped by line: the parameter and result parts are
// lines of a fixed number of fields.
std::vector<std::vector<OlderWord>> ByLine(const std::vector<OlderWord>& words)
{
    std::vector<std::vector<OlderWord>> lines;
    for (const OlderWord& w : words) {
        if (lines.empty() || lines.back().back().line != w.line) lines.emplace_back();
        lines.back().push_back(w);
    }
    return lines;
}

std::string Joined(const std::vector<OlderWord>& line)
{
    std::string text;
    for (const OlderWord& w : line) text += (text.empty() ? "" : " ") + w.text.substr(0, 200);
    return "\"" + text + "\"";
}

bool Whole(const OlderWord& w, long min, long max, long& value)
{
    return platform::ReadWholeField(w.text, min, max, value) == platform::FieldResult::FieldRead;
}

bool Real(const OlderWord& w, double& value)
{
    return platform::ReadDoubleField(w.text, value) == platform::FieldResult::FieldRead;
}

}  // namespace

int ReadOldMultipleRunFile(Model& model, const std::string& file)
{
    CMultipleRun* run = model.GetMultipleRun();
    if (!run || !run->settings) return 0;
    CMultipleRunSettings& settings = *run->settings;
    settings.Minimize = 1;
    std::string contents;
    const int read = ReadExperimentInput(file, contents);
    if (read != 1) return read == 0 ? 1 : 0;
    // As written: a heading of four words; "STEPS COPY WORD COUNT"; per
    // parameter its name on a line and "0 0 MIN MAX SPACING" on the next;
    // "0 0 0 RESULT"; "TOLERANCE TYPE METHOD". Each part is its line, whole.
    const auto lines = ByLine(SplitOlderWords(contents));
    std::size_t at = 0;
    if (lines.empty() || lines[0].size() != 4) {
        const long line = lines.empty() ? 1 : lines[0][0].line;
        Refuse(file, line, (lines.empty() ? std::string("an empty file") : Joined(lines[0])) +
                               " is not a heading of four words");
        return 0;
    }
    ++at;
    long steps = 0, copy = 0, count = 0;
    // Settings an experiment could not hold again are refused.
    if (at >= lines.size() || lines[at].size() != 4 || !Whole(lines[at][0], 0, INT_MAX, steps) ||
        !Whole(lines[at][1], 0, 1, copy) || !Whole(lines[at][3], 0, INT_MAX, count)) {
        Refuse(file, at < lines.size() ? lines[at][0].line : lines[0][0].line,
               (at < lines.size() ? Joined(lines[at]) : std::string("the end of the file")) +
                   " is not \"STEPS COPY WORD COUNT\" (STEPS and COUNT whole numbers from 0, COPY 0 or 1)");
        return 0;
    }
    ++at;
    std::vector<std::unique_ptr<CMultipleRunParameter>> parameters;
    // Each entry looks its parameter up among all of the model's: a load
    // asked to stop ends at the next one.
    for (long i = 0; i < count; ++i) {
        if (model.LoadStopAsked()) return 1;
        if (at + 1 >= lines.size() || lines[at].size() != 1) {
            Refuse(file, at < lines.size() ? lines[at][0].line : lines.back().back().line,
                   (at < lines.size() ? Joined(lines[at]) : std::string("the end of the file")) + " stands where the name of varied parameter " +
                       std::to_string(i + 1) + " of " + std::to_string(count) + " is expected, alone on its line");
            return 0;
        }
        const std::string name = lines[at][0].text;
        const long nameLine = lines[at][0].line;
        const std::vector<OlderWord>& fields = lines[at + 1];
        long unused = 0;
        double minimum = 0.0, maximum = 0.0;
        if (fields.size() != 5 || !Whole(fields[0], INT_MIN, INT_MAX, unused) ||
            !Whole(fields[1], INT_MIN, INT_MAX, unused) || !Real(fields[2], minimum) || !Real(fields[3], maximum)) {
            Refuse(file, fields[0].line, Joined(fields) + " is not \"0 0 MIN MAX SPACING\" (MIN and MAX finite "
                                                         "numbers) for the varied parameter \"" + name + "\"");
            return 0;
        }
        const std::string& spacing = fields[4].text;
        if (spacing != "linear" && spacing != "logarithmic")
            Warn(file, fields[4].line, "the spacing \"" + spacing.substr(0, 200) + "\" of \"" + name +
                                           "\" is neither \"linear\" nor \"logarithmic\": read as logarithmic");
        int row = 0, column = 0;
        Variable* v = model.FindParameter(name, row, column, 1);
        if (!v) {
            // A series that ran the nominal value instead would look done.
            Refuse(file, nameLine, "the varied parameter \"" + name.substr(0, 1000) + "\" is not in the model");
            return 0;
        }
        auto parameter = std::make_unique<CMultipleRunParameter>(v, name, row, column);
        parameter->SetRange(minimum, maximum);
        parameter->SetLinear(spacing == "linear");
        parameters.push_back(std::move(parameter));
        at += 2;
    }
    settings.Steps = static_cast<int>(steps);
    settings.CopyFromStates = static_cast<int>(copy);
    settings.parameters.clear();
    for (auto& p : parameters) settings.parameters.push_back(std::move(p));
    if (at >= lines.size()) return 1;  // no result part
    const std::vector<OlderWord>& result = lines[at];
    long unused = 0;
    if (result.size() != 4 || !Whole(result[0], INT_MIN, INT_MAX, unused) ||
        !Whole(result[1], INT_MIN, INT_MAX, unused) || !Whole(result[2], INT_MIN, INT_MAX, unused)) {
        Refuse(file, result[0].line, Joined(result) + " is not \"0 0 0 RESULT\" (the result variable's line, after " +
                                         std::to_string(count) + " varied parameter" + (count == 1 ? "" : "s") + ")");
        return 0;
    }
    settings.SetResultVariable(result[3].text);
    if (!settings.resultVariable) {
        Refuse(file, result[3].line, "the result variable \"" + result[3].text.substr(0, 1000) + "\" is not in the model");
        return 0;
    }
    ++at;
    // The result line is followed by the last line, which the reader goes
    // on to as described: without it the series would run with the
    // tolerance and method of no file.
    if (at >= lines.size()) {
        Refuse(file, result[0].line + 1, "the file ends after the result variable's line, where \"TOLERANCE TYPE "
                                         "METHOD\" is expected");
        return 0;
    }
    const std::vector<OlderWord>& last = lines[at];
    double tolerance = 0.0;
    long type = 0, method = 0;
    // The types 0 (a series), 1 (an optimisation) and 2 (Monte Carlo); the
    // methods 1 to 7, 0 for the first.
    if (last.size() != 3 || !Real(last[0], tolerance) || !Whole(last[1], 0, 2, type) || !Whole(last[2], 0, 7, method)) {
        Refuse(file, last[0].line, Joined(last) + " is not \"TOLERANCE TYPE METHOD\" (a finite number, a type from "
                                                 "0 to 2 and a method from 0 to 7)");
        return 0;
    }
    settings.Tolerance = tolerance;
    settings.runType = type == 1 ? 1 : type == 2 ? 3 : 0;
    settings.optimizationMethod = static_cast<int>(method);
    if (at + 1 < lines.size())
        Warn(file, lines[at + 1][0].line, Joined(lines[at + 1]) + " after the tolerance, type and method is not read");
    return 1;
}
