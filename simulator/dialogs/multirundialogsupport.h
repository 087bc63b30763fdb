#pragma once
// What the multiple-run result dialogs share: the title of a parameter's
// column, the window rectangle kept in the profile in 1/10000 of the
// screen, and the help topic of the run type.

#include <string>

#include "platform/ui/uidefs.h"

class CMultipleRunParameter;
namespace ui {
class CListCtrl;
class CWnd;
}  // namespace ui

// The pattern with its one "%s" replaced by the name.
std::string FormatWithName(const char* pattern, const std::string& name);
// After a click beside the first column: selects the row at the click's
// height, hit-tested at the first item's horizontal position.
void SelectRowAtClick(ui::CListCtrl& list);

// The variable's auxiliary text, else the parameter's name, with " {unit}"
// when the variable has a unit; "name(not found)" for an unbound variable.
std::string MulrunParameterTitle(const CMultipleRunParameter& parameter);

// Moves the window to the rectangle stored under the keys prefix + "XLeft",
// "XRight", "YTop", "YBottom" of "DialogProps"; a key not stored keeps the
// window's own edge.
void RestoreDialogPlacement(ui::CWnd& window, const std::string& prefix);
// Stores the window's rectangle; a negative left or top is stored as 0.
void StoreDialogPlacement(const ui::CWnd& window, const std::string& prefix);
