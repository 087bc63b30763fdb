/*
 * Builds, assigns, searches, edits and formats a zero-terminated text kept in the base array's
 * items, capacity and count. Searches go by the first zero and ignore count, while TrimLeft,
 * TrimRight and Remove bring count back to length plus one for the members that rely on it.
 * AssignChars and operator=(const char*) both cope with a source inside the string's own storage.
 * The text form of Replace, Format and FormatMessage finish their result in a separate buffer and
 * store it last, so their arguments may point into the string being changed.
 */
#include "mycstring.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/cnumbers.h"

namespace {

// Exactly these four bytes count as blank for TrimLeft and TrimRight; the zero is not among them,
// so a forward scan stops at the terminator.
bool IsTrimSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and storage

MyCString::MyCString(char c, int n)
{
    // A negative n gives an empty string. The upper limit keeps n + 2, the capacity, within an
    // int.
    if (n < 0) n = 0;
    if (n > INT32_MAX - 3) throw std::bad_alloc();
    char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 3));
    if (!block) throw std::bad_alloc();
    std::memset(block, c, static_cast<std::size_t>(n));
    // Same layout as InitText: for n = 5 the block has 8 bytes, capacity is 7 and count is 6.
    block[n] = '\0';
    block[n + 1] = '\0';
    items = block;
    capacity = n + 2;
    count = n + 1;
}

MyCString::MyCString(const char* s, int n)
{
    // A null s or a non-positive n gives the empty text. Otherwise strnlen stops at n or at an
    // earlier zero, so s needs no terminator if n characters are readable.
    if (!s || n <= 0)
        InitText("", 0);
    else
        InitText(s, strnlen(s, static_cast<std::size_t>(n)));
}

// Discards the old text and leaves count at 0, so the caller must write the new text and set count
// itself. If malloc fails, the string is still unchanged when the exception leaves.
void MyCString::ReplaceStorage(int newCapacity)
{
    char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(newCapacity) + 1));
    if (!block) throw std::bad_alloc();
    block[0] = '\0';
    // Storage the string does not own is let go without being freed; the new block is owned from
    // here on.
    if (ownsData) std::free(items);
    items = block;
    capacity = newCapacity;
    count = 0;
    growBy = 1;
    ownsData = 1;
}

void MyCString::Empty()
{
    // Capacity 2 and count 1 are the values a default-constructed string has, so emptying also
    // gives up a large old buffer.
    ReplaceStorage(2);
    count = 1;
}

void MyCString::AssignChars(const char* src, int m)
{
    // Room is taken only when count is below m; a shorter text reuses the present storage and
    // capacity stays as it is.
    if (count < m) {
        // Grow may move the storage, which would leave src dangling if it points inside. Its
        // offset is noted before and turned back into a pointer afterwards.
        std::ptrdiff_t offset = PointsIntoStorage(src) ? src - items : -1;
        Grow(m + 1);
        if (offset >= 0) src = items + offset;
    }
    count = m;
    // Source and target may overlap when src lies in this storage, which memcpy does not allow.
    std::memmove(items, src, static_cast<std::size_t>(m));
    // The m characters already end in a zero; this adds a second one where index m lies within the
    // capacity.
    if (m <= capacity) items[m] = '\0';
}

// ---------------------------------------------------------------------------
// Assignment

MyCString& MyCString::operator=(const MyCString& s)
{
    // Assigning a string to itself leaves both text and capacity alone.
    if (this == &s) return *this;
    if (s.count <= 0 || !s.items)
        AssignChars("", 1);  // a string without storage is the empty text
    else
        AssignChars(s.items, s.count);
    return *this;
}

MyCString& MyCString::operator=(char c)
{
    // The old storage is always replaced, even if it was large: capacity becomes 3 and count 2,
    // the character plus its terminator.
    ReplaceStorage(3);
    items[0] = c;
    items[1] = '\0';
    count = 2;
    return *this;
}

MyCString& MyCString::operator=(const char* s)
{
    // A null pointer leaves the text unchanged, whereas constructing from null gives an empty
    // string.
    if (!s) return *this;
    if (PointsIntoStorage(s)) {
        // Resizing could move or cut the source: take a copy first.
        MyCString copy(s);
        return *this = copy.items;
    }
    // The copy's items lie outside this storage, so the nested assignment above comes straight
    // down this path and recurses no further.
    std::size_t len = std::strlen(s);
    if (len > static_cast<std::size_t>(INT32_MAX - 8)) throw std::bad_alloc();
    // The size includes the terminator, so the copy below can take len + 1 bytes.
    SetSize(static_cast<int>(len) + 1);
    std::memcpy(items, s, len + 1);
    return *this;
}

// ---------------------------------------------------------------------------
// Concatenation

MyCString operator+(const MyCString& a, const MyCString& b)
{
    MyCString r(a);
    r += b;
    return r;
}

MyCString operator+(const MyCString& a, char b)
{
    MyCString r(a);
    r += b;
    return r;
}

MyCString operator+(char a, const MyCString& b)
{
    // The (char, int) constructor makes a one-character string for the right operand to be
    // appended to.
    MyCString r(a, 1);
    r += b;
    return r;
}

MyCString operator+(const MyCString& a, const char* b)
{
    MyCString r(a);
    r += b;
    return r;
}

MyCString operator+(const char* a, const MyCString& b)
{
    // A null a becomes the empty string here, so the result is just b.
    MyCString r(a);
    r += b;
    return r;
}

// ---------------------------------------------------------------------------
// Comparison

int MyCString::CompareNoCase(const char* s) const
{
    // A missing text on either side counts as greater, never as equal, even when a string without
    // storage is compared with "".
    if (!items || !s) return 1;
    // ASCII folding, whatever locale the process runs in.
    const unsigned char* a = reinterpret_cast<const unsigned char*>(items);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    // Both texts are folded byte by byte up to the first difference or the common end. "ABC"
    // against "abd" gives 'c' - 'd' = -1. Going through unsigned char puts bytes above 127 after
    // ASCII.
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(AsciiLower(static_cast<char>(*a)));
        int cb = static_cast<unsigned char>(AsciiLower(static_cast<char>(*b)));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// ---------------------------------------------------------------------------
// Substrings

MyCString MyCString::Mid(int first, int n) const
{
    // A negative start is moved to 0 without shortening n, so Mid(-2, 3) gives the first three
    // characters.
    if (first < 0) first = 0;
    int len = GetLength();
    if (first >= len || n <= 0) return MyCString();
    // n is compared with what remains instead of adding first + n, which could overflow. For
    // "hello", Mid(3, 5) has m = 2 and gives "lo".
    int m = len - first;
    if (n < m) m = n;
    return MyCString(items + first, m);
}

MyCString MyCString::Mid(int first) const
{
    if (first < 0) first = 0;
    int len = GetLength();
    if (first >= len) return MyCString();
    return MyCString(items + first, len - first);
}

MyCString MyCString::Left(int n) const
{
    int len = GetLength();
    if (n <= 0 || len == 0) return MyCString();
    // Asking for more than there is returns the whole text.
    return MyCString(items, n < len ? n : len);
}

MyCString MyCString::Right(int n) const
{
    int len = GetLength();
    if (n <= 0 || len == 0) return MyCString();
    int m = n < len ? n : len;
    // For "hello" and n = 2 the copy starts at offset 5 - 2 = 3 and gives "lo".
    return MyCString(items + len - m, m);
}

// ---------------------------------------------------------------------------
// Editing in place

void MyCString::MakeLower()
{
    if (!items) return;
    // Letters outside ASCII keep their bytes, so multi-byte sequences such as UTF-8 are not
    // damaged.
    for (char* p = items; *p; ++p) *p = AsciiLower(*p);
}

void MyCString::MakeUpper()
{
    if (!items) return;
    for (char* p = items; *p; ++p) *p = AsciiUpper(*p);
}

void MyCString::MakeReverse()
{
    if (!items) return;
    int len = GetLength();
    // Swaps bytes from both ends until the indexes meet; the terminator at len stays put, so count
    // needs no change. A multi-byte character would have its bytes reversed too.
    for (int i = 0, j = len - 1; i < j; ++i, --j) {
        char t = items[i];
        items[i] = items[j];
        items[j] = t;
    }
}

void MyCString::TrimRight()
{
    if (!items) return;
    int len = GetLength();
    // end is one past the last character to keep and reaches 0 if the text is all blanks, which
    // leaves an empty text with count 1.
    int end = len;
    while (end > 0 && IsTrimSpace(items[end - 1])) --end;
    if (end == len) return;
    items[end] = '\0';
    // Only count goes down; the storage and capacity remain for later appends.
    count = end + 1;
}

void MyCString::TrimLeft()
{
    if (!items || !IsTrimSpace(items[0])) return;
    const char* p = items;
    while (IsTrimSpace(*p)) ++p;
    // An all-blank text goes through Empty, which swaps the storage for a minimal one, unlike the
    // shift below, which keeps it.
    if (!*p) {
        Empty();
        return;
    }
    std::size_t rest = std::strlen(p);
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(items, p, rest + 1);
    count = static_cast<int>(rest) + 1;
}

int MyCString::Replace(const char* oldText, const char* newText)
{
    // An empty oldText must be turned away, because strstr would match it at the same place for
    // ever in the counting loop.
    if (!items || !*items || !oldText || !*oldText) return 0;
    std::size_t oldLen = std::strlen(oldText);
    int n = 0;
    // Matches are counted without overlap, since each search resumes after the previous match:
    // "aa" occurs twice in "aaaa".
    for (const char* p = std::strstr(items, oldText); p; p = std::strstr(p + oldLen, oldText)) ++n;
    if (n == 0) return 0;

    // Built aside first: newText may point into this string.
    std::size_t newLen = newText ? std::strlen(newText) : 0;
    std::size_t textLen = std::strlen(items);
    // Subtracting first cannot go below zero, as the matches do not overlap. Replacing "-" by "--"
    // in "a-b-c" gives 5 - 2 + 4 = 7.
    std::size_t resultLen = textLen - n * oldLen + n * newLen;
    if (resultLen > static_cast<std::size_t>(INT32_MAX - 8)) throw std::bad_alloc();
    std::unique_ptr<char[]> result(new char[resultLen + 1]);
    char* out = result.get();
    const char* from = items;
    // The search runs over the old text, so inserted text is not scanned again and the matches are
    // the same n that sized the buffer.
    for (const char* p = std::strstr(from, oldText); p; p = std::strstr(from, oldText)) {
        std::memcpy(out, from, static_cast<std::size_t>(p - from));
        out += p - from;
        if (newLen) std::memcpy(out, newText, newLen);
        out += newLen;
        from = p + oldLen;
    }
    std::size_t tail = std::strlen(from);
    std::memcpy(out, from, tail + 1);
    // The result lies outside this storage, and the old text, with any newText inside it, is no
    // longer needed.
    AssignChars(result.get(), static_cast<int>(resultLen) + 1);
    return n;
}

int MyCString::Replace(char oldChar, char newChar)
{
    // A zero as oldChar is refused and reports no replacements, since the zero marks the end of
    // the text.
    if (!items || oldChar == '\0') return 0;
    int n = 0;
    for (char* p = items; *p; ++p) {
        if (*p == oldChar) {
            *p = newChar;
            ++n;
        }
    }
    return n;
}

int MyCString::Remove(char c)
{
    if (!items || c == '\0') return 0;
    // out trails p and the kept characters close up in one pass. Removing '-' from "a-b-c" leaves
    // "abc", returns 2 and sets count to 4.
    char* out = items;
    int n = 0;
    for (const char* p = items; *p; ++p) {
        if (*p == c)
            ++n;
        else
            *out++ = *p;
    }
    if (n == 0) return 0;
    *out = '\0';
    count = static_cast<int>(out - items) + 1;
    return n;
}

// ---------------------------------------------------------------------------
// Search

int MyCString::Find(char c) const
{
    // strchr would find the terminator when asked for a zero, so that case is reported as not
    // found.
    if (!items || c == '\0') return -1;
    const char* p = std::strchr(items, c);
    return p ? static_cast<int>(p - items) : -1;
}

int MyCString::ReverseFind(char c) const
{
    if (!items || c == '\0') return -1;
    const char* p = std::strrchr(items, c);
    return p ? static_cast<int>(p - items) : -1;
}

int MyCString::Find(char c, int start) const
{
    int len = GetLength();
    if (start >= len || c == '\0') return -1;
    if (start < 0) start = 0;
    // The search covers the text from start but not its terminator; the result still counts from
    // the beginning of the string.
    const void* p = std::memchr(items + start, c, static_cast<std::size_t>(len - start));
    return p ? static_cast<int>(static_cast<const char*>(p) - items) : -1;
}

int MyCString::Find(const char* s) const
{
    if (!s || !items) return -1;
    // An empty s matches at 0, as strstr defines it.
    const char* p = std::strstr(items, s);
    return p ? static_cast<int>(p - items) : -1;
}

int MyCString::Find(const char* s, int start) const
{
    if (!s || !items) return -1;
    int len = GetLength();
    // A start at or past the end finds nothing, not even an empty s.
    if (start >= len) return -1;
    if (start < 0) start = 0;
    const char* p = std::strstr(items + start, s);
    return p ? static_cast<int>(p - items) : -1;
}

int MyCString::FindOneOf(const char* set) const
{
    if (!items || !set) return -1;
    const char* p = std::strpbrk(items, set);
    return p ? static_cast<int>(p - items) : -1;
}

// ---------------------------------------------------------------------------
// Formatting

void MyCString::Format(const char* fmt, ...)
{
    // A null format leaves the text as it was, while FormatMessage throws for it.
    if (!fmt) return;
    // The common case fits the stack buffer; longer texts are measured and
    // formatted once more into a buffer of their exact size.
    char buffer[2000];
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The first formatting uses up args, so a second one needs its own copy, which must be ended
    // on every way out.
    va_copy(again, args);
    int n = platform::VFormatC(buffer, sizeof buffer, fmt, args);
    va_end(args);
    // The terminator needs a byte too: 1999 characters still fit, while n = 2000 takes the second
    // round with 2001 bytes.
    if (n >= 0 && n < static_cast<int>(sizeof buffer)) {
        va_end(again);
        *this = buffer;
        return;
    }
    if (n < 0) {
        va_end(again);
        *this = "error";
        return;
    }
    // The non-throwing new lets the argument list be ended before the exception is raised.
    std::unique_ptr<char[]> big(new (std::nothrow) char[static_cast<std::size_t>(n) + 1]);
    if (!big) {
        va_end(again);
        throw std::bad_alloc();
    }
    int m = platform::VFormatC(big.get(), static_cast<std::size_t>(n) + 1, fmt, again);
    va_end(again);
    // A second result that differs from the measured length counts as a failure, and the text
    // becomes "error".
    if (m != n) {
        *this = "error";
        return;
    }
    *this = big.get();
}

namespace {

// How an insert's argument is taken from the argument list.
enum class ArgKind { Unused, Int, Long, LongLong, Size, Pointer };

// One parsed insert: which argument it prints, how to print it, and the type by which that
// argument is fetched. Several inserts may share an argument.
struct Insert {
    int arg = 0;          // 1..99
    std::string conversion;     // the printf conversion, "%" included
    ArgKind kind = ArgKind::Pointer;
};

// The text is a run of these, each a literal followed by at most one insert.
struct Piece {
    std::string literal;  // text before the insert
    int insert = -1;      // index into inserts, -1 for the final piece
};

// Reads "flags width .precision length conversion" of an insert's "!fmt!";
// throws std::bad_alloc when it is not one we can format.
Insert ParseInsertSpec(int arg, const std::string& body)
{
    Insert ins;
    ins.arg = arg;
    std::size_t i = 0;
    std::string flags, width, precision;
    while (i < body.size() && std::strchr("-+ #0", body[i])) flags += body[i++];
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') width += body[i++];
    if (i < body.size() && body[i] == '.') {
        precision += body[i++];
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') precision += body[i++];
    }
    std::string length;
    ArgKind kind = ArgKind::Int;
    // Longer prefixes are tried before their first letter alone; otherwise "lld" would be read as
    // 'l' and fail the length check below. "05I64d" becomes "%05lld".
    if (body.compare(i, 3, "I64") == 0) {
        length = "ll";
        kind = ArgKind::LongLong;
        i += 3;
    } else if (body.compare(i, 3, "I32") == 0) {
        i += 3;
    } else if (body.compare(i, 2, "ll") == 0) {
        length = "ll";
        kind = ArgKind::LongLong;
        i += 2;
    } else if (body.compare(i, 2, "hh") == 0) {
        // Short types stay with Int, because the language promotes them to int when they are
        // passed through an ellipsis.
        length = "hh";
        i += 2;
    } else if (i < body.size() && body[i] == 'l') {
        length = "l";
        kind = ArgKind::Long;
        ++i;
    } else if (i < body.size() && body[i] == 'h') {
        length = "h";
        ++i;
    } else if (i < body.size() && body[i] == 'z') {
        length = "z";
        kind = ArgKind::Size;
        ++i;
    }
    // Exactly one character, the conversion, must remain. This refuses an empty body such as
    // "%1!!" as well as trailing characters.
    if (i + 1 != body.size()) throw std::bad_alloc();
    char conv = body[i];
    if (std::strchr("diouxX", conv)) {
        // kind as given by the length
    } else if (conv == 'c') {
        // Characters and strings take no length prefix, so wide forms such as "lc" and "ls" are
        // refused.
        if (!length.empty()) throw std::bad_alloc();
        kind = ArgKind::Int;
    } else if (conv == 's' || conv == 'p') {
        if (!length.empty()) throw std::bad_alloc();
        kind = ArgKind::Pointer;
    } else {
        throw std::bad_alloc();
    }
    ins.conversion = "%" + flags + width + precision + length + conv;
    ins.kind = kind;
    return ins;
}

std::string FormatOne(const char* conversion, ...) __attribute__((format(printf, 1, 2)));
std::string FormatOne(const char* conversion, ...)
{
    char small[128];
    va_list args;
    va_start(args, conversion);
    va_list again;
    va_copy(again, args);
    int n = platform::VFormatC(small, sizeof small, conversion, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        throw std::bad_alloc();
    }
    if (n < static_cast<int>(sizeof small)) {
        va_end(again);
        // Built from the length, so a zero byte produced by a 'c' conversion does not cut the
        // piece here.
        return std::string(small, static_cast<std::size_t>(n));
    }
    // The formatter needs a byte for its terminator, which the resize below takes off again.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    platform::VFormatC(big.data(), big.size(), conversion, again);
    va_end(again);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// One fetched argument; only the member that matches the ArgKind recorded for its number may be
// read.
union ArgValue {
    int i;
    long l;
    long long ll;
    std::size_t z;
    const void* p;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Each branch passes the value with its own C++ type, since a printf conversion reads its argument
// by type and a mismatch is undefined.
std::string FormatArg(const Insert& ins, const ArgValue& v)
{
    const char* conversion = ins.conversion.c_str();
    switch (ins.kind) {
    case ArgKind::Int: return FormatOne(conversion, v.i);
    case ArgKind::Long: return FormatOne(conversion, v.l);
    case ArgKind::LongLong: return FormatOne(conversion, v.ll);
    case ArgKind::Size: return FormatOne(conversion, v.z);
    case ArgKind::Pointer:
    case ArgKind::Unused: break;
    }
    // A null string prints as empty text but keeps its width, so "%-10s" gives ten blanks. A null
    // under 'p' is passed on as it is.
    if (conversion[std::strlen(conversion) - 1] == 's' && !v.p) return FormatOne(conversion, "");
    return FormatOne(conversion, v.p);
}
#pragma GCC diagnostic pop

}  // namespace

void MyCString::FormatMessage(const char* fmt, ...)
{
    if (!fmt) throw std::bad_alloc();

    // Pass 1: split the text into literal pieces and inserts.
    std::vector<Piece> pieces;
    std::vector<Insert> inserts;
    // Indexed directly by argument number, with slot 0 unused. Zero initialization makes every
    // entry Unused, the first enumerator.
    ArgKind kinds[100] = {};
    int highest = 0;
    std::string literal;
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            literal += *p++;
            continue;
        }
        ++p;
        char c = *p;
        if (c == '\0') {
            literal += '%';
            break;
        }
        if (c == '0') break;  // "%0" ends the text
        if (c >= '1' && c <= '9') {
            int arg = c - '0';
            ++p;
            // At most two digits are taken, which keeps arg below 100. "%123" is insert 12
            // followed by the literal "3".
            if (*p >= '0' && *p <= '9') arg = arg * 10 + (*p++ - '0');
            std::string body = "s";
            if (*p == '!') {
                const char* end = std::strchr(p + 1, '!');
                if (!end) throw std::bad_alloc();
                // The body excludes both exclamation marks, and scanning resumes after the closing
                // one.
                body.assign(p + 1, static_cast<std::size_t>(end - p - 1));
                p = end + 1;
            }
            Insert ins = ParseInsertSpec(arg, body);
            // An argument is fetched once, so all its inserts must agree on the type: "%1!d!
            // %1!x!" works, while "%1 %1!d!" throws.
            if (kinds[arg] != ArgKind::Unused && kinds[arg] != ins.kind) throw std::bad_alloc();
            kinds[arg] = ins.kind;
            if (arg > highest) highest = arg;
            // The index is the size before the insert is added, so this line must come before the
            // next push.
            pieces.push_back({literal, static_cast<int>(inserts.size())});
            inserts.push_back(std::move(ins));
            literal.clear();
            continue;
        }
        ++p;
        switch (c) {
        case 'n': literal += "\r\n"; break;
        case 'r': literal += '\r'; break;
        case 't': literal += '\t'; break;
        default: literal += c; break;  // "%%", "%.", "%!", "% " ...
        }
    }
    // Text after the last insert, possibly empty, closes the list.
    pieces.push_back({literal, -1});

    // Pass 2: the arguments, in the order of their numbers.
    ArgValue values[100] = {};
    va_list args;
    va_start(args, fmt);
    // A variable argument list can only be read front to back, so gaps must be fetched too. With
    // "%3" alone, arguments 1 and 2 are read as pointers and dropped.
    for (int a = 1; a <= highest; ++a) {
        switch (kinds[a]) {
        case ArgKind::Int: values[a].i = va_arg(args, int); break;
        case ArgKind::Long: values[a].l = va_arg(args, long); break;
        case ArgKind::LongLong: values[a].ll = va_arg(args, long long); break;
        case ArgKind::Size: values[a].z = va_arg(args, std::size_t); break;
        case ArgKind::Pointer:
        case ArgKind::Unused: values[a].p = va_arg(args, const void*); break;
        }
    }
    va_end(args);

    // Pass 3: the text.
    std::string out;
    // String arguments are read only now and may point into this string, so it is assigned after
    // the last piece is done.
    for (const Piece& piece : pieces) {
        out += piece.literal;
        if (piece.insert >= 0) {
            const Insert& ins = inserts[static_cast<std::size_t>(piece.insert)];
            out += FormatArg(ins, values[ins.arg]);
        }
    }
    *this = out.c_str();
}

// ---------------------------------------------------------------------------
// Buffer access

char* MyCString::GetBuffer(int n)
{
    // A count that already reaches n returns the present storage, with no reallocation and no
    // change to count.
    if (count >= n) return items;
    if (!items) return nullptr;
    char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (!block) throw std::bad_alloc();
    std::size_t keep = count > 0 ? static_cast<std::size_t>(count) : 0;
    std::memcpy(block, items, keep);
    // Everything after the old contents is zeroed, so the text stays terminated. "abc" with n = 10
    // copies 4 bytes and clears 7.
    std::memset(block + keep, 0, static_cast<std::size_t>(n) + 1 - keep);
    if (ownsData) std::free(items);
    items = block;
    ownsData = 1;
    // count now gives the size of the buffer, not the text length plus one; GetLength still stops
    // at the first zero.
    count = n;
    capacity = n;
    return items;
}
