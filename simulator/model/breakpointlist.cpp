#include "simulator/model/breakpointlist.h"

#include <climits>
#include <istream>
#include <ostream>

#include "platform/cnumbers.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/experiment/keyedfields.h"
#include "simulator/model/model.h"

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

bool BreakPointList::ReadSection(std::istream& in, long headerLine)
{
    items.clear();
    std::string line, refused;
    long number = headerLine + 1;
    auto where = [&] { return headerLine > 0 ? " at line " + std::to_string(number) : std::string(); };
    // An empty section holds no breakpoints.
    if (!ReadExperimentLine(in, line) || EndsSectionEntries(line)) return true;
    long count = 0;
    if (!ReadKeyedWhole("the number of breakpoints", line, 0, LONG_MAX, count, refused)) {
        PostLogError(("Error reading the breakpoints of the experiment" + where() + ": " + refused).c_str());
        return false;
    }
    // A record cut short, a key out of range or a count that does not
    // match the records would stop a run where nobody asked, or never:
    // nothing of the section is used.
    std::vector<std::unique_ptr<BreakPoint>> read;
    for (long i = 0; i < count; ++i) {
        auto b = std::make_unique<BreakPoint>(owner);
        const long firstLine = number + 1;
        BreakPoint::NameLines nameLines;
        const bool whole = b->ReadExperimentData(in, &refused, &number, &nameLines) != 0;
        // A key the record lacks is said with all the record's lines.
        if (!whole && refused.rfind("the key ", 0) == 0 && refused.size() > 11 &&
            refused.compare(refused.size() - 11, 11, " is missing") == 0 && headerLine > 0)
            refused += " (the record at lines " + std::to_string(firstLine) + " to " + std::to_string(number) + ")";
        if (whole) {
            int row = 0, col = 0;
            const std::string& name = b->GetBreakVariableName();
            const std::string& other = b->GetCompareVariableName();
            // A name the model lacks is said at its own line, not at the
            // record's end.
            if (!owner || name.empty() || !owner->FindVariable(name, row, col, 0)) {
                refused = "BreakVariable \"" + ShownText(name) + "\" names no variable of the model";
                number = nameLines.breakVariable;
            } else if (!other.empty() && !owner->FindVariable(other, row, col, 0)) {
                refused = "CompareVariable \"" + ShownText(other) + "\" names no variable of the model";
                number = nameLines.compareVariable;
            }
        }
        if (!refused.empty() || !whole) {
            if (refused.empty()) refused = "the record is not whole";
            PostLogError(("Error reading breakpoint " + std::to_string(i + 1) + " of the experiment" + where() + ": " +
                          refused)
                             .c_str());
            return false;
        }
        read.push_back(std::move(b));
    }
    items = std::move(read);
    return true;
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
