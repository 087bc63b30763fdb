#pragma once
// The larger pictures of the system's dialogs, drawn smooth by code in the
// size of the control that shows them (bitmaps.h finds them by id). Where
// a picture leaves its ground bare it is CLR_NONE, and its soft edges are
// mixed with the dialog face given.

#include "platform/ui/bitmaps.h"

namespace ui {

// The multiple-run wizard's side picture: a family of step responses, one
// per run, and a histogram of the runs' results, on a blue panel.
BitmapResource MultipleRunWizardPicture(int width, int height, COLORREF face);

// The units editor's start picture: a ruler laid aslant and a weight, on
// the dialog's ground.
BitmapResource UnitsPicture(int size, COLORREF face);

// A discrete system's sample events on a time axis: on the points of the
// global time grid (fromGrid), or each one interval after the one before.
BitmapResource SampleEventPicture(int width, int height, bool fromGrid, COLORREF face);

}  // namespace ui
