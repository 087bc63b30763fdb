#include "simulator/app/messagelog.h"

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mycstring.h"
#include "platform/clipboard.h"
#include "platform/profile.h"
#include "platform/stderrstatus.h"
#include "platform/threads.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/guardedexport.h"

// ---- LogText ----

std::string LogText::NormalizeLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool LogText::AppendLine(std::string_view line)
{
    std::string normalized = NormalizeLineEnds(line);
    if (normalized == lastLine_) return false;
    text_ += normalized;
    text_ += "\r\n";
    lastLine_ = std::move(normalized);
    dirty_ = true;
    return true;
}

void LogText::AppendBlock(std::string_view block)
{
    std::string normalized = NormalizeLineEnds(block);
    text_ += normalized;
    text_ += "\r\n";
    lastLine_ = std::move(normalized);
}

int LogText::LineCount() const
{
    int n = 0;
    for (std::size_t at = text_.find("\r\n"); at != std::string::npos; at = text_.find("\r\n", at + 2)) ++n;
    return n;
}

void LogText::Refresh()
{
    if (!dirty_) return;
    const int lines = LineCount();
    if (lines > kMaxLines) {
        // Skip to the first of the last kKeptLines lines.
        std::size_t from = 0;
        for (int skip = lines - kKeptLines; skip > 0; --skip) from = text_.find("\r\n", from) + 2;
        std::string kept;
        while (from < text_.size()) {
            std::size_t end = text_.find("\r\n", from);
            if (end == std::string::npos) end = text_.size();
            kept.append(text_, from, std::min(end - from, kMaxLineLength));
            kept += "\r\n";
            from = end + 2;
        }
        text_ = std::move(kept);
    }
    dirty_ = false;
}

void LogText::Clear()
{
    text_.clear();
    lastLine_.clear();
    dirty_ = true;
}

// ---- Geometry ----

platform::Rect ReadLogDialogRect(int screenWidth, int screenHeight)
{
    auto read = [](const char* key, int fallback) { return platform::GetProfileInt("DialogProps", key, fallback); };
    const platform::ProfileReadBatch batch;
    const LogGeometry defaults;
    platform::Rect r;
    r.left = static_cast<int>(static_cast<long long>(read("LogDialogXLeft", defaults.xLeft)) * screenWidth / 10000);
    r.right = static_cast<int>(static_cast<long long>(read("LogDialogXRight", defaults.xRight)) * screenWidth / 10000);
    r.top = static_cast<int>(static_cast<long long>(read("LogDialogYTop", defaults.yTop)) * screenHeight / 10000);
    r.bottom =
        static_cast<int>(static_cast<long long>(read("LogDialogYBottom", defaults.yBottom)) * screenHeight / 10000);
    if (r.left > screenWidth || r.right < 0 || r.top > screenHeight || r.bottom < 0) {
        r.left = defaults.xLeft * screenWidth / 10000;
        r.right = defaults.xRight * screenWidth / 10000;
        r.top = defaults.yTop * screenHeight / 10000;
        r.bottom = defaults.yBottom * screenHeight / 10000;
    }
    return r;
}

void WriteLogDialogRect(const platform::Rect& rect, int screenWidth, int screenHeight)
{
    auto scale = [](int value, int size) {
        return static_cast<int>(static_cast<long long>(value) * 10000 / (size > 0 ? size : 1));
    };
    platform::WriteProfileInt("DialogProps", "LogDialogXLeft", rect.left < 0 ? 0 : scale(rect.left, screenWidth));
    platform::WriteProfileInt("DialogProps", "LogDialogXRight", scale(rect.right, screenWidth));
    platform::WriteProfileInt("DialogProps", "LogDialogYTop", rect.top < 0 ? 0 : scale(rect.top, screenHeight));
    platform::WriteProfileInt("DialogProps", "LogDialogYBottom", scale(rect.bottom, screenHeight));
}

// ---- The windows, on the log thread ----

namespace {

using platform::HWND;
using platform::LRESULT;
using platform::Message;

enum : unsigned {
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_CLOSE = 0x0010,
    WM_COMMAND = 0x0111,
    WM_COPY = 0x0301,
    // Work handed to the log thread in the order of the lines posted before.
    kRunOnLogThreadMessage = platform::WM_USER + 0x2F0,
};

constexpr int kEditControlId = 1146;

class CLogDialog {
public:
    HWND window = 0;
    HWND edit = 0;
    LogText log;
    platform::Rect windowRect;
    // The place read from the profile: a window nobody moved or sized
    // writes nothing back, so a program that never shows its log (the
    // command-line driver) leaves the profile as it found it.
    platform::Rect readRect;
    bool topmost = false;
    int selectionStart = 0;
    int selectionEnd = 0;

    bool Create()
    {
        windowRect = readRect = ReadLogDialogRect();
        platform::WindowDesc desc;
        desc.className = "CLogDialog";
        desc.text = "Message Log";
        desc.rect = windowRect;
        desc.proc = [this](Message& m) { return Proc(m); };
        window = platform::CreateWindow(desc);
        if (!window) return false;
        platform::WindowDesc editDesc;
        editDesc.className = "Edit";
        editDesc.style = platform::WS_CHILD | platform::WS_VISIBLE;
        editDesc.parent = window;
        editDesc.id = kEditControlId;
        editDesc.rect = {1, 1, windowRect.Width() - 2, windowRect.Height() - 2};
        edit = platform::CreateWindow(editDesc);
        return true;
    }

    bool IsWindow() const { return window && platform::IsWindow(window); }

    void Destroy()
    {
        if (IsWindow()) platform::DestroyWindow(window);
        window = edit = 0;
    }

    void Append(std::string_view line)
    {
        if (log.AppendLine(line)) Refresh();
    }

    void Refresh()
    {
        if (!IsWindow()) return;
        if (log.Dirty()) {
            log.Refresh();
            platform::SetWindowText(edit, log.Text());
        }
    }

    void Show()
    {
        platform::ShowWindow(window, true);
        topmost = true;
        log.MarkDirty();
        Refresh();
    }

    void Command(int id)
    {
        switch (id) {
        case ID_LOG_CLEAR:
            log.Clear();
            Refresh();
            break;
        case ID_LOG_COPY: Copy(); break;
        case ID_LOG_HELP: ShowHelpTopic(MyCString("Standard_Program_Features/MessageLog.htm"), 1); break;
        default: break;
        }
    }

    // The edit control's WM_COPY: the selection goes to the clipboard.
    void Copy()
    {
        const std::string& text = log.Text();
        const int size = static_cast<int>(text.size());
        const int from = std::clamp(std::min(selectionStart, selectionEnd), 0, size);
        const int to = std::clamp(std::max(selectionStart, selectionEnd), 0, size);
        if (from == to) return;
        if (!platform::OpenClipboard(this)) return;
        platform::EmptyClipboard();
        platform::SetClipboardData(platform::CF_TEXT, text.substr(from, to - from));
        platform::CloseClipboard();
    }

    LRESULT Proc(Message& m)
    {
        switch (m.message) {
        case LogDialogAppendMessage:
            if (auto* line = std::any_cast<std::string>(&m.payload)) Append(*line);
            return 0;
        case WM_COMMAND: Command(static_cast<int>(m.wParam & 0xFFFF)); return 0;
        case WM_CLOSE: platform::ShowWindow(window, false); return 0;
        case WM_SIZE:
            platform::GetWindowRect(window, windowRect);
            platform::SetWindowRect(edit, {1, 1, windowRect.Width() - 2, windowRect.Height() - 2});
            return 0;
        case WM_MOVE: platform::GetWindowRect(window, windowRect); return 0;
        case platform::WM_DESTROY:
            if (m.window == window && !(windowRect == readRect)) WriteLogDialogRect(windowRect);
            return 0;
        default: return 0;
        }
    }
};

// Log-thread state: touched only by the log thread (the dialog) or through
// the atomics.
CLogDialog* logDialog = nullptr;
std::atomic<HWND> relayWindow{0};

void DestroyLogDialog()
{
    if (!logDialog) return;
    logDialog->Destroy();
    delete logDialog;
    logDialog = nullptr;
}

// A dialog whose object goes also loses its window, whether shown or not, so
// that no window is left with a handler of a deleted object.
void CreateLogDialog()
{
    DestroyLogDialog();
    logDialog = new CLogDialog;
    logDialog->Create();
}

int ShowLogWindowHere()
{
    if (!logDialog) {
        CreateLogDialog();
        logDialog->Show();
        return 1;
    }
    if (logDialog->IsWindow() && platform::IsWindowVisible(logDialog->window)) return 1;
    std::string text = logDialog->log.Text();
    CreateLogDialog();
    logDialog->log.AppendBlock(text);
    logDialog->Show();
    return 1;
}

void AppendToLogDialog(const std::string& line)
{
    if (!logDialog || !logDialog->IsWindow()) CreateLogDialog();
    platform::SendMessage(logDialog->window, LogDialogAppendMessage, 0, 0, line);
}

// Work for the log thread. A caller that gives up cancels the work before
// it starts, so work never writes into the frame of a caller that has
// returned; work already running is waited for.
struct LogTask {
    enum State { Pending, Running, Done, Cancelled };
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable changed;
    State state = Pending;

    void Run()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (state != Pending) return;
            state = Running;
        }
        work();
        std::lock_guard<std::mutex> guard(mutex);
        state = Done;
        changed.notify_all();
    }
};

LRESULT RelayProc(Message& m)
{
    switch (m.message) {
    case LogShowMessage: ShowLogWindowHere(); return 0;
    case LogReservedMessage: return 0;
    case LogLineMessage:
    case LogLineShowMessage:
        // Out of memory (a run that ended for want of it says so here) the
        // line is lost, not the process: this thread has no caller to tell.
        try {
            if (auto* line = std::any_cast<std::string>(&m.payload)) AppendToLogDialog(*line);
            if (m.message == LogLineShowMessage) ShowLogWindowHere();
        } catch (const std::bad_alloc&) {
        }
        return 0;
    case kRunOnLogThreadMessage:
        if (auto* task = std::any_cast<std::shared_ptr<LogTask>>(&m.payload)) (*task)->Run();
        return 0;
    default: return 0;
    }
}

class LogThread : public platform::UiThread {
protected:
    bool InitInstance() override
    {
        platform::WindowDesc desc;
        desc.className = "CLogCommunicationWindow";
        desc.text = "This should not be visible";
        desc.proc = RelayProc;
        const HWND relay = platform::CreateWindow(desc);
        if (relay) CreateLogDialog();
        relayWindow = relay;
        return relay != 0;
    }

    // Lines and work come as thread messages, queued from the moment the
    // thread object exists: they need not wait for the relay window.
    void Dispatch(Message& message) override
    {
        if (message.window == 0)
            RelayProc(message);
        else
            UiThread::Dispatch(message);
    }

    int ExitInstance() override
    {
        const HWND relay = relayWindow.exchange(0);
        DestroyLogDialog();
        if (relay) platform::DestroyWindow(relay);
        return UiThread::ExitInstance();
    }
};

// The log is open between CreateLogWindows and DestroyLogWindows; its
// thread starts on first use. The library starts while the loader holds its
// lock, and a new thread may need that lock before it runs our code, so
// start-up must neither start the thread and wait for it nor wait at all.
std::mutex lifecycleMutex;
bool logOpen = false;              // guarded by lifecycleMutex
LogThread* logThread = nullptr;    // guarded by lifecycleMutex

// Lines that only append, held while the thread has not started: a program
// that never shows or reads its log (the command-line driver) then starts no
// thread for it. Whatever needs the thread (a line that shows the log, a
// request, more lines than the log keeps) starts it, and these lines reach
// it first, in their order.
struct HeldLine {
    unsigned message;
    std::string line;
};
std::vector<HeldLine> heldLines;  // guarded by lifecycleMutex

// The log thread's id, starting it when the log is open and the thread not
// yet there; 0 when the log is closed or the thread cannot start. Never
// waits for the thread. The caller holds lifecycleMutex.
platform::ThreadId StartedLogThread()
{
    if (!logOpen) return 0;
    if (!logThread) {
        auto* thread = new LogThread;
        if (!thread->Start()) {
            delete thread;
            return 0;
        }
        logThread = thread;
        // A failed post frees the line with the message.
        for (HeldLine& held : heldLines)
            platform::PostThreadMessage(thread->Id(), held.message, 0, 0, std::move(held.line));
        heldLines.clear();
    }
    return logThread->Id();
}

platform::ThreadId LogThreadId()
{
    std::lock_guard<std::mutex> guard(lifecycleMutex);
    return StartedLogThread();
}

}  // namespace

bool RunOnLogThread(std::function<void()> work, int timeoutMs)
{
    const platform::ThreadId thread = LogThreadId();
    if (!thread) return false;
    if (thread == platform::GetCurrentThreadId()) {
        work();
        return true;
    }
    auto task = std::make_shared<LogTask>();
    task->work = std::move(work);
    if (!platform::PostThreadMessage(thread, kRunOnLogThreadMessage, 0, 0, task)) return false;
    std::unique_lock<std::mutex> lock(task->mutex);
    task->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return task->state == LogTask::Done; });
    if (task->state == LogTask::Pending) {
        task->state = LogTask::Cancelled;
        return false;
    }
    // Started in time: it finishes with what it was given.
    task->changed.wait(lock, [&] { return task->state == LogTask::Done; });
    return true;
}

namespace {

// A message as lines of a terminal: the engine's texts break their lines
// with CR LF, and many end with one, which the echo's own line end would
// double. Written taking no memory: the line may say that memory ran out.
void EchoLines(std::string_view prefix, std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    char line[2048];
    if (prefix.size() + text.size() < sizeof line) {
        // Most lines: one write.
        std::size_t n = 0;
        for (char c : prefix) line[n++] = c;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) line[n++] = text[i];
        line[n++] = '\n';
        // A progress line on the terminal is cleared first.
        flockfile(stderr);
        platform::ClearStderrStatusLocked();
        std::fwrite(line, 1, n, stderr);
        funlockfile(stderr);
        return;
    }
    // A long one whole among the other threads' output.
    flockfile(stderr);
    platform::ClearStderrStatusLocked();
    std::fwrite(prefix.data(), 1, prefix.size(), stderr);
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            std::fwrite(text.data() + from, 1, i - from, stderr);
            from = i + 1;
        }
    std::fwrite(text.data() + from, 1, text.size() - from, stderr);
    std::fputc('\n', stderr);
    funlockfile(stderr);
}

// The innermost capture of this thread's error lines, or null.
thread_local LogErrorCapture* errorCapture = nullptr;

// Posts `prefix` and `text` as one line of the log. A line that finds no
// memory to be made or queued is lost from the log, not from the echo.
void PostLine(unsigned message, std::string_view prefix, const char* text, bool information = false)
{
    const std::string_view body = text ? text : "";
    // A program without a log window (the command-line driver) asks for the
    // lines on stderr as well: "1" every line, "errors" all but the
    // information lines.
    if (const char* echo = std::getenv("KORVEX_LOG_STDERR"); echo && *echo && *echo != '0' &&
                                                            !(information && std::strcmp(echo, "errors") == 0))
        EchoLines(prefix, body);
    try {
        std::string line;
        line.reserve(prefix.size() + body.size());
        line.append(prefix).append(body);
        platform::ThreadId thread = 0;
        {
            std::lock_guard<std::mutex> guard(lifecycleMutex);
            if (!logOpen) return;  // no log: the line is lost
            if (!logThread && message == LogLineMessage && heldLines.size() < LogText::kMaxLines) {
                heldLines.push_back({message, std::move(line)});
                return;
            }
            thread = StartedLogThread();
        }
        // A failed post frees the line with the message.
        if (thread) platform::PostThreadMessage(thread, message, 0, 0, std::move(line));
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
        // No thread for the log could be started.
    }
}

}  // namespace

// ---- Posters ----

void PostLogInfo(const char* text) { PostLine(LogLineMessage, "", text, true); }

void PostLogWarning(const char* text) { PostLine(LogLineMessage, "Warning: ", text); }

namespace {
std::atomic<unsigned long> postedErrors{0};
}  // namespace

unsigned long PostedLogErrors() { return postedErrors.load(); }

void PostLogError(const char* text)
{
    ++postedErrors;
    if (errorCapture) {
        try {
            errorCapture->errors_.emplace_back(text ? text : "");
        } catch (const std::bad_alloc&) {
        }
    }
    PostLine(LogLineShowMessage, "Error: ", text);
}

LogErrorCapture::LogErrorCapture() : outer_(errorCapture) { errorCapture = this; }

LogErrorCapture::~LogErrorCapture() { errorCapture = outer_; }

void PostLogText(const char* text) { PostLine(LogLineShowMessage, "", text); }

// ---- Start and end ----

bool CreateLogWindows()
{
    DestroyLogWindows();
    std::lock_guard<std::mutex> guard(lifecycleMutex);
    logOpen = true;
    return true;
}

void DestroyLogWindows()
{
    LogThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(lifecycleMutex);
        logOpen = false;
        heldLines.clear();
        thread = std::exchange(logThread, nullptr);
    }
    if (!thread) return;
    // The lines already queued are appended before the loop ends.
    thread->PostQuit(0);
    thread->Join();
    delete thread;
}

bool LogWindowsExist()
{
    std::lock_guard<std::mutex> guard(lifecycleMutex);
    return logOpen;
}

bool LogThreadStarted()
{
    std::lock_guard<std::mutex> guard(lifecycleMutex);
    return logThread != nullptr;
}

KVX_SIMULATOR_API int ShowLogWindow()
{
    return GuardedExport(0, [&]() -> int {
        int result = 0;
        RunOnLogThread([&result] { result = ShowLogWindowHere(); });
        return result;
    });
}

bool GetLogSnapshot(LogSnapshot& snapshot, int timeoutMs)
{
    LogSnapshot taken;
    const bool ok = RunOnLogThread(
        [&taken] {
            if (!logDialog) return;
            taken.dialogExists = logDialog->IsWindow();
            taken.text = logDialog->log.Text();
            taken.lastLine = logDialog->log.LastLine();
            taken.editText = platform::GetWindowText(logDialog->edit);
            taken.visible = taken.dialogExists && platform::IsWindowVisible(logDialog->window);
            taken.topmost = logDialog->topmost;
            taken.rect = logDialog->windowRect;
        },
        timeoutMs);
    if (ok) snapshot = std::move(taken);
    return ok;
}

bool SendLogCommand(int command)
{
    return RunOnLogThread([command] {
        if (logDialog && logDialog->IsWindow())
            platform::SendMessage(logDialog->window, WM_COMMAND, static_cast<platform::WPARAM>(command), 0);
    });
}

bool CloseLogDialog()
{
    return RunOnLogThread([] {
        if (logDialog && logDialog->IsWindow()) platform::SendMessage(logDialog->window, WM_CLOSE, 0, 0);
    });
}

bool SetLogSelection(int start, int end)
{
    return RunOnLogThread([start, end] {
        if (!logDialog) return;
        logDialog->selectionStart = start;
        logDialog->selectionEnd = end;
    });
}
