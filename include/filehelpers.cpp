#include "filehelpers.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/clipboard.h"
#include "platform/paths.h"
#include "platform/uihost.h"

namespace {

// Index of the last separator of either kind, -1 when there is none.
int LastSeparator(const char* path)
{
    int last = -1;
    for (int i = 0; path[i]; ++i)
        if (platform::IsPathSeparator(path[i])) last = i;
    return last;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StatPath(const char* path, struct stat& info)
{
    return ::stat(platform::ToNativePath(path).c_str(), &info) == 0;
}

// Directory joined with a name by '/', without doubling a separator the
// directory already ends with.
MyCString JoinPath(const char* directory, const char* name)
{
    MyCString joined(directory);
    std::size_t length = std::strlen(directory);
    if (length == 0 || !platform::IsPathSeparator(directory[length - 1])) joined += '/';
    joined += name;
    return joined;
}

// GetModuleDirectory asks the loader which module holds this function; the
// foundation library is linked into each library, so that is the caller's.
void ModuleAnchor() {}

// The folder browser's initial folder: one buffer for the library.
std::mutex browseMutex;
char browseInitialFolder[261];

}  // namespace

void StripQuotes(MyCString& text)
{
    int length = text.GetLength();
    if (length == 0 || text[0] != '"' || text[length - 1] != '"') return;
    text = length == 1 ? MyCString() : text.Mid(1, length - 2);
}

int GetDirectoryPart(const MyCString& path, MyCString& directory)
{
    int separator = LastSeparator(path);
    if (separator < 0) {
        directory = "";
        return 0;
    }
    directory = path.Left(separator);
    return 1;
}

int GetFileNamePart(const MyCString& path, MyCString& fileName)
{
    int separator = LastSeparator(path);
    if (separator >= 0) {
        fileName = path.Mid(separator + 1);
        return 1;
    }
    if (path.GetLength() == 0) return 0;
    fileName = path;
    return 1;
}

int GetBaseName(const MyCString& path, MyCString& baseName)
{
    MyCString file;
    if (!GetFileNamePart(path, file)) return 0;
    int dot = file.ReverseFind('.');
    baseName = dot >= 0 ? file.Left(dot) : file;
    return 1;
}

MyCString GetBaseName(const MyCString& path)
{
    MyCString baseName;
    GetBaseName(path, baseName);
    return baseName;
}

int GetExtension(const MyCString& path, MyCString& extension)
{
    // Only the file name can carry an extension: "c:\my.dir\file" has none.
    const char* text = path;
    int start = LastSeparator(text) + 1;
    const char* dot = std::strrchr(text + start, '.');
    if (!dot) return 0;
    extension = MyCString(dot + 1);  // a copy first: the output may be the path
    return 1;
}

int ChangeToDirectoryOf(const MyCString& path)
{
    MyCString directory;
    if (!GetDirectoryPart(path, directory)) return 0;
    // "/name" lies in the root, whose directory part is empty.
    if (directory.IsEmpty()) directory = "/";
    return ChangeDirectory(directory) == 0 ? 1 : 0;
}

int ChangeDirectory(const MyCString& path)
{
    return ::chdir(platform::ToNativePath(path).c_str()) == 0 ? 0 : -1;
}

int FileExists(const MyCString& path)
{
    struct stat info;
    return StatPath(path, info) ? 1 : 0;
}

int IsDirectory(const MyCString& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISDIR(info.st_mode) ? 1 : 0;
}

int IsFileOrDirectory(const MyCString& path)
{
    struct stat info;
    return StatPath(path, info) && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) ? 1 : 0;
}

std::int64_t GetFileLength(const MyCString& path)
{
    struct stat info;
    if (!StatPath(path, info)) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

int GetModuleDirectory(MyCString& directory)
{
    std::string file = platform::ModuleFileName(reinterpret_cast<const void*>(&ModuleAnchor));
    int separator = LastSeparator(file.c_str());
    directory = separator >= 0 ? file.substr(0, static_cast<std::size_t>(separator)).c_str() : "";
    return 1;
}

int GetInstallDirectory(MyCString& directory)
{
    MyCString module;
    GetModuleDirectory(module);
    int separator = LastSeparator(module);
    if (separator >= 0) {
        // Libraries and programs live in <installation>/bin or /lib.
        MyCString last = module.Mid(separator + 1);
        if (last.CompareNoCase("bin") == 0 || last.CompareNoCase("lib") == 0)
            module = separator > 0 ? module.Left(separator) : MyCString("/");
    }
    directory = module;
    return 1;
}

int GetWindowsFolder(MyCString& folder)
{
    std::string windows = platform::WindowsFolder();
    if (windows.empty()) return 0;
    folder = windows.c_str();
    return 1;
}

int BrowseForFolder(MyCString& folder, const MyCString& initialFolder)
{
    platform::FolderBrowserRequest request;
    request.title = "Select a Folder";
    request.caption = "Korvex Browse For Folder";
    request.fileSystemOnly = true;
    request.topmost = true;
    {
        std::lock_guard<std::mutex> lock(browseMutex);
        std::strncpy(browseInitialFolder, initialFolder, sizeof browseInitialFolder - 1);
        browseInitialFolder[sizeof browseInitialFolder - 1] = '\0';
        request.initialFolder = browseInitialFolder;
    }
    std::string chosen;
    // A choice that is no file-system folder comes back empty.
    if (!platform::CurrentUiHost().BrowseForFolder(request, chosen) || chosen.empty()) return 0;
    folder = chosen.c_str();
    return 1;
}

int CopyTextToClipboard(const void* window, const char* text, MyCString& error)
{
    if (!platform::OpenClipboard(window)) {
        error = "Cannot open the Clipboard";
        return 0;
    }
    if (!platform::EmptyClipboard()) {
        // Left open, the clipboard would be lost to every other owner.
        platform::CloseClipboard();
        error = "Cannot empty the Clipboard";
        return 0;
    }
    // Plain and Unicode (UTF-8) text: the bytes as they are, so that
    // non-ASCII characters arrive unchanged.
    std::string data = text ? text : "";
    platform::SetClipboardData(platform::CF_TEXT, data);
    platform::SetClipboardData(platform::CF_UNICODETEXT, data);
    platform::CloseClipboard();
    return 1;
}

void ChangeToSearchDirectory(const MyCString& name, const MyCArray<MyCString*>& directories)
{
    if (!name.IsEmpty() && IsDirectory(name)) {
        ChangeToDirectoryOf(name);
        return;
    }
    for (int i = 0; i < directories.GetSize(); ++i) {
        const MyCString* directory = directories[i];
        if (!directory) continue;
        MyCString candidate = name.IsEmpty() ? *directory : JoinPath(*directory, name);
        if (!IsFileOrDirectory(candidate)) continue;
        if (name.IsEmpty())
            ChangeDirectory(candidate);
        else
            ChangeToDirectoryOf(candidate);
        return;
    }
}

void StripSearchDirectory(MyCString& path, const MyCArray<MyCString*>& directories)
{
    const char* text = path;
    std::size_t pathLength = std::strlen(text);
    if (pathLength == 0) return;
    for (int i = 0; i < directories.GetSize(); ++i) {
        if (!directories[i]) continue;
        // The folder must begin the path and end at a separator of the path:
        // "c:\models" does not strip "c:\models2\x.exp".
        const char* folder = *directories[i];
        std::size_t length = std::strlen(folder);
        while (length > 0 && platform::IsPathSeparator(folder[length - 1])) --length;
        if (length == 0 || length >= pathLength || !platform::IsPathSeparator(text[length])) continue;
        bool same = true;
        for (std::size_t k = 0; k < length && same; ++k) {
            char a = text[k];
            char b = folder[k];
            same = AsciiLower(a) == AsciiLower(b) ||
                   (platform::IsPathSeparator(a) && platform::IsPathSeparator(b));
        }
        if (!same) continue;
        path = path.Mid(static_cast<int>(length) + 1);
        return;
    }
}

void FindFileInSearchPath(MyCString& name, const MyCArray<MyCString*>& directories)
{
    if (name.IsEmpty()) return;
    MyCString trimmed = name;
    trimmed.TrimLeft();
    trimmed.TrimRight();
    if (trimmed.IsEmpty()) return;

    // A name from the root or with a drive is taken as it is.
    if (platform::IsPathSeparator(trimmed[0]) || trimmed.Find(':') > 0) {
        name = trimmed;
        return;
    }
    for (int i = 0; i < directories.GetSize(); ++i) {
        if (!directories[i]) continue;
        MyCString candidate = JoinPath(*directories[i], trimmed);
        if (FileExists(candidate)) {
            name = candidate;
            return;
        }
    }
    if (FileExists(name)) return;
    if (char* current = ::getcwd(nullptr, 0)) {
        MyCString candidate = JoinPath(current, trimmed);
        std::free(current);
        if (FileExists(candidate)) name = candidate;
    }
}

int CreateDirectoryPath(const MyCString& path)
{
    // A trailing separator names the same directory; kept, it would make
    // the second attempt below fail after the parents were made.
    MyCString directory = path;
    int length = directory.GetLength();
    while (length > 1 && platform::IsPathSeparator(directory[length - 1])) --length;
    if (length != directory.GetLength()) directory = directory.Left(length);

    if (::mkdir(platform::ToNativePath(directory).c_str(), 0777) == 0) return 1;
    int separator = LastSeparator(directory);
    if (separator < 0 || !CreateDirectoryPath(directory.Left(separator))) return 0;
    return ::mkdir(platform::ToNativePath(directory).c_str(), 0777) == 0 ? 1 : 0;
}

void* GetProcAddressOrUnderscore(platform::LibraryHandle module, const char* name)
{
    if (!module || !name) return nullptr;
    if (void* address = platform::GetProcAddress(module, name)) return address;
    std::string underscored = std::string("_") + name;
    return platform::GetProcAddress(module, underscored.c_str());
}
