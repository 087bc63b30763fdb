#include "platform/profile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "korvex/version.h"
#include "platform/atomicfile.h"
#include "platform/cnumbers.h"
#include "platform/folderlock.h"
#include "platform/numberfield.h"
#include "platform/paths.h"

namespace platform {

namespace {

// A key and its value, or (raw) a line the reader does not take, kept as
// it stands in `key` so that a write gives it back.
struct Entry {
    std::string key;
    std::string value;
    int line = 0;
    bool raw = false;
};

// A section; an unread one holds the lines under a broken header, or
// before the first header, and is never looked up.
struct Section {
    std::string name;
    std::vector<Entry> entries;
    int line = 0;
    bool unread = false;
    std::string header;  // the header line as read (text after its ']' too)
    // The place in `entries` of each key read, by its folded name, so that
    // a profile of many keys is read and looked up in time in proportion
    // to its size.
    std::unordered_map<std::string, std::size_t> keyIndex = {};
};

// A name folded to lower case (ASCII only), as names compare.
std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Indexes a section's keys again after its entries changed.
void IndexKeys(Section& section)
{
    section.keyIndex.clear();
    for (std::size_t i = 0; i < section.entries.size(); ++i)
        if (!section.entries[i].raw) section.keyIndex.try_emplace(Folded(section.entries[i].key), i);
}

// Section and key names compare without regard to ASCII case, as the
// registry's do; the spelling first written is the one kept.
bool SameName(const std::string& a, const char* b)
{
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool HasLineBreak(const char* text)
{
    return std::strpbrk(text, "\r\n") != nullptr;
}

// What identifies one version of the file on disk, so that a file changed
// by someone else (another process, a test) is read again.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeSec = 0;
    long mtimeNsec = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path)
{
    FileStamp stamp;
    struct stat info;
    if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.mtimeSec = static_cast<long long>(info.st_mtim.tv_sec);
        stamp.mtimeNsec = info.st_mtim.tv_nsec;
    }
    return stamp;
}

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool MakeFolders(const std::string& folder)
{
    if (folder.empty()) return true;
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// Where a line of the file stands, for the warnings.
std::string Place(const std::string& path, int line)
{
    return "the profile \"" + path + "\" at line " + std::to_string(line);
}

// A name or value quoted in a warning, cut short.
std::string Shown(const std::string& text)
{
    return "\"" + (text.size() > 80 ? text.substr(0, 80) + "..." : text) + "\"";
}

std::vector<Section> Parse(const std::string& text, const std::string& path, std::vector<std::string>& warnings)
{
    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> sectionIndex;  // folded name -> index + 1
    std::size_t current = 0;  // index + 1 of the section the lines go to
    std::size_t pos = 0;
    int lineNumber = 0;
    bool afterEmpty = false;
    auto warn = [&](int line, const std::string& what) { warnings.push_back(Place(path, line) + ": " + what); };
    // A byte-order mark left by an editor is not part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            afterEmpty = true;
            continue;
        }
        const bool firstAfterEmpty = afterEmpty;
        afterEmpty = false;

        if (line[0] == '[') {
            const std::size_t last = line.find_last_not_of(" \t");
            const std::size_t close = line.rfind(']');
            if (close == std::string::npos) {
                warn(lineNumber, "a section header without its closing ']'; the lines up to the next header "
                                 "are in no section and are not read");
                sections.push_back({"", {{line, "", lineNumber, true}}, lineNumber, true, ""});
                current = sections.size();
                continue;
            }
            if (close != last)
                warn(lineNumber, "text after the closing ']' of the section header is not read "
                                 "(it is written back as it stands)");
            const std::string name = line.substr(1, close - 1);
            const auto [at, fresh] = sectionIndex.try_emplace(Folded(name), sections.size() + 1);
            if (!fresh) {
                warn(lineNumber, "the section [" + name + "] is given again (first at line " +
                                     std::to_string(sections[at->second - 1].line) + "); its keys are read as the first's");
            } else {
                sections.push_back({name, {}, lineNumber, false, line});
            }
            current = at->second;
            continue;
        }
        if (!current) {
            sections.push_back({"", {}, lineNumber, true, ""});
            current = sections.size();
        }
        Section& section = sections[current - 1];
        if (section.unread) {
            if (section.entries.empty())
                warn(lineNumber, "a line before the first section header is in no section and is not read");
            section.entries.push_back({line, "", lineNumber, true});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            warn(lineNumber, equals ? "a line without '=' between a key and its value is not read"
                                    : "a line without a key before its '=' is not read");
            section.entries.push_back({line, "", lineNumber, true});
            continue;
        }
        std::string key = line.substr(0, equals);
        const auto [at, fresh] = section.keyIndex.try_emplace(Folded(key), section.entries.size());
        if (!fresh) {
            // Of repeated keys the first counts, as with any INI reader.
            warn(lineNumber, "the key " + Shown(key) + " of [" + section.name + "] is given again (first at line " +
                                 std::to_string(section.entries[at->second].line) + "); the first counts");
            section.entries.push_back({line, "", lineNumber, true});
            continue;
        }
        // The system writes an empty line only before a header: a key after
        // one may have lost its section's header (it is read all the same).
        if (firstAfterEmpty)
            warn(lineNumber, "a key after an empty line, where a section header is expected; it is read as a key "
                             "of [" + section.name + "]");
        section.entries.push_back({std::move(key), line.substr(equals + 1), lineNumber, false});
    }
    return sections;
}

std::string Serialise(const std::vector<Section>& sections)
{
    std::string text;
    for (const Section& s : sections) {
        if (!text.empty()) text += '\n';
        if (!s.unread && !s.header.empty()) {
            text += s.header;
            text += '\n';
        } else if (!s.unread) {
            text += '[';
            text += s.name;
            text += "]\n";
        }
        for (const Entry& e : s.entries) {
            text += e.key;
            if (e.raw) {
                text += '\n';
                continue;
            }
            text += '=';
            text += e.value;
            text += '\n';
        }
    }
    return text;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Removes the temporary files of saves that never finished (a process
// killed while saving). Only called under the folder lock, when no other
// save can be under way.
void RemoveStaleTemporaries(const std::string& path)
{
    const std::string file = ReplacedFileOf(path);
    const std::string folder = FolderOf(file);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir))
        if (IsAtomicTemporaryOf(e->d_name, file)) stale.push_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : stale) ::unlink((folder + "/" + name).c_str());
}

// The profile's folder is locked (folderlock.h) while the profile is read,
// changed and saved, so that processes saving at once take turns instead of
// each writing back what it read before the other saved.

// Reads of this thread inside a ProfileReadBatch, and whether the file was
// looked at since the outermost one began.
thread_local int batchDepth = 0;
thread_local bool batchChecked = false;

class ProfileStore {
public:
    std::mutex mutex;
    // Why the last write failed; empty after one that succeeded.
    std::string lastError;

    // Brings the cached content up to date with the file; the caller holds
    // the mutex.
    void Refresh()
    {
        if (batchDepth > 0) {
            if (batchChecked && loaded_) return;
            batchChecked = true;
        }
        std::string path = ProfilePath();
        FileStamp stamp = StampOf(path);
        if (loaded_ && path == path_ && stamp == stamp_) return;
        sections_.clear();
        readable_ = true;
        if (stamp.exists) {
            FILE* file = std::fopen(path.c_str(), "rb");
            std::string text;
            if (file) {
                char buffer[8192];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
                if (std::ferror(file)) readable_ = false;
                std::fclose(file);
            } else {
                readable_ = false;
            }
            std::vector<std::string> warnings;
            sections_ = Parse(text, path, warnings);
            for (const std::string& w : warnings) Tell(w);
        }
        IndexSections();
        path_ = path;
        stamp_ = stamp;
        loaded_ = true;
    }

    void Forget() { loaded_ = false; }

    // Forgets too which warnings were given, so that the next reading says
    // them again.
    void ForgetAll()
    {
        loaded_ = false;
        told_.clear();
    }

    // Queues a warning about the file unless it was given before.
    void Tell(const std::string& text)
    {
        if (told_.insert(text).second) pending_.push_back(text);
    }

    // Takes the queued warnings, to be given once the mutex is released.
    std::vector<std::string> TakeWarnings() { return std::move(pending_); }

    const std::string& Path() const { return path_; }

    const Entry* Find(const char* section, const char* key) const
    {
        const Section* s = FindSection(section);
        if (!s) return nullptr;
        const auto at = s->keyIndex.find(Folded(key));
        return at == s->keyIndex.end() ? nullptr : &s->entries[at->second];
    }

    const Section* FindSection(const char* section) const
    {
        const auto at = sectionIndex_.find(Folded(section));
        return at == sectionIndex_.end() ? nullptr : &sections_[at->second];
    }

    // Applies a change to a copy and keeps it only when the file was saved,
    // so that memory and disk never disagree.
    bool Write(const char* section, const char* key, const char* value)
    {
        // A file that exists but cannot be read must not be replaced by
        // what little we would write.
        if (!readable_) {
            lastError = "cannot read \"" + path_ + "\"; it was kept as it is";
            return false;
        }
        std::vector<Section> changed = sections_;
        Section* target = nullptr;
        std::size_t index = 0;
        for (; index < changed.size(); ++index) {
            if (!changed[index].unread && SameName(changed[index].name, section)) {
                target = &changed[index];
                break;
            }
        }
        if (!key) {
            if (!target) return true;
            changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(index));
            target = nullptr;
        } else if (!value) {
            if (!target) return true;
            bool found = false;
            for (std::size_t i = 0; i < target->entries.size(); ++i) {
                if (!target->entries[i].raw && SameName(target->entries[i].key, key)) {
                    target->entries.erase(target->entries.begin() + static_cast<std::ptrdiff_t>(i));
                    found = true;
                    break;
                }
            }
            if (!found) return true;
        } else {
            if (!target) {
                changed.push_back({section, {}, 0, false, ""});
                target = &changed.back();
            }
            bool found = false;
            for (Entry& e : target->entries) {
                if (!e.raw && SameName(e.key, key)) {
                    if (e.value == value) return true;
                    e.value = value;
                    found = true;
                    break;
                }
            }
            if (!found) target->entries.push_back({key, value, 0, false});
        }
        if (target) IndexKeys(*target);
        if (!WriteFileAtomically(path_, Serialise(changed), lastError)) return false;
        sections_ = std::move(changed);
        IndexSections();
        stamp_ = StampOf(path_);
        return true;
    }

private:
    // The first section of each folded name (sections given again are read
    // as the first, see Parse).
    void IndexSections()
    {
        sectionIndex_.clear();
        for (std::size_t i = 0; i < sections_.size(); ++i)
            if (!sections_[i].unread) sectionIndex_.try_emplace(Folded(sections_[i].name), i);
    }

    std::unordered_map<std::string, std::size_t> sectionIndex_;
    bool loaded_ = false;
    bool readable_ = true;
    std::string path_;
    FileStamp stamp_;
    std::vector<Section> sections_;
    std::set<std::string> told_;
    std::vector<std::string> pending_;
};

// Never destroyed: a library's own shut-down (a window storing its place as
// it closes) may still write while the process ends.
ProfileStore& Store()
{
    static ProfileStore* store = new ProfileStore;
    return *store;
}

std::mutex& SinkMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

ProfileWarningSink& Sink()
{
    static ProfileWarningSink* sink = new ProfileWarningSink;
    return *sink;
}

// Gives the warnings queued by a reading; called without the store's mutex,
// so that a sink may read the profile itself.
void Deliver(const std::vector<std::string>& warnings)
{
    if (warnings.empty()) return;
    ProfileWarningSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    for (const std::string& w : warnings) {
        if (sink)
            sink(w);
        else
            std::fprintf(stderr, "Warning: %s\n", w.c_str());
    }
}

}  // namespace

std::string ProfilePath()
{
    std::string path = EnvValue("KORVEX_PROFILE");
    if (!path.empty()) return path;
    const std::string config = XdgFolder("XDG_CONFIG_HOME", "/.config");
    if (config.empty()) return config;
    return config + "/Korvex/" KORVEX_PROFILE_NAME ".ini";
}

// Runs work on the store, read afresh, under its lock; what the reading
// said is delivered after the lock is let go.
template <class Work>
void WithStoreRead(Work work)
{
    ProfileStore& store = Store();
    std::vector<std::string> warnings;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        store.Refresh();
        work(store);
        warnings = store.TakeWarnings();
    }
    Deliver(warnings);
}

int GetProfileInt(const char* section, const char* key, int defaultValue)
{
    if (!section || !key) return defaultValue;
    int result = defaultValue;
    WithStoreRead([&](ProfileStore& store) {
        if (const Entry* entry = store.Find(section, key)) {
            long number = 0;
            if (ReadWholeField(entry->value, INT_MIN, static_cast<long>(UINT_MAX), number) == FieldResult::FieldRead)
                // Wider numbers wrap as a 32-bit registry value read as int would.
                result = static_cast<int>(static_cast<unsigned int>(number));
            else
                store.Tell(Place(store.Path(), entry->line) + ": the value " + Shown(entry->value) + " of " +
                           Shown(entry->key) + " in [" + section +
                           "] is no whole number from -2147483648 to 4294967295; the default " +
                           std::to_string(defaultValue) + " is used");
        }
    });
    return result;
}

double GetProfileDouble(const char* section, const char* key, double defaultValue)
{
    if (!section || !key) return defaultValue;
    double result = defaultValue;
    WithStoreRead([&](ProfileStore& store) {
        if (const Entry* entry = store.Find(section, key)) {
            double number = 0;
            if (ReadDoubleField(entry->value, number) == FieldResult::FieldRead) {
                result = number;
            } else {
                // The number at the text's start is taken, as a scan of the
                // text gives it; said, since the rest is not read.
                const char* text = entry->value.c_str();
                char* end = nullptr;
                const double scanned = ParseDoubleC(text, &end);
                const bool found = end != text && std::isfinite(scanned);
                if (found) result = scanned;
                char shown[40];
                std::snprintf(shown, sizeof shown, "%.17g", found ? scanned : defaultValue);
                store.Tell(Place(store.Path(), entry->line) + ": the value " + Shown(entry->value) + " of " +
                           Shown(entry->key) + " in [" + section + "] is not one finite decimal number; " +
                           (found ? std::string("the number at its start, ") + shown + ", is read"
                                  : std::string("the default ") + shown + " is used"));
            }
        }
    });
    return result;
}

std::string GetProfileString(const char* section, const char* key, const char* defaultValue)
{
    std::string result = defaultValue ? defaultValue : "";
    if (!section || !key) return result;
    WithStoreRead([&](ProfileStore& store) {
        if (const Entry* entry = store.Find(section, key)) result = entry->value;
    });
    return result;
}

bool WriteProfileInt(const char* section, const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteProfileString(section, key, text);
}

bool WriteProfileString(const char* section, const char* key, const char* value)
{
    // Names and values are stored one per line: a line break, or a key that
    // would read back as something else, would corrupt the file.
    // An empty section or key would be written as "[]" or "=value", lines
    // the reader does not take (and says so at every reading).
    const bool storable = section && *section && !HasLineBreak(section) &&
                          !(key && (!*key || HasLineBreak(key) || std::strchr(key, '=') || key[0] == '[')) &&
                          !(value && HasLineBreak(value));
    ProfileStore& store = Store();
    std::vector<std::string> warnings;
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        if (!storable) {
            store.lastError = "an empty name, or a name or value that cannot be stored in one line";
            return false;
        }
        const std::string path = ProfilePath();
        const std::string folder = FolderOf(path);
        if (!path.empty() && !MakeFolders(folder)) {
            store.lastError = "cannot create the folder \"" + folder + "\": " + std::strerror(errno);
            return false;
        }
        FolderLock folderLock(folder);
        if (folderLock.Locked()) RemoveStaleTemporaries(path);
        // Read under the lock: another process may have saved since we looked.
        store.Forget();
        store.Refresh();
        store.lastError.clear();
        written = store.Write(section, key, value);
        warnings = store.TakeWarnings();
    }
    Deliver(warnings);
    return written;
}

std::string ProfileWriteError()
{
    ProfileStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.lastError;
}

std::vector<std::string> GetProfileKeys(const char* section)
{
    std::vector<std::string> keys;
    if (!section) return keys;
    WithStoreRead([&](ProfileStore& store) {
        if (const Section* s = store.FindSection(section))
            for (const Entry& e : s->entries)
                if (!e.raw) keys.push_back(e.key);
    });
    return keys;
}

ProfileReadBatch::ProfileReadBatch() { ++batchDepth; }

ProfileReadBatch::~ProfileReadBatch()
{
    if (--batchDepth == 0) batchChecked = false;
}

void ReloadProfile()
{
    ProfileStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.ForgetAll();
}

ProfileWarningSink SetProfileWarningSink(ProfileWarningSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    ProfileWarningSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

}  // namespace platform
