#pragma once
// SectionFile: the reader of sectioned text files ("[name]" headers, ";"
// comments, content lines of at most 2047 characters). Used for the units
// database and other small configuration files of the system.

#include <vector>

#include "mycarray.h"
#include "mycstring.h"

class SectionFile {
public:
    static constexpr int kMaxLineLength = 2047;

    // A section: its name and its content lines, in file order.
    struct Section {
        Section() = default;
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;
        ~Section() { lines.DeleteAll(); }

        MyCString name;
        MyCArray<MyCString*> lines;
        // The line of the file each content line stands on, and the header's.
        std::vector<long> lineNumbers;
        long line = 0;
    };

    explicit SectionFile(const char* name);
    SectionFile(const SectionFile&) = delete;
    SectionFile& operator=(const SectionFile&) = delete;
    ~SectionFile() { sections.DeleteAll(); }

    // Finds and reads the file: 1 when it was opened and read. A file with a
    // line longer than kMaxLineLength or a zero byte is no text file of
    // ours: 0, with no sections kept (unless passOverBadLines is set).
    int Read();
    // The first section of exactly that name, or null.
    const Section* FindSection(const char* name) const;
    // Copies content line `index` into `out`: 1, or 0 past the end.
    static int GetLine(const Section* section, int index, MyCString& out);
    // The line of the file content line `index` stands on (0 past the end).
    static long LineNumber(const Section* section, int index);

    // Where a name is looked for: a name with a root or drive is used as it
    // is. A bare name is looked for in the folder of the library, the
    // installation folder, the shared data folder (share/korvex beside the
    // installation) and the user's configuration folder, in that order,
    // never in the current folder; empty when it is in none of them. A
    // relative path with a folder part is looked for in the same folders
    // and then taken as given (relative to the current folder).
    static MyCString ResolvePath(const char* name);
    // The folders searched for a bare name, in order (empty ones left out).
    static void GetSearchFolders(MyCArray<MyCString*>& folders);
    // The shared data folder for a library in `moduleFolder`: share/korvex
    // beside lib/korvex (installed), bin or lib (the build, a program).
    static MyCString DataFolderFor(const MyCString& moduleFolder);

    MyCString fileName;
    MyCString path;  // where Read found the file
    // Lines that belong to no section: a header without its "]", content
    // before the first header. Kept with their line for the caller to name.
    struct Unplaced {
        long line;
        MyCString text;
    };
    std::vector<Unplaced> unplaced;
    // Set before Read: a line longer than kMaxLineLength or holding a zero
    // byte is passed over and kept here with its line and why (the text
    // is empty), instead of failing the read.
    bool passOverBadLines = false;
    std::vector<Unplaced> badLines;
    MyCArray<Section*> sections;

private:
    int ReadStream(void* stream);
};
