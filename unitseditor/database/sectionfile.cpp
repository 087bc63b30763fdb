/*
 * Finds a sectioned text file by its name and splits it into sections of content lines that
 * remember their line numbers. Read drops the earlier results, lets ResolvePath choose the path,
 * opens and checks the file and passes the stream to ReadStream, which fills sections, unplaced
 * and badLines. FindSection, GetLine and LineNumber then work on what was read. A Section pointer
 * points into the reader's own list, so it lasts until the next Read or the end of the
 * SectionFile.
 */
#include "unitseditor/database/sectionfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "filehelpers.h"
#include "platform/paths.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string TrimmedBoth(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool EndsWithNoCase(const MyCString& text, const char* tail)
{
    // The length test stands first because a text shorter than the tail would make n - m negative
    // and move the pointer before its start.
    const int n = text.GetLength();
    const int m = static_cast<int>(std::strlen(tail));
    return n >= m && MyCString(static_cast<const char*>(text) + (n - m)).CompareNoCase(tail) == 0;
}

void AddFolder(MyCArray<MyCString*>& folders, const MyCString& folder)
{
    // An empty folder is left out: joined with "/" and a name it would point at the root of the
    // file system.
    if (!folder.IsEmpty()) folders.Add(new MyCString(folder));
}

// Only regular files count: a folder or a device under the name is no file.
bool IsRegularFile(const MyCString& path)
{
    struct stat info;
    return ::stat(platform::ToNativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

SectionFile::SectionFile(const char* name) : fileName(name) {}

MyCString SectionFile::DataFolderFor(const MyCString& moduleFolder)
{
    MyCString root = moduleFolder;
    // Each tail starts with its separator, so "/srv/library" keeps its last folder.
    // "/opt/korvex/lib/korvex" has 22 characters and its tail 11, so the first 11 stay and the
    // result is "/opt/korvex/share/korvex". Without a match the data folder lies below the module
    // folder itself.
    for (const char* tail : {"/lib/korvex", "\\lib\\korvex", "/bin", "\\bin", "/lib", "\\lib"}) {
        if (EndsWithNoCase(moduleFolder, tail)) {
            const int keep = moduleFolder.GetLength() - static_cast<int>(std::strlen(tail));
            root = moduleFolder.Left(keep);
            break;
        }
    }
    return root + "/share/korvex";
}

// The strings are allocated here and belong to the caller, who frees them with DeleteAll as
// ResolvePath does.
void SectionFile::GetSearchFolders(MyCArray<MyCString*>& folders)
{
    MyCString module;
    GetModuleDirectory(module);
    AddFolder(folders, module);
    MyCString install;
    GetInstallDirectory(install);
    AddFolder(folders, install);
    // AddFolder could not catch an empty module folder here, since DataFolderFor would turn it
    // into "/share/korvex".
    if (!module.IsEmpty()) AddFolder(folders, DataFolderFor(module));
    MyCString user;
    if (GetWindowsFolder(user)) AddFolder(folders, user);
}

MyCString SectionFile::ResolvePath(const char* name)
{
    std::string trimmed = TrimmedBoth(name ? name : "");
    if (trimmed.empty()) return MyCString();
    // A rooted name comes back without a look at the disk; whether the file exists shows when Read
    // opens it.
    if (platform::IsAbsoluteStoredPath(trimmed.c_str())) return trimmed.c_str();
    MyCArray<MyCString*> folders;
    GetSearchFolders(folders);
    MyCString found;
    for (int i = 0; i < folders.GetSize() && found.IsEmpty(); ++i) {
        MyCString candidate = *folders[i] + "/" + trimmed.c_str();
        if (IsRegularFile(candidate)) found = candidate;
    }
    folders.DeleteAll();
    if (!found.IsEmpty()) return found;
    // A bare name is never taken from the current folder, where anyone who
    // can write there could plant a file; a path with a folder part is the
    // caller's explicit choice.
    const bool hasFolderPart = trimmed.find_first_of("/\\") != std::string::npos;
    return hasFolderPart ? MyCString(trimmed.c_str()) : MyCString();
}

int SectionFile::Read()
{
    // Emptied before the path is looked up, so a failed Read leaves nothing of an earlier one
    // behind.
    sections.DeleteAll();
    unplaced.clear();
    badLines.clear();
    path = ResolvePath(fileName);
    if (path.IsEmpty()) return 0;
    // Opened without blocking and checked to be a regular file, so that a
    // pipe or device under the name cannot hang the reader.
    int fd = ::open(platform::ToNativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat info;
    // The open descriptor is asked, not the path, so the answer holds for the very file that will
    // be read even if the name has since been given to another.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return 0;
    }
    // Once fdopen succeeds the stream owns the descriptor and fclose closes both; until then each
    // way out closes fd itself.
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return 0;
    }
    int result = ReadStream(stream);
    std::fclose(stream);
    if (!result) sections.DeleteAll();
    return result;
}

int SectionFile::ReadStream(void* handle)
{
    std::FILE* stream = static_cast<std::FILE*>(handle);
    Section* current = nullptr;
    std::string line;
    bool atEnd = false;
    long number = 0;
    while (!atEnd) {
        // Blank, comment and refused lines count too, so the number is the one an editor shows.
        ++number;
        line.clear();
        bool tooLong = false;
        bool zero = false;
        for (;;) {
            // The stream is this reader's alone: no lock per character.
            int c = getc_unlocked(stream);
            // Ctrl-Z ends the text, as it did for files written in text mode.
            if (c == EOF || c == 0x1A) {
                atEnd = true;
                break;
            }
            if (c == '\n') break;
            if (c == '\0') {
                if (!passOverBadLines) return 0;
                zero = true;
                continue;
            }
            // The buffer may grow to 2048 characters, which leaves room for 2047 and a CR. What
            // follows is read but not stored, so a huge line costs no memory and the next line
            // still starts at the right place.
            if (line.size() > static_cast<std::size_t>(kMaxLineLength)) {
                tooLong = true;  // one CR more may still be the line end
                continue;
            }
            line.push_back(static_cast<char>(c));
        }
        // A read error looks like the end of the file to getc, so it is told apart here before a
        // partial line is used.
        if (ferror_unlocked(stream)) return 0;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (tooLong || line.size() > static_cast<std::size_t>(kMaxLineLength) || zero) {
            if (!passOverBadLines) return 0;
            const std::string why = zero ? std::string("holds a zero byte (NUL)")
                                         : "is longer than " + std::to_string(kMaxLineLength) + " characters";
            badLines.push_back({number, why.c_str()});
            continue;
        }

        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size()) continue;
        std::string text = line.substr(first);
        if (text[0] == '[') {
            std::size_t close = text.find(']', 1);
            if (close == std::string::npos) {
                // The current section stays open, so content after a broken header goes to the
                // section before it.
                unplaced.push_back({number, text.c_str()});
                continue;
            }
            // With blanks in place of the brackets one trim yields the name, and text behind the
            // "]" becomes part of it: "[A] b" gives "A  b" with two blanks.
            text[0] = ' ';
            text[close] = ' ';
            current = new Section;
            current->line = number;
            sections.Add(current);
            current->name = TrimmedBoth(text).c_str();
            continue;
        }
        if (text[0] == ';') continue;
        if (!current) {
            unplaced.push_back({number, text.c_str()});
            continue;
        }
        // Blanks in front are already cut, while those at the end stay as part of the value. Both
        // lists grow together, since LineNumber uses the index of lines in lineNumbers.
        current->lines.Add(new MyCString(text.c_str()));
        current->lineNumbers.push_back(number);
    }
    return 1;
}

long SectionFile::LineNumber(const Section* section, int index)
{
    if (!section || index < 0 || static_cast<std::size_t>(index) >= section->lineNumbers.size()) return 0;
    return section->lineNumbers[static_cast<std::size_t>(index)];
}

const SectionFile::Section* SectionFile::FindSection(const char* name) const
{
    if (!name) return nullptr;
    for (int i = 0; i < sections.GetSize(); ++i)
        if (sections[i]->name == name) return sections[i];
    return nullptr;
}

int SectionFile::GetLine(const Section* section, int index, MyCString& out)
{
    // On failure `out` keeps its old text, so the result has to be tested before it is used.
    if (!section || index < 0 || index >= section->lines.GetSize()) return 0;
    out = *section->lines[index];
    return 1;
}
