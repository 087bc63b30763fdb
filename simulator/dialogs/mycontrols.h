#pragma once
// Two helpers attached to a dialog's controls:
// CMyScrollBar lets a scroll bar step through integer ranges wider than the
// 0 to 32767 a scroll bar holds (the bar then shows a scaled position);
// CMyTreeCtrl hands right clicks on a tree, after the tree's own handling,
// to its owner with the point in the owner's coordinates.

#include "platform/ui/wnd.h"

namespace ui {
class CImageList;
class CScrollBar;
class CTreeCtrl;
}  // namespace ui

// The 16 x 16 pictures of the model hierarchy (white transparent), made
// anew: in the variable chooser's order (also the parameter editor's):
// model tree, favourites, input probes, output probes, a normal and a
// selected image each; and in the submodel chooser's, whose tree shows the
// first pair. False when a picture is missing.
bool CreateHierarchyImages(ui::CImageList& images);
bool CreateSubmodelChooserImages(ui::CImageList& images);

class CMyScrollBar {
public:
    static constexpr int kBarMaximum = 32767;

    void Attach(ui::CScrollBar* bar) { bar_ = bar; }
    void SetRange(int minimum, int maximum, bool redraw = true);
    void GetRange(int& minimum, int& maximum) const
    {
        minimum = minimum_;
        maximum = maximum_;
    }
    int GetPos() const { return position_; }
    // Not clamped; the bar shows it scaled when the range is wide.
    void SetPos(int position, bool redraw = true);
    // A thumb position the bar reported.
    void SetPosFromThumb(int thumb, bool redraw = true);
    // Moves by delta, held within the range.
    void Step(int delta, bool redraw = true);
    // The position the bar itself shows.
    int BarPos() const { return barPosition_; }

private:
    ui::CScrollBar* bar_ = nullptr;
    int minimum_ = 0, maximum_ = 0, range_ = 0, position_ = 0;
    int barPosition_ = 0;
};

// Who receives the right clicks of a CMyTreeCtrl.
class TreeRightClickOwner {
public:
    virtual ~TreeRightClickOwner() = default;
    // The point in the owner's window coordinates.
    virtual void OnTreeRightClick(unsigned flags, ui::Point point) = 0;
};

class CMyTreeCtrl {
public:
    void Attach(ui::CTreeCtrl* tree) { tree_ = tree; }
    ui::CTreeCtrl* Tree() const { return tree_; }
    void SetOwner(TreeRightClickOwner* owner) { owner_ = owner; }
    TreeRightClickOwner* Owner() const { return owner_; }
    // The tree has handled a right button press at the point (its client
    // coordinates); the owner, when set, is told.
    void OnRightButtonDown(unsigned flags, ui::Point point);

private:
    ui::CTreeCtrl* tree_ = nullptr;
    TreeRightClickOwner* owner_ = nullptr;
};
