/*
 * Keeps positions within ranges and turns user actions into messages to the parent window. A spin
 * button moves itself and then reports, whereas Scroll only reports and leaves pos_ for the owner
 * to set. The slider part works out tick positions from the range, the style bits and the channel
 * length.
 */
#include "platform/ui/rangecontrols.h"

#include <algorithm>
#include <string>

namespace ui {

// ---- CSpinButtonCtrl ----

int CSpinButtonCtrl::SetPos(int pos)
{
    const int previous = pos_;
    // std::clamp needs ordered bounds, and lower_ may exceed upper_.
    pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
    if ((GetStyle() & UDS_SETBUDDYINT) && buddy_) platform::SetWindowText(buddy_, std::to_string(pos_));
    return previous;
}

LRESULT CSpinButtonCtrl::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == UDM_SETPOS) return SetPos(static_cast<int>(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
}

bool CSpinButtonCtrl::Step(int delta)
{
    if (!HasWindow() || !IsWindowEnabled() || delta == 0) return false;
    NMUPDOWN change;
    change.iPos = pos_;
    // In the default range of 100 down to 0, an up click at 5 becomes -1 and leads to 4.
    change.iDelta = lower_ > upper_ ? -delta : delta;
    // A refusal still returns true, because the click was handled. iDelta is read after this call,
    // so a handler may also change the step.
    if (NotifyParent(change.hdr, UDN_DELTAPOS) != 0) return true;
    const int low = std::min(lower_, upper_);
    const int high = std::max(lower_, upper_);
    long long next = static_cast<long long>(pos_) + change.iDelta;
    if (next < low || next > high) {
        // Wrapping lands on the opposite end and drops the excess: in 0 to 10, 9 + 3 gives 0.
        if (GetStyle() & UDS_WRAP)
            next = next < low ? high : low;
        else
            next = std::clamp<long long>(next, low, high);
    }
    SetPos(static_cast<int>(next));
    // The message carries just the low 16 bits of the position, so 70000 arrives as 4464; GetPos
    // has the full value.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_VSCROLL, (static_cast<WPARAM>(static_cast<std::uint16_t>(pos_)) << 16) | SB_THUMBPOSITION,
                            static_cast<LPARAM>(m_hWnd));
    return true;
}

// ---- CRangeCtrl ----

void CRangeCtrl::SetRange(int minimum, int maximum)
{
    min_ = minimum;
    // A maximum below the minimum collapses the range to the minimum, which keeps the bounds
    // ordered for SetPos.
    max_ = std::max(minimum, maximum);
    SetPos(pos_);
}

void CRangeCtrl::SetPos(int pos) { pos_ = std::clamp(pos, min_, max_); }

bool CRangeCtrl::IsVertical() const
{
    // TBS_VERT and SBS_VERT have different bits.
    return GetClassName() == kSliderClass ? (GetStyle() & TBS_VERT) != 0 : (GetStyle() & SBS_VERT) != 0;
}

bool CRangeCtrl::Scroll(int code, int thumbPos)
{
    if (!HasWindow() || !IsWindowEnabled()) return false;
    const bool thumb = code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
    const WPARAM wParam = (static_cast<WPARAM>(static_cast<std::uint16_t>(thumb ? thumbPos : 0)) << 16) |
                          static_cast<std::uint16_t>(code);
    if (CWnd* parent = GetParent())
        parent->SendMessage(IsVertical() ? WM_VSCROLL : WM_HSCROLL, wParam, static_cast<LPARAM>(m_hWnd));
    return true;
}

// ---- CProgressCtrl ----

int CProgressCtrl::SetPos(int pos)
{
    const int previous = pos_;
    pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
    return previous;
}

int CProgressCtrl::StepIt()
{
    const int previous = pos_;
    int next = pos_ + step_;
    // The excess carries over: 95 + 10 gives 5 in 0 to 100. The final clamp catches steps larger
    // than the range.
    if (next > upper_) next = lower_ + (next - upper_);
    if (next < lower_) next = upper_ - (lower_ - next);
    pos_ = std::clamp(next, std::min(lower_, upper_), std::max(lower_, upper_));
    return previous;
}

// ---- CSliderCtrl ----

int CSliderCtrl::ChannelLength() const
{
    const Rect r = GetWindowRect();
    return (IsVertical() ? r.Height() : r.Width()) - 2 * (kThumbLength / 2) - 5;
}

std::vector<int> CSliderCtrl::TickPositions() const
{
    std::vector<int> ticks;
    // Wide arithmetic keeps the difference and the loop from overflowing at the int limits.
    const long long minimum = GetRangeMin(), maximum = GetRangeMax();
    if ((GetStyle() & TBS_NOTICKS) || maximum <= minimum) return ticks;
    const long long step = (GetStyle() & TBS_AUTOTICKS) ? std::max(1, GetTicFreq()) : maximum - minimum;
    // On a channel of 100 pixels, 0 to 100 with frequency 2 gives 50 steps and passes; frequency 1
    // gives no ticks.
    if ((maximum - minimum) / step > ChannelLength() / 2) return ticks;
    for (long long pos = minimum; pos <= maximum; pos += step) ticks.push_back(static_cast<int>(pos));
    // For 0 to 10 in steps of 4, this adds 10 after 0, 4 and 8.
    if (ticks.back() != maximum) ticks.push_back(static_cast<int>(maximum));
    return ticks;
}

bool CSliderCtrl::TicksBefore() const { return (GetStyle() & (TBS_TOP | TBS_BOTH)) != 0; }

bool CSliderCtrl::TicksAfter() const { return (GetStyle() & TBS_BOTH) || !(GetStyle() & TBS_TOP); }

}  // namespace ui
