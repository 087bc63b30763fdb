#pragma once
// Where a picture goes on the printed page.

#include "platform/draw/gdi.h"
#include "shellkit/export.h"

namespace shellkit {

// A picture of w x h (0.01 mm) on a page of the given size in millimetres
// and device pixels: at its true size at the top left when it fits, else
// scaled to fit with its proportions. Values are truncated.
KVX_SHELLKIT_API draw::Rect FitOnPage(long long w, long long h, long long pageWidthMm, long long pageHeightMm,
                                      long long pageX, long long pageY);

}  // namespace shellkit
