// Lines that belong to no section of an experiment file: before the first
// header, or after the end of a section (as its rule in the table of
// section ends has it) up to the next header. Such a line would be dropped
// unread, so it is reported.

#include <algorithm>
#include <istream>
#include <string>

#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"

namespace {

bool IsBlankLine(const std::string& line) { return EndsSectionEntries(line) && !IsSectionLine(line); }

// The number of the line that begins at `at`, counted from the section's
// header, not from the start of the text.
long LineNumberAt(std::istream& in, const SectionPlace& place, std::istream::pos_type at)
{
    in.clear();
    in.seekg(place.body);
    long number = place.headerLine + 1;
    for (std::streamoff left = at - place.body; left > 0;) {
        char buffer[4096];
        in.read(buffer, std::min<std::streamoff>(left, sizeof buffer));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        number += static_cast<long>(std::count(buffer, buffer + got, '\n'));
        left -= got;
    }
    return number;
}

}  // namespace

void ReportLineOutsideSections(long number, const std::string& line, const std::string& where)
{
    const std::string text = "Line " + std::to_string(number) + " of the experiment is outside every section: \"" +
                             ShownText(line) + "\" " + where;
    PostLogError(text.c_str());
}

void CheckSectionEnd(std::istream& in, const std::string& name, const SectionPlace& place,
                     const std::function<void(const std::string&, long)>& lastLine)
{
    const SectionEnd* rule = FindSectionEnd(name);
    if (!rule) return;
    // A reader that met the end of the text left nothing after it.
    if (!in) {
        in.clear();
        return;
    }
    std::istream::pos_type at = in.tellg();
    if (at < 0 || at >= place.end) return;
    std::string ending = rule->atEmptyLine ? "empty line that ends" : "end of";
    std::string line;
    if (rule->lastLineKey) {
        // The next line, or the one after it when that is empty.
        std::istream::pos_type lineAt = in.tellg();
        bool read = ReadExperimentLine(in, line);
        if (read && IsBlankLine(line) && in.tellg() >= 0 && in.tellg() < place.end) {
            lineAt = in.tellg();
            read = ReadExperimentLine(in, line);
        }
        if (read && FirstWord(line) == rule->lastLineKey) {
            const std::istream::pos_type after = in.tellg();
            const long number = LineNumberAt(in, place, lineAt);
            in.clear();
            in.seekg(after);
            if (lastLine) lastLine(line, number);
            ending = std::string(rule->lastLineKey) + " line that ends";
            in.clear();
            at = in.tellg();
            if (at < 0 || at >= place.end) return;
        }
        in.clear();
        in.seekg(at);
    }
    for (std::istream::pos_type start = at; start >= 0 && start < place.end && ReadExperimentLine(in, line);
         start = in.tellg()) {
        if (IsBlankLine(line)) continue;
        ReportLineOutsideSections(LineNumberAt(in, place, start), line,
                                  "follows the " + ending + " the section [" + name + "]");
        break;
    }
    in.clear();
}
