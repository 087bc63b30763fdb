/*
 * Packs files into a zip archive and unpacks them again through libzip, with at most one archive
 * open at a time. Writing gathers entries over a buffer in memory; closing packs them into it,
 * copies the result to a replacement file and commits that over the old archive, which stays as it
 * was if an earlier step fails. Reading opens the archive on demand, checks its declared counts
 * and sizes, and takes each entry through a name lookup, a check of its path and the creation of
 * its folders before its bytes are written. Refusals return 0 and leave their reason in
 * lastError_. Files added must be followed by CloseZipFile, since the destructor discards what was
 * not closed.
 */
#include "bundler/zipinterface.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/atomicfileset.h"
#include "platform/paths.h"

namespace {

std::string Native(const MyCString& path) { return platform::ToNativePath(path); }

// The text belongs to the archive, so it has to be copied before the archive is discarded.
std::string ZipErrorText(zip_t* archive)
{
    return archive ? zip_strerror(archive) : "no archive";
}

// lstat looks at the link itself, so a link whose target is missing is found too. A path that does
// not exist is no link.
bool IsLink(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Creates the folders of `relative` below `root` (which exists), refusing a
// symbolic link or a non-folder on the way. False with `why`.
bool MakeFoldersBelow(const std::string& root, const std::string& relative, std::string& why)
{
    std::string path = root;
    std::size_t from = 0;
    // Only parts followed by a slash become folders: "data/run.n" creates "data" and leaves
    // "run.n" to the caller. For a folder entry the caller appends a slash, so that its last part
    // is created as well.
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', from)) {
        path += "/" + relative.substr(from, slash - from);
        from = slash + 1;
        struct stat info;
        // Each level is examined with lstat, since stat would follow a link and report the folder
        // it leads to. Folders that already exist are used as they are, and those made before a
        // refusal remain.
        if (::lstat(path.c_str(), &info) == 0) {
            if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
                why = "\"" + path + "\" is not a folder of its own";
                return false;
            }
        } else if (::mkdir(path.c_str(), 0777) != 0) {
            why = "cannot create \"" + path + "\": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

ZipInterface::ZipInterface() = default;

ZipInterface::~ZipInterface()
{
    // Discarding writes nothing. It comes before DropWriting because an archive open for writing
    // still uses the buffer that written_ refers to.
    if (archive_) zip_discard(archive_);
    DropWriting();
}

// Ends a writing session without a commit, or tidies up after one. Clearing the members makes a
// second call harmless, which the error paths and the destructor rely on.
void ZipInterface::DropWriting()
{
    if (written_) zip_source_free(written_);
    written_ = nullptr;
    replaced_.reset();
}

// Prepares the replacement file and the buffer for a new archive. With keepEntries the buffer
// starts with the old archive's bytes, as AppendOrReplace needs; OpenZipFile passes false and
// starts empty.
int ZipInterface::OpenForWriting(bool keepEntries)
{
    DropWriting();
    const std::string file = Native(zipFileName_);
    const std::string shown = static_cast<const char*>(zipFileName_);
    // The file is opened for replacing first: one that may not be written,
    // or is no regular file, is refused before anything is packed.
    replaced_ = std::make_unique<platform::AtomicFile>();
    std::string error;
    if (!replaced_->Open(file, error)) {
        replaced_.reset();
        return Fail(error);
    }
    // The old archive's bytes, to add to; libzip writes the new one into
    // the same buffer when it is closed.
    void* bytes = nullptr;
    zip_uint64_t size = 0;
    if (keepEntries) {
        std::FILE* in = std::fopen(platform::ReplacedFileOf(file).c_str(), "rbe");
        if (in) {
            std::vector<char> data;
            char chunk[1 << 16];
            std::size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) data.insert(data.end(), chunk, chunk + n);
            // The error state is part of the stream and has to be read before fclose. Without it,
            // a read error would look like the end of the file and the archive would be taken as
            // shorter than it is.
            const bool failed = std::ferror(in);
            std::fclose(in);
            if (failed) {
                DropWriting();
                return Fail("cannot read \"" + shown + "\"");
            }
            if (!data.empty()) {
                // The vector's memory cannot be handed over: libzip releases this buffer with
                // free(), so it has to come from malloc.
                bytes = std::malloc(data.size());
                if (!bytes) {
                    DropWriting();
                    return Fail("cannot read \"" + shown + "\": out of memory");
                }
                std::memcpy(bytes, data.data(), data.size());
                size = data.size();
            }
        }
    }
    zip_error_t zerror;
    zip_error_init(&zerror);
    // The argument 1 passes ownership of `bytes` to the new source. If creation fails the buffer
    // is still ours, hence the free() below, which also accepts null.
    written_ = zip_source_buffer_create(bytes, size, 1, &zerror);
    if (!written_) {
        std::free(bytes);
        zip_error_fini(&zerror);
        DropWriting();
        return Fail("cannot open \"" + shown + "\": out of memory");
    }
    // On success the archive takes over the reference to the source. On failure that reference
    // remains with written_, and DropWriting releases it.
    archive_ = zip_open_from_source(written_, keepEntries ? ZIP_CREATE : ZIP_CREATE | ZIP_TRUNCATE, &zerror);
    if (!archive_) {
        const std::string text = "cannot open \"" + shown + "\": " + zip_error_strerror(&zerror);
        zip_error_fini(&zerror);
        DropWriting();
        return Fail(text);
    }
    zip_error_fini(&zerror);
    // Kept past zip_close, which writes the archive into it.
    zip_source_keep(written_);
    // CloseZipFile decides by this flag whether to write the archive out or merely discard it.
    forReading_ = false;
    current_ = -1;
    return 1;
}

// Takes over `archive`, which CloseZipFile has already detached from the object. Each way out has
// closed or discarded it and ends the writing session with DropWriting.
int ZipInterface::WriteOut(zip* archive)
{
    const std::string shown = static_cast<const char*>(zipFileName_);
    if (zip_get_num_entries(archive, 0) <= 0) {
        // Nothing to write: the old file, if any, stays as it was.
        zip_discard(archive);
        DropWriting();
        return 1;
    }
    // libzip asks as it reads and compresses the files, every few
    // kilobytes.
    const auto stopped = [this] { return stopCheck_ && stopCheck_(); };
    // The callback calls stopCheck_ without testing it, so it is registered only when there is
    // one. A result of 1 makes zip_close give up.
    if (stopCheck_)
        zip_register_cancel_callback_with_state(
            archive, [](zip_t*, void* self) { return static_cast<ZipInterface*>(self)->stopCheck_() ? 1 : 0; },
            nullptr, this);
    // A stop already requested saves the packing altogether. When zip_close fails the archive
    // stays allocated and has to be discarded; when it succeeds the pointer is no longer valid.
    if (stopped() || zip_close(archive) != 0) {
        // stopCheck_ is asked again to tell a cancelled packing from a failed one. The text is
        // built before the discard because libzip's message lives in the archive.
        const std::string text =
            stopped() ? "\"" + shown + "\" " + kStoppedText : "cannot write \"" + shown + "\": " + ZipErrorText(archive);
        zip_discard(archive);
        DropWriting();
        return Fail(text);
    }
    std::string error;
    // The packed archive is now in written_, which zip_source_keep has kept alive, and is read
    // back from its start.
    bool ok = zip_source_open(written_) == 0;
    if (!ok) error = "cannot write \"" + shown + "\": " + zip_error_strerror(zip_source_error(written_));
    std::vector<char> chunk(1 << 16);
    while (ok) {
        if (stopped()) {
            ok = false;
            error = "\"" + shown + "\" " + kStoppedText;
            break;
        }
        const zip_int64_t n = zip_source_read(written_, chunk.data(), chunk.size());
        if (n == 0) break;
        // fwrite may fall short without setting errno, so an old value must not be reported as the
        // cause; EIO stands in when none was set.
        errno = 0;
        if (n < 0) {
            ok = false;
            error = "cannot write \"" + shown + "\": " + zip_error_strerror(zip_source_error(written_));
        } else if (std::fwrite(chunk.data(), 1, static_cast<std::size_t>(n), replaced_->Stream()) !=
                   static_cast<std::size_t>(n)) {
            ok = false;
            error = "cannot write \"" + shown + "\": " + std::strerror(errno ? errno : EIO);
        }
    }
    zip_source_close(written_);
    // The old archive is replaced only here, after all bytes were written. A stop or an error in
    // the loop skips this and DropWriting gives the new file up.
    if (ok) ok = replaced_->Commit(error);
    DropWriting();
    return ok ? 1 : Fail(error);
}

// Returning 0 lets a method record its reason and leave in one statement.
int ZipInterface::Fail(const std::string& text)
{
    lastError_ = text;
    return 0;
}

// Null becomes the empty name, which OpenZipFile refuses. An archive already open stays open; the
// new name counts from the next opening.
void ZipInterface::SetZipFileName(const char* name) { zipFileName_ = name ? name : ""; }

// Splits the name at either kind of separator and joins the parts with "/", so "./d//e/" becomes
// "d/e". The closing slash is lost, so callers that care about folder entries look at the original
// name. After a refusal `stored` may hold the parts read so far, as "a" for "a/../b", and must not
// be used.
bool ZipInterface::NormalizeEntryName(const std::string& name, std::string& stored)
{
    stored.clear();
    // libzip takes names as C strings, which would end at the NUL, so the name checked and the
    // name stored would differ.
    if (name.find('\0') != std::string::npos) return false;
    std::size_t start = static_cast<std::size_t>(platform::DrivePrefixLength(name.c_str()));
    std::string part;
    // Runs one step past the last character so that the final part, which no separator follows, is
    // handled like the others.
    for (std::size_t i = start; i <= name.size(); ++i) {
        if (i < name.size() && !platform::IsPathSeparator(name[i])) {
            part += name[i];
            continue;
        }
        // Refused even where the result would stay inside the folder; no later step has to resolve
        // "..".
        if (part == "..") return false;
        if (!part.empty() && part != ".") stored += (stored.empty() ? "" : "/") + part;
        part.clear();
    }
    // Names such as "/" or "." leave no part at all.
    return !stored.empty();
}

int ZipInterface::OpenZipFile(int forReading)
{
    lastError_.clear();
    // If the open archive was being written, this writes it out first, so opening it for reading
    // afterwards sees the files just added.
    if (archive_) CloseZipFile();
    if (zipFileName_.IsEmpty()) return Fail("no archive name");
    if (!forReading) return OpenForWriting(false);
    int code = 0;
    // Local records are checked against the central directory, so that a
    // record whose sizes, name or place disagree with it is refused.
    archive_ = zip_open(Native(zipFileName_).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = std::string("cannot open \"") + static_cast<const char*>(zipFileName_) +
                           "\": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return Fail(text);
    }
    forReading_ = forReading != 0;
    current_ = -1;
    // Checked once at opening, so listing and unpacking do not have to check again; a refused
    // archive is closed before anything can be taken from it.
    if (forReading_ && !WithinBounds()) {
        const std::string why = lastError_;
        CloseZipFile();
        return Fail(why);
    }
    return 1;
}

// Judges the archive by its directory alone, without unpacking. A sum equal to the bound passes:
// three entries of 7 bytes are refused at 20, when the total goes 7, 14, 21, and accepted at 21.
bool ZipInterface::WithinBounds()
{
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    const std::string archive = static_cast<const char*>(zipFileName_);
    if (count < 0 || count > maxEntries_) {
        Fail("\"" + archive + "\" holds " + std::to_string(count) + " entries, more than the " +
             std::to_string(maxEntries_) + " an archive may hold; nothing was unpacked");
        return false;
    }
    // The sizes the central directory gives; an entry that inflates to more
    // than its size is refused as damaged while it is written.
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            Fail("\"" + archive + "\" does not give the size of its entry " + std::to_string(i + 1) +
                 "; nothing was unpacked");
            return false;
        }
        // Two entries of one name: which of them is meant cannot be told.
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        // The lookup gives the first entry of that name. In a list a, b, a the third entry has
        // index 2 but is found at 0, so it is a repeat.
        if (!name || zip_name_locate(archive_, name, 0) != i) {
            Fail("\"" + archive + "\" holds the entry \"" + (name ? name : "") + "\" twice (entry " +
                 std::to_string(i + 1) + "); nothing was unpacked");
            return false;
        }
        total += stat.size;
        // The single size is tested as well because the sum could wrap around. The total was
        // within the bound before, so only a huge single size can wrap it, and that size fails the
        // first test.
        if (stat.size > static_cast<zip_uint64_t>(maxUnpackedBytes_) ||
            total > static_cast<zip_uint64_t>(maxUnpackedBytes_)) {
            Fail("\"" + archive + "\" would unpack to more than " + std::to_string(maxUnpackedBytes_) +
                 " bytes; nothing was unpacked");
            return false;
        }
    }
    return true;
}

// Closing with nothing open succeeds. For a written archive this is the step that creates the
// file, so its result tells whether the entries were really saved.
int ZipInterface::CloseZipFile()
{
    if (!archive_) return 1;
    zip_t* archive = archive_;
    // Cleared before the archive is written, so that after a failure the object counts as closed
    // and the destructor does not discard the same archive twice.
    archive_ = nullptr;
    current_ = -1;
    if (forReading_) {
        zip_discard(archive);
        return 1;
    }
    return WriteOut(archive);
}

// An archive open for writing is closed by OpenZipFile, and so written out, before it is reopened
// for reading.
int ZipInterface::EnsureReading()
{
    if (IsOpenForReading()) return 1;
    return OpenZipFile(1);
}

int ZipInterface::AddSource(const std::string& fullPath, const std::string& stored, const std::string& comment)
{
    struct stat info;
    const std::string native = platform::ToNativePath(fullPath.c_str());
    // libzip reads the file only when the archive is closed, so an unreadable one is caught here,
    // where it can be named and the others still packed. stat follows links: a link to a regular
    // file is packed as that file's content.
    if (::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(native.c_str(), R_OK) != 0)
        return Fail("cannot read \"" + fullPath + "\"");
    // From offset 0 with length -1, which means the whole file. It has to stay in place until
    // CloseZipFile.
    zip_source_t* source = zip_source_file(archive_, native.c_str(), 0, -1);
    if (!source) return Fail("cannot read \"" + fullPath + "\": " + ZipErrorText(archive_));
    // ZIP_FL_OVERWRITE makes a second file of the same name take the place of the first, so no
    // name occurs twice; WithinBounds would refuse an archive with a repeated name.
    const zip_int64_t index = zip_file_add(archive_, stored.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive owns the source only once the entry was added.
        zip_source_free(source);
        return Fail("cannot add \"" + stored + "\": " + ZipErrorText(archive_));
    }
    // A plain file for the unpackers that read Unix attributes.
    zip_file_set_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | 0644) << 16);
    // A zip comment has a 16-bit length, so a longer one is cut at 65535 bytes instead of letting
    // the cast wrap its size.
    if (!comment.empty() &&
        zip_file_set_comment(archive_, static_cast<zip_uint64_t>(index), comment.c_str(),
                             static_cast<zip_uint16_t>(std::min<std::size_t>(comment.size(), 0xFFFF)),
                             ZIP_FL_ENC_UTF_8) != 0)
        return Fail("cannot set the comment of \"" + stored + "\"");
    return 1;
}

// A refusal leaves the archive open with the entries added so far, so the caller may go on with
// other files.
int ZipInterface::AddToFile(const MyCString& fullPath, const MyCString& nameInArchive, const MyCString& comment)
{
    lastError_.clear();
    if (!IsOpenForWriting()) return Fail("the archive is not open for writing");
    std::string stored;
    if (!NormalizeEntryName(static_cast<const char*>(nameInArchive), stored))
        return Fail(std::string("cannot store the name \"") + static_cast<const char*>(nameInArchive) + "\"");
    return AddSource(static_cast<const char*>(fullPath), stored, static_cast<const char*>(comment));
}

int ZipInterface::AddAllFiles(const NameList& paths, const NameList& names)
{
    if (paths.GetSize() != names.GetSize()) return Fail("as many names as paths are needed");
    int result = 1;
    // One refused file does not stop the rest; the result is 0 if at least one failed.
    for (int i = 0; i < paths.GetSize(); ++i)
        if (!AddToFile(*paths[i], *names[i], MyCString())) result = 0;
    return result;
}

// Joins a writing session that is already open. Otherwise it runs a whole one by itself: the old
// archive is loaded, one entry is added or replaced, and the archive is written out again.
int ZipInterface::AppendOrReplace(const MyCString& fullPath, const MyCString& nameInArchive, const MyCString& comment)
{
    if (IsOpenForWriting()) return AddToFile(fullPath, nameInArchive, comment);
    if (archive_) CloseZipFile();
    if (!OpenForWriting(true)) return 0;
    const int added = AddToFile(fullPath, nameInArchive, comment);
    // Closing may record an error of its own; the reason why the file was not added is kept and
    // put back, as it came first.
    const std::string error = lastError_;
    const int closed = CloseZipFile();
    if (!added) lastError_ = error;
    return added && closed;
}

int ZipInterface::AppendOrReplaceAllFiles(const NameList& paths, const NameList& names)
{
    if (paths.GetSize() != names.GetSize()) return Fail("as many names as paths are needed");
    int result = 1;
    // Unless the archive is already open for writing, each pair loads and rewrites the whole
    // archive.
    for (int i = 0; i < paths.GetSize(); ++i)
        if (!AppendOrReplace(*paths[i], *names[i], MyCString())) result = 0;
    return result;
}

// Appends to what the list already holds. The strings are allocated here and the caller releases
// them with CleanStringArray, also after a failure partway.
int ZipInterface::GetContentsOfFile(NameList& names)
{
    lastError_.clear();
    if (!EnsureReading()) return 0;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    // Room for all names at once: a list growing by one name at a time
    // would be copied once per name.
    const int listed = names.GetSize();
    // The second argument is the step by which the list grows, at least 1 even for an empty
    // archive. It is set back to 1 once the names are in.
    names.SetSize(listed, static_cast<int>(std::max<zip_int64_t>(count, 1)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name) return Fail("cannot read the names of the archive");
        AllocateCStringToList(names, name);
    }
    names.SetSize(names.GetSize(), 1);
    return 1;
}

int ZipInterface::LocateFile(const MyCString& nameInArchive)
{
    lastError_.clear();
    // A failed lookup must not leave the previous entry current, or ExtractCurrentFile would
    // unpack that one instead.
    current_ = -1;
    if (!EnsureReading()) return 0;
    // The name as listed first, then as it would have been stored.
    const char* given = nameInArchive;
    zip_int64_t index = zip_name_locate(archive_, given, 0);
    std::string stored;
    // "data\run.n" is found here as "data/run.n". Trying the given name first means that an entry
    // really stored as "../x" is found, and is then refused by ExtractFileToPath for its path.
    if (index < 0 && NormalizeEntryName(given, stored)) index = zip_name_locate(archive_, stored.c_str(), 0);
    if (index < 0)
        return Fail(std::string("no entry \"") + given + "\" in \"" + static_cast<const char*>(zipFileName_) + "\"");
    current_ = index;
    return 1;
}

// Writes to exactly the path given: the entry's name plays no part, and no folders are created.
int ZipInterface::ExtractCurrentFile(const MyCString& targetPath)
{
    if (!archive_ || current_ < 0) return Fail("no current entry");
    return WriteEntry(current_, Native(targetPath));
}

int ZipInterface::ExtractFile(const MyCString& nameInArchive, const MyCString& targetPath)
{
    if (!LocateFile(nameInArchive)) return 0;
    return ExtractCurrentFile(targetPath);
}

int ZipInterface::ExtractFileToPath(const MyCString& nameInArchive, const MyCString& folder, int keepRelativePaths)
{
    if (!LocateFile(nameInArchive)) return 0;
    // The entry's own name decides the place, as it is stored.
    const char* storedName = zip_get_name(archive_, static_cast<zip_uint64_t>(current_), 0);
    std::string relative;
    // The name in the archive is checked, not the one asked for, because it becomes the path on
    // disk.
    if (!storedName || !NormalizeEntryName(storedName, relative))
        return Fail(std::string("refused the name \"") + static_cast<const char*>(nameInArchive) + "\"");
    // Keeps what follows the last slash: "data/run.n" gives "run.n". Without a slash rfind returns
    // npos, and npos + 1 is 0, so the whole name remains.
    if (!keepRelativePaths) relative = relative.substr(relative.rfind('/') + 1);
    std::string root = Native(folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    struct stat info;
    // stat follows links here, so the folder the caller chose may itself be a link; links are
    // refused only below it.
    if (root.empty() || ::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail("\"" + root + "\" is no folder");
    // Taken from the stored name, since normalising removed the closing slash. The name is not
    // empty here, or it would have been refused above.
    const bool isFolder = storedName[std::strlen(storedName) - 1] == '/';
    std::string why;
    if (!MakeFoldersBelow(root, isFolder ? relative + "/" : relative, why)) return Fail(why);
    if (isFolder) return 1;
    return WriteEntry(current_, root + "/" + relative);
}

// Stops at the first refusal. Files written before it stay, unless BeginExtractedSet was called,
// in which case they wait for CommitExtracted.
int ZipInterface::ExtractAllFilesToPath(const NameList& names, const MyCString& folder, int keepRelativePaths)
{
    for (int i = 0; i < names.GetSize(); ++i)
        if (!ExtractFileToPath(*names[i], folder, keepRelativePaths)) return 0;
    return 1;
}

int ZipInterface::WriteEntry(long long index, const std::string& targetPath)
{
    lastError_.clear();
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Unix archives hold the file mode in the upper 16 bits. A link is refused outright, as its
    // data would be a path and not the content of a file.
    if (zip_file_get_external_attributes(archive_, at, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX &&
        ((attributes >> 16) & S_IFMT) == S_IFLNK)
        return Fail("\"" + std::string(static_cast<const char*>(zipFileName_)) + "\": refused the symbolic link \"" +
                    std::string(zip_get_name(archive_, at, 0)) + "\"");
    zip_stat_t stat;
    const std::string archive = static_cast<const char*>(zipFileName_);
    if (zip_stat_index(archive_, at, 0, &stat) != 0)
        return Fail("\"" + archive + "\": cannot read the entry " + std::to_string(index + 1) + ": " +
                    ZipErrorText(archive_));
    const std::string entry = "\"" + archive + "\": the entry \"" + std::string(stat.name ? stat.name : "") + "\"";
    if (stat.name && stat.name[0] && stat.name[std::strlen(stat.name) - 1] == '/')
        return Fail(entry + " is a folder");

    // Has to come before access(), which follows links and would report one with a missing target
    // as no file at all.
    if (IsLink(targetPath)) return Fail("\"" + targetPath + "\" is a symbolic link");
    if (::access(targetPath.c_str(), F_OK) == 0) {
        // 0 keeps the existing file and counts as success, 1 overwrites it, and other answers
        // cancel.
        const int answer = ConfirmOverwrite(MyCString(targetPath.c_str()));
        if (answer == 0) return 1;  // kept as it is
        if (answer != 1) return Fail("cancelled");
    }
    // Written beside the target and put in place only when complete: alone,
    // or with the rest of its set (BeginExtractedSet).
    platform::AtomicFile alone;
    std::string error;
    std::FILE* out = nullptr;
    // In a set the file is handed to extracted_ and waits for the common commit; otherwise `alone`
    // holds it and is committed below.
    if (extracted_) {
        out = extracted_->Open(targetPath, error);
    } else if (alone.Open(targetPath, error)) {
        out = alone.Stream();
    }
    if (!out) return Fail(error);

    zip_file_t* in = zip_fopen_index(archive_, at, 0);
    bool ok = in != nullptr;
    if (!ok) error = entry + " cannot be read: " + ZipErrorText(archive_);
    std::vector<char> buffer(1 << 16);
    zip_uint64_t total = 0;
    while (ok) {
        const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
        if (n == 0) break;
        total += static_cast<zip_uint64_t>(n);
        // The declared size limits the loop, so data that inflates beyond it is stopped at the
        // first chunk that exceeds it, and that chunk is not written. A negative n spoils the
        // total, but it is tested first and ends the loop.
        if (n < 0 || ((stat.valid & ZIP_STAT_SIZE) && total > stat.size)) {
            ok = false;
            error = entry + " is damaged: " +
                    (n < 0 ? std::string(zip_file_strerror(in))
                           : "it unpacks to more than its " + std::to_string(stat.size) + " bytes");
            break;
        }
        errno = 0;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
            ok = false;
            error = "cannot write \"" + targetPath + "\": " + std::strerror(errno ? errno : EIO);
        }
    }
    // Fewer bytes than the directory gives: data cut short (a stored entry
    // has no other check of its length).
    if (ok && (stat.valid & ZIP_STAT_SIZE) && total != stat.size) {
        ok = false;
        error = entry + " is damaged: it holds " + std::to_string(total) + " of its " + std::to_string(stat.size) +
                " bytes";
    }
    if (in) zip_fclose(in);
    // Files of a set are left for CommitExtracted, so that they appear together or not at all.
    if (ok && !extracted_) ok = alone.Commit(error);
    if (!ok) {
        // One bad entry gives up the whole set, including the entries that were unpacked without
        // trouble.
        if (extracted_) extracted_->Discard();
        return Fail(error);
    }
    return 1;
}

// Starts collecting: from here on WriteEntry puts no file in place until CommitExtracted. A set
// still pending is dropped.
void ZipInterface::BeginExtractedSet() { extracted_ = std::make_unique<platform::AtomicFileSet>(); }

// Without a set there is nothing left to do and the result is 1. The set ends here even if its
// commit fails, so later entries are written one by one again.
int ZipInterface::CommitExtracted()
{
    if (!extracted_) return 1;
    std::string error;
    const bool ok = extracted_->Commit(error);
    extracted_.reset();
    return ok ? 1 : Fail(error);
}

void ZipInterface::DiscardExtracted() { extracted_.reset(); }

// The answer 0 tells WriteEntry to leave an existing file alone and report success.
int ZipInterface::ConfirmOverwrite(const MyCString&) { return 0; }

void ZipInterface::CleanStringArray(NameList& list) { list.DeleteAll(); }

// Allocates the string that CleanStringArray later deletes; the two belong together.
void ZipInterface::AllocateCStringToList(NameList& list, const char* text) { list.Add(new MyCString(text)); }
