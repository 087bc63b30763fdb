#pragma once
// Where every page of the "Plot Properties" sheet has its Help button, in
// dialog units: at the foot of the tallest page (an axis page), so that it
// stays put as the person goes from tab to tab.

#include "platform/ui/uidefs.h"

inline constexpr ui::Rect kPlotPageHelpPlace{220, 216, 270, 228};
