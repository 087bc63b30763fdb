// The section headers of an experiment file: what counts as one, and the
// check of the whole file for headers the reader does not know and
// sections given twice.

#include <istream>
#include <string>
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

}  // namespace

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

int CheckSectionHeaders(std::istream& in)
{
    struct Seen {
        std::string name;
        long line;
    };
    std::vector<Seen> seen;
    int problems = 0;
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        if (!IsSectionLine(line)) continue;
        const std::string name = SectionHeaderName(line);
        bool known = false;
        for (const char* section : kSections) known = known || name == section;
        std::string text;
        if (!known) {
            text = "Unknown section header \"" + Shown(Bare(line)) + "\" at line " + std::to_string(number) +
                   " of the experiment";
        } else {
            for (const Seen& s : seen)
                if (s.name == name)
                    text = "The section [" + name + "] is given twice in the experiment, at lines " +
                           std::to_string(s.line) + " and " + std::to_string(number);
            seen.push_back({name, number});
        }
        if (text.empty()) continue;
        PostLogError(text.c_str());
        ++problems;
    }
    in.clear();
    in.seekg(0);
    return problems;
}
