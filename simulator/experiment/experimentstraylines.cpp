// Lines that belong to no section of an experiment file. A name-value
// section ends at its first empty line (one right after the header aside),
// and the run settings at their EndlessSimulation line; what follows up to
// the next header would be dropped unread, as would anything before the
// first header, so such a line is reported. (Run settings without that
// line end where their reader stops, which reports what follows.)

#include <istream>
#include <string>

#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"

namespace {

// The sections read line by line up to an empty line ([Version] is written
// so, though not read).
const char* const kNameValueSections[] = {"Version",      "Parameters", "Favorites",     "Input Probes",
                                          "Output Probes", "Units",      "Initial Values"};

bool IsNameValueSection(const std::string& name)
{
    for (const char* section : kNameValueSections)
        if (name == section) return true;
    return false;
}

bool IsBlankLine(const std::string& line) { return EndsSectionEntries(line) && !IsSectionLine(line); }

std::string Shown(std::string line)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.size() > 200 ? line.substr(0, 200) + "..." : line;
}

}  // namespace

void ReportLineOutsideSections(long number, const std::string& line, const std::string& where)
{
    const std::string text =
        "Line " + std::to_string(number) + " of the experiment is outside every section: \"" + Shown(line) + "\" " + where;
    PostLogError(text.c_str());
}

void CheckLinesOutsideSections(std::istream& in)
{
    enum State { Header, AfterHeaderBlank, Entries, OtherSection, Outside };
    State state = Outside;
    std::string section;
    bool reported = false;  // one report for a run of lines
    std::string line;
    VerbatimLines verbatim;
    for (long number = 1; std::getline(in, line); ++number) {
        if (verbatim.Holds(section, line)) continue;
        if (IsSectionLine(line)) {
            section = SectionHeaderName(line);
            state = IsNameValueSection(section) ? Header : OtherSection;
            reported = false;
            continue;
        }
        const bool blank = IsBlankLine(line);
        switch (state) {
        case Header: state = blank ? AfterHeaderBlank : Entries; break;
        case AfterHeaderBlank: state = blank ? Outside : Entries; break;
        case Entries:
            if (blank) state = Outside;
            break;
        case OtherSection:
            if (section == "Run Specifications" && FirstWord(line) == "EndlessSimulation") state = Outside;
            break;
        case Outside:
            if (blank) {
                reported = false;
            } else if (!reported) {
                ReportLineOutsideSections(
                    number, line,
                    section.empty() ? "comes before the first section header"
                                    : "follows the " +
                                          std::string(IsNameValueSection(section) ? "empty" : "EndlessSimulation") +
                                          " line that ends the section [" + section + "]");
                reported = true;
            }
            break;
        }
    }
    in.clear();
    in.seekg(0);
}
