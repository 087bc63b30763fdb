/*
 * Helpers for dialog controls: picture lists for hierarchy trees, a scroll bar for wide integer
 * ranges, and right-click forwarding from a tree. The scroll bar object holds the true position
 * and range and gives the attached bar either those values or a scaled version; without a bar it
 * still keeps track.
 */
#include "simulator/dialogs/mycontrols.h"

#include <algorithm>
#include <cmath>

#include <initializer_list>

#include "platform/ui/bitmaps.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/treectrl.h"

namespace {

// Rounded to the nearest integer, halves away from zero.
int RoundHalfAway(double x) { return static_cast<int>(std::lround(x)); }

bool CreateTreeImages(ui::CImageList& images, std::initializer_list<int> bitmaps)
{
    if (images.IsCreated()) images.DeleteImageList();
    bool complete = images.Create(16, 16, ui::ILC_MASK | ui::ILC_COLOR24, 8, 4);
    // Add stands before && so that the remaining pictures are still added after one has failed.
    // White becomes the transparent colour.
    for (int bitmap : bitmaps) complete = images.Add(bitmap, ui::RGB(255, 255, 255)) >= 0 && complete;
    return complete;
}

}  // namespace

bool CreateHierarchyImages(ui::CImageList& images)
{
    return CreateTreeImages(images, {ui::IDB_SUBMODEL, ui::IDB_SUBMODEL_OPEN, ui::IDB_FAVORITES,
                                     ui::IDB_FAVORITES_OPEN, ui::IDB_INPUT_PROBES, ui::IDB_INPUT_PROBES_OPEN,
                                     ui::IDB_OUTPUT_PROBES, ui::IDB_OUTPUT_PROBES_OPEN});
}

bool CreateSubmodelChooserImages(ui::CImageList& images)
{
    return CreateTreeImages(images, {ui::IDB_SUBMODEL, ui::IDB_SUBMODEL_OPEN, ui::IDB_TREE_VARIABLE,
                                     ui::IDB_TREE_VARIABLE_OPEN, ui::IDB_TREE_PARAMETER,
                                     ui::IDB_TREE_PARAMETER_OPEN});
}

// Leaves the position as it is; follow with SetPos so that the bar position matches the new range.
void CMyScrollBar::SetRange(int minimum, int maximum, bool)
{
    minimum_ = minimum;
    maximum_ = maximum;
    range_ = maximum - minimum;
    if (!bar_) return;
    if (range_ > kBarMaximum)
        bar_->SetScrollRange(0, kBarMaximum);
    else
        bar_->SetScrollRange(minimum, maximum);
}

void CMyScrollBar::SetPos(int position, bool)
{
    position_ = position;
    if (range_ > kBarMaximum)
        barPosition_ = RoundHalfAway(static_cast<double>(position - minimum_) / range_ * kBarMaximum);
    else
        barPosition_ = position;
    if (bar_) bar_->SetScrollPos(barPosition_);
}

void CMyScrollBar::SetPosFromThumb(int thumb, bool redraw)
{
    if (range_ > kBarMaximum) {
        // Thumb 16384 in that range gives 50002, not 50000: one bar unit covers about three
        // positions.
        SetPos(minimum_ + RoundHalfAway(static_cast<double>(thumb) / kBarMaximum * range_), redraw);
        return;
    }
    position_ = thumb;
    barPosition_ = thumb;
    if (bar_) bar_->SetScrollPos(thumb);
}

void CMyScrollBar::Step(int delta, bool redraw)
{
    // The sum is formed in 64 bits, so a large delta cannot overflow before it is clamped.
    const long long target = static_cast<long long>(position_) + delta;
    SetPos(static_cast<int>(std::clamp<long long>(target, minimum_, std::max(minimum_, maximum_))), redraw);
}

void CMyTreeCtrl::OnRightButtonDown(unsigned flags, ui::Point point)
{
    if (!owner_ || !tree_) return;
    // The tree is a child of its owner: its rectangle is in the owner's
    // coordinates already.
    const ui::Rect place = tree_->GetWindowRect();
    // A click at (5, 7) in a tree placed at (20, 30) reaches the owner as (25, 37).
    owner_->OnTreeRightClick(flags, {point.x + place.left, point.y + place.top});
}
