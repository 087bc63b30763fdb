#include "simulator/model/breakpointlist.h"

#include <climits>
#include <istream>
#include <ostream>

#include "platform/cnumbers.h"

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
    std::string line;
    if (!std::getline(in, line)) return;
    char* end = nullptr;
    const long count = platform::ParseLongC(line.c_str(), &end);
    if (end == line.c_str() || count <= 0) return;
    // Each breakpoint takes at least one line, so a count beyond the lines
    // there are ends with the text.
    for (long i = 0; i < count && in.peek() != std::char_traits<char>::eof(); ++i) {
        auto b = std::make_unique<BreakPoint>(owner);
        b->ReadExperimentData(in);
        items.push_back(std::move(b));
    }
    // A trailing "CheckForNan <n>" line is accepted and has no effect.
    std::getline(in, line);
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
