#pragma once
// File, path and module helpers shared by the libraries.
//
// Stored paths are in Windows form: both '\' and '/' are accepted as
// separators (the "last separator" is the last of either kind) and a drive
// prefix "c:" is recognised only by its form. Paths the helpers build use
// '/'; every name handed to the file system goes through
// platform::ToNativePath.
//
// Unless stated, a function returns 1 on success and 0 otherwise, and leaves
// its output argument unchanged when it returns 0.

#include <cstdint>

#include "mycarray.h"
#include "mycstring.h"
#include "platform/dynlib.h"

// Removes a leading and a trailing double quote when both are there; a text
// that is one double quote becomes empty.
void StripQuotes(MyCString& text);

// The text before the last separator; without a separator the output becomes
// empty and the result is 0.
int GetDirectoryPart(const MyCString& path, MyCString& directory);

// The text after the last separator, else the whole path (0 only for an
// empty path).
int GetFileNamePart(const MyCString& path, MyCString& fileName);

// The file-name part without the text from its last dot on (0 only for an
// empty path).
int GetBaseName(const MyCString& path, MyCString& baseName);
// The same as a value: empty for an empty path.
MyCString GetBaseName(const MyCString& path);

// The text after the last dot of the file-name part; 0 when it has no dot
// (a dot in a folder name does not count).
int GetExtension(const MyCString& path, MyCString& extension);

// Makes the directory part the current directory; 0 when the path has no
// separator or the change fails.
int ChangeToDirectoryOf(const MyCString& path);

// Makes the path the current directory: 0 on success, -1 on failure.
int ChangeDirectory(const MyCString& path);

// 1 when the file system reports anything under the path.
int FileExists(const MyCString& path);
// 1 when the path is an existing directory.
int IsDirectory(const MyCString& path);
// 1 when the path is an existing directory or regular file.
int IsFileOrDirectory(const MyCString& path);
// The size in bytes; -1 when the path does not exist.
std::int64_t GetFileLength(const MyCString& path);

// The folder of the calling library's own module file (of the program when
// the caller is linked into it); empty when the loader cannot tell. Always 1.
int GetModuleDirectory(MyCString& directory);

// The module directory without a last component "bin" or "lib" (compared
// without regard to case): the installation folder. Always 1.
int GetInstallDirectory(MyCString& directory);

// The stand-in for the Windows folder (platform::WindowsFolder); 0 when none
// can be told.
int GetWindowsFolder(MyCString& folder);

// Asks the UI host for a folder, starting at the given one ("Select a
// Folder", caption "Korvex Browse For Folder", topmost, file-system folders
// only). 1 with the chosen folder, 0 when cancelled.
int BrowseForFolder(MyCString& folder, const MyCString& initialFolder);

// Puts the text on the clipboard for the window; 0 with "Cannot open the
// Clipboard" or "Cannot empty the Clipboard" in `error` on failure.
int CopyTextToClipboard(const void* window, const char* text, MyCString& error);

// Before a file dialog: makes current the folder where the name lies, or the
// first search directory in which it (or, for an empty name, the directory
// itself) exists. Nothing changes when none is found.
void ChangeToSearchDirectory(const MyCString& name, const MyCArray<MyCString*>& directories);

// After a file dialog: removes the first search directory that begins the
// path (followed by a separator; compared without regard to case and
// separator kind), so that the path becomes relative to it.
void StripSearchDirectory(MyCString& path, const MyCArray<MyCString*>& directories);

// Resolves a relative name against the search directories, then the current
// directory; an absolute name is only trimmed. A name found nowhere stays.
void FindFileInSearchPath(MyCString& name, const MyCArray<MyCString*>& directories);

// Creates the directory and any missing parents. An existing directory gives
// 0: callers test for it first.
int CreateDirectoryPath(const MyCString& path);

// The function of that name in a loaded library, else the one with a
// leading underscore, else null.
void* GetProcAddressOrUnderscore(platform::LibraryHandle module, const char* name);
