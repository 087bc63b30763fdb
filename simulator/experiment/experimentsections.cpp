// The section headers of an experiment file: what counts as one, and the
// one pass over the whole text that finds every section, reports headers
// the reader does not know and sections given twice.

#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"

namespace {

// Every section an experiment may hold, [Version] included (written, not
// read), and what ends it.
const SectionEnd kSectionEnds[] = {
    {"Version", true, nullptr},
    {"Parameters", true, nullptr},
    {"Favorites", true, nullptr},
    {"Input Probes", true, nullptr},
    {"Output Probes", true, nullptr},
    // A count, then records each ending at EndFrequencyResponseInfo.
    {"Frequency Responses", false, nullptr},
    {"Units", true, nullptr},
    {"Initial Values", true, nullptr},
    // A count of names, then a count of plots, each of its own length.
    {"Plot Specifications", false, nullptr},
    // Settings, discrete-system blocks to DiscreteSystemEnd, a count of
    // method blocks and the chosen one; the endless-run switch last.
    {"Run Specifications", false, "EndlessSimulation"},
    {"Multiple Run Specifications", false, nullptr},
    // Switches and names, then two counts of column names.
    {"Export Data", false, nullptr},
    // A count, then breakpoints each ending at EndBreakPoint.
    {"BreakPoints", false, "CheckForNan"},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The line without a UTF-8 byte-order mark (editors put one before the
// first header) and the blanks around it.
std::string Bare(const std::string& line)
{
    std::size_t begin = line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::size_t end = line.size();
    while (begin < end && IsBlank(line[begin])) ++begin;
    while (end > begin && IsBlank(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}

bool IsKnownSection(const std::string& name) { return FindSectionEnd(name) != nullptr; }

}  // namespace

const SectionEnd* FindSectionEnd(const std::string& name)
{
    for (const SectionEnd& section : kSectionEnds)
        if (name == section.name) return &section;
    return nullptr;
}

const SectionPlace* ExperimentSections::Find(const std::string& name) const
{
    const auto at = places.find(name);
    return at == places.end() ? nullptr : &at->second;
}

std::string FirstWord(const std::string& line)
{
    const std::size_t begin = line.find_first_not_of(" \t\r\v\f");
    if (begin == std::string::npos) return std::string();
    const std::size_t end = line.find_first_of(" \t\r\v\f", begin);
    return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool VerbatimLines::Holds(const std::string& section, const std::string& line)
{
    std::string text = line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (inside) {
        // A line that begins with the end marker ends the text; the reader
        // refuses one with more on it.
        if (text.empty() || FirstWord(text) == "EndDLLSettings") inside = false;
        return inside;
    }
    if (section == "Multiple Run Specifications" && FirstWord(text) == "DLLSettings") inside = true;
    return false;
}

bool IsSectionLine(const std::string& line)
{
    const std::string bare = Bare(line);
    return !bare.empty() && bare.front() == '[';
}

bool EndsSectionEntries(const std::string& line) { return Bare(line).empty() || IsSectionLine(line); }

std::string SectionHeaderName(const std::string& line)
{
    const std::string bare = Bare(line);
    if (bare.size() < 2 || bare.front() != '[' || bare.back() != ']') return std::string();
    return bare.substr(1, bare.size() - 2);
}

ExperimentSections ScanSectionHeaders(std::istream& in)
{
    struct Seen {
        long count = 0;
        long secondLine = 0;
        SectionPlace place;
    };
    std::unordered_map<std::string, Seen> seen;
    std::vector<std::string> order;
    std::string line, current;
    VerbatimLines verbatim;
    // A known header inside a settings text that runs on to the end of the
    // file (its EndDLLSettings line forgotten): that section is lost in it.
    long swallowedLine = 0;
    std::string swallowed;
    // The section being passed, which the next section line ends.
    SectionPlace* open = nullptr;
    bool beforeFirstHeader = true;
    in.clear();
    in.seekg(0);
    std::streamoff lineStart = 0;
    for (long number = 1; std::getline(in, line); ++number) {
        const std::streamoff start = lineStart;
        lineStart += static_cast<std::streamoff>(line.size()) + 1;
        const bool text = verbatim.Holds(current, line);
        if (!verbatim.Open()) swallowedLine = 0;
        if (text && swallowedLine == 0 && IsSectionLine(line) && IsKnownSection(SectionHeaderName(line))) {
            swallowedLine = number;
            swallowed = Bare(line);
        }
        if (text) continue;
        if (!IsSectionLine(line)) {
            // Nothing before the first header is read.
            if (beforeFirstHeader && !Bare(line).empty()) {
                ReportLineOutsideSections(number, line, "comes before the first section header");
                beforeFirstHeader = false;
            }
            continue;
        }
        beforeFirstHeader = false;
        if (open) open->end = start;
        open = nullptr;
        const std::string name = SectionHeaderName(line);
        current = name;
        if (!IsKnownSection(name)) {
            const std::string message = "Unknown section header \"" + ShownText(Bare(line)) + "\" at line " +
                                        std::to_string(number) + " of the experiment";
            PostLogError(message.c_str());
            continue;
        }
        auto [at, fresh] = seen.try_emplace(name);
        Seen& s = at->second;
        if (fresh) {
            order.push_back(name);
            s.place.headerLine = number;
            s.place.body = lineStart;
            open = &s.place;
        } else if (s.count == 1) {
            s.secondLine = number;
        }
        ++s.count;
    }
    in.clear();
    in.seekg(0, std::ios::end);
    if (open) open->end = in.tellg();
    if (verbatim.Open() && swallowedLine != 0) {
        const std::string message = "The library settings text of [Multiple Run Specifications] has no EndDLLSettings "
                                    "line, so the section header \"" +
                                    ShownText(swallowed) + "\" at line " + std::to_string(swallowedLine) +
                                    " of the experiment and all after it are read as that text";
        PostLogError(message.c_str());
    }
    // One message per name, however often it is repeated.
    ExperimentSections sections;
    for (const std::string& name : order) {
        const Seen& s = seen[name];
        if (s.count == 1) {
            sections.places.emplace(name, s.place);
            continue;
        }
        const std::string times = s.count == 2 ? "twice" : std::to_string(s.count) + " times";
        const std::string message = "The section [" + name + "] is given " + times + " in the experiment, " +
                                    (s.count == 2 ? "at" : "first at") + " lines " +
                                    std::to_string(s.place.headerLine) + " and " + std::to_string(s.secondLine);
        PostLogError(message.c_str());
    }
    in.clear();
    in.seekg(0);
    return sections;
}
