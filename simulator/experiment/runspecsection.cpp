// The run-specifications section of an experiment.

#include "simulator/experiment/runspecsection.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <ostream>
#include <sstream>

#include "kernel/engineoutput.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/simulator.h"
#include "platform/cnumbers.h"
#include "platform/numberfield.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/model/methodkinds.h"
#include "simulator/model/tables.h"

namespace {

// Passes over blanks up to the line end, which stays for the next reader;
// false when something else comes first.
bool OnlyBlanksToLineEnd(std::istream& in)
{
    for (int c = in.peek(); c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; c = in.peek()) in.get();
    const int c = in.peek();
    return c == '\n' || c == std::char_traits<char>::eof();
}

// Whether the stream stands at the start of a line (or of the text).
bool AtLineStart(std::istream& in)
{
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1) || here == std::istream::pos_type(0)) return true;
    in.seekg(here - std::streamoff(1));
    return in.get() == '\n';
}

// The line that ends right before the position (a line start); the
// stream is left where it was.
std::string LastLineBefore(std::istream& in, std::istream::pos_type at)
{
    const std::istream::pos_type here = in.tellg();
    std::string line;
    std::streamoff begin = static_cast<std::streamoff>(at) - 1;  // the '\n' that ends it
    while (begin > 0) {
        in.seekg(begin - 1);
        if (in.get() == '\n') break;
        --begin;
    }
    in.seekg(std::max<std::streamoff>(begin, 0));
    std::getline(in, line);
    in.clear();
    in.seekg(here);
    return line;
}

// " at line N of the experiment", N the line holding the position.
std::string AtLine(std::istream& in, std::istream::pos_type at)
{
    return " at line " + std::to_string(LineNumberAt(in, at)) + " of the experiment";
}

bool BelongsTo(IntMethodContainer* container, const Simulator* simulator)
{
    return container && container->GetMethod() && container->GetMethod()->GetSimulator() == simulator;
}

void AppendStrings(MyCArray<MyCString*>& strings, std::vector<std::string>& lines)
{
    for (int i = 0; i < strings.GetSize(); ++i) lines.emplace_back(static_cast<const char*>(*strings[i]));
    IntegrationMethod::ClearExperimentStrings(strings);
}

}  // namespace

void CollectMethodsForVersion(const Simulator* simulator, std::vector<IntegrationMethod*>& list, double version)
{
    if (!simulator) return;
    const int n = IntegrationMethodTable.Count();
    for (int i = 0; i < n; ++i) {
        IntMethodContainer* c = IntegrationMethodTable.Get(i);
        if (BelongsTo(c, simulator) && c->GetMethod()->GetMinimumVersion() <= version) list.push_back(c->GetMethod());
    }
}

int WriteRunSpecifications(Simulator* simulator, std::ostream& out, double version)
{
    if (!simulator) return 0;
    simulator->WriteExperimentData(out, version);
    std::vector<IntegrationMethod*> list;
    CollectMethodsForVersion(simulator, list, version);
    out << list.size() << '\n' << std::flush;
    int position = list.empty() ? -1 : 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->WriteExperimentData(out);
        if (list[i] == simulator->GetIntegrationMethod()) position = static_cast<int>(i);
    }
    out << position << '\n' << std::flush;
    return out ? 1 : 0;
}

int FindMethodByExperimentName(const Simulator* simulator, const char* name)
{
    if (!simulator || !name) return -1;
    const int n = IntegrationMethodTable.Count();
    for (int i = 0; i < n; ++i) {
        IntMethodContainer* c = IntegrationMethodTable.Get(i);
        if (BelongsTo(c, simulator) && c->GetMethod()->GetNameInExperiment() == name) return i;
    }
    return -1;
}

std::unique_ptr<IntegrationMethod> CreateMethodFromExperimentName(const char* name)
{
    return std::unique_ptr<IntegrationMethod>(MethodFactory::Create(name, nullptr));
}

int ReadRunSpecifications(Simulator* simulator, std::istream& in)
{
    if (!simulator) return 0;
    std::string line;
    // Where the line read last begins.
    std::istream::pos_type lineAt = in.tellg();
    std::getline(in, line);
    simulator->PreReadExperimentActions();
    // A setting given twice is refused: the first one stays.
    std::vector<std::string> keys;
    for (;;) {
        const std::string key = FirstWord(line);
        const bool repeated = key != "DiscreteSystem" && std::find(keys.begin(), keys.end(), key) != keys.end();
        std::string refused;
        long offset = 0;
        if (repeated) {
            in.clear();
            const std::string text = "The setting " + key.substr(0, 255) + " is given twice in the run specifications" +
                                     AtLine(in, lineAt);
            PostLogError(text.c_str());
        } else if (simulator->InterpretExperimentString(in, line.c_str(), refused, offset) != 1) {
            break;
        } else if (!refused.empty()) {
            // The simulator's own message, with the line it stands on.
            const std::istream::iostate state = in.rdstate();
            in.clear();
            const long first = LineNumberAt(in, lineAt);
            const std::string text = refused +
                                     (offset < 0 ? " at lines " + std::to_string(first) + " to " +
                                                       std::to_string(first - offset)
                                                 : " at line " + std::to_string(first + offset)) +
                                     " of the experiment";
            in.setstate(state);
            PostLogError(text.c_str());
        }
        keys.push_back(key);
        lineAt = in.tellg();
        if (!std::getline(in, line)) {
            PostLogError("Unexpected End Of File while reading Run Specifications");
            return 0;
        }
    }
    long n = 0;
    if (platform::ReadWholeField(line, 0, LONG_MAX, n) != platform::FieldResult::FieldRead) {
        in.clear();
        const std::string where = lineAt == std::istream::pos_type(-1) ? std::string() : AtLine(in, lineAt);
        PostLogError(("Error reading the run specifications" + where + ": the number of integration methods \"" +
                      ShownText(line) + "\" is not a whole number")
                         .c_str());
        return 0;
    }
    std::vector<IntegrationMethod*> read;  // null: a skipped block
    std::vector<std::string> names;
    for (long i = 0; i < n; ++i) {
        // A block begins with a line that holds the method's name alone.
        std::string name;
        in >> std::ws;
        const std::istream::pos_type at = in.tellg();
        if (!ReadExperimentLine(in, line)) {
            PostLogError("Unexpected End Of File while reading Run Specifications");
            return 0;
        }
        name = FirstWord(line);
        if (ShownText(line) != name) {
            const std::string text = "Line " + std::to_string(LineNumberAt(in, at)) +
                                     " of the experiment holds more than the name of an integration method: \"" +
                                     ShownText(line) + "\"";
            PostLogError(text.c_str());
            return 0;
        }
        // A block read to its end leaves nothing on its last line; one
        // refused says where it stands.
        auto readBlock = [&](IntegrationMethod& method) {
            // The method's own message, with the lines of its block.
            kernel::ScopedErrorCapture capture;
            const int read = method.ReadExperimentData(in);
            if (!read || !capture.Texts().empty()) {
                const std::istream::pos_type stop = in.tellg();
                in.clear();
                const long last = stop == std::istream::pos_type(-1) ? LineNumberAt(in, at) : LineNumberAt(in, stop);
                const std::string lines = " at lines " + std::to_string(LineNumberAt(in, at)) + " to " +
                                          std::to_string(last) + " of the experiment";
                for (const std::string& text : capture.Texts()) PostLogError((text + lines).c_str());
                if (capture.Texts().empty())
                    PostLogError(("The block of the integration method " + name.substr(0, 255) + lines +
                                  " is not read")
                                     .c_str());
                if (!read) return false;
            }
            const std::istream::pos_type stop = in.tellg();
            // A block read by lines (RungeKutta8's keys) ends with its end
            // line: another line there was taken for its end.
            if (AtLineStart(in) && stop != std::istream::pos_type(-1) &&
                LineNumberAt(in, stop) >= LineNumberAt(in, at) + 2) {
                const std::string last = LastLineBefore(in, stop);
                const std::string lines = " at lines " + std::to_string(LineNumberAt(in, at)) + " to " +
                                          std::to_string(LineNumberAt(in, stop) - 1) + " of the experiment";
                if (ShownText(last) != "End" + name) {
                    PostLogError(("The block of the integration method " + name.substr(0, 255) + lines +
                                  " ends with \"" + ShownText(last) + "\", not End" + name.substr(0, 255))
                                     .c_str());
                    return false;
                }
                // Its reader takes the keys in any order, each once; the
                // block holds every one its writer writes, or none in its
                // short form (the name, the numbers and the end line: each
                // key at its default), which hand-written files use.
                std::ostringstream written;
                method.WriteExperimentData(written);
                const std::string text = written.str();
                const long expected = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
                const long given = LineNumberAt(in, stop) - LineNumberAt(in, at);
                constexpr long kShortForm = 3;
                if (given != expected && given != kShortForm) {
                    PostLogError(("The block of the integration method " + name.substr(0, 255) + lines + " holds " +
                                  std::to_string(given) + " lines, not the " + std::to_string(expected) +
                                  " its writer writes")
                                     .c_str());
                    return false;
                }
            }
            if (!AtLineStart(in) && !OnlyBlanksToLineEnd(in)) {
                PostLogError(("Line " + std::to_string(LineNumberAt(in, stop)) +
                              " of the experiment holds more than the settings of the integration method " +
                              name.substr(0, 255))
                                 .c_str());
                return false;
            }
            return true;
        };
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            const std::string text = "The integration method " + name.substr(0, 255) +
                                     " is given twice in the run specifications";
            PostLogError(text.c_str());
            return 0;
        }
        names.push_back(name);
        const int handle = FindMethodByExperimentName(simulator, name.c_str());
        if (handle >= 0) {
            IntegrationMethod* method = IntegrationMethodTable.Get(handle)->GetMethod();
            read.push_back(method);
            // The block names what was wrong with it.
            if (!readBlock(*method)) return 0;
            continue;
        }
        std::unique_ptr<IntegrationMethod> skip = CreateMethodFromExperimentName(name.c_str());
        if (!skip) {
            // A misspelt method would leave the run to a method nobody chose.
            const std::string text = "Unknown integration method \"" + name.substr(0, 255) +
                                     "\" in the run specifications" + AtLine(in, at);
            PostLogError(text.c_str());
            return 0;
        }
        read.push_back(nullptr);
        if (!readBlock(*skip)) return 0;
    }
    // The chosen block: a whole number on its own, 0 to n - 1, or -1 when
    // there is no block. Anything else would leave the run to a method
    // nobody chose.
    std::string word;
    long position = 0;
    const long lowest = read.empty() ? -1 : 0;
    const long highest = static_cast<long>(read.size()) - 1;
    in >> std::ws;
    const std::istream::pos_type chosenAt = in.tellg();
    const bool found = static_cast<bool>(in >> word);
    if (!found || !OnlyBlanksToLineEnd(in) ||
        platform::ReadWholeField(word, lowest, highest, position) != platform::FieldResult::FieldRead) {
        const std::string shown = found ? "\"" + word.substr(0, 64) + "\"" : std::string("missing");
        const std::string range =
            read.empty() ? std::string("-1") : "a whole number from 0 to " + std::to_string(highest);
        in.clear();
        const std::string where = chosenAt == std::istream::pos_type(-1) ? std::string() : AtLine(in, chosenAt);
        const std::string text = "The number of the chosen integration method in the run specifications" + where +
                                 " is " + shown + ", not " + range;
        PostLogError(text.c_str());
        return 0;
    }
    if (!read.empty()) {
        // The block of a method this simulator lacks leaves the first.
        IntegrationMethod* chosen = read[position] ? read[position] : read.front();
        if (chosen) simulator->SetIntegrationMethod(chosen);
    }
    return 1;
}

void DescribeRunSpecifications(Simulator* simulator, std::vector<std::string>& lines)
{
    if (!simulator) return;
    MyCArray<MyCString*> strings;
    simulator->WriteExperimentStrings(strings);
    AppendStrings(strings, lines);
    lines.emplace_back("Integration Method:");
    if (IntegrationMethod* method = simulator->GetIntegrationMethod()) {
        method->WriteExperimentStrings(strings);
        AppendStrings(strings, lines);
    }
}

void CollectMethodsForVersion(int sim, std::vector<IntegrationMethod*>& list, double version)
{
    CollectMethodsForVersion(SimulatorFromIndex(sim), list, version);
}

int WriteRunSpecifications(int sim, std::ostream& out, double version)
{
    return WriteRunSpecifications(SimulatorFromIndex(sim), out, version);
}

int ReadRunSpecifications(int sim, std::istream& in) { return ReadRunSpecifications(SimulatorFromIndex(sim), in); }

int FindMethodByExperimentName(int sim, const char* name)
{
    return FindMethodByExperimentName(SimulatorFromIndex(sim), name);
}

void DescribeRunSpecifications(int sim, std::vector<std::string>& lines)
{
    DescribeRunSpecifications(SimulatorFromIndex(sim), lines);
}
