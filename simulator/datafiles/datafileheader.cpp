/*
 * Turns the start of a data file into column names, and tells the caller where the rows begin. The
 * first byte picks the branch: 't' leads to a line-by-line reader, 'b' to a byte-by-byte one, and
 * anything else means no header. Both readers work on the stream just past that byte, stop at the
 * first refusal with its line or byte, and on success leave the stream at the first row, so rows
 * can be read from the same stream directly afterwards. The preview runs the same reading on a
 * file it opens and closes itself, and makes up names when there is no header.
 */
#include "simulator/datafiles/datafileheader.h"

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/numberfield.h"

namespace datafiles {
namespace {

// One line without its line end; false at the end of the file or when the
// line is longer than the limit.
bool ReadLine(std::FILE* file, std::string& line, std::size_t limit)
{
    line.clear();
    int c;
    bool any = false;
    // The line feed itself counts as something read, so an empty line gives true with empty text,
    // while the end of the file gives false. The limit counts the bytes before the line feed,
    // quotes and a CR among them; past it the rest of the line stays unread.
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
    // Taken as unsigned char because a signed char would make bytes from 0x80 up, as in UTF-8
    // names, negative and so refused as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// A text of the file for a message: quoted, cut, its control characters
// written as escapes.
std::string Shown(const std::string& text)
{
    std::string shown = "\"";
    for (unsigned char c : text.substr(0, 200)) {
        if (c == '\t')
            shown += "\\t";
        else if (c == '\r')
            shown += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            // An escape takes four characters and the terminating zero, as in \x07 for the byte 7.
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            shown += code;
        } else
            shown.push_back(static_cast<char>(c));
    }
    return shown + "\"";
}

// The header's lines from line 1 ("t"); each refusal and warning begins
// with its line.
int ReadTextNames(std::FILE* file, std::vector<std::string>& names, HeaderReading& r)
{
    std::string line;
    long number = 1;
    // Captures the line number by reference, so a message names the line reached at the time of
    // the call; its 0 is passed on as the reader's result.
    auto refuse = [&](const std::string& what) {
        r.refused = "line " + std::to_string(number) + ": " + what;
        return 0;
    };
    if (!ReadLine(file, line, kMaxNameLength)) return refuse("the header ends after \"t\"");
    if (!line.empty()) return refuse("\"t\" alone on its line is expected, where " + Shown("t" + line) + " stands");
    ++number;
    long count = 0;
    if (!ReadLine(file, line, kMaxNameLength) ||
        platform::ReadWholeField(line, 0, kMaxColumns, count) != platform::FieldResult::FieldRead)
        return refuse("the number of columns, a whole number from 0 to " + std::to_string(kMaxColumns) +
                      " alone on its line, is expected, where " + Shown(line) + " stands");
    for (long i = 0; i < count; ++i) {
        ++number;
        if (!ReadLine(file, line, kMaxNameLength))
            return refuse("the name of column " + std::to_string(i + 1) + " of " + std::to_string(count) +
                          " is expected, where the file ends (or the line is longer than " +
                          std::to_string(kMaxNameLength) + " characters)");
        // An empty line is replaced by the next one, as the format reads.
        if (line.empty()) {
            r.warnings.push_back("line " + std::to_string(number) + ": an empty line stands where the name of column " +
                                 std::to_string(i + 1) + " is expected; the next line is read in its place");
            // Counted as well, so that the later places and rowsLine match the file. Just one
            // empty line is passed over for a column: a second one goes on as an empty name and is
            // refused below.
            ++number;
            if (!ReadLine(file, line, kMaxNameLength))
                return refuse("the name of column " + std::to_string(i + 1) + " is expected, where the file ends");
        }
        const std::size_t last = line.rfind('"');
        // Warns unless the line starts with a quote and a different quote ends it: "a"b has its
        // last quote at 2 and a size of 4, so it is read as a with a warning.
        if (line.empty() || line[0] != '"' || last == 0 || last + 1 != line.size())
            r.warnings.push_back("line " + std::to_string(number) + ": " + Shown(line) + " is read as the name " +
                                 Shown(NameOfLine(line)) + ", where a name between double quotes alone is expected");
        names.push_back(NameOfLine(line));
        r.namePlaces.push_back("line " + std::to_string(number));
        if (!AcceptableName(names.back()))
            return refuse("the name " + Shown(names.back()) + " is empty or holds a control character");
    }
    r.rowsLine = number + 1;
    return 1;
}

// Names follow each other without a separator, so the byte after a closing quote must open the
// next name. As the first quote met closes a name, a binary name cannot contain one, unlike a text
// name.
int ReadBinaryNames(std::FILE* file, std::vector<std::string>& names, HeaderReading& r)
{
    auto refuse = [&](long offset, const std::string& what) {
        r.refused = "byte " + std::to_string(offset) + ": " + what;
        return 0;
    };
    std::int32_t count = 0;
    if (std::fread(&count, sizeof count, 1, file) != 1)
        return refuse(1, "the number of columns (4 bytes) is expected, where the file ends");
    if (count < 0 || count > kMaxColumns)
        return refuse(1, "the number of columns from 0 to " + std::to_string(kMaxColumns) + " is expected, where " +
                             std::to_string(count) + " stands");
    // One byte for 'b' and four for the count, counted from 0.
    long offset = 5;
    for (std::int32_t i = 0; i < count; ++i) {
        const int first = std::fgetc(file);
        if (first != '"')
            return refuse(offset, "the name of column " + std::to_string(i + 1) + " of " + std::to_string(count) +
                                      ", beginning with a double quote, is expected" +
                                      (first == EOF ? std::string(", where the file ends") : ""));
        std::string name;
        int c;
        while ((c = std::fgetc(file)) != '"') {
            if (c == EOF || name.size() >= kMaxNameLength)
                return refuse(offset, "the name of column " + std::to_string(i + 1) +
                                          " is not closed by a double quote within " +
                                          std::to_string(kMaxNameLength) + " bytes");
            name.push_back(static_cast<char>(c));
        }
        if (!AcceptableName(name))
            return refuse(offset, "the name " + Shown(name) + " is empty or holds a control character");
        r.namePlaces.push_back("byte " + std::to_string(offset));
        // The two quotes are added to the length: "time" at byte 5 takes 6 bytes, so the next
        // name, or the first row, is at byte 11.
        offset += static_cast<long>(name.size()) + 2;
        names.push_back(name);
    }
    r.rowsOffset = offset;
    return 1;
}

}  // namespace

std::string NameOfLine(const std::string& line)
{
    if (line.empty() || line[0] != '"') return line;
    const std::size_t last = line.rfind('"');
    // A last quote at 0 is the opening one, so everything after it is the name. Otherwise inner
    // quotes stay: "a"b" gives a"b, and "" gives an empty name.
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
    // Once fdopen succeeds the stream owns the descriptor, and the caller's fclose closes both;
    // when it fails the descriptor must be closed here.
    if (!file) ::close(fd);
    return file;
}

int ReadDataFileHeader(std::FILE* file, HeaderKind& kind, std::vector<std::string>& names, HeaderReading* reading)
{
    names.clear();
    HeaderReading own;
    HeaderReading& r = reading ? *reading : own;
    // Cleared so that a reading used before brings no old warnings or places along.
    r = HeaderReading();
    const int first = std::fgetc(file);
    if (first != 't' && first != 'b') {
        kind = HeaderKind::None;
        // Gives the byte back, as it belongs to the first row; an empty file also comes here and
        // counts as having no header.
        std::rewind(file);
        return 1;
    }
    // Set before the names are read, so the caller knows the kind even when the header is refused.
    kind = first == 't' ? HeaderKind::Text : HeaderKind::Binary;
    return kind == HeaderKind::Text ? ReadTextNames(file, names, r) : ReadBinaryNames(file, names, r);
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
        // Without a non-empty line within the limit, a single DataVar[0] is offered.
        int words = 1;
        if (found) {
            words = 0;
            bool inWord = false;
            for (char c : line) {
                const bool blank = c == ' ' || c == '\t';
                // A word is counted where a non-blank follows a blank or the line's start, so runs
                // of blanks separate once: "1  2 3" gives DataVar[0] to DataVar[2], and a line of
                // blanks alone gives no names.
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
