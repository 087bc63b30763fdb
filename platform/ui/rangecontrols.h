#pragma once
// Controls with a position in a range: spin button, slider, scroll bar and
// progress bar.
//
// Sliders and scroll bars leave their position to their owner: an action of
// a person sends WM_HSCROLL / WM_VSCROLL with the scroll code (and for the
// thumb codes the thumb's position), and the owner's handler sets the new
// position, as the system's dialogs do with them.

#include <string>
#include <vector>

#include "platform/ui/export.h"
#include "platform/ui/wnd.h"

namespace ui {

inline constexpr char kSpinClass[] = "msctls_updown32";
inline constexpr char kSliderClass[] = "msctls_trackbar32";
inline constexpr char kScrollBarClass[] = "ScrollBar";
inline constexpr char kProgressClass[] = "msctls_progress32";

class KVX_UI_API CSpinButtonCtrl : public CWnd {
public:
    void SetBuddy(CWnd* buddy) { buddy_ = buddy ? buddy->GetSafeHwnd() : 0; }
    CWnd* GetBuddy() const { return CWnd::FromHandle(buddy_); }
    // The range may run backwards (lower > upper): then up decreases.
    void SetRange(int lower, int upper) { lower_ = lower; upper_ = upper; }
    void GetRange(int& lower, int& upper) const { lower = lower_; upper = upper_; }
    // Clamped to the range; the buddy shows it when UDS_SETBUDDYINT is set.
    int SetPos(int pos);
    int GetPos() const { return pos_; }

    // An arrow click (+1 up, -1 down, or more for held keys): UDN_DELTAPOS
    // goes to the parent, which may refuse the change with a non-zero
    // answer; otherwise the position moves (wrapping with UDS_WRAP) and
    // WM_VSCROLL (SB_THUMBPOSITION) follows. False when disabled.
    bool Step(int delta);

protected:
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND buddy_ = 0;
    int lower_ = 100;  // the system's default range runs from 100 down to 0
    int upper_ = 0;
    int pos_ = 0;
};

// What slider and scroll bar share: range, position, page and line sizes.
class KVX_UI_API CRangeCtrl : public CWnd {
public:
    void SetRange(int minimum, int maximum);
    void GetRange(int& minimum, int& maximum) const { minimum = min_; maximum = max_; }
    int GetRangeMin() const { return min_; }
    int GetRangeMax() const { return max_; }
    // Held within the range.
    void SetPos(int pos);
    int GetPos() const { return pos_; }
    void SetPageSize(int size) { page_ = size; }
    int GetPageSize() const { return page_; }
    void SetLineSize(int size) { line_ = size; }
    int GetLineSize() const { return line_; }
    bool IsVertical() const;

    // A person's action: the scroll code and, for the thumb codes, the
    // thumb's position go to the parent. False when disabled.
    bool Scroll(int code, int thumbPos = 0);

private:
    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    int page_ = 20;
    int line_ = 1;
};

class KVX_UI_API CSliderCtrl : public CRangeCtrl {
public:
    // The thumb's length along the channel, in pixels.
    static constexpr int kThumbLength = 11;

    // Counts only with TBS_AUTOTICKS.
    void SetTicFreq(int frequency) { ticFrequency_ = frequency; }
    int GetTicFreq() const { return ticFrequency_; }
    void SetSelection(int start, int end) { selStart_ = start; selEnd_ = end; }
    void GetSelection(int& start, int& end) const { start = selStart_; end = selEnd_; }

    // The positions that carry a tick: every tic frequency from the
    // minimum with TBS_AUTOTICKS, else the two ends; the maximum always.
    // None with TBS_NOTICKS, for an empty range, or when ticks would stand
    // closer than two pixels along the channel.
    std::vector<int> TickPositions() const;
    // The channel's length in pixels: where the thumb's middle can go.
    int ChannelLength() const;
    // Which sides carry the ticks: below (right of) the channel unless
    // TBS_TOP (TBS_LEFT), both with TBS_BOTH.
    bool TicksBefore() const;
    bool TicksAfter() const;

private:
    int ticFrequency_ = 1;
    int selStart_ = 0;
    int selEnd_ = 0;
};

class KVX_UI_API CScrollBar : public CRangeCtrl {
public:
    // No page until the owner sets one, as the system's scroll bar: its
    // thumb then has a fixed size and stands at the position.
    CScrollBar() { SetPageSize(0); }
    void SetScrollRange(int minimum, int maximum) { SetRange(minimum, maximum); }
    void SetScrollPos(int pos) { SetPos(pos); }
    int GetScrollPos() const { return GetPos(); }
};

class KVX_UI_API CProgressCtrl : public CWnd {
public:
    void SetRange(int lower, int upper) { lower_ = lower; upper_ = upper; SetPos(pos_); }
    void GetRange(int& lower, int& upper) const { lower = lower_; upper = upper_; }
    // Held within the range; the previous position.
    int SetPos(int pos);
    int GetPos() const { return pos_; }
    // Moves by the step (10 by default), wrapping to the start past the end
    // as the system's bar does; the previous position.
    int StepIt();
    void SetStep(int step) { step_ = step; }

private:
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
    int step_ = 10;
};

}  // namespace ui
