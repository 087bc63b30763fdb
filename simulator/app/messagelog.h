#pragma once
// The message log: one text window of the library that every thread may
// write to. Lines travel as window messages carrying a std::string to a
// hidden relay window; the relay's thread appends them to the log dialog.
//
// Both windows belong to the log thread, a message-loop thread of the log,
// so that lines arrive whether or not the loading thread ever pumps
// messages. Only that thread touches the log dialog. The thread starts on
// the first line that shows the log or the first request, never while the
// library loads: the loader's lock is held then, and a thread waited for
// there may need that lock. Lines that only append wait for it (up to as
// many as the log keeps), so a program that never looks at its log starts
// no thread for it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"
#include "simulator/export.h"

// Window messages of the log.
enum : unsigned {
    LogDialogAppendMessage = 0x4A2,  // to the log dialog: append the payload line
    LogShowMessage = 0x4A3,          // to the relay: ShowLogWindow
    LogReservedMessage = 0x4A4,      // to the relay: nothing
    LogLineMessage = 0x4A5,          // to the relay: append without showing
    LogLineShowMessage = 0x4A6,      // to the relay: append, then show
};

// Menu commands of the log dialog.
enum : int {
    ID_LOG_CLEAR = 32772,
    ID_LOG_COPY = 32774,
    ID_LOG_HELP = 57670,
};

// The text of the log: line ends normalised to CRLF, a line equal to the
// previous one dropped, and past 150 lines cut back to the last 15.
class LogText {
public:
    static constexpr int kMaxLines = 150;
    static constexpr int kKeptLines = 15;
    static constexpr std::size_t kMaxLineLength = 2047;  // what the edit control gives back per line

    // Each CR (with a LF right after it taken as part of it) and each lone
    // LF becomes CRLF.
    static std::string NormalizeLineEnds(std::string_view text);

    // Appends one line and marks the text dirty; false when the line equals
    // the previous one and is dropped.
    bool AppendLine(std::string_view line);
    // Appends a block as one line without the duplicate test (the text of a
    // re-created log).
    void AppendBlock(std::string_view block);
    // Brings a dirty text into shape: past kMaxLines lines only the last
    // kKeptLines stay.
    void Refresh();
    void Clear();
    void MarkDirty() { dirty_ = true; }

    const std::string& Text() const { return text_; }
    const std::string& LastLine() const { return lastLine_; }
    bool Dirty() const { return dirty_; }
    // Lines ended by CRLF.
    int LineCount() const;

private:
    std::string text_;
    std::string lastLine_;
    bool dirty_ = true;
};

// Geometry of the log window in 1/10000 of the screen ("DialogProps").
struct LogGeometry {
    int xLeft = 3000;
    int xRight = 7000;
    int yTop = 6500;
    int yBottom = 9000;
};

// The screen the headless windows are placed on.
inline constexpr int kLogScreenWidth = 1920;
inline constexpr int kLogScreenHeight = 1080;

// The window rectangle from the stored geometry; stored values that put the
// window off the screen give the defaults.
platform::Rect ReadLogDialogRect(int screenWidth = kLogScreenWidth, int screenHeight = kLogScreenHeight);
// Stores a window rectangle (negative left or top as 0).
void WriteLogDialogRect(const platform::Rect& rect, int screenWidth = kLogScreenWidth,
                        int screenHeight = kLogScreenHeight);

// Posters, callable from any thread. A line posted while the log does not
// exist is lost.
void PostLogInfo(const char* text);     // appended, log not shown
void PostLogWarning(const char* text);  // "Warning: " + text, not shown
void PostLogError(const char* text);    // "Error: " + text, shown
unsigned long PostedLogErrors();        // how many PostLogError took, on any thread
void PostLogText(const char* text);     // shown

// Collects the texts of the error lines posted on the constructing thread
// while it lives (the innermost of nested captures collects), so that a
// reader can tell its caller what it refused.
class LogErrorCapture {
public:
    LogErrorCapture();
    ~LogErrorCapture();
    LogErrorCapture(const LogErrorCapture&) = delete;
    LogErrorCapture& operator=(const LogErrorCapture&) = delete;
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    friend void PostLogError(const char* text);
    LogErrorCapture* outer_;
    std::vector<std::string> errors_;
};

// Start and end of the log (library start-up and shut-down). Create opens
// the log without starting anything (its thread and windows come with the
// first use) and does not fail; Destroy ends the thread after the lines
// queued before. Exist: the log is open.
bool CreateLogWindows();
void DestroyLogWindows();
bool LogWindowsExist();
// Whether the log's thread has started (for tests).
bool LogThreadStarted();

// Shows the log window (re-created around its text when it was closed) and
// keeps it on top; 1, or 0 when the log does not exist.
KVX_SIMULATOR_API int ShowLogWindow(void);

// The state of the log after every line posted before the call has been
// handled (for tests and the library's own checks).
struct LogSnapshot {
    bool dialogExists = false;
    std::string text;
    std::string lastLine;
    std::string editText;  // the edit control's text
    bool visible = false;
    bool topmost = false;
    platform::Rect rect;
};
bool GetLogSnapshot(LogSnapshot& snapshot, int timeoutMs = 10000);
// Runs work on the log thread after everything posted before; false when the
// log does not exist or the thread does not start the work in time, and then
// the work never runs.
bool RunOnLogThread(std::function<void()> work, int timeoutMs = 10000);
// Runs a menu command of the log dialog; false when the log does not exist.
bool SendLogCommand(int command);
// Closes the log dialog as the user does (it is hidden and keeps its text).
bool CloseLogDialog();
// Selects characters of the log text for Copy.
bool SetLogSelection(int start, int end);
