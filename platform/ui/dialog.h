#pragma once
// CDialog: a dialog whose controls are declared in code, under the ids the
// rest of the system uses, with rectangles in dialog units.
//
// DoModal creates the window and the controls, runs OnInitDialog and then
// hands the dialog to the installed modal driver (platform/ui/driver.h),
// which acts as the person at the dialog. When the driver returns and the
// dialog has not ended, posted messages are pumped once; a dialog still open
// then is cancelled as by Escape (OnCancel), so nothing ever waits. Modal
// dialogs nest: a driver's click that opens another dialog runs that one's
// driver turn inside.
//
// Create makes a modeless dialog; it stays until DestroyWindow.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/drawcontext.h"
#include "platform/ui/export.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"

namespace ui {

class CDataExchange;

enum class ControlKind {
    Edit,
    Static,
    Picture,  // a static showing an image (SS_BITMAP)
    GroupBox,
    PushButton,
    DefPushButton,
    CheckBox,      // automatic check box
    RadioButton,   // automatic radio button; WS_GROUP starts a group
    OwnerDrawButton,
    ComboBox,      // CBS_DROPDOWN unless the style says otherwise
    ListBox,
    Spin,
    Slider,
    ScrollBar,
    Progress,
    Tab,
    Tree,
    ListView,
};

struct ControlDecl {
    ControlKind kind = ControlKind::Static;
    int id = 0;
    std::string text;
    Rect rect;  // dialog units
    std::uint32_t style = 0;
    bool visible = true;
    bool enabled = true;
    int image = 0;  // picture statics: the image resource id
};

class KVX_UI_API CDialog : public CWnd {
public:
    // templateId names the dialog (its resource id in the system).
    explicit CDialog(int templateId = 0, CWnd* parent = nullptr);
    ~CDialog() override;

    int TemplateId() const { return templateId_; }
    void SetParentWnd(CWnd* parent) { parent_ = parent; }

    // ---- Declaration (before the window exists) ----
    void SetCaption(const std::string& caption) { caption_ = caption; }
    const std::string& Caption() const { return caption_; }
    // The size in dialog units.
    void SetSize(int width, int height) { size_ = {0, 0, width, height}; }
    // A window class name other than the dialog class, for drivers that
    // look dialogs up by class.
    void SetWindowClass(const std::string& name) { windowClass_ = name; }
    const std::string& WindowClass() const { return windowClass_; }
    ControlDecl& Declare(ControlKind kind, int id, const std::string& text, Rect rect, std::uint32_t style = 0);
    const std::vector<ControlDecl>& Declarations() const { return declarations_; }
    // The window's menu bar: a menu of sub-menus (MF_POPUP), shown above
    // the controls on the desktop. Its commands come as WM_COMMAND with
    // code 0, as a button's click does.
    void SetMenu(const CMenu& bar) { menu_ = std::make_unique<CMenu>(bar); }
    // Null without a menu bar.
    const CMenu* GetMenu() const { return menu_.get(); }
    // A person picks the command from the menu bar; false when the window
    // is not there or disabled, or the bar has no enabled item with that id.
    bool ChooseMenuCommand(int id);

    // Dialog units to pixels with the dialog font's base units (6 by 13 at
    // 96 dpi).
    static Rect MapDialogRect(const Rect& rect);

    // ---- Running ----
    virtual int DoModal();
    // A modeless dialog; false when the window exists already.
    bool Create(CWnd* parent = nullptr);
    // Ends a modal dialog with the result; hides a modeless one (its owner
    // destroys it).
    void EndDialog(int result);
    bool IsModal() const { return modal_; }
    bool HasEnded() const { return ended_; }
    int Result() const { return result_; }

    // ---- Data exchange ----
    // False when a value was refused (the message has been shown and the
    // field has the focus).
    bool UpdateData(bool saveAndValidate = true);
    virtual void DoDataExchange(CDataExchange* dx);

    // ---- Controls ----
    template <typename T>
    T* Control(int id) const
    {
        return dynamic_cast<T*>(GetDlgItem(id));
    }
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    // Checks id and clears the other radio buttons from first to last.
    void CheckRadioButton(int first, int last, int id);
    // The checked id from first to last, 0 when none.
    int GetCheckedRadioButton(int first, int last) const;
    // Enables or shows a control, if present.
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);
    // Gives a control the focus (and selects an edit's text).
    void GotoDlgCtrl(CWnd* control);

    // Enter: the default push button (BS_DEFPUSHBUTTON), else IDOK, is
    // clicked when it is there and enabled.
    bool PressDefaultButton();
    // Escape: IDCANCEL.
    void PressCancel();

    // ---- Handlers (the dialog's message map; usually registered by the
    // constructor, they stay for every window the object makes) ----
    using CommandHandler = std::function<void()>;
    using NotifyHandler = std::function<LRESULT(NMHDR&)>;
    using ScrollHandler = std::function<void(int code, int pos, CWnd* control)>;
    using DrawHandler = std::function<void(DRAWITEMSTRUCT&)>;
    // WM_COMMAND with that id and notification code.
    void OnCommand(int id, int code, CommandHandler handler);
    // The same handler for every id from first to last.
    void OnCommandRange(int first, int last, int code, std::function<void(int id)> handler);
    void OnNotify(int id, int code, NotifyHandler handler);
    // WM_HSCROLL and WM_VSCROLL of any control.
    void OnScroll(ScrollHandler handler) { scroll_ = std::move(handler); }
    // WM_DRAWITEM of that control.
    void OnDrawItem(int id, DrawHandler handler) { draw_[id] = std::move(handler); }

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Creates the window's controls; the default makes the declared ones.
    virtual void CreateControls();
    // Creates the dialog's window and controls and runs OnInitDialog.
    bool CreateDialogWindow(CWnd* parent, bool child, bool modal);
    // Makes one control from its declaration; null for an unknown kind.
    CWnd* AddControl(const ControlDecl& decl);

    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    int templateId_;
    CWnd* parent_;
    std::string caption_;
    std::string windowClass_;
    Rect size_{0, 0, 200, 120};
    std::vector<ControlDecl> declarations_;
    std::unique_ptr<CMenu> menu_;
    std::vector<std::unique_ptr<CWnd>> controls_;
    std::map<std::pair<int, int>, CommandHandler> commands_;
    std::map<std::pair<int, int>, NotifyHandler> notifies_;
    ScrollHandler scroll_;
    std::map<int, DrawHandler> draw_;
    bool modal_ = false;
    bool ended_ = false;
    int result_ = 0;
};

// The window system's dialog-message test: true when the message is for the
// visible dialog's window or one of its controls. A key message taken is
// handed to the window it is for (the dialog's own keys, or the control's).
KVX_UI_API bool IsDialogMessage(HWND dialog, const platform::Message& message);

}  // namespace ui
