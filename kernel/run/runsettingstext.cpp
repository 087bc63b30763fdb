// The Simulator's run settings and discrete-system blocks in the experiment
// text, and their human-readable description.
//
// Lines are handled as std::string (any length), numbers in the "C" locale,
// and a line end of CR LF counts as LF.

#include "kernel/run/runsettingstext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"
#include "platform/cnumbers.h"
#include "platform/numberfield.h"

namespace {

// A null line becomes an empty text, and every trailing CR or LF goes, however many there are.
std::string WithoutLineEnd(const char* line)
{
    std::string text = line ? line : "";
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// As the lower bound of ReadDouble it refuses nothing, since no number is less than minus
// infinity.
constexpr double kNoMinimum = -std::numeric_limits<double>::infinity();

// An empty text counts as blank too, which is how an end line or a closing quote with nothing
// behind it passes.
bool IsBlankText(const std::string& text) { return std::all_of(text.begin(), text.end(), IsBlank); }

// The first word of the line and the position after it.
std::string FirstWord(const std::string& line, std::size_t& after)
{
    // Leading blanks are skipped, so "  Warp\t1" gives "Warp" and sets after to 6, the tab. A line
    // of blanks gives an empty word, which matches no key, with after at the end of the line.
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    after = i;
    return line.substr(start, i - start);
}

// The value after the key: the rest of the line, one number and nothing
// else (as every number of the experiment is read). Every setting read here
// is a time, a tolerance or a count for which NaN and infinity mean nothing
// (a NaN start time would only be refused when a run starts, and written
// back as "nan"): they are unreadable values, and the setting stays.
bool ReadDouble(const std::string& line, std::size_t from, double& value, double min = kNoMinimum)
{
    double v = 0.0;
    // The start is clamped to the length of the line because substr throws for a position beyond
    // it. A key without a value thus hands an empty field to the reader.
    if (platform::ReadDoubleField(std::string_view(line).substr(std::min(from, line.size())), v) !=
            platform::FieldResult::FieldRead ||
        v < min)
        return false;
    // Assigned only once the number has passed both tests, so a caller may hand in a live setting
    // and find it unchanged after a refusal.
    value = v;
    return true;
}

// Like ReadDouble, leaves value alone when it fails. The bounds go to ReadWholeField, and they
// must lie within int for the cast below to keep the number.
bool ReadInt(const std::string& line, std::size_t from, int& value, long min = INT_MIN, long max = INT_MAX)
{
    long v = 0;
    if (platform::ReadWholeField(std::string_view(line).substr(std::min(from, line.size())), min, max, v) !=
        platform::FieldResult::FieldRead)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The switches of the settings: 0 or 1, as they are written.
bool ReadFlag(const std::string& line, std::size_t from, int& value) { return ReadInt(line, from, value, 0, 1); }

// Ties a key of the block to the member it fills, so that one loop can read, and another can look
// for, all the keys of this type.
struct DoubleKey {
    const char* key;
    double DiscreteSystem::*field;
    const char* error;
};

struct IntKey {
    const char* key;
    int DiscreteSystem::*field;
    const char* error;
    // True limits the value to 0 or 1 through ReadFlag; false lets any int through.
    bool flag;
};

// The rows must match what Write puts into a block. A key added here raises kBlockKeyCount, and
// blocks that lack its line are then refused as incomplete. The order of the rows also decides
// which missing key is named first.
const DoubleKey blockDoubles[] = {
    {"InitialSampleTimeDelay", &DiscreteSystem::initialSampleTimeDelay, "Error reading Initial Sample Time Delay information"},
    {"FixedSampleTimeDelay", &DiscreteSystem::fixedSampleTimeDelay, "Error reading Fixed Sample Time Delay information"},
    {"VariableTimeDelayMin", &DiscreteSystem::variableTimeDelayMin, "Error reading Variable Time Delay Min information"},
    {"VariableTimeDelayMax", &DiscreteSystem::variableTimeDelayMax, "Error reading Variable Time Delay Max information"},
    {"VariableTimeDelayMean", &DiscreteSystem::variableTimeDelayMean, "Error reading Variable Time Delay Mean information"},
    {"VariableTimeDelayDeviation", &DiscreteSystem::variableTimeDelayDeviation,
     "Error reading Variable Time Delay Deviation information"},
    {"HoldTimeDelay", &DiscreteSystem::holdTimeDelay, "Error reading Hold Time Delay information"},
};

const IntKey blockInts[] = {
    {"UseVariableTimeDelay", &DiscreteSystem::useVariableTimeDelay, "Error reading Use Variable Time Delay information",
     true},
    {"UniformTimeDelay", &DiscreteSystem::uniformTimeDelay, "Error reading Use Uniform Distribution information", true},
    {"UseGlobalTime", &DiscreteSystem::useGlobalTime, "Error reading Use Global Time  information", true},
    {"ActionOnSampleMissed", &DiscreteSystem::actionOnSampleMissed, "Error reading Action Sample Missed information",
     false},
};

// The keys of a discrete-system block, each given once before its end line.
constexpr std::size_t kBlockKeyCount = std::size(blockDoubles) + std::size(blockInts);

// One line of a discrete-system block: 1 for a key read (or refused, said
// through `report`), 0 for the end line, -1 for a line that is neither.
template <typename Report>
int InterpretBlockLine(DiscreteSystem* system, const std::string& line, Report report)
{
    std::size_t after = 0;
    std::string key = FirstWord(line, after);
    // Text after the end word makes the line a foreign one (-1) instead of an end, so
    // "DiscreteSystemEnd 5" does not close the block.
    if (key == "DiscreteSystemEnd") return IsBlankText(line.substr(after)) ? 0 : -1;
    for (const DoubleKey& k : blockDoubles) {
        if (key != k.key) continue;
        // An unreadable value still counts as a key read: the member keeps what it held, the
        // reason goes to report, and the block goes on with its next line.
        if (!ReadDouble(line, after, system->*k.field)) report(k.error);
        return 1;
    }
    for (const IntKey& k : blockInts) {
        if (key != k.key) continue;
        const bool read = k.flag ? ReadFlag(line, after, system->*k.field) : ReadInt(line, after, system->*k.field);
        if (!read) report(k.error);
        return 1;
    }
    // Blank lines end up here as well, since their first word is empty; a block may not contain
    // any.
    return -1;
}

// The non-triggered systems in the order they are written and sampled:
// ascending order number, equal numbers in slot order.
std::vector<DiscreteSystem*> SystemsInOrder(MyCArray<DiscreteSystem*>& systems)
{
    std::vector<DiscreteSystem*> ordered;
    for (int i = 0; i < systems.count; ++i)
        if (systems[i] && !systems[i]->triggered) ordered.push_back(systems[i]);
    // The sort has to be stable to keep systems with equal order numbers in slot order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const DiscreteSystem* a, const DiscreteSystem* b) { return a->orderNumber < b->orderNumber; });
    return ordered;
}

// The array receives a pointer to a new string that is not freed here, so releasing it is up to
// the array or its owner.
void Append(MyCArray<MyCString*>& strings, const std::string& text) { strings.Add(new MyCString(text.c_str())); }

}  // namespace

// Writes one key and its value per line, in the form Interpret reads back. Numbers take the
// precision and locale that the stream already has, so the caller must set these beforehand if the
// values are to survive a round trip.
int RunSettingsText::Write(std::ostream& out, double version)
{
    out << "StartTime\t" << s.startTime << '\n';
    out << "FinishTime\t" << s.finishTime << '\n';
    out << "Warp\t" << s.warp << '\n';
    out << "OutputAfterEach\t" << s.outputAfterEach << '\n';
    out << "OutputAfterEachTime\t" << s.outputAfterEachTime << '\n';
    out << "EventEpsilon\t" << s.eventEpsilon << '\n';
    // The version decides which keys appear: 3.0 gets neither this line nor the next, 3.1 gets the
    // tolerance alone, and 3.2 gets both as well as the block lines of each discrete system.
    if (version >= 3.1) out << "AlgebraicTolerance\t" << s.continuousSystem->algebraicTolerance << '\n';
    if (version >= 3.2) out << "SteadyStateAnalysis\t" << s.steadyStateAnalysis << '\n';
    for (DiscreteSystem* system : SystemsInOrder(s.discreteSystems)) {
        out << "DiscreteSystem\t" << system->sampleTime << "\t\"" << system->name.operator const char*() << '"';
        // This number after the name is what makes Interpret read block lines. For 3.1 it is left
        // out and no block follows; for 3.2 the line ends in 3.2 and the block comes next.
        if (version > 3.1) out << '\t' << version;
        out << '\n';
        if (version >= 3.2) {
            out << "InitialSampleTimeDelay\t" << system->initialSampleTimeDelay << '\n';
            out << "FixedSampleTimeDelay\t" << system->fixedSampleTimeDelay << '\n';
            out << "VariableTimeDelayMin\t" << system->variableTimeDelayMin << '\n';
            out << "VariableTimeDelayMax\t" << system->variableTimeDelayMax << '\n';
            out << "VariableTimeDelayMean\t" << system->variableTimeDelayMean << '\n';
            out << "VariableTimeDelayDeviation\t" << system->variableTimeDelayDeviation << '\n';
            out << "UseVariableTimeDelay\t" << system->useVariableTimeDelay << '\n';
            out << "UniformTimeDelay\t" << system->uniformTimeDelay << '\n';
            out << "UseGlobalTime\t" << system->useGlobalTime << '\n';
            out << "HoldTimeDelay\t" << system->holdTimeDelay << '\n';
            out << "ActionOnSampleMissed\t" << system->actionOnSampleMissed << '\n';
            out << "DiscreteSystemEnd\n";
        }
    }
    return 1;
}

// Looks the first word up among the doubles, then the flags, and last as a discrete system, the
// one case that reads on from the stream. A refused value still returns 1, because the line was
// recognised; a caller learns of the refusal from `refused` or the log, not from the result.
int RunSettingsText::Interpret(std::istream& in, const char* text, std::string* refused, long* refusedOffset)
{
    // The first refusal, `offset` lines after this one.
    auto refuseAt = [&](const std::string& why, long offset) {
        if (!refused) {
            Simulator::ShowErrorMessage(why.c_str());
            return;
        }
        // Only the first refusal is kept, and an empty string means there is none yet, so the
        // caller must pass `refused` in empty. Without `refused`, each refusal is shown as it
        // comes.
        if (!refused->empty()) return;
        *refused = why;
        if (refusedOffset) *refusedOffset = offset;
    };
    const std::string line = WithoutLineEnd(text);
    std::size_t after = 0;
    const std::string key = FirstWord(line, after);

    struct SettingDouble {
        const char* key;
        double* field;
        const char* error;
        double min;
    };
    // Built anew for each line with the addresses of the live settings, so s.continuousSystem must
    // exist whatever key the line holds. An EventEpsilon of 0 passes its minimum, while -0.1 is
    // refused and the old value stays.
    const SettingDouble doubles[] = {
        {"StartTime", &s.startTime, "Error reading Start Time information", kNoMinimum},
        {"FinishTime", &s.finishTime, "Error reading Finish Time information", kNoMinimum},
        {"OutputAfterEachTime", &s.outputAfterEachTime, "Error reading Output After Each Time information", kNoMinimum},
        // A negative epsilon would place events before the step that found them.
        {"EventEpsilon", &s.eventEpsilon, "Error reading Event Epsilon information", 0.0},
        {"AlgebraicTolerance", &s.continuousSystem->algebraicTolerance, "Error reading Algebraic Tolerance information",
         kNoMinimum},
    };
    for (const SettingDouble& setting : doubles) {
        if (key != setting.key) continue;
        if (!ReadDouble(line, after, *setting.field, setting.min)) refuseAt(setting.error, 0);
        return 1;
    }
    struct SettingFlag {
        const char* key;
        int* field;
        const char* error;
    };
    const SettingFlag flags[] = {
        {"Warp", &s.warp, "Error reading Warp information"},
        {"SteadyStateAnalysis", &s.steadyStateAnalysis, "Error reading Steady State information"},
        {"OutputAfterEach", &s.outputAfterEach, "Error reading Output After Each information"},
    };
    for (const SettingFlag& setting : flags) {
        if (key != setting.key) continue;
        if (!ReadFlag(line, after, *setting.field)) refuseAt(setting.error, 0);
        return 1;
    }
    // A key that belongs to someone else leaves the settings and the stream untouched, so the
    // caller can offer the line elsewhere.
    if (key != "DiscreteSystem") return 0;

    // The sample time fills the field before the name; after the name only
    // the writer's version may follow.
    double sampleTime = 0.0;
    double writerVersion = 0.0;
    // In DiscreteSystem\t0.1\t"ctl"\t3.2 the key ends at 14 and the quotes stand at 19 and 23. The
    // sample time is read from 14 up to 19, the name is the 3 characters between the quotes, and
    // the 3.2 after them makes the line versioned.
    std::size_t open = line.find('"', after);
    std::size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    const bool versioned = close != std::string::npos && !IsBlankText(line.substr(close + 1));
    // The test for the closing quote must come first: it also covers a missing opening quote, so
    // open is a real position when substr uses it. The version only has to be a number; its value
    // is not used further on.
    if (close == std::string::npos || !ReadDouble(line.substr(0, open), after, sampleTime) ||
        (versioned && !ReadDouble(line, close + 1, writerVersion))) {
        refuseAt("Error reading Discrete System information", 0);
        return 1;
    }
    MyCString name(line.substr(open + 1, close - open - 1).c_str());
    int index = s.GetDiscreteIndexFromName(name);
    // An unknown name is refused, yet the settings still go to the model's system if it has
    // exactly one. With none or several the choice would be a guess, so the line is dropped before
    // anything is changed or a block line is read.
    if (index < 0) {
        std::string message =
            platform::StringFormatC("No discrete system found with name: %s", name.operator const char*());
        refuseAt(message, 0);
        int existing = 0;
        for (int i = 0; i < s.discreteSystems.count; ++i)
            if (s.discreteSystems[i]) {
                ++existing;
                // Holds the last system found, which is the right one only because the count must
                // turn out to be 1.
                index = i;
            }
        if (existing != 1) return 1;
    }
    DiscreteSystem* system = s.discreteSystems[index];
    // Has to come before the assignments and the block, or it could undo values just read.
    system->ResetTimingSettings();
    system->sampleTime = sampleTime;
    // Numbers the systems in the order of their sections in the text; SystemsInOrder sorts by this
    // number, so Write puts them out in the same order.
    system->orderNumber = s.discreteSectionCount;

    // A writer's version after the name announces the block lines.
    if (versioned) {
        std::string blockLine;
        std::vector<std::string> keys;
        long offset = 0;
        bool ended = false;
        while (std::getline(in, blockLine)) {
            // Counted before the line is interpreted, so the first line of the block is 1 and a
            // refusal in it points at the right line. The lambda below captures the counter by
            // reference.
            ++offset;
            // getline removes the LF but leaves the CR of a CR LF line end.
            if (!blockLine.empty() && blockLine.back() == '\r') blockLine.pop_back();
            const int read = InterpretBlockLine(system, blockLine, [&](const char* why) { refuseAt(why, offset); });
            if (read == 0) {
                ended = true;
                break;
            }
            // A line that is no key of the block (the block's end line left
            // out) would be swallowed by it.
            if (read < 0) {
                // The quoted text is cut to 64 characters to keep the message short. Reading stops
                // here, with the foreign line already taken from the stream.
                refuseAt("Error reading Discrete System information: \"" + blockLine.substr(0, 64) +
                             "\" stands where a key of the block or DiscreteSystemEnd belongs",
                         offset);
                break;
            }
            std::size_t after = 0;
            const std::string key = FirstWord(blockLine, after);
            // The value has been stored by now, so after a repeated key the later readable value
            // stands, even though the repetition is refused.
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                refuseAt("Error reading Discrete System information: the key " + key + " is given twice", offset);
            keys.push_back(key);
        }
        // A full block has 11 keys, 7 doubles and 4 ints. With ten different ones the search runs
        // and names the first absent key in table order, doubles before ints.
        if (ended && keys.size() < kBlockKeyCount) {
            std::string missing;
            for (const DoubleKey& k : blockDoubles)
                if (std::find(keys.begin(), keys.end(), k.key) == keys.end() && missing.empty()) missing = k.key;
            for (const IntKey& k : blockInts)
                if (std::find(keys.begin(), keys.end(), k.key) == keys.end() && missing.empty()) missing = k.key;
            // A missing line has no place of its own, so the offset is given as a negative number:
            // ten keys and the end line make offset 11, and refusedOffset becomes -11. Callers
            // must be ready for values below 0.
            if (!missing.empty())
                refuseAt("Error reading Discrete System information: the block has no " + missing + " line", -offset);
        }
        // Tells a text that ran out from a block left at a foreign line. The offset is that of the
        // last line read, or 0 when nothing followed the DiscreteSystem line.
        if (!ended && in.eof()) refuseAt("Error reading Discrete System information: the text ends before DiscreteSystemEnd", offset);
    }
    // Counted even when the block had refusals, so that the next section still gets a higher order
    // number.
    ++s.discreteSectionCount;
    return 1;
}

// Lists only what matters for the present settings: the output interval when it is switched on,
// the event delta when the model has events, the tolerance when it has algebraic relations.
void RunSettingsText::Describe(MyCArray<MyCString*>& strings)
{
    Append(strings, platform::StringFormatC("StartTime:\t%lg", s.startTime));
    Append(strings, platform::StringFormatC("FinishTime:\t%lg", s.finishTime));
    if (s.outputAfterEach == 1) Append(strings, platform::StringFormatC("Output After Each:\t%lg", s.outputAfterEachTime));
    if (s.hasEvents) Append(strings, platform::StringFormatC("Event Delta:\t%lg", s.eventEpsilon));
    if (s.HasAlgebraicRelations())
        Append(strings, platform::StringFormatC("Algebraic Relations Tolerance:\t%lg", s.continuousSystem->algebraicTolerance));
    if (s.discreteSystems.count > 0) {
        Append(strings, "Discrete Systems:");
        // Goes through the systems in slot order, which may differ from the order in which Write
        // puts them out.
        for (int i = 0; i < s.discreteSystems.count; ++i) {
            DiscreteSystem* d = s.discreteSystems[i];
            if (!d || d->triggered) continue;
            // Converted to a plain pointer here because a variable argument list would not convert
            // the string object for %s.
            const char* name = d->name;
            // A sample time of 0.01 is shown as a frequency of 100. For 0 or less the time itself
            // is shown, which also avoids dividing by zero.
            if (d->sampleTime > 0.0)
                Append(strings, platform::StringFormatC("Discrete System Name:\t%s\tFrequency\t%lg", name, 1.0 / d->sampleTime));
            else
                Append(strings, platform::StringFormatC("Discrete System Name:\t%s\tSampleTime\t%lg", name, d->sampleTime));
            Append(strings, platform::StringFormatC("InitialSampleTimeDelay:\t%lg", d->initialSampleTimeDelay));
            Append(strings, platform::StringFormatC("FixedSampleTimeDelay:\t%lg", d->fixedSampleTimeDelay));
            // Shows just the pair of values that the chosen distribution uses: minimum and maximum
            // for uniform, mean and deviation for Gaussian. With the variable delay off, neither
            // pair appears.
            if (d->useVariableTimeDelay == 1) {
                if (d->uniformTimeDelay == 1) {
                    Append(strings, "Variable Time Delay with Uniform distribution");
                    Append(strings, platform::StringFormatC("VariableTimeDelayMin:\t%lg", d->variableTimeDelayMin));
                    Append(strings, platform::StringFormatC("VariableTimeDelayMax:\t%lg", d->variableTimeDelayMax));
                } else {
                    Append(strings, "Variable Time Delay with Gaussian distribution");
                    Append(strings, platform::StringFormatC("VariableTimeDelayMean:\t%lg", d->variableTimeDelayMean));
                    Append(strings,
                           platform::StringFormatC("VariableTimeDelayDeviation:\t%lg", d->variableTimeDelayDeviation));
                }
            }
            Append(strings, d->useGlobalTime == 1 ? "Next Sample determined from global Time"
                                                  : "Next Sample determined Previous Sample");
            Append(strings, platform::StringFormatC("Hold Time Delay:\t%lg", d->holdTimeDelay));
        }
    }
}
