#include "tools/korvex/recordednames.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "simulator/model/nameslots.h"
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
    names.reserve(description.variables.size());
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

// How often each name occurs: the names in order of their first
// occurrence, found through one flat table sized ahead (a million names make
// no million small blocks). The names must outlive it.
class NameCounts {
public:
    explicit NameCounts(std::size_t names)
    {
        table.Reserve(names);
        counted.reserve(names);
    }
    // The name's count, now one more.
    int Add(std::string_view name)
    {
        const std::uint32_t hash = NameSlots::Hash(name);
        if (const NameSlots::Ref ref = Find(name, hash)) return ++counted[ref - 1].count;
        table.Reserve(counted.size() + 1);
        counted.push_back({name, 1});
        table.Insert(hash, static_cast<NameSlots::Ref>(counted.size()));
        return 1;
    }
    int Of(std::string_view name) const
    {
        const NameSlots::Ref ref = Find(name, NameSlots::Hash(name));
        return ref ? counted[ref - 1].count : 0;
    }

private:
    struct Counted {
        std::string_view name;
        int count;
    };
    NameSlots::Ref Find(std::string_view name, std::uint32_t hash) const
    {
        return table.Find(name, hash, [this](NameSlots::Ref r) { return counted[r - 1].name; });
    }
    NameSlots table;
    std::vector<Counted> counted;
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
    // Whether any name has two holders: when none has, no recorded name
    // needs looking up again.
    bool anyShared = false;
    for (std::size_t i = 0; i < description.variables.size(); ++i) {
        if (StopAt(i, stopAsked)) return NameCheck::Stopped;
        const DeclaredVariable& v = description.variables[i];
        if (!holds(v)) continue;
        anyShared |= holderCount.Add(v.name) > 1;
        for (const std::string& alias : v.aliases) anyShared |= holderCount.Add(alias) > 1;
    }
    std::map<std::string_view, std::vector<std::string>> holders;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (StopAt(i, stopAsked)) return NameCheck::Stopped;
        if (anyShared && holderCount.Of(recorded[i]) > 1) holders[recorded[i]];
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
    // The plot manager's list is sized once for every name it may take.
    if (VariableDataList* list = GetPlotManagerVariableDataList(plotManager))
        list->Reserve(list->GetSize() + static_cast<int>(std::min<std::size_t>(names.size(), INT_MAX / 2)));
    for (const std::string& n : names) {
        if (stopAsked && stopAsked()) return false;
        if (VariableData* d = PlotManagerAcquireVariableData(plotManager, n.c_str(), nullptr)) columns.push_back(d);
    }
    return true;
}
