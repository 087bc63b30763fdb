/*
 * Holds no state of its own: the functions work on the windows, lists and parameters passed to
 * them. StoreDialogPlacement and RestoreDialogPlacement form a pair and need the same prefix. One
 * divides the edges by the screen size through ToProfile, the other multiplies them back through
 * FromProfile, so a window keeps its relative place when the resolution changes.
 */
#include "simulator/dialogs/multirundialogsupport.h"

#include <initializer_list>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/profile.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/wnd.h"
#include "simulator/app/messagelog.h"
#include "simulator/model/variable.h"
#include "simulator/multirun/multirunparameter.h"

namespace {

constexpr char kSection[] = "DialogProps";

int FromProfile(const std::string& key, int size, int fallback)
{
    // INT_MIN stands for a key that is not stored, so a stored 0 still counts as an edge. The
    // product is formed in long long because it can exceed an int; 2500 with a size of 1920 gives
    // 480.
    const int stored = platform::GetProfileInt(kSection, key.c_str(), INT_MIN);
    return stored == INT_MIN ? fallback : static_cast<int>(static_cast<long long>(stored) * size / 10000);
}

void ToProfile(const std::string& key, int value, int size)
{
    platform::WriteProfileInt(kSection, key.c_str(), static_cast<int>(static_cast<long long>(value) * 10000 / size));
}

}  // namespace

std::string FormatWithName(const char* pattern, const std::string& name)
{
    // Room for both strings and the terminator; the replaced "%s" leaves two characters to spare.
    std::vector<char> text(std::string(pattern).size() + name.size() + 1);
    std::snprintf(text.data(), text.size(), pattern, name.c_str());
    return text.data();
}

void SelectRowAtClick(ui::CListCtrl& list)
{
    const ui::Point at = ui::GetCursorPos();
    ui::Rect first;
    // A click that already hits an item needs no help, and an empty list has no first item to
    // measure.
    if (list.HitTest(at) >= 0 || !list.GetItemRect(0, first)) return;
    const int row = list.HitTest({first.left + 2, at.y});
    if (row >= 0) list.SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
}

std::string MulrunParameterTitle(const CMultipleRunParameter& parameter)
{
    const Variable* v = parameter.GetVariable();
    if (!v) return parameter.GetName() + "(not found)";
    std::string title = v->auxiliaryText.empty() ? parameter.GetName() : v->auxiliaryText, unit;
    if (v->GetUnitText(unit)) title += " " + unit;
    return title;
}

void RestoreDialogPlacement(ui::CWnd& window, const std::string& prefix)
{
    const ui::Rect now = window.GetWindowRect();
    ui::Rect r;
    r.left = FromProfile(prefix + "XLeft", kLogScreenWidth, now.left);
    r.right = FromProfile(prefix + "XRight", kLogScreenWidth, now.right);
    r.top = FromProfile(prefix + "YTop", kLogScreenHeight, now.top);
    r.bottom = FromProfile(prefix + "YBottom", kLogScreenHeight, now.bottom);
    // A rectangle turned inside out is no place for a window.
    if (r.right <= r.left || r.bottom <= r.top) return;
    window.MoveWindow(r);
}

void StoreDialogPlacement(const ui::CWnd& window, const std::string& prefix)
{
    const ui::Rect r = window.GetWindowRect();
    ToProfile(prefix + "XLeft", r.left < 0 ? 0 : r.left, kLogScreenWidth);
    ToProfile(prefix + "XRight", r.right, kLogScreenWidth);
    ToProfile(prefix + "YTop", r.top < 0 ? 0 : r.top, kLogScreenHeight);
    ToProfile(prefix + "YBottom", r.bottom, kLogScreenHeight);
}
