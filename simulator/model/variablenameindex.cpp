#include "simulator/model/variablenameindex.h"

#include <algorithm>

VariableNameIndex::VariableNameIndex(const std::vector<const std::vector<Variable*>*>& indexed,
                                     const std::function<bool()>& stopAsked)
    : lists(indexed)
{
    std::size_t names = 0;
    for (const auto* list : lists) names += list->size();
    chains.reserve(names);
    hits.reserve(names);
    std::size_t looked = 0;
    for (const auto* list : lists) {
        for (Variable* v : *list) {
            for (const std::string& name : v->names) {
                if (stopAsked && looked++ % kNamesPerStopLook == 0 && stopAsked()) {
                    // Nothing half built stays to be mistaken for the index.
                    complete = false;
                    lists.clear();
                    chains.clear();
                    hits.clear();
                    return;
                }
                auto [it, fresh] = chains.try_emplace(name, Chain{-1, -1});
                Chain& chain = it->second;
                // Only the first variable of a name counts in each list.
                if (!fresh && hits[chain.last].list == list) continue;
                const int at = static_cast<int>(hits.size());
                hits.push_back({list, v, -1});
                if (fresh)
                    chain.first = at;
                else
                    hits[chain.last].next = at;
                chain.last = at;
            }
        }
    }
}

bool VariableNameIndex::Covers(const std::vector<Variable*>& list) const
{
    if (!complete) return false;
    return std::find(lists.begin(), lists.end(), &list) != lists.end();
}

Variable* VariableNameIndex::First(const std::vector<Variable*>& list, std::string_view name) const
{
    if (!complete) return nullptr;
    if (!lastChain || name != lastName) {
        const auto it = chains.find(name);
        if (it == chains.end()) return nullptr;
        lastName = it->first;
        lastChain = &it->second;
    }
    for (int at = lastChain->first; at >= 0; at = hits[at].next)
        if (hits[at].list == &list) return hits[at].variable;
    return nullptr;
}

void VariableNameIndex::Add(const std::vector<Variable*>& list, Variable* variable)
{
    if (!Covers(list)) return;  // also when incomplete
    for (const std::string& name : variable->names) {
        // Appended last, so it counts only where its name is new in the list.
        if (First(list, name)) continue;
        auto [it, fresh] = chains.try_emplace(name, Chain{-1, -1});
        Chain& chain = it->second;
        const int at = static_cast<int>(hits.size());
        hits.push_back({&list, variable, -1});
        if (fresh)
            chain.first = at;
        else
            hits[chain.last].next = at;
        chain.last = at;
    }
}
