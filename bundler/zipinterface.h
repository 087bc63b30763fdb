#pragma once
// ZipInterface: one zip archive, written or read through libzip. Derived
// classes override the virtual operations (the overwrite question, the list
// of contents).
//
// Names in the archive always use "/"; names given with "\" are stored
// with "/", and a leading drive or root is dropped. Names with a ".."
// component or a zero byte are refused, when adding as when extracting.
// Extraction to a folder never writes outside that folder, refuses entries
// that are symbolic links and never writes through a link on the way; a
// file is written to a temporary file beside its target and renamed into
// place only when it is complete (a set of them only when all are). An
// archive written is made in memory and replaces its file the one way
// every writer replaces a file (platform/atomicfile.h): the file a symbolic
// link names is replaced and the link stays, the file keeps its owner,
// group, mode and hard links, and a temporary file left by a pack that was
// killed is removed by a later one.

#include <functional>
#include <memory>
#include <string>

#include "bundler/export.h"
#include "mycarray.h"
#include "mycstring.h"

struct zip;
struct zip_source;
namespace platform {
class AtomicFile;
class AtomicFileSet;
}

class KVX_BUNDLER_CLASS ZipInterface {
public:
    using NameList = MyCArray<MyCString*>;

    ZipInterface();
    ZipInterface(const ZipInterface&) = delete;
    ZipInterface& operator=(const ZipInterface&) = delete;

    // Asked before an existing file is replaced: 1 replace, 0 keep it and go
    // on, 2 cancel. The base keeps existing files.
    virtual int ConfirmOverwrite(const MyCString& fileName);
    // Adds a file (the archive must be open for writing); replaces an entry
    // of the same name. 1, or 0 (see GetLastError).
    virtual int AddToFile(const MyCString& fullPath, const MyCString& nameInArchive, const MyCString& comment);
    virtual int AddAllFiles(const NameList& paths, const NameList& names);
    // As AddToFile on an existing archive, which is opened (and closed again)
    // when it is not open for writing.
    virtual int AppendOrReplace(const MyCString& fullPath, const MyCString& nameInArchive, const MyCString& comment);
    virtual int AppendOrReplaceAllFiles(const NameList& paths, const NameList& names);
    // Appends the names of the archive's entries to `names`.
    virtual int GetContentsOfFile(NameList& names);
    // Extracts one entry to a path the caller chose.
    virtual int ExtractFile(const MyCString& nameInArchive, const MyCString& targetPath);
    // Extracts one entry into `folder`: with its relative path kept, or by
    // its file name alone.
    virtual int ExtractFileToPath(const MyCString& nameInArchive, const MyCString& folder, int keepRelativePaths);
    // ExtractFileToPath for each name; stops at the first failure.
    virtual int ExtractAllFilesToPath(const NameList& names, const MyCString& folder, int keepRelativePaths);
    virtual ~ZipInterface();

    void SetZipFileName(const char* name);
    const MyCString& GetZipFileName() const { return zipFileName_; }
    // 0: create (an existing archive is replaced when closed; a file that
    // cannot be replaced is refused here with the reason), 1: read. An
    // archive to be read is refused as a whole (nothing of it is unpacked)
    // when it holds more entries, or would unpack to more bytes, than the
    // bounds below.
    int OpenZipFile(int forReading);
    // The bounds of an archive that is read; the defaults are far beyond any
    // packed model and keep a hostile archive from filling memory or disk.
    static constexpr long long kDefaultMaxEntries = 10000;
    static constexpr long long kDefaultMaxUnpackedBytes = 2LL << 30;
    void SetUnpackBounds(long long maxEntries, long long maxUnpackedBytes)
    {
        maxEntries_ = maxEntries;
        maxUnpackedBytes_ = maxUnpackedBytes;
    }
    // Closes the archive; for writing, this is when the archive is written:
    // 0 when that fails, the old file then kept. An archive left with no
    // entry writes nothing.
    int CloseZipFile();
    int IsOpenForReading() const { return archive_ && forReading_; }
    int IsOpenForWriting() const { return archive_ && !forReading_; }
    // Makes the entry current (opening the archive for reading if needed).
    int LocateFile(const MyCString& nameInArchive);
    int ExtractCurrentFile(const MyCString& targetPath);
    // The reason of the last failure (empty after a success).
    const std::string& GetLastError() const { return lastError_; }
    // Asked while an archive is written (as libzip compresses and while the
    // bytes go to the file): true gives the writing up, the old file kept,
    // with the error kStoppedText. None: never.
    void SetStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }
    static constexpr const char* kStoppedText = "stopped: the archive is as it was";
    // Between these two calls the extracted files are one set: each is
    // written into a temporary file beside its target, and all of them
    // take their places at CommitExtracted, only when every one was
    // written (platform/atomicfileset.h). DiscardExtracted gives them up,
    // the old files kept. Outside them each file is put in place alone.
    void BeginExtractedSet();
    int CommitExtracted();
    void DiscardExtracted();

    static void CleanStringArray(NameList& list);
    static void AllocateCStringToList(NameList& list, const char* text);
    // The name as stored: "/" separators, no drive or root, no "." parts.
    // False for a name that is empty or has ".." or a zero byte.
    static bool NormalizeEntryName(const std::string& name, std::string& stored);

protected:
    // Keeps the reason for GetLastError; gives 0.
    int Fail(const std::string& text);

private:
    // False, with the reason, when the open archive exceeds the bounds.
    bool WithinBounds();
    int EnsureReading();
    int AddSource(const std::string& fullPath, const std::string& stored, const std::string& comment);
    int WriteEntry(long long index, const std::string& targetPath);
    // Opens the archive to be written in memory, from the bytes of the
    // existing file when `keepEntries`; its file is opened for replacing.
    int OpenForWriting(bool keepEntries);
    // Writes the archive made in memory to its file and puts it in place.
    int WriteOut(zip* archive);
    void DropWriting();

    MyCString zipFileName_;
    zip* archive_ = nullptr;
    bool forReading_ = false;
    long long current_ = -1;
    std::string lastError_;
    long long maxEntries_ = kDefaultMaxEntries;
    long long maxUnpackedBytes_ = kDefaultMaxUnpackedBytes;
    std::unique_ptr<platform::AtomicFileSet> extracted_;
    // While writing: the archive's bytes in memory, and its file.
    zip_source* written_ = nullptr;
    std::unique_ptr<platform::AtomicFile> replaced_;
    std::function<bool()> stopCheck_;
};
