/*
 * Implements the window object as a thin layer over a platform handle, with the object's address
 * kept in the platform window's user data. CreateWnd stores that address and installs a procedure
 * leading to Dispatch, which handles destruction and timer ticks itself and passes other messages
 * to the virtual WindowProc. FromHandle reads the address back, and parent, child and focus
 * lookups rest on it. Notifications travel the other way, as messages sent synchronously to the
 * parent's handle. Focus and pointer position are kept per thread, outside the objects.
 */
#include "platform/ui/wnd.h"

#include <cstring>

#include "platform/timers.h"
#include "platform/windows.h"

namespace ui {

void LOGFONT::SetFaceName(const std::string& name)
{
    // Zeroing first and copying at most one byte less than the array keeps the name terminated; a
    // longer name is cut.
    std::memset(lfFaceName, 0, sizeof lfFaceName);
    std::strncpy(lfFaceName, name.c_str(), sizeof lfFaceName - 1);
}

// Computes a * b / c in 64 bits, rounded to nearest with halves away from zero; -1 when c is 0.
// The sign is set aside so that both directions round alike: (8, 96, 72) gives (768 + 36) / 72 =
// 11, and (-8, 96, 72) gives -11.
int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = (c > 0 ? c : -c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

LOGFONT DefaultDialogFont()
{
    LOGFONT font;
    font.lfHeight = -MulDiv(8, kScreenDpi, 72);
    font.lfWeight = FW_NORMAL;
    font.SetFaceName("Arial");
    return font;
}

namespace {
thread_local HWND focusWindow = 0;
thread_local Point cursor;
}  // namespace

Point GetCursorPos() { return cursor; }
void SetCursorPos(Point point) { cursor = point; }

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (!m_hWnd) return;
    // The object is going: the window must not call back into it.
    const HWND window = m_hWnd;
    // Cleared and detached before the destroy call, so WM_DESTROY no longer reaches Dispatch and
    // OnDestroy does not run on this path. A focus handle left behind is dropped by the next
    // GetFocus.
    m_hWnd = 0;
    platform::SetWindowProc(window, {});
    platform::SetWindowUserData(window, 0);
    platform::DestroyWindow(window);
}

bool CWnd::CreateWnd(const std::string& className, const std::string& text, std::uint32_t style,
                     const Rect& rect, CWnd* parent, int id)
{
    if (HasWindow()) return false;
    if (parent && !parent->HasWindow()) return false;
    platform::WindowDesc desc;
    desc.className = className;
    desc.text = text;
    desc.style = style;
    desc.rect = rect;
    desc.parent = parent ? parent->m_hWnd : 0;
    desc.id = id;
    m_hWnd = platform::CreateWindow(desc);
    if (!m_hWnd) return false;
    platform::SetWindowUserData(m_hWnd, reinterpret_cast<std::uintptr_t>(this));
    // The procedure captures this, so the object must stay at its address while attached; the
    // destructor detaches it.
    platform::SetWindowProc(m_hWnd, [this](platform::Message& m) { return Dispatch(m.message, m.wParam, m.lParam); });
    return true;
}

bool CWnd::DestroyWindow()
{
    if (!HasWindow()) return false;
    // The handle is not reset here: Dispatch does that on WM_DESTROY.
    return platform::DestroyWindow(m_hWnd);
}

bool CWnd::HasWindow() const { return m_hWnd != 0 && platform::IsWindow(m_hWnd); }

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window) return nullptr;
    return reinterpret_cast<CWnd*>(platform::GetWindowUserData(window));
}

LRESULT CWnd::Dispatch(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == platform::WM_DESTROY) {
        // OnDestroy runs while m_hWnd is still set, so an override can still use the window.
        OnDestroy();
        if (focusWindow == m_hWnd) focusWindow = 0;
        platform::SetWindowUserData(m_hWnd, 0);
        m_hWnd = 0;
        return 0;
    }
    if (message == platform::WM_TIMER) {
        OnTimer(wParam);
        return 0;
    }
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(unsigned, WPARAM, LPARAM) { return 0; }
void CWnd::OnTimer(std::uintptr_t) {}
void CWnd::OnDestroy() {}
int CWnd::FocusNotification(bool) const { return -1; }

int CWnd::GetDlgCtrlID() const { return platform::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(platform::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(platform::GetDlgItem(m_hWnd, id)); }
std::string CWnd::GetClassName() const { return platform::GetClassName(m_hWnd); }
void CWnd::SetWindowText(const std::string& text) { platform::SetWindowText(m_hWnd, text); }
std::string CWnd::GetWindowText() const { return platform::GetWindowText(m_hWnd); }
void CWnd::EnableWindow(bool enable) { platform::EnableWindow(m_hWnd, enable); }
bool CWnd::IsWindowEnabled() const { return platform::IsWindowEnabled(m_hWnd); }
void CWnd::ShowWindow(bool show) { platform::ShowWindow(m_hWnd, show); }
bool CWnd::IsWindowVisible() const { return platform::IsWindowVisible(m_hWnd); }
std::uint32_t CWnd::GetStyle() const { return platform::GetWindowStyle(m_hWnd); }

void CWnd::ModifyStyle(std::uint32_t remove, std::uint32_t add)
{
    // Removal comes first, so a bit in both masks ends up set: style 0x3 with remove 0xF and add
    // 0x9 becomes 0x9.
    platform::SetWindowStyle(m_hWnd, (GetStyle() & ~remove) | add);
}

Rect CWnd::GetWindowRect() const
{
    Rect r;
    platform::GetWindowRect(m_hWnd, r);
    return r;
}

void CWnd::MoveWindow(const Rect& rect) { platform::SetWindowRect(m_hWnd, rect); }

LOGFONT CWnd::GetFont() const
{
    if (hasFont_) return font_;
    // Climbs the parents until one has a font of its own, so a font set on a dialog serves its
    // controls.
    if (CWnd* parent = GetParent()) return parent->GetFont();
    return DefaultDialogFont();
}

void CWnd::SetFocus()
{
    if (!HasWindow() || focusWindow == m_hWnd) return;
    CWnd* old = GetFocus();
    // Set before any message goes out, so handlers asking GetFocus already see the new window.
    focusWindow = m_hWnd;
    if (old) {
        old->SendMessage(WM_KILLFOCUS, m_hWnd);
        const int code = old->FocusNotification(false);
        if (code >= 0) old->NotifyParent(code);
    }
    if (focusWindow != m_hWnd) return;  // the loser took the focus back
    SendMessage(WM_SETFOCUS, old ? old->m_hWnd : 0);
    const int code = FocusNotification(true);
    if (code >= 0) NotifyParent(code);
}

CWnd* CWnd::GetFocus()
{
    if (focusWindow && !platform::IsWindow(focusWindow)) focusWindow = 0;
    return FromHandle(focusWindow);
}

LRESULT CWnd::SendMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    return platform::SendMessage(m_hWnd, message, wParam, lParam);
}

bool CWnd::PostMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    return platform::PostMessage(m_hWnd, message, wParam, lParam);
}

bool CWnd::SetTimer(std::uintptr_t id, unsigned elapseMs) { return platform::SetTimer(m_hWnd, id, elapseMs); }
bool CWnd::KillTimer(std::uintptr_t id) { return platform::KillTimer(m_hWnd, id); }

void CWnd::NotifyParent(int code)
{
    HWND parent = platform::GetParent(m_hWnd);
    if (!parent) return;
    // Code in the high word, id in the low: EN_CHANGE (0x0300) from control 5 gives 0x03000005.
    // The 16-bit casts keep a negative value from spilling into the other half.
    const WPARAM wParam = (static_cast<WPARAM>(static_cast<std::uint16_t>(code)) << 16) |
                          static_cast<std::uint16_t>(GetDlgCtrlID());
    platform::SendMessage(parent, WM_COMMAND, wParam, static_cast<LPARAM>(m_hWnd));
}

LRESULT CWnd::NotifyParent(NMHDR& header, int code)
{
    header.hwndFrom = m_hWnd;
    header.idFrom = GetDlgCtrlID();
    header.code = code;
    HWND parent = platform::GetParent(m_hWnd);
    if (!parent) return 0;
    // The parent gets the header's address, so a larger record must begin with its NMHDR for the
    // parent to cast back. The send is synchronous, so a record on the caller's stack lives long
    // enough and can carry changes back.
    return platform::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(header.idFrom),
                                 reinterpret_cast<LPARAM>(&header));
}

}  // namespace ui
