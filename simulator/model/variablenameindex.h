#pragma once
// VariableNameIndex: a model's variables by name, built once when many names
// are looked up together (binding the recorded variables at the start of a
// run). For every name it keeps the first variable of that name in each
// list, so a look-up answers exactly what a walk through that list would,
// without the walk. The index points into the variables' own names: it is
// valid only while no variable is renamed or deleted, and added ones are
// given to Add.
//
// A model of a million names takes about a second to index: a stop callback,
// when given, is looked at every 4096 names, and a true answer ends the
// build. Such an index is incomplete (Complete() is false) and answers no
// look-up (First gives null, Covers false), so that no caller can take a
// missing name for one the model lacks.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/model/nameslots.h"
#include "simulator/model/variable.h"

class VariableNameIndex {
public:
    // Indexes the lists given, each of them searchable by its address;
    // stopAsked, when given, may end the build (see above).
    explicit VariableNameIndex(const std::vector<const std::vector<Variable*>*>& lists,
                               const std::function<bool()>& stopAsked = {});

    // Names looked at between two calls of the stop callback.
    static constexpr std::size_t kNamesPerStopLook = 4096;

    // False when the build was stopped: the index must not be used.
    bool Complete() const { return complete; }
    // True when the list is one of those indexed (false when incomplete).
    bool Covers(const std::vector<Variable*>& list) const;
    // The first variable in that list having the name, or null.
    Variable* First(const std::vector<Variable*>& list, std::string_view name) const;
    // Takes a variable just appended to an indexed list (others are left out).
    void Add(const std::vector<Variable*>& list, Variable* variable);

private:
    struct Hit {
        const std::vector<Variable*>* list;
        Variable* variable;
        const std::string* name;  // among the variable's names
        int next;                 // the next hit of the same name, or -1
        int last;                 // at the first hit of a name: the name's last hit
    };
    // The first hit of the name, or -1.
    int FirstHit(std::string_view name, std::uint32_t hash) const;
    // Appends the hit after the name's last one (first: its first hit, or
    // -1 for a name not indexed yet).
    void Append(int first, std::uint32_t hash, const std::vector<Variable*>* list, Variable* variable,
                const std::string* name);

    std::vector<const std::vector<Variable*>*> lists;
    // Each name's first hit (from 1), the names read from the hits.
    NameSlots firstHits;
    std::vector<Hit> hits;
    // The first hit of the name looked up last: a binding asks for one name
    // in list after list, and for its cell and its variable apart.
    mutable std::string_view lastName;
    mutable int lastFirst = -1;
    bool complete = true;
};
