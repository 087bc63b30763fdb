#include "simulator/model/breakpointlist.h"

#include <climits>
#include <istream>
#include <ostream>

#include "platform/cnumbers.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/experiment/keyedfields.h"

void BreakPointList::ResetHitCounts()
{
    for (auto& b : items) b->ResetHitCount();
}

int BreakPointList::Check()
{
    for (auto& b : items)
        if (b->IsReached()) return 1;
    return 0;
}

void BreakPointList::WriteSection(std::ostream& out) const
{
    out << items.size() << '\n';
    for (const auto& b : items) b->WriteExperimentData(out);
}

void BreakPointList::ReadSection(std::istream& in)
{
    items.clear();
    std::string line, refused;
    // An empty section holds no breakpoints.
    if (!ReadExperimentLine(in, line) || EndsSectionEntries(line)) return;
    long count = 0;
    if (!ReadKeyedWhole("the number of breakpoints", line, 0, LONG_MAX, count, refused)) {
        PostLogError(("Error reading the breakpoints of the experiment: " + refused).c_str());
        return;
    }
    if (count == 0) return;
    // Each breakpoint takes at least one line, so a count beyond the lines
    // there are ends with the text.
    for (long i = 0; i < count && in.peek() != std::char_traits<char>::eof(); ++i) {
        auto b = std::make_unique<BreakPoint>(owner);
        b->ReadExperimentData(in, &refused);
        // No run stops at a value nobody wrote: the breakpoint is dropped.
        if (!refused.empty()) {
            PostLogError(("Error reading breakpoint " + std::to_string(i + 1) + " of the experiment: " + refused).c_str());
            refused.clear();
            continue;
        }
        items.push_back(std::move(b));
    }
}

void BreakPointList::Describe(std::vector<std::string>& lines)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        lines.emplace_back();
        lines.push_back(platform::StringFormatC("BreakPoint %d", static_cast<int>(i)));
        items[i]->WriteDescription(lines);
    }
}

std::vector<std::unique_ptr<BreakPoint>> BreakPointList::Copy() const
{
    std::vector<std::unique_ptr<BreakPoint>> copies;
    for (const auto& b : items) copies.push_back(std::make_unique<BreakPoint>(*b));
    return copies;
}
