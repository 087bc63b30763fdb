#include "tools/korvex/recordednames.h"

#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "simulator/plots/plotmanager.h"

namespace {

bool StopAt(std::size_t name, const std::function<bool()>& stopAsked)
{
    return name % kNamesPerStopLook == 0 && stopAsked && stopAsked();
}

}  // namespace

bool RecordedNames(const ModelDescription& description, std::vector<std::string>& names,
                   const std::function<bool()>& stopAsked)
{
    names.clear();
    for (std::size_t i = 0; i < description.variables.size(); ++i) {
        if (StopAt(i, stopAsked)) return false;
        const DeclaredVariable& v = description.variables[i];
        if (v.kind != 'P' && v.kind != 'I' && v.arithmeticType != 3) names.push_back(v.name);
    }
    return true;
}

namespace {

const char* KindWord(char kind)
{
    switch (kind) {
    case 'P': return "parameter";
    case 'I': return "initial value";
    case 's': return "state";
    case 'R': return "rate";
    case 'S': return "dependent state";
    case 'r': return "dependent rate";
    case 'A': return "algebraic-loop variable";
    default: return "variable";
    }
}

// How often each name occurs, in one flat table of open addressing: a
// million names make no million small blocks. The names must outlive it.
class NameCounts {
public:
    explicit NameCounts(std::size_t names)
    {
        std::size_t size = 16;
        while (size < 2 * names) size *= 2;
        slots.resize(size);
    }
    void Add(std::string_view name) { ++Find(name).count; }
    int Of(std::string_view name) { return Find(name).count; }

private:
    struct Slot {
        std::string_view name;
        int count = 0;
    };
    // The name's slot, or the empty one where it would go (the table is
    // never more than half full).
    Slot& Find(std::string_view name)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = std::hash<std::string_view>{}(name) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.count == 0 || slot.name == name) {
                if (slot.count == 0) slot.name = name;
                return slot;
            }
        }
    }
    std::vector<Slot> slots;
};

}  // namespace

NameCheck RecordedNamesAreTheirOwn(const ModelDescription& description, const std::vector<std::string>& recorded,
                                   const std::function<bool()>& stopAsked)
{
    // A name is bound among the recorded kinds before the initial values,
    // so an initial value named as its own state (which the model file
    // allows) leaves the state its column.
    auto holds = [](const DeclaredVariable& v) { return v.kind != 'I'; };
    // Counted first, named only for the names shared: a large model has a
    // million names and, as a rule, none shared.
    std::size_t count = 1;
    for (const DeclaredVariable& v : description.variables) count += 1 + v.aliases.size();
    NameCounts holderCount(count);
    holderCount.Add("time");
    for (std::size_t i = 0; i < description.variables.size(); ++i) {
        if (StopAt(i, stopAsked)) return NameCheck::Stopped;
        const DeclaredVariable& v = description.variables[i];
        if (!holds(v)) continue;
        holderCount.Add(v.name);
        for (const std::string& alias : v.aliases) holderCount.Add(alias);
    }
    std::map<std::string_view, std::vector<std::string>> holders;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (StopAt(i, stopAsked)) return NameCheck::Stopped;
        if (holderCount.Of(recorded[i]) > 1) holders[recorded[i]];
    }
    if (holders.empty()) return NameCheck::Own;
    if (auto time = holders.find("time"); time != holders.end()) time->second.push_back("the time column");
    for (const DeclaredVariable& v : description.variables) {
        if (!holds(v)) continue;
        if (auto h = holders.find(v.name); h != holders.end()) h->second.push_back(std::string("the ") + KindWord(v.kind));
        for (const std::string& alias : v.aliases)
            if (auto h = holders.find(alias); h != holders.end())
                h->second.push_back(std::string("an alias of the ") + KindWord(v.kind) + " \"" + v.name + "\"");
    }
    std::set<std::string_view> told;
    for (const std::string& name : recorded) {
        const auto whose = holders.find(name);
        if (whose == holders.end() || !told.insert(name).second) continue;
        const std::vector<std::string>& list = whose->second;
        std::string text;
        for (std::size_t i = 0; i < list.size(); ++i)
            text += (i == 0 ? "" : i + 1 == list.size() ? " and " : ", ") + list[i];
        std::fprintf(stderr, "korvex: the name \"%s\" is used by %s: its recorded values could not be told apart\n",
                     name.c_str(), text.c_str());
    }
    return NameCheck::Shared;
}

bool AcquireRecordedData(int plotManager, const std::vector<std::string>& names, std::vector<VariableData*>& columns,
                         const std::function<bool()>& stopAsked)
{
    columns.reserve(columns.size() + names.size());
    for (const std::string& n : names) {
        if (stopAsked && stopAsked()) return false;
        if (VariableData* d = PlotManagerAcquireVariableData(plotManager, n.c_str(), nullptr)) columns.push_back(d);
    }
    return true;
}
