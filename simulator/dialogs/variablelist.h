#pragma once
// The rows the variable dialogs show in their report lists: one row per
// entry of the variable tree, or one per element of a vector or matrix when
// the dialog expands them, with the texts of the first five columns (Name,
// Value, Quantity, Unit, Description) both dialogs share.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/uidefs.h"
#include "simulator/dialogs/variabletree.h"

namespace ui {
class CListCtrl;
}

// The style of the dialogs' hierarchy trees.
inline constexpr std::uint32_t kHierarchyTreeStyle =
    ui::WS_BORDER | ui::WS_TABSTOP | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT | ui::TVS_SHOWSELALWAYS;

struct VariableRow {
    TVariable* entry = nullptr;
    std::string name;        // relative name, with "[r]" or "[r,c]" for an element
    int row = 0, column = 0;  // 0-based element; 0, 0 for a whole variable
    bool whole = false;       // a whole vector or matrix in one row
};

// The rows of one entry.
void AppendVariableRows(std::vector<VariableRow>& rows, TVariable* entry, const std::string& name, bool expand);
// The Value column: when a list is filled a boolean is true above 0, when
// its values are refreshed any value other than 0 is.
std::string VariableRowValue(const VariableRow& row, bool refreshed = false);
// The name of the unit shown and of its quantity; empty without a unit.
std::string ShownUnitName(const TVariable& entry);
std::string QuantityName(const TVariable& entry);
// Inserts the row at index with the five shared columns.
void InsertVariableRow(ui::CListCtrl& list, int index, const VariableRow& row, int image);
// Sizes the Name, Value and Description columns to their contents and
// widens the others where their titles or texts need more.
void SizeVariableColumns(ui::CListCtrl& list);
// Sorts the list's rows by name without regard to case: order 1 ascending,
// 2 descending (the items' data are indices into rows).
void SortVariableRows(ui::CListCtrl& list, const std::vector<VariableRow>& rows, int order);
// The model cell of the row: the entry's cells + element offset.
double* VariableRowCell(const VariableRow& row);
// The element's full name: the node's relative path joined to the row name.
std::string VariableRowFullName(const TModel* node, const VariableRow& row);
