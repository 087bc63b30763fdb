#pragma once
// The breakpoints of a model in list order (owned), with the experiment
// section "BreakPoints" and the description lines of the list.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "simulator/model/breakpoint.h"

class BreakPointList {
public:
    explicit BreakPointList(Model* owner) : owner(owner) {}

    void Clear() { items.clear(); }
    void ResetHitCounts();
    // Tests the active breakpoints in order up to the first one reached: 1
    // when one is reached.
    int Check();

    // The body of the section, after its "[BreakPoints]" line: the count,
    // then eight lines per breakpoint.
    void WriteSection(std::ostream& out) const;
    // Replaces the list by the breakpoints of a section body (the stream
    // stands after the section line, given as headerLine to name lines in
    // messages; 0 names none). False, the list empty and the reason in the
    // log naming the breakpoint, the line and the key, when a record is not
    // whole, a value is out of its range, a name is no variable of the
    // model or the count is more than the records.
    bool ReadSection(std::istream& in, long headerLine = 0);
    // For each breakpoint from 0: an empty line, "BreakPoint %d" and its
    // four lines.
    void Describe(std::vector<std::string>& lines);

    // Working copies of every breakpoint (hit counts 0).
    std::vector<std::unique_ptr<BreakPoint>> Copy() const;
    void Replace(std::vector<std::unique_ptr<BreakPoint>> list) { items = std::move(list); }
    void Append(std::unique_ptr<BreakPoint> point) { items.push_back(std::move(point)); }
    int GetCount() const { return static_cast<int>(items.size()); }
    BreakPoint* Get(int n) const { return n >= 0 && n < GetCount() ? items[static_cast<std::size_t>(n)].get() : nullptr; }

private:
    Model* owner;
    std::vector<std::unique_ptr<BreakPoint>> items;
};
