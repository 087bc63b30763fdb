/*
 * Plays back prepared answers: callers queue them at the back of a list for each kind of question,
 * and the host methods take them from the front when the platform asks. A question is normally
 * recorded before its answer is looked up, so the record also holds those that found none. One
 * non-recursive mutex guards the queues and records, so a method holding it must not call another
 * that locks. Getters hand out copies, which stay valid while other threads go on adding.
 */
#include "platform/ui/scriptedui.h"

#include <algorithm>

#include "platform/ui/menu.h"

namespace ui {

ScriptedUi::ScriptedUi()
{
    // The lambda keeps a bare pointer to this object, as the host registrations do, so the object
    // must stay at its address until the destructor has put the earlier hosts back.
    previousDriver_ = SetModalDriver([this](CDialog& dialog) { Drive(dialog); });
    previousMessageHost_ = platform::SetMessageHost(this);
    previousChooserHost_ = SetChooserHost(this);
    previousUiHost_ = platform::SetUiHost(this);
}

ScriptedUi::~ScriptedUi()
{
    // Nested instances must end in reverse order of creation. If A is made before B but destroyed
    // first, B's destructor would later reinstall pointers to the dead A.
    SetModalDriver(std::move(previousDriver_));
    platform::SetMessageHost(previousMessageHost_);
    SetChooserHost(previousChooserHost_);
    platform::SetUiHost(previousUiHost_);
}

void ScriptedUi::OnModal(const std::string& caption, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.emplace_back(caption, std::move(handler));
}

void ScriptedUi::Drive(CDialog& dialog)
{
    // Read before locking, so that no dialog code runs while the mutex is held.
    const std::string caption = dialog.GetWindowText();
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        modalCaptions_.push_back(caption);
        // The first match in queue order wins, not the closest one. With handlers queued for ""
        // and then "Save", a dialog called "Save" goes to the first, and the second keeps waiting.
        auto it = std::find_if(handlers_.begin(), handlers_.end(),
                               [&](const auto& entry) { return entry.first.empty() || entry.first == caption; });
        if (it == handlers_.end()) {
            unanswered_.push_back(caption);
            return;
        }
        // Taken out of the queue before it runs: a handler serves one dialog, and a nested dialog
        // or a further OnModal may change the deque and invalidate the iterator.
        handler = std::move(it->second);
        handlers_.erase(it);
    }
    // Outside the lock: the handler may open nested dialogs.
    DialogDriver driver(dialog);
    handler(driver);
}

std::vector<std::string> ScriptedUi::ModalCaptions() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return modalCaptions_;
}

std::vector<std::string> ScriptedUi::UnansweredCaptions() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unanswered_;
}

void ScriptedUi::AnswerNextMessage(int answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    messageAnswers_.push_back(answer);
}

std::vector<platform::RecordedMessage> ScriptedUi::Messages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::vector<std::string> ScriptedUi::MessageTexts() const
{
    std::vector<std::string> texts;
    // No lock here, since Messages() takes the mutex itself and locking twice would deadlock. The
    // loop runs over its copy.
    for (const auto& m : Messages()) texts.push_back(m.text);
    return texts;
}

void ScriptedUi::ClearMessages()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Queued answers stay, only the record is emptied.
    messages_.clear();
}

int ScriptedUi::Show(const char* text, const char* caption, unsigned style)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A null text or caption is recorded as an empty one.
    messages_.push_back({text ? text : "", caption ? caption : "", style});
    if (messageAnswers_.empty()) return platform::DefaultButton(style);
    const int answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

void ScriptedUi::AnswerNextFile(std::vector<std::string> paths, int filterIndex)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fileAnswers_.emplace_back(std::move(paths), filterIndex);
}

std::vector<FileDialogRequest> ScriptedUi::FileRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fileRequests_;
}

bool ScriptedUi::ChooseFile(FileDialogRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded as it was asked, before an answer overwrites the paths and the filter.
    fileRequests_.push_back(request);
    if (fileAnswers_.empty()) return false;
    // The pair is moved into a local of its own, so both names stay valid after pop_front destroys
    // the queue's element.
    auto [paths, filterIndex] = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    // A queued cancel is used up like any other answer and leaves the request's fields alone.
    if (paths.empty()) return false;
    request.paths = std::move(paths);
    request.filterIndex = filterIndex;
    return true;
}

void ScriptedUi::AnswerNextColor(std::optional<COLORREF> colour, std::vector<COLORREF> custom)
{
    std::lock_guard<std::mutex> lock(mutex_);
    colorAnswers_.emplace_back(colour, std::move(custom));
}

std::vector<ColorRequest> ScriptedUi::ColorRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return colorRequests_;
}

bool ScriptedUi::ChooseColor(ColorRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    colorRequests_.push_back(request);
    if (colorAnswers_.empty()) return false;
    auto [colour, custom] = std::move(colorAnswers_.front());
    colorAnswers_.pop_front();
    if (!colour) return false;
    request.chosen = *colour;
    // Entries beyond the given colours keep their values: with two given, slots 2 to 15 stay as
    // the caller filled them. More than 16 are ignored.
    for (std::size_t i = 0; i < custom.size() && i < 16; ++i) request.custom[i] = custom[i];
    return true;
}

void ScriptedUi::AnswerNextFont(std::optional<LOGFONT> font, COLORREF colour)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fontAnswers_.emplace_back(font, colour);
}

std::vector<FontRequest> ScriptedUi::FontRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fontRequests_;
}

bool ScriptedUi::ChooseFont(FontRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fontRequests_.push_back(request);
    if (fontAnswers_.empty()) return false;
    auto [font, colour] = fontAnswers_.front();
    fontAnswers_.pop_front();
    if (!font) return false;
    request.font = *font;
    request.colour = colour;
    return true;
}

void ScriptedUi::AnswerNextPrint(std::optional<PrintRequest> answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    printAnswers_.push_back(std::move(answer));
}

bool ScriptedUi::ChoosePrinter(PrintRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (printAnswers_.empty()) return false;
    std::optional<PrintRequest> answer = std::move(printAnswers_.front());
    printAnswers_.pop_front();
    if (!answer) return false;
    // The whole request is replaced, flags and copies included, so a queued answer must be filled
    // in completely.
    request = *answer;
    return true;
}

void ScriptedUi::AnswerNextFolder(std::optional<std::string> folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    folderAnswers_.push_back(std::move(folder));
}

std::vector<platform::FolderBrowserRequest> ScriptedUi::FolderRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return folderRequests_;
}

bool ScriptedUi::BrowseForFolder(const platform::FolderBrowserRequest& request, std::string& chosen)
{
    std::lock_guard<std::mutex> lock(mutex_);
    folderRequests_.push_back(request);
    if (folderAnswers_.empty()) return false;
    std::optional<std::string> answer = std::move(folderAnswers_.front());
    folderAnswers_.pop_front();
    if (!answer) return false;
    chosen = *answer;
    return true;
}

void ScriptedUi::ShowWaitCursor(bool busy)
{
    WaitCursorChange change{busy, {}};
    // The captions are collected before the lock is taken, again to keep dialog code outside it.
    for (const CDialog* dialog : OpenDialogs()) change.openDialogs.push_back(dialog->GetWindowText());
    std::lock_guard<std::mutex> lock(mutex_);
    waitCursorChanges_.push_back(std::move(change));
}

std::vector<WaitCursorChange> ScriptedUi::WaitCursorChanges() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waitCursorChanges_;
}

void ScriptedUi::AnswerNextMenu(int commandId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    menuAnswers_.push_back(commandId);
}

std::vector<std::vector<std::string>> ScriptedUi::Menus() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return menus_;
}

int ScriptedUi::TrackMenu(const CMenu& menu, Point)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    // Only the menu's own level is listed, and the texts keep their & marks.
    for (const CMenu::Item& item : menu.Items()) texts.push_back(item.text);
    menus_.push_back(std::move(texts));
    // 0 means dismissed. A queued id is returned without checking that this menu holds it or that
    // it is enabled.
    if (menuAnswers_.empty()) return 0;
    const int answer = menuAnswers_.front();
    menuAnswers_.pop_front();
    return answer;
}

}  // namespace ui
