#include "simulator/datafiles/datafileheader.h"

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datafiles {
namespace {

// One line without its line end; false at the end of the file or when the
// line is longer than the limit.
bool ReadLine(std::FILE* file, std::string& line, std::size_t limit)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() >= limit) return false;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

bool AcceptableName(const std::string& name)
{
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

int ReadTextNames(std::FILE* file, std::vector<std::string>& names)
{
    std::string line;
    long count = 0;
    if (!ReadLine(file, line, kMaxNameLength) || !line.empty()) return 0;  // the rest of the "t" line
    if (std::fscanf(file, "%ld", &count) != 1 || count < 0 || count > kMaxColumns) return 0;
    for (long i = 0; i < count; ++i) {
        // An empty line (the first: the rest of the count line) is
        // replaced by the next one.
        if (!ReadLine(file, line, kMaxNameLength)) return 0;
        if (line.empty() && !ReadLine(file, line, kMaxNameLength)) return 0;
        names.push_back(NameOfLine(line));
    }
    return 1;
}

int ReadBinaryNames(std::FILE* file, std::vector<std::string>& names)
{
    std::int32_t count = 0;
    if (std::fread(&count, sizeof count, 1, file) != 1 || count < 0 || count > kMaxColumns) return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (std::fgetc(file) != '"') return 0;
        std::string name;
        int c;
        while ((c = std::fgetc(file)) != '"') {
            if (c == EOF || name.size() >= kMaxNameLength) return 0;
            name.push_back(static_cast<char>(c));
        }
        names.push_back(name);
    }
    return 1;
}

}  // namespace

std::string NameOfLine(const std::string& line)
{
    if (line.empty() || line[0] != '"') return line;
    const std::size_t last = line.rfind('"');
    return last == 0 ? line.substr(1) : line.substr(1, last - 1);
}

std::FILE* OpenDataFileForReading(const std::string& path, bool& notRegular)
{
    notRegular = false;
    // Opened without blocking (a pipe without a writer waits otherwise) and
    // judged by the open file, not by the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        notRegular = true;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

int ReadDataFileHeader(std::FILE* file, HeaderKind& kind, std::vector<std::string>& names)
{
    names.clear();
    const int first = std::fgetc(file);
    if (first != 't' && first != 'b') {
        kind = HeaderKind::None;
        std::rewind(file);
        return 1;
    }
    kind = first == 't' ? HeaderKind::Text : HeaderKind::Binary;
    if (!(kind == HeaderKind::Text ? ReadTextNames(file, names) : ReadBinaryNames(file, names))) return 0;
    for (const std::string& name : names)
        if (!AcceptableName(name)) return 0;
    return 1;
}

int PreviewDataFileHeader(const std::string& path, HeaderKind& kind, std::vector<std::string>& names)
{
    names.clear();
    kind = HeaderKind::None;
    bool notRegular = false;
    std::FILE* file = OpenDataFileForReading(path, notRegular);
    if (!file) return 0;
    int ok = ReadDataFileHeader(file, kind, names);
    if (ok && kind == HeaderKind::None) {
        std::string line;
        bool found = false;
        while (ReadLine(file, line, 1 << 20)) {
            if (!line.empty()) {
                found = true;
                break;
            }
        }
        int words = 1;
        if (found) {
            words = 0;
            bool inWord = false;
            for (char c : line) {
                const bool blank = c == ' ' || c == '\t';
                if (!blank && !inWord) ++words;
                inWord = !blank;
            }
        }
        for (int i = 0; i < words; ++i) names.push_back("DataVar[" + std::to_string(i) + "]");
    }
    std::fclose(file);
    return ok;
}

}  // namespace datafiles
