/*
 * Runs dialogs from creation to result and routes their messages to registered handlers.
 * Declarations collected beforehand become windows in CreateDialogWindow, which DoModal and Create
 * share; OnInitDialog then fills the controls through the data exchange. From there input arrives
 * in WindowProc, where a handler registered for an id and code comes before the built-in OnOK and
 * OnCancel. Those finish in EndDialog, which only records the result and the ended flag; DoModal
 * tests that flag after each stage and destroys the window itself. Declarations and handlers
 * outlive the window, so one object can be run repeatedly.
 */
#include "platform/ui/dialog.h"

#include "platform/threads.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/driver.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/waitcursor.h"

namespace ui {

namespace {

// The base units of the dialog font at 96 dpi.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

// WM_COMMAND packs two 16-bit values: wParam 0x00030005 gives code 3 and id 5. An id outside 0 to
// 65535 does not survive the packing, so a handler registered under one is never found.
int CommandCode(WPARAM wParam) { return static_cast<int>((wParam >> 16) & 0xFFFF); }
int CommandId(WPARAM wParam) { return static_cast<int>(wParam & 0xFFFF); }

}  // namespace

CDialog::CDialog(int templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

// The window goes first, while the object is still a CDialog: a virtual call made from CWnd's
// destructor could no longer reach the OnDestroy of this class.
CDialog::~CDialog()
{
    DestroyWindow();
    controls_.clear();
}

// The reference points into a vector, so set the image, visible or enabled fields through it
// before the next Declare, which may move the elements. A control declared after the window was
// created appears only in the next window.
ControlDecl& CDialog::Declare(ControlKind kind, int id, const std::string& text, Rect rect, std::uint32_t style)
{
    ControlDecl decl;
    decl.kind = kind;
    decl.id = id;
    decl.text = text;
    decl.rect = rect;
    decl.style = style;
    declarations_.push_back(decl);
    return declarations_.back();
}

Rect CDialog::MapDialogRect(const Rect& r)
{
    // A horizontal unit is 6/4 pixel and a vertical one 13/8, so the default size of 200 by 120
    // units becomes 300 by 195 pixels.
    return {MulDiv(r.left, kBaseX, 4), MulDiv(r.top, kBaseY, 8), MulDiv(r.right, kBaseX, 4),
            MulDiv(r.bottom, kBaseY, 8)};
}

CWnd* CDialog::AddControl(const ControlDecl& d)
{
    std::unique_ptr<CWnd> control;
    const char* className = kStaticClass;
    std::uint32_t style = d.style | platform::WS_CHILD;
    switch (d.kind) {
    case ControlKind::Edit: control = std::make_unique<CEdit>(); className = kEditClass; break;
    case ControlKind::Static: control = std::make_unique<CStatic>(); break;
    case ControlKind::Picture: {
        auto picture = std::make_unique<CStatic>();
        picture->SetBitmap(d.image);
        control = std::move(picture);
        // A bitmap, unless the declaration asks for an icon.
        if ((style & SS_TYPEMASK) != SS_ICON) style = (style & ~SS_TYPEMASK) | SS_BITMAP;
        break;
    }
    case ControlKind::GroupBox: control = std::make_unique<CButton>(); className = kButtonClass; style |= BS_GROUPBOX; break;
    case ControlKind::PushButton: control = std::make_unique<CButton>(); className = kButtonClass; break;
    case ControlKind::DefPushButton:
        control = std::make_unique<CButton>();
        className = kButtonClass;
        style |= BS_DEFPUSHBUTTON;
        break;
    case ControlKind::CheckBox:
        control = std::make_unique<CButton>();
        className = kButtonClass;
        // The automatic type is filled in only when the declaration names no button type; a type
        // given there is kept.
        if ((style & BS_TYPEMASK) == 0) style |= BS_AUTOCHECKBOX;
        break;
    case ControlKind::RadioButton:
        control = std::make_unique<CButton>();
        className = kButtonClass;
        if ((style & BS_TYPEMASK) == 0) style |= BS_AUTORADIOBUTTON;
        break;
    case ControlKind::OwnerDrawButton:
        control = std::make_unique<CButton>();
        className = kButtonClass;
        // The button type is a number held in the low bits, not a set of flags, so the old one is
        // cleared before the new one is put in.
        style = (style & ~BS_TYPEMASK) | BS_OWNERDRAW;
        break;
    case ControlKind::ComboBox:
        control = std::make_unique<CComboBox>();
        className = kComboBoxClass;
        if ((style & 0x3) == 0) style |= CBS_DROPDOWN;
        break;
    case ControlKind::ListBox: control = std::make_unique<CListBox>(); className = kListBoxClass; break;
    case ControlKind::Spin: control = std::make_unique<CSpinButtonCtrl>(); className = kSpinClass; break;
    case ControlKind::Slider: control = std::make_unique<CSliderCtrl>(); className = kSliderClass; break;
    case ControlKind::ScrollBar: control = std::make_unique<CScrollBar>(); className = kScrollBarClass; break;
    case ControlKind::Progress: control = std::make_unique<CProgressCtrl>(); className = kProgressClass; break;
    case ControlKind::Tab: control = std::make_unique<CTabCtrl>(); className = kTabClass; break;
    case ControlKind::Tree: control = std::make_unique<CTreeCtrl>(); className = kTreeClass; break;
    case ControlKind::ListView: control = std::make_unique<CListCtrl>(); className = kListViewClass; break;
    }
    if (d.visible) style |= platform::WS_VISIBLE;
    if (!d.enabled) style |= platform::WS_DISABLED;
    // On failure the control object is freed on return and nothing is added to controls_.
    if (!control->CreateWnd(className, d.text, style, MapDialogRect(d.rect), this, d.id)) return nullptr;
    if (d.kind == ControlKind::Picture) NoteMissingPicture(d.image, (style & SS_TYPEMASK) == SS_ICON);
    // The dialog owns the control from here on. The returned pointer stays valid while the vector
    // grows, because only the owning pointers move.
    controls_.push_back(std::move(control));
    return controls_.back().get();
}

void CDialog::CreateControls()
{
    // A control that cannot be created is left out and the remaining ones are still made.
    for (const ControlDecl& decl : declarations_) AddControl(decl);
}

bool CDialog::CreateDialogWindow(CWnd* parent, bool child, bool modal)
{
    if (HasWindow()) return false;
    // Control objects left from an earlier window are dropped here, so pointers to them must not
    // be kept from one run to the next.
    controls_.clear();
    modal_ = modal;
    // Reset before OnInitDialog runs, so that an EndDialog called from there is still seen by
    // DoModal.
    ended_ = false;
    result_ = 0;
    std::uint32_t style = child ? platform::WS_CHILD : (WS_POPUP | WS_CAPTION);
    const std::string windowClass = windowClass_.empty() ? std::string(kDialogClass) : windowClass_;
    if (!CreateWnd(windowClass, caption_, style, MapDialogRect(size_), parent, child ? templateId_ : 0)) return false;
    CreateControls();
    if (!child) detail::RegisterOpenDialog(this);
    if (!child) ShowWindow(true);
    // An override that returns false keeps the focus it has set itself.
    if (OnInitDialog()) {
        // The first enabled, visible tab stop (or control) takes the focus;
        // an edit's text is selected, as the dialog manager selects it, so
        // that typing replaces it and no caret sits on its first letter.
        for (HWND handle : platform::GetChildren(m_hWnd)) {
            CWnd* control = CWnd::FromHandle(handle);
            if (control && control->IsWindowEnabled() && control->IsWindowVisible() &&
                (control->GetStyle() & WS_TABSTOP)) {
                GotoDlgCtrl(control);
                break;
            }
        }
    }
    // OnInitDialog may have destroyed the window already, hence the second look at HasWindow.
    if (!child && !modal && HasWindow()) detail::ModelessOpened(this);
    return true;
}

// Returns -1 when the window cannot be created, which includes a call while this object already
// has one. If OnInitDialog ends the dialog, the driver is never run.
int CDialog::DoModal()
{
    CWnd* parent = parent_ && parent_->HasWindow() ? parent_ : nullptr;
    if (!CreateDialogWindow(parent, false, true)) return -1;
    if (!ended_) {
        // The person works in the dialog with the ordinary cursor.
        detail::TakeWaitCursor();
        RunModalDriver(*this);
    }
    if (!ended_) platform::PumpMessages();
    // A person who walks away: Escape, and if the dialog refuses, it is
    // closed all the same.
    if (!ended_) PressCancel();
    if (!ended_) EndDialog(IDCANCEL);
    // Taken before the window is destroyed, so nothing that runs during destruction can alter the
    // returned value.
    const int result = result_;
    DestroyWindow();
    return result;
}

bool CDialog::Create(CWnd* parent)
{
    // A parent given here replaces the stored one for later runs too; null keeps the stored one. A
    // parent without a window counts as none.
    if (parent) parent_ = parent;
    return CreateDialogWindow(parent_ && parent_->HasWindow() ? parent_ : nullptr, false, false);
}

// A modal window stays in place until DoModal destroys it, so its controls can still be read after
// this call. A hidden modeless dialog still has its window, and Create refuses until that is
// destroyed.
void CDialog::EndDialog(int result)
{
    result_ = result;
    ended_ = true;
    if (!modal_ && HasWindow()) ShowWindow(false);
}

void CDialog::OnDestroy()
{
    // Unregistering stands first in the condition because it must happen for modal dialogs as
    // well.
    if (detail::UnregisterOpenDialog(this) && !modal_) detail::ModelessClosed(this);
}

// An override that does not call this one must load the controls itself, with UpdateData(false).
bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    // A refused value keeps the dialog open, with the focus on the field at fault.
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

// Nothing is read from the controls. An override may decline to end the dialog, but DoModal then
// ends it with IDCANCEL anyway.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::UpdateData(bool saveAndValidate)
{
    // Each call gets a fresh exchange, so an earlier refusal does not carry over.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.Failed();
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

std::string CDialog::GetDlgItemText(int id) const
{
    CWnd* c = GetDlgItem(id);
    return c ? c->GetWindowText() : std::string();
}

void CDialog::CheckDlgButton(int id, int check)
{
    if (auto* b = Control<CButton>(id)) b->SetCheck(check);
}

int CDialog::IsDlgButtonChecked(int id) const
{
    auto* b = Control<CButton>(id);
    return b ? b->GetCheck() : 0;
}

void CDialog::CheckRadioButton(int first, int last, int id)
{
    // With first 10, last 12 and id 11, buttons 10 and 12 are cleared and 11 is checked. Ids in
    // the range that are not buttons are skipped, and an id outside it leaves the whole range
    // cleared.
    for (int i = first; i <= last; ++i) CheckDlgButton(i, i == id ? BST_CHECKED : BST_UNCHECKED);
}

int CDialog::GetCheckedRadioButton(int first, int last) const
{
    for (int i = first; i <= last; ++i)
        if (IsDlgButtonChecked(i) == BST_CHECKED) return i;
    return 0;
}

void CDialog::EnableDlgItem(int id, bool enable)
{
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(enable);
}

void CDialog::ShowDlgItem(int id, bool show)
{
    if (CWnd* c = GetDlgItem(id)) c->ShowWindow(show);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (!control) return;
    control->SetFocus();
    if (auto* edit = dynamic_cast<CEdit*>(control)) edit->SetSel(0, -1);
}

bool CDialog::PressDefaultButton()
{
    if (!HasWindow()) return false;
    CButton* target = nullptr;
    for (HWND handle : platform::GetChildren(m_hWnd)) {
        auto* button = dynamic_cast<CButton*>(CWnd::FromHandle(handle));
        if (button && button->Kind() == BS_DEFPUSHBUTTON && button->IsWindowVisible()) {
            target = button;
            break;
        }
    }
    // Reached when no visible default button exists. A disabled default button is not passed over
    // in favour of IDOK: it is the target, and its Click decides the answer.
    if (!target) target = Control<CButton>(IDOK);
    if (target) return target->Click();
    // A dialog without buttons still takes Enter as OK.
    SendMessage(WM_COMMAND, IDOK, 0);
    return true;
}

void CDialog::PressCancel()
{
    if (!HasWindow()) return;
    // Sent straight to the dialog, not through a button, so it works without a Cancel button.
    // WM_CLOSE takes the same path.
    SendMessage(WM_COMMAND, IDCANCEL, 0);
}

// Registering the same id and code again replaces the earlier handler.
void CDialog::OnCommand(int id, int code, CommandHandler handler) { commands_[{id, code}] = std::move(handler); }

void CDialog::OnCommandRange(int first, int last, int code, std::function<void(int id)> handler)
{
    for (int id = first; id <= last; ++id) commands_[{id, code}] = [handler, id] { handler(id); };
}

void CDialog::OnNotify(int id, int code, NotifyHandler handler) { notifies_[{id, code}] = std::move(handler); }

LRESULT CDialog::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const int id = CommandId(wParam);
        const int code = CommandCode(wParam);
        auto it = commands_.find({id, code});
        // A handler registered for IDOK or IDCANCEL with BN_CLICKED replaces OnOK or OnCancel; it
        // must call EndDialog itself if the dialog is to close.
        if (it != commands_.end()) {
            // Copied: the handler may replace the map's entries.
            CommandHandler handler = it->second;
            handler();
            return 0;
        }
        if (code == BN_CLICKED && id == IDOK) OnOK();
        if (code == BN_CLICKED && id == IDCANCEL) OnCancel();
        return 0;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header) return 0;
        auto it = notifies_.find({header->idFrom, header->code});
        if (it == notifies_.end()) return 0;
        NotifyHandler handler = it->second;
        return handler(*header);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (scroll_) {
            ScrollHandler handler = scroll_;
            // The low word is the scroll code and the high word the position, which therefore
            // arrives as 0 to 65535.
            handler(static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF),
                    CWnd::FromHandle(static_cast<HWND>(lParam)));
        }
        return 0;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (!item) return 0;
        auto it = draw_.find(item->CtlID);
        if (it == draw_.end()) return 0;
        it->second(*item);
        return 1;
    }
    case WM_CLOSE: PressCancel(); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

bool CDialog::ChooseMenuCommand(int id)
{
    if (!menu_ || !HasWindow() || !IsWindowEnabled()) return false;
    const unsigned state = menu_->GetMenuState(id, MF_BYCOMMAND);
    // Unknown ids, greyed or disabled items and sub-menus cannot be picked.
    if (state == static_cast<unsigned>(-1) || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP))) return false;
    // The high word stays 0, so the command reaches a handler registered with code 0. True means
    // that it was sent, even if no handler took it.
    SendMessage(WM_COMMAND, static_cast<WPARAM>(id) & 0xFFFF, 0);
    return true;
}

bool IsDialogMessage(HWND dialog, const platform::Message& message)
{
    if (!dialog || !platform::IsWindow(dialog) || !platform::IsWindowVisible(dialog)) return false;
    bool ours = false;
    // Climbs from the message's window through its parents, so windows nested inside a control
    // count too; a message without a window is never the dialog's.
    for (HWND w = message.window; w && !ours; w = platform::GetParent(w)) ours = w == dialog;
    if (!ours) return false;
    if (message.message == WM_KEYDOWN || message.message == WM_KEYUP)
        platform::SendMessage(message.window, message.message, message.wParam, message.lParam);
    return true;
}

}  // namespace ui
