#pragma once
// The library-wide units database and constants table: made and loaded by
// the first look-up, shared by every model, freed at
// the library's shut-down. A missing units file leaves an empty database:
// variables then keep their declared unit texts with the factor 1.

class ConstantsTable;
class DquUnit;
class UnitsDatabase;

UnitsDatabase& LibraryUnits();
ConstantsTable& LibraryConstants();
// Whether the units file has been read (by a look-up since the last free).
bool LibraryUnitsLoaded();
// Frees both (and registers nothing): the shut-down step of the units.
void FreeLibraryUnits();
// Reads the units file again into a new database that takes the place of
// the current one. The old one stays (freed at shut-down): variables and
// views made before keep pointing at its units.
void ReloadLibraryUnits();

// The unit answering to the text: first by name (the unit's own name test),
// then the unit whose symbol equals it, case ignored; null for an empty or
// unknown text.
const DquUnit* FindUnitForText(const char* text);
// The display unit named by a text (by symbol, then name): one of the
// units of the unit's own quantity; any unit when the unit has none.
const DquUnit* FindDisplayUnitForText(const DquUnit* unit, const char* text);

// Stored value × factor = value in the display unit. No unit: 1. An
// inverse quantity: 1 / multiplier of the display unit (of the unit when
// there is none); else unit multiplier / display multiplier, or 1 without
// a display unit.
double UnitFactor(const DquUnit* unit, const DquUnit* displayUnit);
