/*
 * Copies one entry of the shared units database or constants table into a static record that a C
 * caller can read. Each export passes a builder to RecordFor, which checks the model handle, takes
 * the mutex and runs the builder. The builder looks up entry n, copies its texts into the holder's
 * strings and only then points the record at them. The four exports have separate holders, so a
 * call to one leaves the records of the others intact.
 */
#include "simulator/model/modelunitexports.h"

#include <mutex>
#include <string>
#include <vector>

#include "simulator/model/constantstable.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/libraryunits.h"
#include "simulator/model/tables.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// One record per export; its texts live beside it and are replaced together.
struct DomainHolder {
    // The name, the super domain, then one text per link in the order of the record's fields, not
    // that of the enum.
    std::string texts[2 + LINK_COUNT];
    DomainRecord record{};
};
struct QuantityHolder {
    // Owns the texts that the pointers below refer to, so the two vectors must be rebuilt
    // together.
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    std::string varName, domain, siSymbol;
    QuantityRecord record{};
};
struct UnitHolder {
    std::string name, symbol, quantity;
    UnitRecord record{};
};
struct ConstantHolder {
    std::string name, unit, description;
    ConstantRecord record{};
};

// One mutex serves all four holders, so builders of different exports also wait for each other.
std::mutex recordsMutex;
DomainHolder domainHolder;
QuantityHolder quantityHolder;
UnitHolder unitHolder;
ConstantHolder constantHolder;

// Building a std::string from a null pointer is undefined, so null becomes an empty text here. A
// record's text pointers are therefore never null.
std::string Text(const char* text) { return text ? text : ""; }

// The record the builder fills, or null for a bad model handle or when the
// builder finds no item.
template <typename Record, typename Build>
const Record* RecordFor(int model, Build build)
{
    return GuardedExport(static_cast<const Record*>(nullptr), [&]() -> const Record* {
        // The handle is only tested, not used: the builders read library-wide tables, so every
        // valid model gets the same entry for the same n.
        if (!ModelFromIndex(model)) return nullptr;
        std::lock_guard<std::mutex> guard(recordsMutex);
        return build();
    });
}

}  // namespace

KVX_SIMULATOR_API const DomainRecord* GetNthDomain(int model, int n)
{
    return RecordFor<DomainRecord>(model, [n]() -> const DomainRecord* {
        const DquDomain* d = LibraryUnits().GetDomain(n);
        if (!d) return nullptr;
        DomainHolder& h = domainHolder;
        h.texts[0] = Text(d->name);
        h.texts[1] = d->superDomain ? Text(d->superDomain->name) : std::string();
        // The record's order of the linked quantities.
        static constexpr DquLink kOrder[LINK_COUNT] = {LINK_EFFORT,     LINK_FLOW,      LINK_DDT_EFFORT,
                                                       LINK_DDT_FLOW,   LINK_INT_EFFORT, LINK_INT_FLOW};
        // For example, k = 2 takes LINK_DDT_EFFORT and fills texts[4], which the record below
        // hands out as ddtEffort. A change to kOrder needs the same change in the record's fields.
        for (int k = 0; k < LINK_COUNT; ++k) {
            const DquQuantity* q = d->links[kOrder[k]];
            h.texts[2 + k] = q ? Text(q->GetName()) : std::string();
        }
        // Filled last, because assigning to a string can move its characters and leave an earlier
        // c_str() pointer dangling.
        h.record = DomainRecord{h.texts[0].c_str(), h.texts[1].c_str(), static_cast<int>(d->colour),
                                d->isMechanical,    d->isPseudo,        h.texts[2].c_str(),
                                h.texts[3].c_str(), h.texts[4].c_str(), h.texts[5].c_str(),
                                h.texts[6].c_str(), h.texts[7].c_str()};
        return &h.record;
    });
}

KVX_SIMULATOR_API const QuantityRecord* GetNthQuantity(int model, int n)
{
    return RecordFor<QuantityRecord>(model, [n]() -> const QuantityRecord* {
        const DquQuantity* q = LibraryUnits().GetQuantity(n);
        if (!q) return nullptr;
        QuantityHolder& h = quantityHolder;
        h.names.clear();
        // A null entry becomes an empty text instead of being skipped, so positions and count
        // match those of the database.
        for (int i = 0; i < q->names.GetSize(); ++i) h.names.push_back(q->names[i] ? Text(*q->names[i]) : "");
        h.pointers.clear();
        // Runs only when names is complete: a push_back that makes the vector grow moves its
        // strings, and short texts move with them.
        for (const std::string& name : h.names) h.pointers.push_back(name.c_str());
        h.pointers.push_back(nullptr);
        h.varName = Text(q->varName);
        h.domain = q->domain ? Text(q->domain->name) : std::string();
        h.siSymbol = Text(q->siSymbol);
        // The count leaves out the closing null: three names give nameCount 3 and four pointers.
        h.record = QuantityRecord{static_cast<int>(h.names.size()), h.pointers.data(), h.varName.c_str(),
                                  h.domain.c_str(), h.siSymbol.c_str()};
        return &h.record;
    });
}

KVX_SIMULATOR_API const UnitRecord* GetNthUnit(int model, int n)
{
    return RecordFor<UnitRecord>(model, [n]() -> const UnitRecord* {
        const DquUnit* u = LibraryUnits().GetUnit(n);
        if (!u) return nullptr;
        UnitHolder& h = unitHolder;
        h.name = Text(u->name);
        h.symbol = Text(u->symbol);
        h.quantity = u->quantity ? Text(u->quantity->GetName()) : std::string();
        h.record = UnitRecord{h.name.c_str(), h.symbol.c_str(), h.quantity.c_str(), u->factor, u->prefixAllowed};
        return &h.record;
    });
}

KVX_SIMULATOR_API const ConstantRecord* GetNthConst(int model, int n)
{
    return RecordFor<ConstantRecord>(model, [n]() -> const ConstantRecord* {
        const NamedConstant* c = LibraryConstants().GetConstant(n);
        if (!c) return nullptr;
        ConstantHolder& h = constantHolder;
        h.name = c->name;
        h.unit = c->unit;
        h.description = c->description;
        // The value is copied and the texts come from the holder, so the record does not point
        // into the constants table.
        h.record = ConstantRecord{h.name.c_str(), c->value, h.unit.c_str(), h.description.c_str()};
        return &h.record;
    });
}
