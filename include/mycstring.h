#pragma once
// MyCString: the system's string, a zero-terminated text held in a growable
// character array. `count` includes the terminator; the length is always
// measured up to the first zero. The grow step of a string is always 1.
//
// Callers rely on the exact capacity effects (appending always reallocates,
// assignment from a string never shrinks), so the members below reproduce
// them instead of using a geometric growth.
//
// A string may be without storage: the copy of a string whose count is 0, or
// a string after SetSize(-1). Every member accepts such a string; its text
// reads as empty.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "mycarray.h"

class MyCString : public MyCArray<char> {
public:
    MyCString() { InitText("", 0); }
    MyCString(const MyCString& s);
    MyCString(const char* s)  // NOLINT: implicit by design, texts convert freely
    {
        if (s)
            InitText(s, std::strlen(s));
        else
            InitText("", 0);
    }
    MyCString(char c, int n);
    MyCString(const char* s, int n);

    // Access.
    int GetLength() const { return items ? static_cast<int>(std::strlen(items)) : 0; }
    bool IsEmpty() const { return !items || items[0] == '\0'; }
    void Empty();
    char GetAt(int i) const { return items[i]; }
    char& operator[](int i) { return items[i]; }
    char operator[](int i) const { return items[i]; }
    // A string without storage reads as the empty text.
    operator const char*() const { return items ? items : ""; }

    // Assignment and concatenation.
    MyCString& operator=(const MyCString& s);
    MyCString& operator=(char c);
    MyCString& operator=(const char* s);
    MyCString& operator+=(const MyCString& s);
    MyCString& operator+=(char c);
    MyCString& operator+=(const char* s);

    // Comparison: -1, 0 or 1 (CompareNoCase: negative, 0 or positive).
    int Compare(const char* s) const
    {
        if (!s) return 1;
        int r = std::strcmp(items ? items : "", s);
        return (r > 0) - (r < 0);
    }
    int Compare(const MyCString& s) const
    {
        if (!items || !s.items) return 1;
        return Compare(s.items);
    }
    int CompareNoCase(const char* s) const;

    // Substrings, search and editing.
    MyCString Mid(int first, int n) const;
    MyCString Mid(int first) const;
    MyCString Left(int n) const;
    MyCString Right(int n) const;
    void MakeLower();
    void MakeUpper();
    void MakeReverse();
    void TrimRight();
    void TrimLeft();
    int Replace(const char* oldText, const char* newText);
    int Replace(char oldChar, char newChar);
    int Remove(char c);
    int Find(char c) const;
    int ReverseFind(char c) const;
    int Find(char c, int start) const;
    int Find(const char* s) const;
    int Find(const char* s, int start) const;
    int FindOneOf(const char* set) const;

    // Formatting and buffer access. Numbers are formatted in the "C" locale.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Inserts %1 ... %99, each optionally with a printf conversion:
    // "%2!d!", "%1!-10s!"; the default conversion is a string. Every argument
    // must be pointer- or int-sized; strings are passed as const char*.
    // Arguments are read in the order of their numbers, up to the highest
    // number used, so the caller must pass at least that many (which cannot
    // be checked). "%%" gives "%", "%0" ends the text, "%n" a line break
    // "\r\n", "%r" a carriage return, "%t" a tab; a percent sign before any
    // other character gives that character. A malformed insert throws
    // std::bad_alloc, as a failed formatting does.
    void FormatMessage(const char* fmt, ...);
    char* GetBuffer(int n);
    void SetSize(int n) { MyCArray<char>::SetSize(n, 1); }

private:
    // Fresh storage for a text of `len` characters: capacity len + 2,
    // storage len + 3, count len + 1 (as a new string that had the text
    // appended).
    void InitText(const char* s, std::size_t len);
    // Takes new storage of `newCapacity` + 1 characters, freeing the old
    // storage only once the new one is in place.
    void ReplaceStorage(int newCapacity);
    // Assignment from `m` characters that include their terminator: grows as
    // the string assignment does, never shrinks.
    void AssignChars(const char* src, int m);
    // Appending `m` characters that include their terminator: the old
    // terminator goes (shrinking the slack as the array's RemoveAt does) and
    // the capacity grows by m + 2, in one reallocation.
    void AppendChars(const char* src, int m);
    bool PointsIntoStorage(const char* p) const
    {
        auto a = reinterpret_cast<std::uintptr_t>(p);
        auto b = reinterpret_cast<std::uintptr_t>(items);
        return items && a >= b && a <= b + static_cast<std::uintptr_t>(capacity > 0 ? capacity : 0);
    }
};

// The 18 comparison operators, all through Compare.
inline bool operator==(const MyCString& a, const MyCString& b) { return a.Compare(b) == 0; }
inline bool operator==(const MyCString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const MyCString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const MyCString& a, const MyCString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const MyCString& a, const char* b) { return a.Compare(b) != 0; }
inline bool operator!=(const char* a, const MyCString& b) { return b.Compare(a) != 0; }
inline bool operator<(const MyCString& a, const MyCString& b) { return a.Compare(b) < 0; }
inline bool operator<(const MyCString& a, const char* b) { return a.Compare(b) < 0; }
inline bool operator<(const char* a, const MyCString& b) { return b.Compare(a) > 0; }
inline bool operator>(const MyCString& a, const MyCString& b) { return a.Compare(b) > 0; }
inline bool operator>(const MyCString& a, const char* b) { return a.Compare(b) > 0; }
inline bool operator>(const char* a, const MyCString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const MyCString& a, const MyCString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const MyCString& a, const char* b) { return a.Compare(b) <= 0; }
inline bool operator<=(const char* a, const MyCString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const MyCString& a, const MyCString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const MyCString& a, const char* b) { return a.Compare(b) >= 0; }
inline bool operator>=(const char* a, const MyCString& b) { return b.Compare(a) <= 0; }

// Concatenation: a temporary made from the left operand, the right appended.
MyCString operator+(const MyCString& a, const MyCString& b);
MyCString operator+(const MyCString& a, char b);
MyCString operator+(char a, const MyCString& b);
MyCString operator+(const MyCString& a, const char* b);
MyCString operator+(const char* a, const MyCString& b);

// ---------------------------------------------------------------------------
// Inline members used on every path.

inline void MyCString::InitText(const char* s, std::size_t len)
{
    if (len > static_cast<std::size_t>(INT32_MAX - 3)) throw std::bad_alloc();
    char* block = static_cast<char*>(std::malloc(len + 3));
    if (!block) throw std::bad_alloc();
    std::memcpy(block, s, len);
    block[len] = '\0';
    block[len + 1] = '\0';
    items = block;
    capacity = static_cast<int>(len) + 2;
    count = static_cast<int>(len) + 1;
}

inline MyCString::MyCString(const MyCString& s) : MyCArray<char>()
{
    // The copy of a string whose count is 0 has no storage.
    if (s.count > 0 && s.items) {
        char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(s.count) + 3));
        if (!block) throw std::bad_alloc();
        std::memcpy(block, s.items, static_cast<std::size_t>(s.count));
        block[s.count] = '\0';  // terminated even when s held a raw buffer
        items = block;
        capacity = s.count + 2;
        count = s.count;
    }
}

inline void MyCString::AppendChars(const char* src, int m)
{
    std::ptrdiff_t offset = PointsIntoStorage(src) ? src - items : -1;
    int textCount = count - 1;  // the terminator goes
    int base = (ownsData && capacity - count + 1 > growBy) ? textCount : capacity;
    std::int64_t newCapacity = static_cast<std::int64_t>(base) + m + 2;
    Reallocate(newCapacity + 1);
    if (offset >= 0) src = items + offset;
    std::memmove(items + textCount, src, static_cast<std::size_t>(m));
    capacity = static_cast<int>(newCapacity);
    count = textCount + m;
    items[count] = '\0';
}

inline MyCString& MyCString::operator+=(const MyCString& s)
{
    if (count <= 0) return *this = s;
    if (s.count <= 0 || !s.items) return *this;  // nothing to append
    AppendChars(s.items, s.count);
    return *this;
}

inline MyCString& MyCString::operator+=(const char* s)
{
    if (!s || !*s) return *this;
    std::size_t len = std::strlen(s);
    if (len > static_cast<std::size_t>(INT32_MAX - 8)) throw std::bad_alloc();
    if (count <= 0)
        AssignChars(s, static_cast<int>(len) + 1);
    else
        AppendChars(s, static_cast<int>(len) + 1);
    return *this;
}

inline MyCString& MyCString::operator+=(char c)
{
    if (count <= 0) AssignChars("", 1);
    if (count >= capacity) Grow(count + 1);  // as the array's Add would
    items[count - 1] = c;
    items[count++] = '\0';
    return *this;
}
