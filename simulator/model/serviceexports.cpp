// The small exports of the library: profile, file tests, windows, the
// progress bar, the breakpoints dialog and the text scrambler.

#include "simulator/model/serviceexports.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/draw/windowsurface.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/windows.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/breakpointsdialog.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/progressbar.h"
#include "simulator/model/textscrambler.h"

namespace {

constexpr std::size_t kRegistryBufferSize = 8192;
constexpr unsigned kActivate = 0x0006;  // WM_ACTIVATE
// The two flag bits that MySetWindowPos acts on; other bits have no effect there.
constexpr unsigned kNoSize = 0x1, kNoMove = 0x2;

std::mutex& BufferMutex()
{
    // Never destroyed: the scrambler's buffer is freed at unload, which may
    // come after static destruction began.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
char registryBuffer[kRegistryBufferSize];
// The scrambler's one result, replaced by each successful call.
std::string* scrambled = nullptr;

// Runs as a shutdown step. The pointer is reset so that a later KeepScrambled would allocate and
// register again instead of writing to freed memory.
void FreeScramblerBuffer()
{
    std::lock_guard<std::mutex> lock(BufferMutex());
    delete scrambled;
    scrambled = nullptr;
}

// Moves the text into the single string that Deedee and Dexter share. The returned pointer holds
// until the next successful call of either export or until the shutdown step frees the string, so
// a caller that needs the text longer must copy it.
const char* KeepScrambled(std::string text)
{
    std::lock_guard<std::mutex> lock(BufferMutex());
    if (!scrambled) {
        scrambled = new std::string;
        // Registered together with the allocation, so the step is set only when there is something
        // to free.
        SetShutdownStep(ShutdownStep::ScramblerBuffer, &FreeScramblerBuffer);
    }
    *scrambled = std::move(text);
    return scrambled->c_str();
}

// Fills info only when it returns true. Null and empty paths are turned down before the conversion
// to a native path, and since stat follows symbolic links, a link to a missing target counts as
// absent.
bool Status(const char* path, struct stat& info)
{
    return path && *path && ::stat(platform::ToNativePath(path).c_str(), &info) == 0;
}

// access judges by the real user and group of the process, not the effective ones.
int Access(const char* path, int mode)
{
    return path && *path && ::access(platform::ToNativePath(path).c_str(), mode) == 0 ? 1 : 0;
}

}  // namespace

KVX_SIMULATOR_API int GetRegistryInt(const char* section, const char* entry, int defaultValue)
{
    return GuardedExport(defaultValue, [&] {
        // Without both names the profile is not consulted and the default is the answer.
        return section && entry ? platform::GetProfileInt(section, entry, defaultValue) : defaultValue;
    });
}

KVX_SIMULATOR_API const char* GetRegistryString(const char* section, const char* entry, const char* defaultValue)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        // The value is read into a local string before the mutex is taken, so the lock covers only
        // the copy into the shared buffer. A null default stands for an empty text.
        const std::string value = section && entry
                                      ? platform::GetProfileString(section, entry, defaultValue ? defaultValue : "")
                                      : std::string(defaultValue ? defaultValue : "");
        std::lock_guard<std::mutex> lock(BufferMutex());
        // Leaves room for the terminator: a value of 10000 characters gives n = 8191, and the zero
        // goes to index 8191, the last of the buffer.
        const std::size_t n = std::min(value.size(), kRegistryBufferSize - 1);
        std::memcpy(registryBuffer, value.data(), n);
        registryBuffer[n] = '\0';
        return registryBuffer;
    });
}

KVX_SIMULATOR_API int SetRegistryInt(const char* section, const char* entry, int value)
{
    return GuardedExport(0, [&] { return section && entry && platform::WriteProfileInt(section, entry, value) ? 1 : 0; });
}

KVX_SIMULATOR_API int SetRegistryString(const char* section, const char* entry, const char* value)
{
    return GuardedExport(0, [&] {
        // A null value is passed on as an empty text, while a null section or entry fails with 0.
        return section && entry && platform::WriteProfileString(section, entry, value ? value : "") ? 1 : 0;
    });
}

KVX_SIMULATOR_API int MyFileExists(const char* path)
{
    struct stat info;
    return Status(path, info) ? 1 : 0;
}

// stat succeeds for files and folders alike, so both exports can share one answer.
KVX_SIMULATOR_API int MyFileOrDirectoryExists(const char* path) { return MyFileExists(path); }

KVX_SIMULATOR_API int MyDirectoryExists(const char* path)
{
    struct stat info;
    // info is read only after Status has succeeded, since it is uninitialised otherwise.
    return Status(path, info) && S_ISDIR(info.st_mode) ? 1 : 0;
}

KVX_SIMULATOR_API int MyFileIsReadable(const char* path) { return Access(path, R_OK); }

KVX_SIMULATOR_API int MyFileIsWritable(const char* path) { return Access(path, W_OK); }

KVX_SIMULATOR_API int MyMessageBox(platform::HWND, const char* text, const char* caption, unsigned type)
{
    return GuardedExport(0, [&] { return platform::MessageBox(text ? text : "", caption ? caption : "", type); });
}

KVX_SIMULATOR_API int MySetWindowPos(platform::HWND window, platform::HWND, int x, int y, int cx, int cy,
                                     unsigned flags)
{
    return GuardedExport(0, [&] {
        platform::Rect rect;
        if (!platform::GetWindowRect(window, rect)) return 0;
        // Measured before the corner moves, because the right and bottom edges are rebuilt from
        // the new corner. A window from (10, 20) to (110, 70) moved to (0, 0) with kNoSize keeps
        // 100 by 50 and ends at (100, 50); with kNoMove only the far edges change.
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        if (!(flags & kNoMove)) {
            rect.left = x;
            rect.top = y;
        }
        rect.right = rect.left + ((flags & kNoSize) ? width : cx);
        rect.bottom = rect.top + ((flags & kNoSize) ? height : cy);
        return platform::SetWindowRect(window, rect) ? 1 : 0;
    });
}

KVX_SIMULATOR_API int ActivateWindow(platform::HWND window)
{
    return GuardedExport(1, [&] {
        // The message goes only to a window that still exists, but the result is 1 either way. The
        // 1 in the message is WA_ACTIVE.
        if (window && platform::IsWindow(window)) platform::SendMessage(window, kActivate, 1, 0);
        return 1;
    });
}

KVX_SIMULATOR_API void ShowProgressBar(platform::HWND window, int percent)
{
    GuardedExport([&] {
        draw::Rect client;
        // These tests come before GetDC, so an early return has no device context to release. A
        // negative percent passes through to the drawing, which erases the bar.
        if (!window || percent > 100 || !draw::GetClientRect(window, client)) return;
        auto dc = draw::GetDC(window);
        if (!dc) return;
        DrawProgressBar(*dc, ProgressBarGeometry(client.right, client.bottom), percent);
        draw::ReleaseDC(window, dc);
    });
}

KVX_SIMULATOR_API void BreakPointsDialog(int model)
{
    GuardedExport([&] { ShowBreakPointsDialog(model); });
}

KVX_SIMULATOR_API const char* Deedee(const char* text, int guard)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        // Returns before KeepScrambled, so a refused call leaves the previous result in place.
        if (guard != kScrambleGuard || !text) return nullptr;
        // The step comes from a generator of its own: reseeding the C
        // library's generator would disturb the models' noise.
        static std::mutex stepMutex;
        // Seeded once, on first use. The language makes that initialisation thread-safe, but each
        // draw changes the generator's state, hence stepMutex.
        static std::minstd_rand steps{std::random_device{}()};
        int step;
        {
            std::lock_guard<std::mutex> lock(stepMutex);
            // The remainder is 0 to 110, so the step is 1 to 111: never 0, which would give every
            // position the same key, and small enough for the two hex digits that end the
            // scramble.
            step = static_cast<int>(steps() % 111) + 1;
        }
        return KeepScrambled(ScrambleText(text, step));
    });
}

KVX_SIMULATOR_API const char* Dexter(const char* hexText, int guard)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        if (guard != kUnscrambleGuard || !hexText) return nullptr;
        std::string text;
        // A failed decode may leave part of the text in the local string; it is dropped here and
        // the earlier result stays.
        if (!UnscrambleText(hexText, text)) return nullptr;
        return KeepScrambled(std::move(text));
    });
}
