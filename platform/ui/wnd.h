#pragma once
// CWnd: the layer's window object over a platform window (platform/windows.h).
// The platform registry keeps the handle, text, rectangle, style, enabled and
// visible state; the object adds what controls and dialogs need: the
// extended style, font and icon, focus, notifications to the parent, and
// timers whose ticks come to OnTimer.
//
// Programmatic changes (SetWindowText, SetCheck, SetCurSel ...) send no
// notifications; what a person does through the driver (platform/ui/driver.h)
// does, as with the system's controls.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/export.h"
#include "platform/ui/logfont.h"
#include "platform/ui/uidefs.h"

namespace ui {

class KVX_UI_API CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Creates the platform window owned by the calling thread; false when
    // it exists already or the parent is given but has no window.
    bool CreateWnd(const std::string& className, const std::string& text, std::uint32_t style,
                   const Rect& rect, CWnd* parent, int id);
    // Destroys the window and its children; the object stays.
    bool DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    bool HasWindow() const;
    // The object of a window of the layer, or null.
    static CWnd* FromHandle(HWND window);

    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    // The child control with that id, or null.
    CWnd* GetDlgItem(int id) const;
    std::string GetClassName() const;

    virtual void SetWindowText(const std::string& text);
    virtual std::string GetWindowText() const;
    void EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    // True when the window and its ancestors are visible.
    bool IsWindowVisible() const;
    std::uint32_t GetStyle() const;
    void ModifyStyle(std::uint32_t remove, std::uint32_t add);
    std::uint32_t GetExStyle() const { return exStyle_; }
    void ModifyStyleEx(std::uint32_t remove, std::uint32_t add) { exStyle_ = (exStyle_ & ~remove) | add; }
    Rect GetWindowRect() const;
    void MoveWindow(const Rect& rect);

    void SetFont(const LOGFONT& font) { font_ = font; hasFont_ = true; }
    // The window's font, or the dialog font when none was set.
    LOGFONT GetFont() const;
    void SetIcon(int iconId) { iconId_ = iconId; }
    int GetIcon() const { return iconId_; }

    // Focus is per thread, as the system's: the focused window gets
    // WM_SETFOCUS and its predecessor WM_KILLFOCUS, and controls tell their
    // parent (EN_SETFOCUS / EN_KILLFOCUS and the like).
    void SetFocus();
    static CWnd* GetFocus();

    LRESULT SendMessage(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Timers of the platform clock; each tick calls OnTimer on the owner
    // thread.
    bool SetTimer(std::uintptr_t id, unsigned elapseMs);
    bool KillTimer(std::uintptr_t id);

    // Sends a WM_COMMAND notification with this control's id to the parent.
    void NotifyParent(int code);
    // Sends a WM_NOTIFY record (its header filled here) to the parent; the
    // parent's answer.
    LRESULT NotifyParent(NMHDR& header, int code);

protected:
    // The window's messages; the default answers 0.
    virtual LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(std::uintptr_t id);
    virtual void OnDestroy();
    // The WM_COMMAND code a control sends its parent when it gets (true) or
    // loses the focus; -1 for none.
    virtual int FocusNotification(bool gained) const;

    HWND m_hWnd = 0;

private:
    LRESULT Dispatch(unsigned message, WPARAM wParam, LPARAM lParam);

    std::uint32_t exStyle_ = 0;
    LOGFONT font_;
    bool hasFont_ = false;
    int iconId_ = 0;
};

// The pointer position a driver's click leaves, in the client coordinates
// of the control clicked (the layer's windows share one coordinate space
// with the screen, so ScreenToClient changes nothing).
KVX_UI_API Point GetCursorPos();
KVX_UI_API void SetCursorPos(Point point);

// The font of dialogs when none was set: 8-point "MS Shell Dlg" at 96 dpi.
KVX_UI_API LOGFONT DefaultDialogFont();

}  // namespace ui
