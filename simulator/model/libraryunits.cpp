/*
 * Holds one units database and one constants table for the whole library behind a single mutex.
 * Look-ups load both on first use, a reload puts a fresh database in place and retires the old
 * one, and the shut-down step deletes them all, after which the next look-up loads again. The find
 * functions search for a unit by text, and UnitFactor turns a pair of units into a multiplier.
 */
#include "simulator/model/libraryunits.h"

#include <mutex>
#include <vector>

#include "simulator/app/simulatorapp.h"
#include "simulator/model/constantstable.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// Never destroyed by the exit handlers: the library's shut-down frees the
// two objects at unload, which may come after static destruction began.
std::mutex& UnitsMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
UnitsDatabase* units = nullptr;
ConstantsTable* constants = nullptr;
// Databases replaced by a reload, kept for the pointers into them.
std::vector<UnitsDatabase*>* retired = nullptr;

// The caller holds the units mutex. Functions that hold it call this and not LibraryUnits, which
// would lock the same non-recursive mutex again.
void EnsureLoaded()
{
    if (!units) {
        units = new UnitsDatabase;
        units->Load();
        units->ReadUnitOptions();
        SetShutdownStep(ShutdownStep::UnitsRecords, &FreeLibraryUnits);
    }
    if (!constants) {
        constants = new ConstantsTable;
        constants->Load();
    }
}

bool SameText(const char* a, const char* b) { return MyCString(a).CompareNoCase(b) == 0; }

const DquUnit* FindIn(const MyCArray<DquUnit*>& list, const char* text)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i]->symbol.GetLength() > 0 && SameText(list[i]->symbol, text)) return list[i];
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i]->MatchesName(text)) return list[i];
    return nullptr;
}

}  // namespace

UnitsDatabase& LibraryUnits()
{
    std::lock_guard<std::mutex> guard(UnitsMutex());
    EnsureLoaded();
    return *units;
}

ConstantsTable& LibraryConstants()
{
    std::lock_guard<std::mutex> guard(UnitsMutex());
    EnsureLoaded();
    return *constants;
}

bool LibraryUnitsLoaded()
{
    std::lock_guard<std::mutex> guard(UnitsMutex());
    return units != nullptr;
}

void FreeLibraryUnits()
{
    std::lock_guard<std::mutex> guard(UnitsMutex());
    delete units;
    units = nullptr;
    if (retired) {
        for (UnitsDatabase* old : *retired) delete old;
        delete retired;
        retired = nullptr;
    }
    delete constants;
    constants = nullptr;
}

void ReloadLibraryUnits()
{
    std::lock_guard<std::mutex> guard(UnitsMutex());
    if (!units) {
        EnsureLoaded();
        return;
    }
    auto* fresh = new UnitsDatabase;
    // The file name is carried over before Load, so that the fresh database reads the same file as
    // the current one.
    fresh->fileName = units->fileName;
    fresh->Load();
    fresh->ReadUnitOptions();
    if (!retired) retired = new std::vector<UnitsDatabase*>;
    retired->push_back(units);
    units = fresh;
}

const DquUnit* FindUnitForText(const char* text)
{
    if (!text || !*text) return nullptr;
    const UnitsDatabase& db = LibraryUnits();
    // Two full passes: a name match late in the list wins over a symbol match early in it. FindIn
    // has the opposite order.
    for (int i = 0; i < db.units.GetSize(); ++i)
        if (db.units[i]->MatchesName(text)) return db.units[i];
    for (int i = 0; i < db.units.GetSize(); ++i)
        if (db.units[i]->symbol.GetLength() > 0 && SameText(db.units[i]->symbol, text)) return db.units[i];
    return nullptr;
}

const DquUnit* FindDisplayUnitForText(const DquUnit* unit, const char* text)
{
    if (!text || !*text) return nullptr;
    // A unit of another quantity would convert nonsense.
    if (unit && unit->quantity) return FindIn(unit->quantity->units, text);
    return FindUnitForText(text);
}

double UnitFactor(const DquUnit* unit, const DquUnit* displayUnit)
{
    if (!unit) return 1.0;
    if (unit->quantity && unit->quantity->inverse) {
        const double m = displayUnit ? displayUnit->factor : unit->factor;
        // With a multiplier of 4 the factor is 0.25; a multiplier of 0 gives 1 instead of a
        // division by zero.
        return m != 0.0 ? 1.0 / m : 1.0;
    }
    if (!displayUnit || displayUnit->factor == 0.0) return 1.0;
    // A unit multiplier of 1000 shown in a unit of multiplier 10 gives 100, so a stored 2 is shown
    // as 200.
    return unit->factor / displayUnit->factor;
}
