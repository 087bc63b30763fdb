#pragma once
// A scripted person for tests (and demonstrations): it installs itself as
// the modal driver, the message host, the chooser host and the platform's
// UI host, and restores the previous ones when destroyed.
//
// Modal dialogs are answered by handlers queued per caption, in order; a
// dialog with no handler waiting is left alone (and so cancelled). Message
// boxes, file, colour, font and print dialogs, folder browsers and popup
// menus take the queued answers in order, and the style's default button
// or a cancel when none is queued. Everything shown is recorded, the busy
// cursor too. Handlers
// and answers may be queued from any thread.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "platform/testhosts.h"
#include "platform/uihost.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/driver.h"
#include "platform/ui/export.h"

namespace ui {

// A change of the busy cursor and the captions of the dialogs open then
// (newest first).
struct WaitCursorChange {
    bool busy = false;
    std::vector<std::string> openDialogs;
};

class KVX_UI_API ScriptedUi : public platform::MessageHost, public ChooserHost, public platform::UiHost {
public:
    using Handler = std::function<void(DialogDriver& driver)>;

    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // The next modal dialog with that caption (empty: any caption) is
    // handed to the handler.
    void OnModal(const std::string& caption, Handler handler);
    // Captions of the modal dialogs shown, in order, and those that found
    // no handler.
    std::vector<std::string> ModalCaptions() const;
    std::vector<std::string> UnansweredCaptions() const;

    void AnswerNextMessage(int answer);
    std::vector<platform::RecordedMessage> Messages() const;
    // The texts of the message boxes shown, in order.
    std::vector<std::string> MessageTexts() const;
    void ClearMessages();

    // Empty paths: the person cancels.
    void AnswerNextFile(std::vector<std::string> paths, int filterIndex = 1);
    std::vector<FileDialogRequest> FileRequests() const;
    // nullopt: cancel. custom, when given, replaces the custom colours.
    void AnswerNextColor(std::optional<COLORREF> colour, std::vector<COLORREF> custom = {});
    std::vector<ColorRequest> ColorRequests() const;
    void AnswerNextFont(std::optional<LOGFONT> font, COLORREF colour = 0);
    std::vector<FontRequest> FontRequests() const;
    void AnswerNextPrint(std::optional<PrintRequest> answer);
    void AnswerNextFolder(std::optional<std::string> folder);
    std::vector<platform::FolderBrowserRequest> FolderRequests() const;
    void AnswerNextMenu(int commandId);
    // The texts of the tracked menus' items, one list per menu.
    std::vector<std::vector<std::string>> Menus() const;

    // The busy cursor's changes while this person was installed, in order.
    std::vector<WaitCursorChange> WaitCursorChanges() const;

    // MessageHost, ChooserHost and UiHost.
    int Show(const char* text, const char* caption, unsigned style) override;
    bool ChooseFile(FileDialogRequest& request) override;
    bool ChooseColor(ColorRequest& request) override;
    bool ChooseFont(FontRequest& request) override;
    bool ChoosePrinter(PrintRequest& request) override;
    int TrackMenu(const CMenu& menu, Point at) override;
    bool BrowseForFolder(const platform::FolderBrowserRequest& request, std::string& chosen) override;
    void ShowWaitCursor(bool busy) override;

private:
    void Drive(CDialog& dialog);

    mutable std::mutex mutex_;
    std::deque<std::pair<std::string, Handler>> handlers_;
    std::vector<std::string> modalCaptions_;
    std::vector<std::string> unanswered_;
    std::deque<int> messageAnswers_;
    std::vector<platform::RecordedMessage> messages_;
    std::deque<std::pair<std::vector<std::string>, int>> fileAnswers_;
    std::vector<FileDialogRequest> fileRequests_;
    std::deque<std::pair<std::optional<COLORREF>, std::vector<COLORREF>>> colorAnswers_;
    std::vector<ColorRequest> colorRequests_;
    std::deque<std::pair<std::optional<LOGFONT>, COLORREF>> fontAnswers_;
    std::vector<FontRequest> fontRequests_;
    std::deque<std::optional<PrintRequest>> printAnswers_;
    std::deque<std::optional<std::string>> folderAnswers_;
    std::vector<platform::FolderBrowserRequest> folderRequests_;
    std::deque<int> menuAnswers_;
    std::vector<std::vector<std::string>> menus_;
    std::vector<WaitCursorChange> waitCursorChanges_;

    ModalDriver previousDriver_;
    platform::MessageHost* previousMessageHost_ = nullptr;
    ChooserHost* previousChooserHost_ = nullptr;
    platform::UiHost* previousUiHost_ = nullptr;
};

}  // namespace ui
