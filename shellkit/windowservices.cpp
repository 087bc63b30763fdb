/*
 * Gives a C front end its frames, common dialogs, directory calls and number texts, built on the
 * platform layer and POSIX. Calls that build strings or reach the platform layer mostly run their
 * body through GuardedExport, with a fallback value where they return one. Null texts are turned
 * into empty ones on the way in, and returned texts are placed in static buffers, so a caller must
 * copy a result before asking again. The open and save dialogs share one such buffer. The
 * replaceable program starter is the one piece of state guarded by a mutex.
 */
#include "shellkit/windowservices.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/uihost.h"
#include "platform/ui/commondialogs.h"
#include "platform/windows.h"
#include "shellkit/guardedexport.h"

// POSIX leaves this declaration to the program; it is handed on so that a started program inherits
// the environment.
extern char** environ;

namespace {

constexpr char kColourSection[] = "tools\\graph editor\\colors";
constexpr int kFrameId = 59648;
constexpr unsigned kClose = 0x0010;  // WM_CLOSE

// Copies into a result buffer; false (buffer untouched) when it does not
// fit, so that no caller gets a cut path.
template <std::size_t N>
bool CopyResult(char (&buffer)[N], const std::string& text)
{
    // The terminator needs a byte too: a buffer of 4 takes "abc" but refuses "abcd".
    if (text.size() >= N) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Building a std::string from a null pointer is undefined, so texts from C callers pass through
// here first.
std::string Text(const char* text) { return text ? text : ""; }

// Common body of the open and save dialogs. Null means cancelled or a path too long for the
// buffer, and in both cases the caller's filter index and the previously returned text stay as
// they were.
const char* FileDialog(bool open, const char* title, const char* fileName, const char* folder, const char* extension,
                       const char* filter, int* filterIndex)
{
    // One buffer for both kinds of dialog: a save overwrites the text that an earlier open
    // returned.
    static char path[16384];
    ui::CFileDialog dialog(open, Text(extension), Text(fileName), ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                           Text(filter));
    dialog.Request().title = Text(title);
    dialog.Request().initialFolder = Text(folder);
    // Filter indexes count from 1; zero or less leaves the dialog's own starting filter in place.
    if (filterIndex && *filterIndex >= 1) dialog.Request().filterIndex = *filterIndex;
    if (dialog.DoModal() != ui::IDOK || !CopyResult(path, dialog.GetPathName())) return nullptr;
    if (filterIndex) *filterIndex = dialog.FilterIndex();
    return path;
}

// Starts argv[0], looked up on the PATH, and returns without waiting for it. The argument vector
// must not be empty.
bool SpawnDetached(const std::vector<std::string>& argv)
{
    // Children started earlier are reaped here, without waiting.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // These pointers refer to the strings in argv, which outlive the call; the cast only satisfies
    // the C signature.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    // The result is an error number, not -1 with errno, so success is exactly 0.
    return posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) == 0;
}

std::mutex starterMutex;
// Callers must hold starterMutex while they use the reference.
shellkit::ProgramStarter& Starter()
{
    // Allocated and never deleted, so it remains usable while other static objects are destroyed
    // at exit.
    static shellkit::ProgramStarter* starter = new shellkit::ProgramStarter(SpawnDetached);
    return *starter;
}

}  // namespace

namespace shellkit {

// Returns the starter that was in place, so that a caller can put it back. An empty function
// selects SpawnDetached, which keeps the stored starter callable at all times.
ProgramStarter SetProgramStarter(ProgramStarter starter)
{
    std::lock_guard<std::mutex> lock(starterMutex);
    return std::exchange(Starter(), starter ? std::move(starter) : ProgramStarter(SpawnDetached));
}

}  // namespace shellkit

extern "C" {

int SetWindowToFront(KvxWindowHandle window)
{
    // The layer's windows have no stacking to change; a window is "in front".
    return platform::IsWindow(window) ? 1 : 0;
}

KvxWindowHandle CreateFrame(KvxWindowHandle parent, int x, int y, int right, int bottom)
{
    return shellkit::GuardedExport(0, [&]() -> KvxWindowHandle {
        // Equal edges count as empty too: x = 10 with right = 10 creates nothing.
        if (!platform::IsWindow(parent) || right <= x || bottom <= y) return 0;
        platform::WindowDesc desc;
        desc.className = "mdiclient";
        desc.style = platform::WS_CHILD | platform::WS_VISIBLE;
        desc.rect = {x, y, right, bottom};
        desc.parent = parent;
        desc.id = kFrameId;
        return platform::CreateWindow(desc);
    });
}

void DestroyFrame(KvxWindowHandle window)
{
    shellkit::GuardedExport([&] {
        if (window) platform::DestroyWindow(window);
    });
}

std::intptr_t DefaultWindowProc(KvxWindowHandle window, unsigned message, std::uintptr_t, std::intptr_t)
{
    return shellkit::GuardedExport(0, [&]() -> std::intptr_t {
        if (message == kClose) platform::DestroyWindow(window);
        return 0;
    });
}

int IsPlatformWindowsNT() { return 0; }

KvxColour MyChooseColor(KvxColour initial)
{
    return shellkit::GuardedExport(initial, [&]() -> KvxColour {
        ui::CColorDialog dialog(initial, ui::CC_FULLOPEN | ui::CC_ANYCOLOR);
        // The longest key, "color15", takes 8 bytes with its terminator.
        char key[16];
        for (int i = 0; i < 16; ++i) {
            std::snprintf(key, sizeof key, "color%d", i);
            // A slot never stored reads as 16777215, which is 0xFFFFFF, white.
            dialog.CustomColors()[i] = static_cast<KvxColour>(platform::GetProfileInt(kColourSection, key, 16777215));
        }
        // Leaving before the second loop is what keeps a cancelled dialog from touching the
        // profile.
        if (dialog.DoModal() != ui::IDOK) return initial;
        // All slots are written, including unchanged defaults, so one confirmed dialog fills the
        // section with 16 keys.
        for (int i = 0; i < 16; ++i) {
            std::snprintf(key, sizeof key, "color%d", i);
            platform::WriteProfileInt(kColourSection, key, static_cast<int>(dialog.CustomColors()[i]));
        }
        return dialog.GetColor();
    });
}

const char* FileOpenDialog(const char* title, const char* fileName, const char* folder, const char* extension,
                           const char* filter, int* filterIndex)
{
    return shellkit::GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return FileDialog(true, title, fileName, folder, extension, filter, filterIndex);
    });
}

const char* FileSaveDialog(const char* title, const char* fileName, const char* folder, const char* extension,
                           const char* filter, int* filterIndex)
{
    return shellkit::GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return FileDialog(false, title, fileName, folder, extension, filter, filterIndex);
    });
}

const char* SelectFolder(const char* initialFolder)
{
    return shellkit::GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        static char chosenFolder[PATH_MAX];
        platform::FolderBrowserRequest request;
        request.title = "Select a Folder";
        request.caption = "Korvex Browse For Folder";
        // A longer starting folder is cut to its first 259 bytes, not refused.
        request.initialFolder = Text(initialFolder).substr(0, 259);
        request.fileSystemOnly = true;
        request.topmost = true;
        std::string chosen;
        // A confirmed dialog with an empty folder is treated like a cancelled one.
        if (!platform::CurrentUiHost().BrowseForFolder(request, chosen) || chosen.empty()) return nullptr;
        return CopyResult(chosenFolder, chosen) ? chosenFolder : nullptr;
    });
}

int ShowLibraryBrowser(const void*, const void*, const void*, const void*, const void*, const char* folder)
{
    return shellkit::GuardedExport(0, [&]() -> int {
        const std::string root = Text(folder);
        shellkit::ProgramStarter starter;
        {
            // The starter is copied under the lock and called after its release, so a slow starter
            // blocks nobody and one that calls SetProgramStarter does not deadlock.
            std::lock_guard<std::mutex> lock(starterMutex);
            starter = Starter();
        }
        // The folder is one argument of its own, whatever it contains.
        if (!starter({"xdg-open", root})) platform::MessageBox("failed to start explorer", root.c_str(), platform::MB_OK);
        return 0;
    });
}

int ChangeDirectory(const char* path)
{
    if (!path || !*path) return -1;
    // This moves the whole process, so relative paths used anywhere in it change meaning.
    return chdir(path) == 0 ? 0 : -1;
}

char* GetDirectory(char* buffer, int size)
{
    // Some systems allocate a buffer when getcwd is given null, and a negative size would turn
    // into a huge unsigned one.
    if (!buffer || size <= 0) return nullptr;
    return getcwd(buffer, static_cast<std::size_t>(size));
}

const char* ResolveIt(const char* path)
{
    return shellkit::GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        static char resolved[PATH_MAX];
        if (!path) return nullptr;
        std::string result = path;
        struct stat info;
        // lstat looks at the link itself; stat would follow it and never report one. Only the last
        // part of the path is tested, so a plain file below a linked folder comes back unchanged.
        if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            // When the target does not exist this fails, and the link's own path is returned.
            if (realpath(path, target)) result = target;
        }
        if (!CopyResult(resolved, result)) return nullptr;
        return resolved;
    });
}

const char* DisplayStringForDouble(double value, int precision)
{
    return shellkit::GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        // The longest text has 24 characters: a sign, 17 digits, a point and an exponent such as
        // e+308.
        static char number[64];
        // 17 significant digits tell every double apart; more only pad.
        if (precision < 0) precision = 6;  // as a negative precision means in C
        if (precision > 17) precision = 17;
        // Formatting in the "C" locale keeps the decimal point a point whatever locale the front
        // end has set.
        platform::FormatC(number, sizeof number, "%.*g", precision, value);
        return number;
    });
}

}  // extern "C"
