// The [Export Data] section of the experiment file and the description
// lines of the data-file settings.

#include <algorithm>
#include <climits>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>
#include <unordered_set>

#include "platform/numberfield.h"
#include "simulator/app/messagelog.h"
#include "simulator/datafiles/datafileheader.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/model/model.h"

namespace {

constexpr std::size_t kMaxLine = 2048;

const char* const kFlagKeys[] = {"WriteAsText", "ReadAsText", "WriteHeader", "ReadHeader", "DoWrite"};

bool GetLine(std::istream& in, std::string& line)
{
    if (!ReadExperimentLine(in, line)) return false;
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    return true;
}

// The key that starts the line; a line that starts with a blank has none.
std::string KeyAtLineStart(const std::string& line)
{
    const std::size_t end = line.find_first_of(" \t");
    return line.substr(0, end);
}

// The error names the line read last (its number), when it is known (> 0).
void Refuse(const std::string& what, long lineNumber)
{
    const std::string where = lineNumber > 0 ? " at line " + std::to_string(lineNumber) : std::string();
    const std::string text = "Error reading the export data of the experiment" + where + ": " + what;
    PostLogError(text.c_str());
}

// A count line is the count alone; what it is not is said in the log.
bool ParseCount(const std::string& line, long lineNumber, const char* what, long& count)
{
    if (platform::ReadWholeField(line, 0, datafiles::kMaxColumns, count) == platform::FieldResult::FieldRead)
        return true;
    Refuse(std::string("the number of ") + what + " \"" + ShownText(line) + "\" is not a whole number from 0 to " +
           std::to_string(datafiles::kMaxColumns),
           lineNumber);
    return false;
}

}  // namespace

int DataFileManager::WriteExperimentData(std::ostream& out)
{
    readFileName = MakeRelativePath(readFileName);
    writeFileName = MakeRelativePath(writeFileName);
    out << "WriteAsText\t" << writeAsText << "\n"
        << "ReadAsText\t" << readAsText << "\n"
        << "WriteHeader\t" << writeHeader << "\n"
        << "ReadHeader\t" << readHeader << "\n"
        << "ReadFilename\t\"" << readFileName << "\"\n"
        << "WriteFilename\t\"" << writeFileName << "\"\n"
        << "DoWrite\t" << doWrite << "\n";
    out << writeColumns.size() << "\n";
    for (const auto& c : writeColumns) out << '"' << c->GetName() << "\"\n";
    out << readColumns.size() << "\n";
    for (const auto& c : readColumns) out << '"' << c->GetName() << "\"\n";
    return out.good() ? 1 : 0;
}

int DataFileManager::ReadExperimentData(std::istream& in, long headerLine)
{
    Reset();
    int* const flags[] = {&writeAsText, &readAsText, &writeHeader, &readHeader, &doWrite};
    std::string line;
    bool haveLine = false;
    long lineNumber = headerLine;
    // Counts lines only when the header line is known.
    auto getLine = [&] {
        if (!GetLine(in, line)) return false;
        if (lineNumber > 0) ++lineNumber;
        return true;
    };
    // Each key once: a second one would leave the first unread.
    std::vector<std::string> given;
    int ok = 1;
    while ((haveLine = getLine())) {
        const std::string word = KeyAtLineStart(line);
        bool keyword = false;
        const bool twice = std::find(given.begin(), given.end(), word) != given.end();
        for (int i = 0; i < 5; ++i) {
            if (word != kFlagKeys[i]) continue;
            // A switch is 0 or 1, the whole field; any other keeps its default.
            keyword = true;
            const std::string_view rest = std::string_view(line).substr(word.size());
            long value = 0;
            if (twice)
                Refuse("the key " + word + " is given twice", lineNumber);
            else if (platform::ReadWholeField(rest, 0, 1, value) == platform::FieldResult::FieldRead)
                *flags[i] = static_cast<int>(value);
            else
                Refuse(word + " \"" + ShownText(rest) + "\" is not 0 or 1", lineNumber);
        }
        if (word == "ReadFilename" || word == "WriteFilename") {
            keyword = true;
            // A name between quotes, and nothing after it.
            const std::string quoted = ShownText(std::string_view(line).substr(word.size()));
            if (twice)
                Refuse("the key " + word + " is given twice", lineNumber);
            else if (quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"' &&
                     quoted.find('"', 1) == quoted.size() - 1)
                (word == "ReadFilename" ? readFileName : writeFileName) = quoted.substr(1, quoted.size() - 2);
            else
                Refuse(word + " \"" + ShownText(quoted) + "\" is not a name between double quotes", lineNumber);
        }
        if (!keyword) break;
        given.push_back(word);
    }
    // The names of each list: as many name lines as counted, each a name
    // between double quotes alone (or a word without quotes, as older hands
    // wrote them); a count, a key or an empty line there means the count
    // does not match the names. Nothing of a refused list is kept.
    auto readNames = [&](ColumnList& list, const char* what) {
        long count = 0;
        if (!ParseCount(line, lineNumber, what, count)) return 0;
        std::vector<std::string> names;
        // An output variable the model lacks would be a column of its own
        // cell, never written: a file of zeros under the name.
        const bool output = &list == &writeColumns;
        std::optional<Model::ManyLookups> lookups;
        if (model) lookups.emplace(*model);
        std::unordered_set<std::string> lookedUp;
        for (long i = 0; i < count; ++i) {
            if (!getLine()) {
                Refuse("the experiment ends before " + std::to_string(count) + " " + what, lineNumber);
                return 0;
            }
            const std::string shown = ShownText(line);
            long number = 0;
            const bool quoted = !shown.empty() && shown.front() == '"';
            const bool whole = quoted ? shown.size() >= 2 && shown.back() == '"' && shown.find('"', 1) == shown.size() - 1
                                      : !shown.empty() && shown.find_first_of(" \t\"") == std::string::npos &&
                                            platform::ReadWholeField(shown, LONG_MIN, LONG_MAX, number) !=
                                                platform::FieldResult::FieldRead &&
                                            KeyAtLineStart(shown) == shown &&
                                            std::find(std::begin(kFlagKeys), std::end(kFlagKeys), shown) ==
                                                std::end(kFlagKeys);
            if (!whole || (quoted && shown.size() == 2)) {
                Refuse("\"" + shown + "\" is not the name of one of the " + std::to_string(count) + " " + what +
                           " between double quotes",
                       lineNumber);
                return 0;
            }
            names.push_back(quoted ? shown.substr(1, shown.size() - 2) : shown);
            if (model && !lookedUp.count(names.back()) && !model->FindStorage(names.back())) {
                if (output) {
                    Refuse("the output variable \"" + names.back() + "\" is no variable of the model", lineNumber);
                    return 0;
                }
                // An input variable the model lacks takes a variable of its
                // own, which a plot may show, as the format allows.
                const std::string text = "The export data of the experiment at line " + std::to_string(lineNumber) +
                                         ": the input variable \"" + names.back() +
                                         "\" is no variable of the model; it is read into a variable of its own";
                PostLogWarning(text.c_str());
            }
            lookedUp.insert(names.back());
        }
        AddColumns(list, names);
        return 1;
    };
    if (!haveLine) {
        Refuse("the experiment ends before the number of output variables", lineNumber);
        return 0;
    }
    if (!readNames(writeColumns, "output variables")) return 0;
    // The section may end before the input variables: there are none.
    if (!getLine() || EndsSectionEntries(line)) return ok;
    return readNames(readColumns, "input variables") ? ok : 0;
}

void DataFileManager::WriteDescription(std::vector<std::string>& lines) const
{
    auto flag = [](const char* label, int value) { return std::string(label) + (value ? "TRUE" : "FALSE"); };
    lines.push_back(flag("Write As Text:\t", writeAsText));
    lines.push_back(flag("Read As Text:\t", readAsText));
    lines.push_back(flag("Write Header:\t", writeHeader));
    lines.push_back(flag("Read Header:\t", readHeader));
    lines.push_back("Read FileName:\t\"" + readFileName + "\"");
    lines.push_back("Write FileName:\t\"" + writeFileName + "\"");
    lines.push_back(flag("Do Write:\t", doWrite));
    lines.push_back("Output Variables:");
    for (const auto& c : writeColumns) lines.push_back("\t" + c->GetName());
    if (writeColumns.empty()) lines.push_back("\tNo Output Variables");
    lines.push_back("Import Variables:");
    for (const auto& c : readColumns) lines.push_back("\t" + c->GetName());
    if (readColumns.empty()) lines.push_back("\tNo Import Variables");
}

void DataFileManager::AppendFileNames(std::vector<std::string>& names) const
{
    for (const std::string* n : {&readFileName, &writeFileName})
        if (!n->empty()) names.push_back(*n);
}
