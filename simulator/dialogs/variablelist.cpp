/*
 * Turns variable entries into list rows and gives the text of each column. AppendVariableRows
 * makes the rows, InsertVariableRow puts them in the control, and sorting compares the row names
 * through the items' data. Rows point to entries without owning them, so the variable tree must
 * outlive the rows.
 */
#include "simulator/dialogs/variablelist.h"

#include <strings.h>

#include "platform/cnumbers.h"
#include "platform/ui/listctrl.h"
#include "unitseditor/database/dquitems.h"

void AppendVariableRows(std::vector<VariableRow>& rows, TVariable* e, const std::string& name, bool expand)
{
    if (!e) return;
    if (!e->IsWhole()) {
        rows.push_back({e, name, 0, 0, false});
        return;
    }
    if (!expand) {
        rows.push_back({e, name, 0, 0, true});
        return;
    }
    // Elements go row by row, with 1-based names and 0-based indices: a 2x2 matrix K gives K[1,1],
    // K[1,2], K[2,1] and K[2,2], the last stored as 1, 1.
    for (int r = 0; r < e->rows; ++r)
        for (int c = 0; c < e->columns; ++c) {
            const std::string element = e->columns == 1 ? platform::StringFormatC("%s[%d]", name.c_str(), r + 1)
                                                        : platform::StringFormatC("%s[%d,%d]", name.c_str(), r + 1,
                                                                                  c + 1);
            rows.push_back({e, element, r, c, false});
        }
}

std::string VariableRowValue(const VariableRow& row, bool refreshed)
{
    const TVariable& e = *row.entry;
    if (row.whole)
        return e.columns == 1 ? platform::StringFormatC("Vector (%d)", e.rows)
                              : platform::StringFormatC("Matrix (%dx%d)", e.rows, e.columns);
    const double v = e.Value(row.row, row.column);
    switch (e.arithType) {
    // The cast drops the fraction, so 2.9 is shown as 2.
    case EntryInteger: return platform::StringFormatC("%d", static_cast<int>(v));
    // A value of -1 therefore reads False when the list is filled and True once it is refreshed.
    case EntryBoolean: return (refreshed ? v != 0.0 : v > 0.0) ? "True" : "False";
    default: return e.FormatValueWithUnit(row.row, row.column);
    }
}

std::string ShownUnitName(const TVariable& e)
{
    const DquUnit* u = e.ShownUnit();
    return u ? std::string(static_cast<const char*>(u->name)) : std::string();
}

std::string QuantityName(const TVariable& e)
{
    const DquUnit* u = e.ShownUnit();
    return u && u->quantity ? std::string(u->quantity->GetName()) : std::string();
}

void InsertVariableRow(ui::CListCtrl& list, int index, const VariableRow& row, int image)
{
    list.InsertItem(index, row.name, image);
    list.SetItemText(index, 1, VariableRowValue(row));
    list.SetItemText(index, 2, QuantityName(*row.entry));
    list.SetItemText(index, 3, ShownUnitName(*row.entry));
    list.SetItemText(index, 4, row.entry->description);
}

void SizeVariableColumns(ui::CListCtrl& list)
{
    for (int column : {0, 1, 4}) list.SetColumnWidth(column, ui::LVSCW_AUTOSIZE_USEHEADER);
    // The other columns keep their widths unless their titles or texts
    // need more.
    list.WidenColumnsToTexts();
}

void SortVariableRows(ui::CListCtrl& list, const std::vector<VariableRow>& rows, int order)
{
    // a and b are indices into rows, so rows must not be reordered while the list refers to them.
    // An order other than 1 sorts descending.
    list.SortItems([&rows, order](std::uintptr_t a, std::uintptr_t b) {
        const int c = strcasecmp(rows[a].name.c_str(), rows[b].name.c_str());
        return order == 1 ? c : -c;
    });
}

double* VariableRowCell(const VariableRow& row)
{
    const TVariable& e = *row.entry;
    // Cells lie row by row: row 1, column 2 of a matrix with 3 columns is at offset 5. An entry
    // made for a single element already points at its cell and adds 0.
    return e.cells ? e.cells + row.row * e.columns + row.column : nullptr;
}

std::string VariableRowFullName(const TModel* node, const VariableRow& row) { return FullEntryName(node, row.name); }
