#pragma once
// The modal "Korvex General Properties" sheet: the program's options, kept
// in the application profile. Before it opens every model's modeless
// windows are closed; after OK every model reads its settings again.

inline constexpr char kGeneralPropertiesCaption[] = "Korvex General Properties";

// The sheet's page index of the caller's page number (0 "Editor",
// 1 "Processing", 2 "Simulator", 3 "Linearization", 4 "General", 5 "Units",
// 6 "Code Generation", 7 "Plots", 8 "Auto Recovery"; others the first).
int GeneralPropertiesPageIndex(int firstPage);

// 1 when closed with OK, else 0.
int ShowGeneralPropertiesSheet(int firstPage);
