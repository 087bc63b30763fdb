/*
 * Finds variables by name through a hash table that leads to the first hit of a chain, which holds
 * the name's hits in the indexed lists. The constructor and Add both lengthen chains through
 * Append, and First walks one until it meets the wanted list. Hits are linked by position and not
 * by address, so the vector may grow in Add.
 */
#include "simulator/model/variablenameindex.h"

#include <algorithm>

VariableNameIndex::VariableNameIndex(const std::vector<const std::vector<Variable*>*>& indexed,
                                     const std::function<bool()>& stopAsked)
    : lists(indexed)
{
    std::size_t names = 0;
    for (const auto* list : lists)
        for (const Variable* v : *list) names += v->names.size();
    // Sized once for every name: the build never moves a slot or a hit.
    firstHits.Reserve(names);
    hits.reserve(names);
    std::size_t looked = 0;
    for (const auto* list : lists) {
        for (Variable* v : *list) {
            for (const std::string& name : v->names) {
                if (stopAsked && looked++ % kNamesPerStopLook == 0 && stopAsked()) {
                    // Nothing half built stays to be mistaken for the index.
                    complete = false;
                    lists.clear();
                    firstHits.Clear();
                    hits.clear();
                    return;
                }
                const std::uint32_t hash = NameSlots::Hash(name);
                // Lists are indexed one after another, so the name's last hit alone tells whether
                // this list already has it.
                const int first = FirstHit(name, hash);
                // Only the first variable of a name counts in each list.
                if (first >= 0 && hits[hits[first].last].list == list) continue;
                Append(first, hash, list, v, &name);
            }
        }
    }
}

int VariableNameIndex::FirstHit(std::string_view name, std::uint32_t hash) const
{
    const NameSlots::Ref ref = firstHits.Find(name, hash, [this](NameSlots::Ref r) -> const std::string& {
        return *hits[r - 1].name;
    });
    // Slots count hits from 1: hit 0 is stored as 1, and a result of 0 from Find becomes the -1
    // for an unknown name.
    return static_cast<int>(ref) - 1;
}

void VariableNameIndex::Append(int first, std::uint32_t hash, const std::vector<Variable*>* list, Variable* variable,
                               const std::string* name)
{
    const int at = static_cast<int>(hits.size());
    if (first < 0) firstHits.Reserve(firstHits.Size() + 1);
    hits.push_back({list, variable, name, -1, at});
    if (first < 0) {
        firstHits.Insert(hash, static_cast<NameSlots::Ref>(at + 1));
        return;
    }
    // The old last hit is linked before last moves on; in the other order the new hit would point
    // to itself and First could loop forever.
    hits[hits[first].last].next = at;
    hits[first].last = at;
}

bool VariableNameIndex::Covers(const std::vector<Variable*>& list) const
{
    if (!complete) return false;
    return std::find(lists.begin(), lists.end(), &list) != lists.end();
}

Variable* VariableNameIndex::First(const std::vector<Variable*>& list, std::string_view name) const
{
    if (!complete) return nullptr;
    if (lastFirst < 0 || name != lastName) {
        const int first = FirstHit(name, NameSlots::Hash(name));
        if (first < 0) return nullptr;
        // Views the name kept by the variable, since the caller's text may be gone by the next
        // call. A miss is not remembered, so a name that Add brings in later is found.
        lastName = *hits[first].name;
        lastFirst = first;
    }
    for (int at = lastFirst; at >= 0; at = hits[at].next)
        if (hits[at].list == &list) return hits[at].variable;
    return nullptr;
}

void VariableNameIndex::Add(const std::vector<Variable*>& list, Variable* variable)
{
    if (!Covers(list)) return;  // also when incomplete
    for (const std::string& name : variable->names) {
        // Appended last, so it counts only where its name is new in the list.
        if (First(list, name)) continue;
        const std::uint32_t hash = NameSlots::Hash(name);
        Append(FirstHit(name, hash), hash, &list, variable, &name);
    }
}
