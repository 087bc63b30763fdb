// The multiple-run section of an experiment file and its description.
//
// Numbers are written and read in the "C" locale whatever the process
// locale is. The library settings text keeps its line breaks: a line that
// is empty, is the end marker or starts with a backslash is written with a
// backslash before it, one that ends with CR with a backslash after it,
// which the reader removes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <string_view>

#include "platform/numberfield.h"
#include "platform/roundtripnumbers.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/multirun/multiplerun.h"

namespace {

constexpr std::size_t kMaxLine = 8191;
constexpr std::size_t kMaxKey = 1023;
constexpr std::size_t kMaxWord = 255;
const char* const kEndSettings = "EndDLLSettings";

// With the precision's digits (the description for people).
std::string Number(double v, std::streamsize precision)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(precision);
    s << v;
    return s.str();
}

// Whitespace-separated tokens of a line.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool ParseDouble(std::string_view text, double& v)
{
    return platform::ReadDoubleField(text, v) == platform::FieldResult::FieldRead;
}

bool ParseInt(std::string_view text, int& v, long min = INT_MIN, long max = INT_MAX)
{
    long value = 0;
    if (platform::ReadWholeField(text, min, max, value) != platform::FieldResult::FieldRead) return false;
    v = static_cast<int>(value);
    return true;
}

// What follows the key: the value field, blanks around it aside.
std::string_view ValueField(const std::string& line, const std::string& key)
{
    return std::string_view(line).substr(line.find(key) + key.size());
}

// The text between the first and the last double quote; false with fewer
// than two quotes. `rest` receives what follows the last quote.
bool Quoted(const std::string& line, std::string& text, std::string* rest = nullptr)
{
    const auto a = line.find('"'), b = line.rfind('"');
    if (a == std::string::npos || a == b) return false;
    text = line.substr(a + 1, b - a - 1);
    if (rest) *rest = line.substr(b + 1);
    return true;
}

// A line whose first word is the end marker: the end line, or one refused
// as the end line with text beside it.
bool IsEndLine(const std::string& line)
{
    const std::vector<std::string> t = Tokens(line);
    return !t.empty() && t[0] == kEndSettings;
}

// The library settings text, a line of the file for each of its lines. A
// line that is empty, begins with the end marker or with a backslash gets a
// backslash before it, and one that ends with CR (and backslashes after it)
// a backslash after it, so that neither a reader's CR LF nor the marker
// can take it; the reader takes both away.
void WriteSettingsText(std::ostream& out, const std::string& text)
{
    if (text.empty()) return;
    for (std::size_t begin = 0;;) {
        const std::size_t end = text.find('\n', begin);
        const std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (line.empty() || IsEndLine(line) || line[0] == '\\') out << '\\';
        out << line;
        const std::size_t last = line.find_last_not_of('\\');
        if (last != std::string::npos && line[last] == '\r') out << '\\';
        out << "\n";
        if (end == std::string::npos) return;
        begin = end + 1;
    }
}

// A line of the settings text as WriteSettingsText wrote it.
std::string SettingsTextLine(std::string line)
{
    if (!line.empty() && line[0] == '\\') line.erase(0, 1);
    const std::size_t last = line.find_last_not_of('\\');
    if (last != std::string::npos && last + 1 < line.size() && line[last] == '\r') line.pop_back();
    return line;
}

int ResultUsageCode(int usage)
{
    static const int codes[] = {0, 2, 3, 5, 6};
    return usage >= 1 && usage <= 4 ? codes[usage] : 0;
}

// The usage a code of the file gives; -1 for a code no usage is written as.
int ResultUsageFromCode(int code)
{
    switch (code) {
    case 0: return 0;
    case 2: return 1;
    case 3: return 2;
    case 5: return 3;
    case 6: return 4;
    default: return -1;
    }
}

}  // namespace

int CMultipleRun::WriteExperimentData(std::ostream& out, double)
{
    if (!settings) return 0;
    const CMultipleRunSettings& s = *settings;
    out << "Steps\t" << s.Steps << "\n";
    out << "CopyFromStates\t" << s.CopyFromStates << "\n";
    out << "JoinParameterVariation\t" << s.JoinParameterVariation << "\n";
    out << "ClearAfterRun\t" << s.ClearAfterRun << "\n";
    out << "DrawDuringSimulation\t" << s.DrawDuringSimulation << "\n";
    out << "RedrawAfterRun\t" << s.RedrawAfterRun << "\n";
    out << "ActionBeforeOptimization\t" << s.ActionBeforeOptimization << "\n";
    out << "CompareValue\t" << platform::RoundTripText(s.CompareValue) << "\n";
    out << "UseCompareValue\t" << s.UseCompareValue << "\n";
    if (s.runType >= 0 && s.runType < RunTypeCount) out << "MultipleRunType\t" << kRunTypeKeywords[s.runType] << "\n";
    out << "Minimize\t" << s.Minimize << "\n";
    out << "OptimizationVariable\t\"" << s.resultVariableName << "\"\n";
    if (!s.compareVariableName.empty()) out << "CompareVariable\t\"" << s.compareVariableName << "\"\n";
    out << "ResultVarUsage\t" << ResultUsageCode(s.ResultVarUsage) << "\n";
    out << "Tolerance\t" << platform::RoundTripText(s.Tolerance) << "\n";
    if (s.optimizationMethod >= 0 && s.optimizationMethod < kMethodCount)
        out << "OptimizationMethod\t" << kMethodKeywords[s.optimizationMethod] << "\n";
    out << "NumberOfVariables\t" << s.parameters.size() << "\n";
    for (const auto& q : s.parameters) {
        out << '"' << q->GetName() << "\"\t" << platform::RoundTripText(q->GetMinimum()) << '\t'
            << platform::RoundTripText(q->GetMaximum()) << '\t' << (q->IsLinear() ? "linear" : "logarithmic") << '\t'
            << (q->IsUniform() ? "uniform" : "gaussian") << '\t' << platform::RoundTripText(q->GetMean()) << '\t'
            << platform::RoundTripText(q->GetDeviation()) << '\t' << platform::RoundTripText(q->GetPercentage())
            << "\n";
        out << "NominalValue\t" << platform::RoundTripText(q->GetNominal()) << "\n";
    }
    if (!s.DllName.empty()) {
        out << "DllName\t\"" << s.DllName << "\"\nDLLSettings\n";
        WriteSettingsText(out, s.dllSettings);
        out << kEndSettings << "\n";
    }
    return 1;
}

int CMultipleRun::ReadExperimentData(std::istream& in)
{
    if (!settings) return 0;
    settings->parameters.clear();
    settings->Minimize = 1;
    settings->compareVariableName.clear();
    settings->compareVariable = nullptr;
    settings->ResultVarUsage = 0;
    settings->namesNotFound.clear();
    settings->variableLinesRefused.clear();
    keysGiven.clear();
    sweptLogarithmically.clear();
    std::string line;
    for (;;) {
        const std::istream::pos_type start = in.tellg();
        lineStart = start;
        if (!ReadExperimentLine(in, line)) break;
        if (line.size() <= kMaxLine && ParseExperimentLine(line, in)) continue;
        // The section ends before a line it does not take, which stays for
        // the next reader (the library settings text and an empty line end
        // it as they are read).
        const std::vector<std::string> t = Tokens(line);
        if (!t.empty() && t[0] != "DLLSettings" && start != std::istream::pos_type(-1)) {
            in.clear();
            in.seekg(start);
        }
        break;
    }
    // Whether a range can be swept follows from the run type, which may
    // stand after the variable lines.
    if (settings->SweepsParameters())
        for (const auto& [name, range] : sweptLogarithmically)
            if (!(range.first > 0 && range.second > 0)) {
                lineStart = range.line;
                VariableLineError(in, name, "is swept logarithmically from " + platform::RoundTripText(range.first) +
                                                " to " + platform::RoundTripText(range.second) +
                                                ": a logarithmic range lies above 0");
            }
    return 1;
}

bool CMultipleRun::ParseExperimentLine(const std::string& line, std::istream& in)
{
    CMultipleRunSettings& s = *settings;
    const std::vector<std::string> t = Tokens(line);
    if (t.empty() || t[0].size() > kMaxKey) return false;
    const std::string& key = t[0];
    const std::string value = t.size() > 1 ? t[1] : "";
    // A value that is not one number of its range is refused with a message
    // and the field keeps its value; the section goes on.
    auto refuse = [&](const char* what) {
        LineError(in, key + " \"" + ShownText(ValueField(line, key)) + "\" is not " + what);
        return true;
    };
    // Each key once: a second one would leave the first unread. The
    // section's lines are one group of settings (the library text aside).
    if (key != "DLLSettings" && key.front() != '"') {
        if (std::find(keysGiven.begin(), keysGiven.end(), key) != keysGiven.end()) {
            LineError(in, "the key " + key + " is given twice");
            return true;
        }
        keysGiven.push_back(key);
    }
    struct IntKey {
        const char* name;
        int* field;
        long min, max;
        const char* what;
    };
    const IntKey ints[] = {{"Steps", &s.Steps, 0, INT_MAX, "a whole number, 0 or more"},
                           {"CopyFromStates", &s.CopyFromStates, 0, 1, "0 or 1"},
                           {"JoinParameterVariation", &s.JoinParameterVariation, 0, 1, "0 or 1"},
                           {"ClearAfterRun", &s.ClearAfterRun, 0, 1, "0 or 1"},
                           {"RedrawAfterRun", &s.RedrawAfterRun, 0, 1, "0 or 1"},
                           {"DrawDuringSimulation", &s.DrawDuringSimulation, 0, 1, "0 or 1"},
                           // -1: no choice made on the wizard's page.
                           {"ActionBeforeOptimization", &s.ActionBeforeOptimization, -1, 2, "a whole number from -1 to 2"},
                           {"UseCompareValue", &s.UseCompareValue, 0, 1, "0 or 1"},
                           {"Minimize", &s.Minimize, 0, 1, "0 or 1"}};
    for (const IntKey& k : ints) {
        if (key != k.name) continue;
        if (!ParseInt(ValueField(line, key), *k.field, k.min, k.max)) return refuse(k.what);
        return true;
    }
    if (key == "CompareValue" || key == "Tolerance") {
        if (!ParseDouble(ValueField(line, key), key == "Tolerance" ? s.Tolerance : s.CompareValue))
            return refuse("a finite number");
        return true;
    }
    if (key == "MultipleRunType" || key == "OptimizationMethod") {
        if (value.size() > kMaxWord) return false;
        const bool type = key == "MultipleRunType";
        // One keyword alone: text after it would be read as nobody wrote it.
        if (t.size() > 2) {
            LineError(in, key + " \"" + ShownText(ValueField(line, key)) + "\" is not one " +
                              (type ? "run type" : "optimisation method") + " alone");
            return true;
        }
        const int index = type ? KeywordIndex(kRunTypeKeywords, RunTypeCount, value)
                               : KeywordIndex(kMethodKeywords, kMethodCount, value);
        if (index < 0) return false;
        (type ? s.runType : s.optimizationMethod) = index;
        return true;
    }
    // A name between quotes, and nothing after it; a line of another form
    // ends the section, and the check of what follows names it.
    std::string quotedRest;
    if (key == "OptimizationVariable" || key == "CompareVariable") {
        std::string name;
        if (!Quoted(line, name, &quotedRest) || !Tokens(quotedRest).empty()) return false;
        int row = 0, column = 0;
        if (!name.empty() && host && !host->FindVariable(name, row, column)) {
            // A series would take 0 for the criterion of every run.
            LineError(in, "Variable '" + name.substr(0, 1000) + "' not found");
            s.namesNotFound.push_back(name);
            return true;
        }
        if (key == "OptimizationVariable")
            s.SetResultVariable(name);
        else
            s.SetCompareVariable(name);
        return true;
    }
    if (key == "ResultVarUsage") {
        // Another code would change the criterion of a series silently.
        int code = 0;
        if (!ParseInt(ValueField(line, key), code)) return refuse("a whole number");
        if (ResultUsageFromCode(code) < 0) return refuse("one of the codes 0, 2, 3, 5 or 6");
        s.ResultVarUsage = ResultUsageFromCode(code);
        return true;
    }
    if (key == "NumberOfVariables") {
        int n;
        if (!ParseInt(ValueField(line, key), n, 0, INT_MAX)) {
            refuse("a whole number, 0 or more");
            s.variableLinesRefused.push_back("NumberOfVariables, so that no variable line was read");
            return false;
        }
        return ParseVariables(n, in);
    }
    if (key == "DllName") {
        std::string name;
        if (!Quoted(line, name, &quotedRest) || !Tokens(quotedRest).empty()) return false;
        s.DllName = name;
        return true;
    }
    if (key == "DLLSettings") {
        // The text belongs to the library a DllName line before it names:
        // without one the text would be dropped with the library.
        const bool named = std::find(keysGiven.begin(), keysGiven.end(), "DllName") != keysGiven.end();
        if (!named) LineError(in, "DLLSettings stands without the DllName line of its library before it");
        const long settingsLine = static_cast<long>(LineNumberAt(in, lineStart));
        std::string text, l;
        bool first = true, headerInText = false;
        for (;;) {
            lineStart = in.tellg();
            const bool more = ReadExperimentLine(in, l);
            if (!more || l.empty()) {
                // The writer ends the text with its end line: a text that
                // runs to the section's end has lost it (or holds it
                // misspelt), and the lines after it would be settings. A
                // text that runs to the file's end over a header has been
                // said with the header's line.
                if (more || !headerInText)
                    LineError(in, std::string("the library settings text of DLLSettings at line ") +
                                      std::to_string(settingsLine) + " ends without its " + kEndSettings + " line");
                return false;
            }
            headerInText = headerInText || !SectionHeaderName(l).empty();
            if (IsEndLine(l)) {
                // The writer puts a backslash before a line of the text that
                // begins so: this is the end line, which holds nothing else.
                if (l != kEndSettings) {
                    LineError(in, "\"" + ShownText(l) + "\" holds more than " + kEndSettings +
                                      ": the library settings text is not read");
                    return false;
                }
                break;
            }
            if (!first) text += '\n';
            text += SettingsTextLine(l);
            first = false;
        }
        s.dllSettings = text;
        return false;
    }
    return false;
}

bool CMultipleRun::ParseVariables(int count, std::istream& in)
{
    CMultipleRunSettings& s = *settings;
    std::string line;
    for (int i = 0; i < count; ++i) {
        lineStart = in.tellg();
        if (!ReadExperimentLine(in, line)) {
            LineError(in, "the section ends before the " + std::to_string(count) + " variable lines of NumberOfVariables");
            s.variableLinesRefused.push_back("the section ends after " + std::to_string(i) + " of the " +
                                             std::to_string(count) + " variable lines of NumberOfVariables");
            return false;
        }
        std::string name, rest;
        if (line.size() > kMaxLine || !Quoted(line, name, &rest)) {
            LineError(in, "\"" + ShownText(line) + "\" is not a variable line (a name between double quotes and its "
                          "range) of the " + std::to_string(count) + " of NumberOfVariables");
            s.variableLinesRefused.push_back("variable line " + std::to_string(i + 1) + " of the " +
                                             std::to_string(count) + " of NumberOfVariables");
            return false;
        }
        const std::vector<std::string> f = Tokens(rest);
        double min, max, mean = 0, deviation = 0, percentage = 1;
        // Seven fields (3.2 and later), six (3.1) or three (3.0), each number
        // whole and finite: a line of another form ends the section, said.
        const bool formOk = (f.size() == 3 || f.size() == 6 || f.size() == 7) && ParseDouble(f[0], min) &&
                            ParseDouble(f[1], max) && f[2].size() <= kMaxWord &&
                            (f.size() == 3 || (f[3].size() <= kMaxWord && ParseDouble(f[4], mean) &&
                                               ParseDouble(f[5], deviation))) &&
                            (f.size() != 7 || ParseDouble(f[6], percentage));
        // A refused line leaves its series without the parameter.
        auto refuseLine = [&] {
            s.variableLinesRefused.push_back("the line of the variable '" + name.substr(0, 200) + "'");
        };
        if (!formOk) {
            VariableLineError(in, name, "is not a minimum, a maximum and a spacing, with a distribution, a mean, a "
                                        "deviation and a percentage or without them");
            refuseLine();
            return false;
        }
        // The writer writes the percentage it keeps, which is above 0.
        const bool percentageOk = f.size() != 7 || percentage > 0;
        if (!percentageOk) {
            VariableLineError(in, name, "has the percentage " + platform::RoundTripText(percentage) +
                                            ": a sensitivity run moves it by a percentage above 0");
            refuseLine();
        }
        const int fields = static_cast<int>(f.size());
        // The words are read as they always were (anything but "linear" is
        // logarithmic, anything but "uniform" gaussian), but not silently.
        if (f[2] != "linear" && f[2] != "logarithmic")
            VariableLineWarning(in, name, "has the spacing \"" + f[2].substr(0, 64) +
                                              "\", not linear or logarithmic: it is read as logarithmic");
        if (fields >= 6 && f[3] != "uniform" && f[3] != "gaussian")
            VariableLineWarning(in, name, "has the distribution \"" + f[3].substr(0, 64) +
                                              "\", not uniform or gaussian: it is read as gaussian");
        // Checked when the run type is known: it may follow.
        if (f[2] != "linear") sweptLogarithmically.push_back({name, {min, max, lineStart}});
        int row = 0, column = 0;
        Variable* v = host ? host->FindParameter(name, row, column) : nullptr;
        std::unique_ptr<CMultipleRunParameter> p;
        if (v) {
            p = std::make_unique<CMultipleRunParameter>(v, name, row, column);
            p->SetRange(min, max);
            p->SetLinear(f[2] == "linear");
            if (fields >= 6) {
                p->SetUniform(f[3] == "uniform");
                p->SetMean(mean);
                p->SetDeviation(deviation);
            }
            if (fields == 7 && percentageOk) p->SetPercentage(percentage);
        } else {
            // A series without it would run the nominal value again and
            // again: refused as [Parameters] refuses a name, and the series
            // is not started.
            LineError(in, "Parameter '" + name.substr(0, 1000) + "' not found");
            s.namesNotFound.push_back(name);
        }
        const std::istream::pos_type nextStart = in.tellg();
        // The older forms have no nominal value: one after such a line
        // means a field of it is missing.
        if (fields != 7 && ReadExperimentLine(in, line)) {
            const std::vector<std::string> n = Tokens(line);
            in.clear();
            in.seekg(nextStart);
            if (!n.empty() && n[0] == "NominalValue") {
                VariableLineError(in, name, "has " + std::to_string(fields) +
                                                " fields and a NominalValue line: the seven fields of its form are "
                                                "not all there");
                refuseLine();
                return false;
            }
        }
        if (fields == 7 && ReadExperimentLine(in, line)) {
            const std::vector<std::string> n = Tokens(line);
            if (!n.empty() && n[0] == "NominalValue") {
                lineStart = nextStart;
                double nominal;
                if (!ParseDouble(ValueField(line, n[0]), nominal)) {
                    VariableLineError(in, name, "has a NominalValue \"" + ShownText(ValueField(line, n[0])) +
                                                    "\" that is not a finite number");
                    refuseLine();
                    return false;
                }
                if (p) p->SetNominal(nominal);
            } else {
                // No nominal value: the line is the next one to read.
                in.clear();
                in.seekg(nextStart);
            }
        }
        if (p) s.parameters.push_back(std::move(p));
    }
    return true;
}

void CMultipleRun::LineError(std::istream& in, const std::string& what)
{
    if (!host) return;
    const std::istream::iostate state = in.rdstate();
    in.clear();
    host->LogError("Error reading the multiple run specifications at line " +
                   std::to_string(LineNumberAt(in, lineStart)) + " of the experiment: " + what);
    in.setstate(state);
}

void CMultipleRun::VariableLineError(std::istream& in, const std::string& name, const std::string& what)
{
    LineError(in, "the variable \"" + name.substr(0, 200) + "\" " + what);
}

void CMultipleRun::VariableLineWarning(std::istream& in, const std::string& name, const std::string& what)
{
    if (!host) return;
    const std::istream::iostate state = in.rdstate();
    in.clear();
    host->LogWarning("The multiple run specifications at line " + std::to_string(LineNumberAt(in, lineStart)) +
                     " of the experiment: the variable \"" + name.substr(0, 200) + "\" " + what);
    in.setstate(state);
}

void CMultipleRun::GetDescription(std::vector<std::string>& lines) const
{
    const CMultipleRunSettings& s = *settings;
    auto flag = [](int v) { return v == 1 ? "TRUE" : "FALSE"; };
    auto num = [](double v) { return Number(v, 6); };
    lines.push_back("Number of Steps:\t" + std::to_string(s.Steps));
    lines.push_back(std::string("Copy From States:\t") + flag(s.CopyFromStates));
    lines.push_back(std::string("Join Parameter Variation:\t") + flag(s.JoinParameterVariation));
    lines.push_back(std::string("Draw During Simulation:\t") + flag(s.DrawDuringSimulation));
    if (s.DrawDuringSimulation != 0) {
        lines.push_back(std::string("Clear After Every Run:\t") + flag(s.ClearAfterRun));
        lines.push_back(std::string("Redraw After Every Run:\t") + flag(s.RedrawAfterRun));
    }
    static const char* const kinds[RunTypeCount] = {"Plain Multiple Run",
                                                    "Optimization",
                                                    "Curve Fit",
                                                    "Monte Carlo",
                                                    "DLL implementation",
                                                    "Sensitivity Analysis",
                                                    "Single Parameter Tolerance",
                                                    "Multiple Parameter Tolerance",
                                                    "Allocation",
                                                    "Monte Carlo Tolerance Analysis",
                                                    "Tolerance Variance Analysis"};
    if (s.runType == OptimizationRun)
        lines.push_back(std::string("Multiple Run Type:\tOptimization\tKind:\t") +
                        (s.Minimize == 1 ? "Search Minimum" : "Search Maximum"));
    else
        lines.push_back(std::string("Multiple Run Type:\t") +
                        (s.runType >= 0 && s.runType < RunTypeCount ? kinds[s.runType] : "Unknown"));
    lines.push_back("Optimization Variable:\t" + (s.resultVariableName.empty() ? "No Variable" : s.resultVariableName));
    lines.push_back("Tolerance:\t" + num(s.Tolerance));
    lines.push_back(std::string("OptimizationMethod:\t") +
                    (s.optimizationMethod >= 0 && s.optimizationMethod < kMethodCount
                         ? kMethodKeywords[s.optimizationMethod]
                         : "Unknown"));
    lines.push_back("Parameters/Initial Values:");
    for (const auto& p : s.parameters) {
        lines.push_back("\t" + p->GetName());
        lines.push_back("\t\tMinimum: " + num(p->GetMinimum()) + "\tMaximum: " + num(p->GetMaximum()));
        if (s.runType == SweepRun)
            lines.push_back(std::string("Variation:\t") + (p->IsLinear() ? "Linear" : "Logarithmic"));
        if (s.runType == MonteCarloRunType)
            lines.push_back("\t\tMean:\t" + num(p->GetMean()) + "\tDeviation:\t" + num(p->GetDeviation()));
    }
    if (s.parameters.empty()) lines.push_back("\tNo Parameters/Initial Values");
}
