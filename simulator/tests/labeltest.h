#pragma once
// Labels as a person reads them: a label whose rectangle holds one line
// must show its whole text on that line.

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/drawcontext.h"
#include "platform/windows.h"

namespace labeltest {

// The texts of the one-line labels in the window (its pages and other
// children included) that need more than one line in the dialog font, each
// with the widths it needs and has.
inline std::vector<std::string> CutLabels(ui::CWnd& window)
{
    std::vector<std::string> cut;
    for (platform::HWND child : platform::GetChildren(window.GetSafeHwnd())) {
        ui::CWnd* control = ui::CWnd::FromHandle(child);
        if (!control || !control->IsWindowVisible()) continue;
        const std::vector<std::string> inside = CutLabels(*control);
        cut.insert(cut.end(), inside.begin(), inside.end());
        const std::uint32_t type = control->GetStyle() & ui::SS_TYPEMASK;
        if (!dynamic_cast<ui::CStatic*>(control) || type == ui::SS_BITMAP || type == ui::SS_ICON) continue;
        const std::string text = ui::WithoutMnemonics(control->GetWindowText());
        const ui::Rect r = control->GetWindowRect();
        if (text.find('\n') != std::string::npos || r.Height() >= 2 * ui::kTextLineHeight) continue;
        const int needs = ui::MeasureDialogText(text);
        if (needs > r.Width())
            cut.push_back("\"" + text + "\" needs " + std::to_string(needs) + " px, has " + std::to_string(r.Width()));
    }
    return cut;
}

}  // namespace labeltest
