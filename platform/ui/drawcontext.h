#pragma once
// The drawing surface that owner-drawn controls and dialog pictures are
// drawn on. The layer needs only a few operations; a device context of the
// drawing layer can stand behind this interface, and RecordingDC keeps the
// calls as lines of text for tests.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/export.h"
#include "platform/ui/uidefs.h"

namespace draw {
class DeviceContext;
}

namespace ui {

// 0x00BBGGRR, as the system's colour values.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// A pixel that is not drawn (transparent).
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class KVX_UI_API DrawContext {
public:
    virtual ~DrawContext();
    virtual void FillRect(const Rect& rect, COLORREF colour) = 0;
    virtual void FrameRect(const Rect& rect, COLORREF colour) = 0;
    virtual void Line(Point from, Point to, COLORREF colour) = 0;
    virtual void TextOut(int x, int y, const std::string& text, COLORREF colour) = 0;
    // A picture filling the rectangle, row after row; CLR_NONE pixels are
    // left as they are. By default drawn as runs of filled rectangles.
    virtual void DrawPixels(const Rect& rect, const std::vector<COLORREF>& pixels);
    // The text's width in pixels; by default 6 pixels a character, about
    // the dialog font's average.
    virtual int TextWidth(const std::string& text);
    // Drawing stays inside the rectangle until the matching PopClip; nested
    // clips intersect. Contexts without clipping may ignore them.
    virtual void PushClip(const Rect&) {}
    virtual void PopClip() {}
    // The drawing layer's context behind this one, for owner-drawn controls
    // that draw more than boxes and texts (a plot preview); null when none.
    virtual draw::DeviceContext* Device() { return nullptr; }
};

// Keeps every call as one line, e.g. "fill 0 0 10 10 #ff0000" (colours as
// #rrggbb), "frame ...", "line x1 y1 x2 y2 #...", "text x y #... text",
// "pixels l t r b".
class KVX_UI_API RecordingDC : public DrawContext {
public:
    void FillRect(const Rect& rect, COLORREF colour) override;
    void FrameRect(const Rect& rect, COLORREF colour) override;
    void Line(Point from, Point to, COLORREF colour) override;
    void TextOut(int x, int y, const std::string& text, COLORREF colour) override;
    void DrawPixels(const Rect& rect, const std::vector<COLORREF>& pixels) override;
    const std::vector<std::string>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }

private:
    std::vector<std::string> calls_;
};

// Owner-draw record sent with WM_DRAWITEM (lParam: its address).
enum : int { ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4 };
enum : int { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : int { ODS_SELECTED = 1, ODS_DISABLED = 4, ODS_CHECKED = 8, ODS_FOCUS = 0x10 };

struct DRAWITEMSTRUCT {
    int CtlType = 0;
    int CtlID = 0;
    int itemID = -1;
    int itemAction = ODA_DRAWENTIRE;
    int itemState = 0;
    HWND hwndItem = 0;
    DrawContext* dc = nullptr;
    Rect rcItem;
    std::uintptr_t itemData = 0;
};

class CWnd;
class CComboBox;
// Has the combo box's parent draw item index (-1: none) in rect with the
// state given (ODS_...), as WM_DRAWITEM asks it to.
KVX_UI_API void DrawComboItem(CComboBox& combo, DrawContext& dc, int index, int state, const Rect& rect);

// Where a text goes in its rectangle.
enum class TextAlign { Left, Centre, Right };
struct TextLayout {
    TextAlign align = TextAlign::Left;
    bool wrap = false;            // words wrap at the rectangle's width
    bool centreVertically = false;
};
// The lines of a text as drawn in a rectangle of the given width: CR LF and
// LF break lines; with wrap, words move to the next line when they do not
// fit, and a word longer than a line is broken where it must.
// "&Open" shows as "Open" and "&&" as "&", as buttons and labels show them.
KVX_UI_API std::string WithoutMnemonics(const std::string& text);
KVX_UI_API std::vector<std::string> LayOutText(DrawContext& dc, const std::string& text, int width, bool wrap);
// One line of text in a control of several lines.
inline constexpr int kTextLineHeight = 13;
// The text laid out, aligned and clipped to the rectangle.
KVX_UI_API void DrawTextIn(DrawContext& dc, const Rect& rect, const std::string& text, COLORREF colour,
                           const TextLayout& layout);

// Draws a window and its children as simple boxes and texts; owner-drawn
// buttons and combo-box items are drawn by their parent (WM_DRAWITEM).
// Hidden windows are skipped. A top-level window (one without a parent, or
// a dialog another window owns) gets a title bar of kTitleHeight pixels
// with its caption above it, and a dialog with a menu bar the bar of
// kMenuBarHeight pixels between the two: everything is drawn
// NonClientHeight pixels lower than the window's rectangles say. Windows
// a window owns are pictures of their own, not part of its picture.
inline constexpr int kTitleHeight = 18;
inline constexpr int kMenuBarHeight = 19;
KVX_UI_API void PaintWindow(CWnd& window, DrawContext& dc);
// True for a window drawn with a frame of its own: no parent, or not a
// child window (WS_CHILD), as a dialog opened from another window.
KVX_UI_API bool IsTopLevelWindow(const CWnd& window);
// The height of the title and menu bars drawn above a top-level window's
// body; 0 for a child window.
KVX_UI_API int NonClientHeight(const CWnd& window);
// One control (with its children) as PaintWindow draws it, its top left
// corner at the context's origin: what a host that shows the control in a
// widget of its own draws into it.
KVX_UI_API void PaintControl(CWnd& control, DrawContext& dc);

}  // namespace ui
