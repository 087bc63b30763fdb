/*
 * Keeps frequency-response settings records in one table, turns them into experiment file text and
 * back, and describes them in words. CreateLinearizationInfo puts a record into a slot and the
 * slot number becomes its handle; lookups, per-model lists and the exported getters go through
 * that table under one mutex. ReadFrequencyResponses clears a model's records, then creates each
 * counted one and lets ReadExperimentData fill it, dropping it when something was refused. Changes
 * to the name lists must end in SyncNames, because the C struct points into strings the class
 * owns.
 */
#include "simulator/linearisation/linearizationinfo.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>

#include "platform/cnumbers.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/keyedfields.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotexports.h"

static_assert(offsetof(LinearizationInfoData, inputNames) == 24);
static_assert(offsetof(LinearizationInfoData, outputNames) == 32);
static_assert(offsetof(LinearizationInfoData, numeric) == 40);
static_assert(offsetof(LinearizationInfoData, absoluteTolerance) == 48);
static_assert(offsetof(LinearizationInfoData, atStart) == 72);
static_assert(offsetof(LinearizationInfoData, plotMade) == 92);
static_assert(offsetof(LinearizationInfoData, freqRangeMin) == 96);
static_assert(sizeof(LinearizationInfoData) == 112);

namespace {

// Covers the slots, not the records in them: a pointer handed out is used without the lock and
// holds only until its record is deleted.
std::mutex tableMutex;
std::vector<LinearizationInfo*> table;  // owned; null for an emptied slot

}  // namespace

LinearizationInfo::LinearizationInfo(int model) : data{}
{
    // No handle until CreateLinearizationInfo has found a slot. data{} has already zeroed the
    // fields not set here, so a new record is symbolic and has no plot to clear.
    data.handle = -1;
    data.model = model;
    Model* m = ModelFromIndex(model);
    data.plotManager = m ? m->GetPlotManager() : -1;
    data.plot = -1;
    data.absoluteTolerance = 1e-6;
    data.relativeTolerance = 0.001;
    data.linearSystemTolerance = 0.0;
    data.atStart = 1;
    data.useAbsTolIfNecessary = 1;
    data.outputAsLinearSystem = 1;
    data.autoFrequencyRange = 1;
    data.frequencyInHz = 1;
    data.freqRangeMin = 0.1;
    data.freqRangeMax = 100000;
    SyncNames();
}

LinearizationInfo::~LinearizationInfo()
{
    if (data.plotMade == 1) PlotManagerClearGraphPlot(data.plotManager, data.plot);
}

// Keeps the order of adding and silently ignores a name already in the list. The pointer list goes
// unused because SyncNames rebuilds both from the strings.
void LinearizationInfo::Add(std::vector<std::string>& list, std::vector<char*>&, const std::string& name)
{
    for (const std::string& n : list)
        if (n == name) return;
    list.push_back(name);
    SyncNames();
}

void LinearizationInfo::AddInput(const std::string& name) { Add(inputs, inputPointers, name); }
void LinearizationInfo::AddOutput(const std::string& name) { Add(outputs, outputPointers, name); }

// Rebuilds everything, since a push_back or an assignment may move the strings and leave old char
// pointers dangling. Two inputs give three pointers, the last null, while inputCount is 2. Arrays
// fetched earlier through inputNames or outputNames are out of date after this call.
void LinearizationInfo::SyncNames()
{
    inputPointers.clear();
    outputPointers.clear();
    for (std::string& n : inputs) inputPointers.push_back(n.data());
    for (std::string& n : outputs) outputPointers.push_back(n.data());
    inputPointers.push_back(nullptr);
    outputPointers.push_back(nullptr);
    data.inputCount = static_cast<std::int32_t>(inputs.size());
    data.outputCount = static_cast<std::int32_t>(outputs.size());
    data.inputNames = inputPointers.data();
    data.outputNames = outputPointers.data();
}

// Leaves out handle, model, plotManager, plot and plotMade, which tie a record to its own slot and
// plot: with those copied, two destructors would clear the same plot. The pointers are rebuilt so
// that none leads into the other record.
void LinearizationInfo::CopySettings(const LinearizationInfo& o)
{
    data.numeric = o.data.numeric;
    data.absoluteTolerance = o.data.absoluteTolerance;
    data.relativeTolerance = o.data.relativeTolerance;
    data.linearSystemTolerance = o.data.linearSystemTolerance;
    data.atStart = o.data.atStart;
    data.useAbsTolIfNecessary = o.data.useAbsTolIfNecessary;
    data.outputAsLinearSystem = o.data.outputAsLinearSystem;
    data.autoFrequencyRange = o.data.autoFrequencyRange;
    data.frequencyInHz = o.data.frequencyInHz;
    data.freqRangeMin = o.data.freqRangeMin;
    data.freqRangeMax = o.data.freqRangeMax;
    inputs = o.inputs;
    outputs = o.outputs;
    SyncNames();
}

// Names go first and between quotes, since ReadExperimentData refuses a name that follows a
// setting or lacks them. Doubles take whatever precision the stream is set to.
void LinearizationInfo::WriteExperimentData(std::ostream& out, double formatVersion) const
{
    for (const std::string& n : inputs) out << "Input\t\"" << n << "\"\n";
    for (const std::string& n : outputs) out << "Output\t\"" << n << "\"\n";
    out << "Numeric\t" << data.numeric << "\n"
        << "AbsoluteTolerance\t" << data.absoluteTolerance << "\n"
        << "RelativeTolerance\t" << data.relativeTolerance << "\n"
        << "LinearSystemTolerance\t" << data.linearSystemTolerance << "\n"
        << "SimulateToTime\t" << (data.atStart ? 0 : 1) << "\n"
        << "UseAbsTolIfNecessary\t" << data.useAbsTolIfNecessary << "\n"
        << "OutputAsLinearSystem\t" << data.outputAsLinearSystem << "\n";
    // The range belongs to the current format too; the reader has always
    // taken it.
    if (formatVersion >= 3.3) {
        // All four lines or none, as the reader refuses a part of the range.
        out << "AutoFrequencyRange\t" << data.autoFrequencyRange << "\n"
            << "FrequencyInHz\t" << data.frequencyInHz << "\n"
            << "FreqRangeMin\t" << data.freqRangeMin << "\n"
            << "FreqRangeMax\t" << data.freqRangeMax << "\n";
    }
    out << "EndFrequencyResponseInfo\n";
}

namespace {

constexpr std::size_t kMaxLine = 8192;

bool GetLine(std::istream& in, std::string& line)
{
    if (!ReadExperimentLine(in, line)) return false;
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    return true;
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

// Goes line by line until the end key, a blank line, a section line or the end of the input; only
// the end key gives 1. A refused line does not stop the loop, so the stream still gets behind the
// whole record. Fields are set as their lines are read, so a refused record is partly filled and
// has to be dropped by the caller.
int LinearizationInfo::ReadExperimentData(std::istream& in, std::string* refused, long* lineNumber, long* refusedLine,
                                          const std::function<bool(const std::string&)>& knows,
                                          std::vector<std::string>* warnings)
{
    // What the record is read without (a key left out, a line of no key),
    // as the reader has always read it, but said.
    auto warn = [&](const std::string& text) {
        // The texts begin with a verb because ReadFrequencyResponses puts "Frequency response N of
        // the experiment" in front.
        if (warnings) warnings->push_back(text);
    };
    // Ties a key to the field it sets, for values 0 and 1 stored as they stand. SimulateToTime has
    // its own branch below because it is stored inverted.
    struct Flag {
        const char* key;
        std::int32_t* field;
    };
    const Flag flags[] = {{"Numeric", &data.numeric},
                          {"OutputAsLinearSystem", &data.outputAsLinearSystem},
                          {"UseAbsTolIfNecessary", &data.useAbsTolIfNecessary},
                          {"AutoFrequencyRange", &data.autoFrequencyRange},
                          {"FrequencyInHz", &data.frequencyInHz}};
    struct Number {
        const char* key;
        double* field;
        bool notNegative;
    };
    const Number numbers[] = {{"AbsoluteTolerance", &data.absoluteTolerance, true},
                              {"RelativeTolerance", &data.relativeTolerance, true},
                              {"LinearSystemTolerance", &data.linearSystemTolerance, true},
                              {"FreqRangeMin", &data.freqRangeMin, false},
                              {"FreqRangeMax", &data.freqRangeMax, false}};
    // Every key a record holds, each once; the range is written whole or
    // not at all (files before 3.3): a part of it would leave a bound
    // nobody wrote. LinearizationTime (older files) is taken and not used.
    const char* const required[] = {"Numeric",          "AbsoluteTolerance",    "RelativeTolerance",
                                    "LinearSystemTolerance", "SimulateToTime", "UseAbsTolIfNecessary",
                                    "OutputAsLinearSystem"};
    const char* const range[] = {"AutoFrequencyRange", "FrequencyInHz", "FreqRangeMin", "FreqRangeMax"};
    std::vector<std::string> given;
    int rangeGiven = 0;
    bool settingsBegun = false;
    // The record's first line, for a refusal of the record as a whole.
    const long firstLine = lineNumber ? *lineNumber + 1 : 0;
    std::string why;
    std::string line;
    bool first = true;
    // The first reason the record is refused, with the line it stands on.
    long whyLine = 0;
    auto refuse = [&](const std::string& reason) {
        if (why.empty()) why = reason;
    };
    // The first refusal and its line go out also for a record cut short.
    auto finish = [&](int result) {
        if (refused) *refused = why;
        if (refusedLine) *refusedLine = whyLine;
        return result;
    };
    while (GetLine(in, line)) {
        if (lineNumber) ++*lineNumber;
        if (Blank(line)) {
            if (first) {
                first = false;
                continue;  // the rest of the count line
            }
            // Only the record's first line may be blank; a later one ends it as unfinished.
            return finish(0);
        }
        first = false;
        // A section line: the record ran into the next section.
        if (line.front() == '[') return finish(0);
        // For "Numeric", a tab and "1", the key is "Numeric" and rest is the tab and "1". rest is
        // a view into line, so it holds only until the next GetLine.
        const std::size_t start = line.find_first_not_of(" \t");
        const std::size_t end = line.find_first_of(" \t", start);
        const std::string key = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string_view rest = end == std::string::npos ? std::string_view() : std::string_view(line).substr(end);
        // Zero here and text in why after the line means this line was the first refused, so
        // whyLine takes its number.
        const std::size_t before = why.size();
        if (key == "EndFrequencyResponseInfo") {
            if (!ShownText(rest).empty()) refuse("\"" + ShownText(line) + "\" holds more than its key");
            if (before == 0 && !why.empty() && lineNumber) whyLine = *lineNumber;
            // What the record lacks is said with all its lines.
            const std::string lines = lineNumber ? " (the record at lines " + std::to_string(firstLine) + " to " +
                                                       std::to_string(*lineNumber) + ")"
                                                 : std::string();
            // Missing names and settings only warn, and the record still counts as good; a range
            // given in part is refused below.
            if (inputs.empty()) warn("has no Input line" + lines);
            if (outputs.empty()) warn("has no Output line" + lines);
            for (const char* k : required)
                if (std::find(given.begin(), given.end(), k) == given.end())
                    warn(std::string("has no ") + k + " line: it keeps its default" + lines);
            // No range lines or all four pass. A repeated range key is counted twice, but such a
            // record has been refused already.
            if (rangeGiven != 0 && rangeGiven != static_cast<int>(std::size(range)))
                refuse("the record gives a part of the frequency range (AutoFrequencyRange, FrequencyInHz, "
                       "FreqRangeMin and FreqRangeMax come together)" + lines);
            if (before == 0 && !why.empty() && lineNumber) whyLine = *lineNumber;
            return finish(1);
        }
        const bool known = key == "Input" || key == "Output" || key == "LinearizationTime" ||
                           std::find_if(std::begin(required), std::end(required),
                                        [&](const char* k) { return key == k; }) != std::end(required) ||
                           std::find_if(std::begin(range), std::end(range),
                                        [&](const char* k) { return key == k; }) != std::end(range);
        // An unknown key warns and then matches nothing in the rest of the loop body. It does not
        // set settingsBegun, so names may still follow it.
        if (!known) {
            warn("holds \"" + ShownText(line) + "\", no key of a frequency response, at line " +
                 (lineNumber ? std::to_string(*lineNumber) : std::string("?")) + ": it is passed over");
        } else if (key != "Input" && key != "Output") {
            // LinearizationTime counts as a setting here too: names may not follow it and it may
            // not come twice.
            settingsBegun = true;
            if (std::find(given.begin(), given.end(), key) != given.end())
                refuse("the key " + key + " is given twice");
            given.push_back(key);
        }
        for (const char* k : range)
            if (key == k) ++rangeGiven;
        // Every number is the whole field; a record with one that is not
        // is read to its end and refused.
        long whole = 0;
        double unused = 0.0;
        if (key == "Input" || key == "Output") {
            // A name between quotes, and nothing after it, before the
            // settings as the writer puts it: a name after them is another
            // record's.
            const std::string quoted = ShownText(rest);
            // The name is added only when no test objects. The length test is needed because a
            // lone quote would pass as both the opening and the closing one. A quoted a.b has 5
            // characters, and the 3 from index 1 are the name.
            if (settingsBegun)
                refuse(key + " \"" + ShownText(rest) + "\" follows the settings of the record");
            else if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
                refuse(key + " \"" + ShownText(rest) + "\" is not a name between double quotes");
            else if (knows && !knows(quoted.substr(1, quoted.size() - 2)))
                refuse("Variable '" + quoted.substr(1, quoted.size() - 2).substr(0, 1000) + "' not found");
            else if (key == "Input")
                AddInput(quoted.substr(1, quoted.size() - 2));
            else
                AddOutput(quoted.substr(1, quoted.size() - 2));
        } else if (key == "SimulateToTime") {
            // 0 in the file sets atStart to 1, and 1 sets it to 0, undoing what
            // WriteExperimentData does. A refused value leaves atStart as it was.
            if (ReadKeyedWhole(key, rest, 0, 1, whole, why)) data.atStart = whole == 0 ? 1 : 0;
        } else if (key == "LinearizationTime") {
            ReadKeyedNumber(key, rest, false, unused, why);
        }
        for (const Flag& f : flags)
            if (key == f.key && ReadKeyedWhole(key, rest, 0, 1, whole, why)) *f.field = static_cast<std::int32_t>(whole);
        for (const Number& n : numbers)
            if (key == n.key) ReadKeyedNumber(key, rest, n.notNegative, *n.field, why);
        if (before == 0 && !why.empty() && lineNumber) whyLine = *lineNumber;
    }
    return finish(0);
}

void LinearizationInfo::WriteDescription(std::vector<std::string>& lines) const
{
    // Longer text is cut by snprintf. A name read from a file fits, as GetLine holds its whole
    // line to 8192 characters.
    char text[9000];
    auto add = [&](const char* format, const char* s) {
        std::snprintf(text, sizeof text, format, s);
        lines.push_back(text);
    };
    auto addNumber = [&](const char* format, double v) {
        std::snprintf(text, sizeof text, format, v);
        lines.push_back(text);
    };
    lines.push_back("Frequency Response:");
    if (inputs.size() == 1 && outputs.size() == 1) {
        add("\tInput: %s", inputs[0].c_str());
        add("\tOutput: %s", outputs[0].c_str());
    } else {
        // A record read without inputs or outputs says so.
        add("\tInputs: %s", inputs.empty() ? "None" : inputs[0].c_str());
        for (std::size_t i = 1; i < inputs.size(); ++i) add("\t        %s", inputs[i].c_str());
        add("\tOutputs: %s", outputs.empty() ? "None" : outputs[0].c_str());
        for (std::size_t i = 1; i < outputs.size(); ++i) add("\t         %s", outputs[i].c_str());
    }
    add("\tCalculation Type: %s", data.numeric ? "Numeric" : "Symbolic");
    addNumber("\tAbsolute Tolerance: %lg", data.absoluteTolerance);
    addNumber("\tRelative Tolerance: %lg", data.relativeTolerance);
    if (data.linearSystemTolerance != 0)
        addNumber("\tLinearSystem Tolerance: %lg", data.linearSystemTolerance);
    else
        lines.push_back("\tLinearSystem Tolerance: Automatic");
    add("\tAuto Frequency Range: %s", data.autoFrequencyRange ? "True" : "False");
    // The bounds are listed only for a fixed range, and the unit is just a label: nothing is
    // converted.
    if (!data.autoFrequencyRange) {
        const char* unit = data.frequencyInHz ? "Hz" : "rad/s";
        platform::FormatC(text, sizeof text, "\tFrequency Range min: %lg {%s}", data.freqRangeMin, unit);
        lines.push_back(text);
        platform::FormatC(text, sizeof text, "\tFrequency Range max: %lg {%s}", data.freqRangeMax, unit);
        lines.push_back(text);
    }
    add("\tOutput Type: %s", data.outputAsLinearSystem ? "In Linear System Editor" : "Bode Plot");
}

// ---- The table ----

LinearizationInfo* CreateLinearizationInfo(int model)
{
    // Built before the lock is taken, so the constructor's model lookup runs without tableMutex.
    // If push_back throws, the unique_ptr still owns the record and frees it.
    auto record = std::make_unique<LinearizationInfo>(model);
    std::lock_guard<std::mutex> guard(tableMutex);
    // The lowest empty slot is reused: with handles 0, 1 and 2 in use and 1 deleted, the next
    // record gets 1. A handle must therefore not be kept past its record's deletion.
    std::size_t slot = 0;
    while (slot < table.size() && table[slot]) ++slot;
    if (slot == table.size()) table.push_back(nullptr);
    record->data.handle = static_cast<std::int32_t>(slot);
    table[slot] = record.release();
    return table[slot];
}

// A handle out of range or of an empty slot does nothing. The slot is emptied rather than erased,
// which keeps the other handles right.
void DeleteLinearizationInfo(int handle)
{
    LinearizationInfo* record = nullptr;
    {
        std::lock_guard<std::mutex> guard(tableMutex);
        if (handle < 0 || handle >= static_cast<int>(table.size())) return;
        record = table[handle];
        table[handle] = nullptr;
    }
    // Outside the lock because the destructor may call the plot manager: tableMutex is not
    // recursive, so a way back into this table from there would deadlock.
    delete record;
}

LinearizationInfo* LinearizationInfoFromHandle(int handle)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    return handle >= 0 && handle < static_cast<int>(table.size()) ? table[handle] : nullptr;
}

// Returns a copy of the pointers, so the lock is free again when the caller deletes or writes the
// records, and deleting does not disturb the caller's loop.
std::vector<LinearizationInfo*> LinearizationInfosOfModel(int model)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    std::vector<LinearizationInfo*> records;
    if (model < 0) return records;  // a model outside the table has none
    for (LinearizationInfo* r : table)
        if (r && r->data.model == model) records.push_back(r);
    return records;
}

void DeleteLinearizationInfosOfModel(int model)
{
    for (LinearizationInfo* r : LinearizationInfosOfModel(model)) DeleteLinearizationInfo(r->data.handle);
}

void WriteFrequencyResponses(int model, std::ostream& out, double formatVersion)
{
    const std::vector<LinearizationInfo*> records = LinearizationInfosOfModel(model);
    out << records.size() << "\n";
    for (const LinearizationInfo* r : records) r->WriteExperimentData(out, formatVersion);
}

// The old records go first, so they are lost even when nothing can be read. On a return of 0 the
// good records read up to then stay in the table.
int ReadFrequencyResponses(int model, std::istream& in, long headerLine)
{
    DeleteLinearizationInfosOfModel(model);
    // A response on a name the model lacks is no response of this model.
    Model* owner = ModelFromIndex(model);
    const std::function<bool(const std::string&)> knows = [owner](const std::string& name) {
        int row = 0, column = 0;
        return !owner || owner->FindVariable(name, row, column, 1) != nullptr;
    };
    std::string line, refused;
    long count = 0;
    long number = headerLine + 1;
    auto where = [&] { return headerLine > 0 ? " at line " + std::to_string(number) : std::string(); };
    if (!GetLine(in, line)) return 0;
    // An empty section holds no records.
    if (EndsSectionEntries(line)) return 1;
    // A bad count leaves the model without records but returns 1, the same as an empty section; 0
    // is left for input that stops short.
    if (!ReadKeyedWhole("the number of frequency responses", line, 0, LONG_MAX, count, refused)) {
        PostLogError(("Error reading the frequency responses of the experiment" + where() + ": " + refused).c_str());
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        LinearizationInfo* r = CreateLinearizationInfo(model);
        long refusedLine = 0;
        std::vector<std::string> warnings;
        const int whole = r->ReadExperimentData(in, &refused, headerLine > 0 ? &number : nullptr, &refusedLine, knows,
                                                &warnings);
        for (const std::string& w : warnings)
            PostLogWarning(("Frequency response " + std::to_string(i + 1) + " of the experiment " + w).c_str());
        if (!whole) {
            // After an unfinished record it is unknown where the next one starts, so both ways out
            // of this block end the reading.
            DeleteLinearizationInfo(r->data.handle);
            // A line refused on the way says where the record went wrong.
            if (!refused.empty() && refusedLine > 0) {
                PostLogError(("Error reading frequency response " + std::to_string(i + 1) + " of the experiment at line " +
                              std::to_string(refusedLine) + ": " + refused)
                                 .c_str());
                return 0;
            }
            // Fewer records than counted, or one cut short.
            PostLogError(("Error reading the frequency responses of the experiment" + where() + ": record " +
                          std::to_string(i + 1) + " ends before its EndFrequencyResponseInfo line")
                             .c_str());
            return 0;
        }
        // No analysis runs with a number nobody wrote: the record is dropped.
        if (!refused.empty()) {
            // This record did reach its end key, so the stream stands at the next one and the loop
            // goes on.
            DeleteLinearizationInfo(r->data.handle);
            const std::string at = refusedLine > 0 ? " at line " + std::to_string(refusedLine) : std::string();
            PostLogError(("Error reading frequency response " + std::to_string(i + 1) + " of the experiment" + at +
                          ": " + refused)
                             .c_str());
        }
    }
    return 1;
}

// The pointer leads into the live record, not a copy: writes through it change the settings, and
// it is void once the record is deleted.
KVX_SIMULATOR_API LinearizationInfoData* GetLinearizationInfo(int handle)
{
    return GuardedExport(static_cast<LinearizationInfoData*>(nullptr), [&]() -> LinearizationInfoData* {
        LinearizationInfo* r = LinearizationInfoFromHandle(handle);
        return r ? &r->data : nullptr;
    });
}

// n counts the model's own records in table order and is no handle: if handles 1 and 4 belong to
// the model, n = 1 gives the record of handle 4. Deleting a record shifts the numbers behind it.
KVX_SIMULATOR_API LinearizationInfoData* GetNthLinearizationInfoWithModel(int n, int model)
{
    return GuardedExport(static_cast<LinearizationInfoData*>(nullptr), [&]() -> LinearizationInfoData* {
        const std::vector<LinearizationInfo*> records = LinearizationInfosOfModel(model);
        return n >= 0 && n < static_cast<int>(records.size()) ? &records[n]->data : nullptr;
    });
}
