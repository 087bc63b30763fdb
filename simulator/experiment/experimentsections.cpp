// The section headers of an experiment file: what counts as one, and the
// one pass over the whole text that finds every section, reports headers
// the reader does not know and sections given twice.

#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"

namespace {

// Every section an experiment may hold, [Version] included (written, not read).
const char* const kSections[] = {"Version",
                                 "Parameters",
                                 "Favorites",
                                 "Input Probes",
                                 "Output Probes",
                                 "Frequency Responses",
                                 "Units",
                                 "Initial Values",
                                 "Plot Specifications",
                                 "Run Specifications",
                                 "Multiple Run Specifications",
                                 "Export Data",
                                 "BreakPoints"};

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

std::string Shown(const std::string& text) { return text.size() > 200 ? text.substr(0, 200) + "..." : text; }

bool IsKnownSection(const std::string& name)
{
    for (const char* section : kSections)
        if (name == section) return true;
    return false;
}

}  // namespace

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
        if (text.empty() || text == "EndDLLSettings") inside = false;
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
        long firstLine = 0;
        long secondLine = 0;
        long count = 0;
        std::istream::pos_type start;
    };
    std::unordered_map<std::string, Seen> seen;
    std::vector<std::string> order;
    ExperimentSections sections;
    std::string line, current;
    VerbatimLines verbatim;
    // A known header inside a settings text that runs on to the end of the
    // file (its EndDLLSettings line forgotten): that section is lost in it.
    long swallowedLine = 0;
    std::string swallowed;
    for (long number = 1; std::getline(in, line); ++number) {
        const bool text = verbatim.Holds(current, line);
        if (!verbatim.Open()) swallowedLine = 0;
        if (text && swallowedLine == 0 && IsSectionLine(line) && IsKnownSection(SectionHeaderName(line))) {
            swallowedLine = number;
            swallowed = Bare(line);
        }
        if (text || !IsSectionLine(line)) continue;
        const std::string name = SectionHeaderName(line);
        current = name;
        if (!IsKnownSection(name)) {
            const std::string text = "Unknown section header \"" + Shown(Bare(line)) + "\" at line " +
                                     std::to_string(number) + " of the experiment";
            PostLogError(text.c_str());
            continue;
        }
        auto [at, fresh] = seen.try_emplace(name);
        Seen& s = at->second;
        if (fresh) {
            order.push_back(name);
            s.firstLine = number;
            s.start = in.tellg();
        } else if (s.count == 1) {
            s.secondLine = number;
        }
        ++s.count;
    }
    if (verbatim.Open() && swallowedLine != 0) {
        const std::string text = "The library settings text of [Multiple Run Specifications] has no EndDLLSettings "
                                 "line, so the section header \"" +
                                 Shown(swallowed) + "\" at line " + std::to_string(swallowedLine) +
                                 " of the experiment and all after it are read as that text";
        PostLogError(text.c_str());
    }
    // One message per name, however often it is repeated.
    for (const std::string& name : order) {
        const Seen& s = seen[name];
        if (s.count == 1) {
            sections.start.emplace(name, s.start);
            continue;
        }
        const std::string times = s.count == 2 ? "twice" : std::to_string(s.count) + " times";
        const std::string text = "The section [" + name + "] is given " + times + " in the experiment, " +
                                 (s.count == 2 ? "at" : "first at") + " lines " + std::to_string(s.firstLine) +
                                 " and " + std::to_string(s.secondLine);
        PostLogError(text.c_str());
    }
    in.clear();
    in.seekg(0);
    return sections;
}

int SeekSection(std::istream& in, const ExperimentSections& sections, const std::string& name)
{
    const auto at = sections.start.find(name);
    if (at == sections.start.end()) return 0;
    in.clear();
    in.seekg(at->second);
    return in ? 1 : 0;
}
