#pragma once
// Message numbers, notification codes, styles and notification records of
// the user-interface layer, with the values the system's dialogs were
// written against, so that stored or exchanged numbers keep their meaning.

#include <cstdint>

#include "platform/threads.h"
#include "platform/windows.h"

namespace ui {

using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::Rect;
using platform::WPARAM;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

inline bool PtInRect(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Messages.
enum : unsigned {
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_CLOSE = 0x0010,
    WM_DRAWITEM = 0x002B,
    WM_NOTIFY = 0x004E,
    WM_CONTEXTMENU = 0x007B,
    // Keys: wParam the virtual-key code, the low word of lParam the repeat
    // count. A dialog answers a key-down with non-zero when it used the key.
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    UDM_SETPOS = 0x0467,
};

// Virtual-key codes of the keys the dialogs read themselves.
enum : int {
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,  // Alt
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
};

// Command identifiers of dialogs and sheets.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
    IDHELP = 9,
    AFX_IDC_TAB_CONTROL = 0x3020,
    ID_APPLY_NOW = 0x3021,
    ID_WIZBACK = 0x3023,
    ID_WIZNEXT = 0x3024,
    ID_WIZFINISH = 0x3025,
    // The etched line above a wizard's buttons.
    ID_WIZSEPARATOR = 0x3026,
};

// WM_COMMAND notification codes.
enum : int {
    BN_CLICKED = 0,
    BN_DOUBLECLICKED = 5,
    BN_SETFOCUS = 6,
    BN_KILLFOCUS = 7,
    EN_SETFOCUS = 0x0100,
    EN_KILLFOCUS = 0x0200,
    EN_CHANGE = 0x0300,
    EN_MAXTEXT = 0x0501,
    CBN_SELCHANGE = 1,
    CBN_DBLCLK = 2,
    CBN_SETFOCUS = 3,
    CBN_KILLFOCUS = 4,
    CBN_EDITCHANGE = 5,
    CBN_DROPDOWN = 7,
    CBN_CLOSEUP = 8,
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    LBN_SETFOCUS = 4,
    LBN_KILLFOCUS = 5,
};

// WM_NOTIFY codes.
enum : int {
    NM_CLICK = -2,
    NM_DBLCLK = -3,
    NM_RCLICK = -5,
    NM_SETFOCUS = -7,
    NM_KILLFOCUS = -8,
    LVN_ITEMCHANGING = -100,
    LVN_ITEMCHANGED = -101,
    LVN_COLUMNCLICK = -108,
    TVN_SELCHANGING = -401,
    TVN_SELCHANGED = -402,
    TVN_ITEMEXPANDING = -405,
    TVN_ITEMEXPANDED = -406,
    TVN_BEGINLABELEDIT = -410,
    TVN_ENDLABELEDIT = -411,
    TCN_SELCHANGE = -551,
    TCN_SELCHANGING = -552,
    UDN_DELTAPOS = -722,
};

// Scroll codes of WM_HSCROLL / WM_VSCROLL (the same for sliders).
enum : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// Window styles beyond those of platform/windows.h.
enum : std::uint32_t {
    WS_TABSTOP = 0x00010000u,
    WS_GROUP = 0x00020000u,
    WS_VSCROLL = 0x00200000u,
    WS_HSCROLL = 0x00100000u,
    WS_BORDER = 0x00800000u,
    WS_POPUP = 0x80000000u,
    WS_CAPTION = 0x00C00000u,
    // Buttons (the low four bits are the kind).
    BS_PUSHBUTTON = 0x0,
    BS_DEFPUSHBUTTON = 0x1,
    BS_CHECKBOX = 0x2,
    BS_AUTOCHECKBOX = 0x3,
    BS_RADIOBUTTON = 0x4,
    BS_3STATE = 0x5,
    BS_AUTO3STATE = 0x6,
    BS_GROUPBOX = 0x7,
    BS_AUTORADIOBUTTON = 0x9,
    BS_OWNERDRAW = 0xB,
    BS_TYPEMASK = 0xF,
    BS_ICON = 0x40,
    BS_BITMAP = 0x80,
    BS_LEFT = 0x100,
    BS_RIGHT = 0x200,
    BS_CENTER = 0x300,
    BS_TOP = 0x400,
    BS_BOTTOM = 0x800,
    BS_VCENTER = 0xC00,
    BS_MULTILINE = 0x2000,
    // Edits.
    ES_CENTER = 0x1,
    ES_RIGHT = 0x2,
    ES_MULTILINE = 0x4,
    ES_PASSWORD = 0x20,
    ES_AUTOHSCROLL = 0x80,
    ES_READONLY = 0x800,
    ES_NUMBER = 0x2000,
    // Statics.
    SS_LEFT = 0x0,
    SS_CENTER = 0x1,
    SS_RIGHT = 0x2,
    SS_ICON = 0x3,
    SS_SIMPLE = 0xB,
    SS_LEFTNOWORDWRAP = 0xC,
    SS_BITMAP = 0xE,
    // A horizontal etched line along the control's top.
    SS_ETCHEDHORZ = 0x10,
    SS_TYPEMASK = 0x1F,
    SS_CENTERIMAGE = 0x200,
    // A sunken edge around the text.
    SS_SUNKEN = 0x1000,
    // Combo boxes.
    CBS_SIMPLE = 0x1,
    CBS_DROPDOWN = 0x2,
    CBS_DROPDOWNLIST = 0x3,
    CBS_OWNERDRAWFIXED = 0x10,
    CBS_OWNERDRAWVARIABLE = 0x20,
    CBS_SORT = 0x100,
    CBS_HASSTRINGS = 0x200,
    // List boxes.
    LBS_SORT = 0x2,
    LBS_MULTIPLESEL = 0x8,
    LBS_EXTENDEDSEL = 0x800,
    // Spin buttons.
    UDS_WRAP = 0x1,
    UDS_SETBUDDYINT = 0x2,
    UDS_ALIGNRIGHT = 0x4,
    UDS_AUTOBUDDY = 0x10,
    UDS_ARROWKEYS = 0x20,
    UDS_HORZ = 0x40,
    UDS_NOTHOUSANDS = 0x80,
    // Sliders and scroll bars.
    TBS_AUTOTICKS = 0x1,
    TBS_VERT = 0x2,
    TBS_TOP = 0x4,
    TBS_LEFT = 0x4,
    TBS_BOTH = 0x8,
    TBS_NOTICKS = 0x10,
    SBS_VERT = 0x1,
    // Progress bars.
    PBS_VERTICAL = 0x4,
    // Tab controls.
    TCS_MULTILINE = 0x200,
    // Tree controls.
    TVS_HASBUTTONS = 0x1,
    TVS_HASLINES = 0x2,
    TVS_LINESATROOT = 0x4,
    TVS_EDITLABELS = 0x8,
    TVS_SHOWSELALWAYS = 0x20,
    // List views.
    LVS_REPORT = 0x1,
    LVS_SINGLESEL = 0x4,
    LVS_SHOWSELALWAYS = 0x8,
    LVS_SORTASCENDING = 0x10,
    LVS_SORTDESCENDING = 0x20,
    LVS_NOCOLUMNHEADER = 0x4000,
    // Extended styles of the layer's windows.
    WS_EX_TOPMOST = 0x8,
    WS_EX_CLIENTEDGE = 0x200,
    // Extended styles of list views.
    LVS_EX_CHECKBOXES = 0x4,
    LVS_EX_FULLROWSELECT = 0x20,
};

// Check states of buttons.
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };

// Results of list and combo operations.
enum : int { CB_ERR = -1, LB_ERR = -1 };

// The header of every WM_NOTIFY record.
struct NMHDR {
    HWND hwndFrom = 0;
    int idFrom = 0;
    int code = 0;
};

struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};

// An item event of a tree or list view (click, double click, right click).
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    Point ptAction;
};

// Stand-in for the drawing layer's window-class names of the controls.
inline constexpr char kDialogClass[] = "#32770";

}  // namespace ui
