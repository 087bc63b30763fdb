/*
 * Exercises MyCString, a byte string whose `count` includes the terminating zero, from its exact
 * capacities to formatting. A table fixes text, capacity and count after an edit; other tests use
 * std::string as the reference for comparing, searching, cutting and random edits. A recurring
 * special state is a string with null `items`, made by WithoutStorage(): it must read as empty
 * text, yet comparing it with another MyCString gives 1. Calls that throw must leave the text as
 * it was.
 */
#include "mycstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

// Relies on the conversion to const char* giving a non-null pointer even for a string without
// storage, since std::string can't be built from a null pointer.
std::string Text(const MyCString& s) { return std::string(static_cast<const char*>(s)); }

// A string without storage, as the copy of a string whose count is 0.
MyCString WithoutStorage()
{
    MyCString zero;
    // Count 0 means that not even a terminator is live, and a copy of such a string allocates
    // nothing. It is the copy that has null `items`; `zero` itself may keep its storage.
    zero.SetSize(0);
    return MyCString(zero);
}

// std::string::compare promises just the sign of its result, so a -7 has to become -1 before it is
// compared with an exact -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

// ---------------------------------------------------------------------------
// Capacities

using Owned = std::unique_ptr<MyCString>;

// A string made from `init` (null: a new string), then edited by `edit`.
Owned Made(const char* init, const std::function<void(MyCString&)>& edit = nullptr)
{
    Owned s = init ? std::make_unique<MyCString>(init) : std::make_unique<MyCString>();
    if (edit) edit(*s);
    return s;
}

struct ShapeCase {
    const char* name;
    // Returns a pointer rather than a string, because copying changes the very number under test:
    // "abc" has capacity 5 when built from a C string and 6 as a copy.
    std::function<Owned()> make;
    const char* text;
    int capacity;
    int count;
};

// Building from a C string gives count + 1 places ("hello": 6 + 1), a copy gives count + 2, and
// appending non-empty text ends at count + 2 as well ("ab" + "cd": 5 + 2). Assigning a longer
// MyCString adds the difference and 2 to the old capacity, 4 + 7 - 3 + 2 = 10; a shorter one
// leaves it alone. A shorter C string shrinks to the exact count, 3 for "ab". A full string gains
// two places for one appended character, 4 to 6.
const ShapeCase kShapeCases[] = {
    {"new string", [] { return Made(nullptr); }, "", 2, 1},
    {"from a C string", [] { return Made("hello"); }, "hello", 7, 6},
    {"from null", [] { return std::make_unique<MyCString>(static_cast<const char*>(nullptr)); }, "", 2, 1},
    {"n copies of a character", [] { return std::make_unique<MyCString>('z', 4); }, "zzzz", 6, 5},
    {"first n characters", [] { return std::make_unique<MyCString>("abcdef", 3); }, "abc", 5, 4},
    {"first n characters of a shorter text", [] { return std::make_unique<MyCString>("ab", 9); }, "ab", 4, 3},
    {"copy", [] { return std::make_unique<MyCString>(*Made("abc")); }, "abc", 6, 4},
    {"assign a character", [] { return Made("abcdef", [](MyCString& s) { s = 'x'; }); }, "x", 3, 2},
    {"assign a longer string grows by the difference + 2",
     [] { return Made("ab", [](MyCString& s) { s = MyCString("abcdef"); }); }, "abcdef", 4 + 7 - 3 + 2, 7},
    {"assign a shorter string keeps the capacity",
     [] { return Made("abcdef", [](MyCString& s) { s = MyCString("ab"); }); }, "ab", 8, 3},
    {"assign a shorter C string shrinks to it", [] { return Made("abcdef", [](MyCString& s) { s = "ab"; }); }, "ab", 3, 3},
    {"assign a longer C string", [] { return Made("ab", [](MyCString& s) { s = "abcdef"; }); }, "abcdef", 8, 7},
    {"assign a C string one longer", [] { return Made("abc", [](MyCString& s) { s = "abcd"; }); }, "abcd", 6, 5},
    {"assign null keeps the text",
     [] { return Made("abc", [](MyCString& s) { s = static_cast<const char*>(nullptr); }); }, "abc", 5, 4},
    {"append a string", [] { return Made("ab", [](MyCString& s) { s += MyCString("cd"); }); }, "abcd", 7, 5},
    {"append a C string to a new string", [] { return Made(nullptr, [](MyCString& s) { s += "x"; }); }, "x", 4, 2},
    {"append an empty string", [] { return Made("ab", [](MyCString& s) { s += MyCString(); }); }, "ab", 5, 3},
    {"append an empty C string", [] { return Made("ab", [](MyCString& s) { s += ""; }); }, "ab", 4, 3},
    {"append null",
     [] { return Made("ab", [](MyCString& s) { s += static_cast<const char*>(nullptr); }); }, "ab", 4, 3},
    {"append a character with room", [] { return Made("ab", [](MyCString& s) { s += 'c'; }); }, "abc", 4, 4},
    {"append a character when full",
     [] { return Made("ab", [](MyCString& s) { s += 'c'; s += 'd'; }); }, "abcd", 6, 5},
    {"append the string to itself", [] { return Made("ab", [](MyCString& s) { s += s; }); }, "abab", 7, 5},
    {"Mid result", [] { return std::make_unique<MyCString>(MyCString("hello").Mid(3, 10)); }, "lo", 4 + 1, 3},
    {"append to a Mid result",
     [] {
         auto s = std::make_unique<MyCString>(MyCString("hello").Mid(3, 10));
         *s += "x";
         return s;
     },
     "lox", 6, 4},
    {"TrimRight then append",
     [] { return Made("ab  \r\n", [](MyCString& s) { s.TrimRight(); s += "c"; }); }, "abc", 6, 4},
    {"TrimLeft of blanks only empties", [] { return Made("  \t", [](MyCString& s) { s.TrimLeft(); }); }, "", 2, 1},
    {"Empty", [] { return Made("abcdef", [](MyCString& s) { s.Empty(); }); }, "", 2, 1},
    {"Replace to a shorter text keeps the capacity",
     [] { return Made("abcab", [](MyCString& s) { s.Replace("ab", "x"); }); }, "xcx", 7, 4},
    {"Replace to a longer text grows as assignment",
     [] { return Made("a.b", [](MyCString& s) { s.Replace(".", "---"); }); }, "a---b", 5 + 6 - 4 + 2, 6},
    {"Remove", [] { return Made("banana", [](MyCString& s) { s.Remove('a'); }); }, "bnn", 8, 4},
    {"Format", [] { return Made(nullptr, [](MyCString& s) { s.Format("%d", 5); }); }, "5", 3, 2},
    {"Format shorter", [] { return Made("abcdef", [](MyCString& s) { s.Format("%d", 5); }); }, "5", 2, 2},
    {"GetBuffer larger", [] { return Made("abc", [](MyCString& s) { s.GetBuffer(10); }); }, "abc", 10, 10},
    {"GetBuffer no larger", [] { return Made("abc", [](MyCString& s) { s.GetBuffer(4); }); }, "abc", 5, 4},
    {"SetSize(-1) with a count of 1 keeps the storage",
     [] { return Made(nullptr, [](MyCString& s) { s.SetSize(-1); }); }, "", 2, -1},
};

TEST(MyCStringTest, ShapeTable)
{
    for (const ShapeCase& c : kShapeCases) {
        SCOPED_TRACE(c.name);
        Owned s = c.make();
        EXPECT_EQ(Text(*s), c.text);
        EXPECT_EQ(s->capacity, c.capacity);
        EXPECT_EQ(s->count, c.count);
        EXPECT_EQ(s->growBy, 1);
    }
}

TEST(MyCStringTest, SetSizeMinusOneReleasesTheStorage)
{
    MyCString s("abc");
    char* p = s.GetBuffer(s.GetLength() + 1);
    EXPECT_STREQ(p, "abc");
    // The count is 4 here, above the step of 1, so the storage is released. With a count of 1 the
    // same call keeps it, as the last row of the shape table shows.
    s.SetSize(-1);
    EXPECT_EQ(s.items, nullptr);
    EXPECT_EQ(s.capacity, -1);
    EXPECT_EQ(s.count, -1);
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(MyCStringTest, GetBufferKeepsOrReplacesTheStorage)
{
    MyCString s("abc");
    const char* before = s;
    EXPECT_EQ(s.GetBuffer(3), before);
    char* p = s.GetBuffer(20);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    std::strcpy(p, "a longer text here");
    // GetLength goes by the terminator, not by the count: the count is 20 at this point, but 18
    // characters were written.
    EXPECT_EQ(s.GetLength(), 18);
    EXPECT_EQ(WithoutStorage().GetBuffer(5), nullptr);
}

TEST(MyCStringTest, FailedAllocationLeavesTheString)
{
    MyCString s("keep");
    const char* before = s;
    // INT32_MAX plus the step of 1 overflows an int. The throw must come before the old storage is
    // touched, so that pointer, text, count and capacity all survive.
    EXPECT_THROW(s.SetSize(INT32_MAX), std::bad_alloc);
    EXPECT_EQ(static_cast<const char*>(s), before);
    EXPECT_EQ(Text(s), "keep");
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.capacity, 6);
}

// ---------------------------------------------------------------------------
// Comparison

TEST(MyCStringTest, CompareAndOperatorsFollowByteOrder)
{
    // Pairs each text with all of them, itself included, which makes 121 pairs. The bytes 0xC8 and
    // 0x64 are 200 and 100 when unsigned, but 0xC8 is -56 as a signed char, which would reverse
    // the order where char is signed.
    const char* const texts[] = {"", "a", "ab", "abc", "abd", "ABC", "b", "\xc8", "\x64", "a\xc8", "a\x64"};
    for (const char* x : texts) {
        for (const char* y : texts) {
            SCOPED_TRACE(std::string("'") + x + "' vs '" + y + "'");
            // std::string compares bytes as unsigned characters.
            int expected = Sign(std::string(x).compare(y));
            MyCString a(x), b(y);
            EXPECT_EQ(a.Compare(y), expected);
            EXPECT_EQ(a.Compare(b), expected);
            EXPECT_EQ(a == b, expected == 0);
            EXPECT_EQ(a == y, expected == 0);
            EXPECT_EQ(x == b, expected == 0);
            EXPECT_EQ(a != b, expected != 0);
            EXPECT_EQ(a != y, expected != 0);
            EXPECT_EQ(x != b, expected != 0);
            EXPECT_EQ(a < b, expected < 0);
            EXPECT_EQ(a < y, expected < 0);
            EXPECT_EQ(x < b, expected < 0);
            EXPECT_EQ(a > b, expected > 0);
            EXPECT_EQ(a > y, expected > 0);
            EXPECT_EQ(x > b, expected > 0);
            EXPECT_EQ(a <= b, expected <= 0);
            EXPECT_EQ(a <= y, expected <= 0);
            EXPECT_EQ(x <= b, expected <= 0);
            EXPECT_EQ(a >= b, expected >= 0);
            EXPECT_EQ(a >= y, expected >= 0);
            EXPECT_EQ(x >= b, expected >= 0);
        }
    }
}

TEST(MyCStringTest, CompareEdgeCases)
{
    EXPECT_EQ(MyCString("abc").Compare("abd"), -1);
    EXPECT_EQ(MyCString("abc").Compare("ab"), 1);
    EXPECT_EQ(MyCString("\xc8").Compare("\x64"), 1);  // 200 > 100 as unsigned
    EXPECT_EQ(MyCString("abc").Compare(static_cast<const char*>(nullptr)), 1);
    EXPECT_TRUE(MyCString() == "");
    EXPECT_EQ(MyCString().GetLength(), 0);
    EXPECT_TRUE(MyCString().IsEmpty());

    MyCString none = WithoutStorage();
    MyCString text("x");
    // Between two MyCString objects null storage on either side gives 1, even against itself.
    // Compare is no consistent order for such strings: swapping the operands doesn't change the
    // sign, so a sort can't rely on it.
    EXPECT_EQ(none.Compare(text), 1);
    EXPECT_EQ(text.Compare(none), 1);
    EXPECT_EQ(none.Compare(none), 1);
    EXPECT_TRUE(none != text);
    EXPECT_TRUE(text != none);
    EXPECT_FALSE(none == MyCString(""));
}

TEST(MyCStringTest, CompareOfAStringWithoutStorageReadsAsEmpty)
{
    MyCString none = WithoutStorage();
    ASSERT_EQ(none.items, nullptr);
    // Against a C string the same object counts as empty text and gives 0, unlike the MyCString
    // overload, where it gives 1. Swapping one overload for the other therefore changes results.
    EXPECT_EQ(none.Compare(""), 0);
    EXPECT_EQ(none.Compare("a"), -1);
    EXPECT_TRUE(none == "");
    EXPECT_TRUE("a" > none);
}

TEST(MyCStringTest, CompareNoCase)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Folding goes to lower case, which shows with "[": 0x5B is below 'a' (0x61) but above 'A'
    // (0x41), so folding to upper case would turn the -1 into 1. The bytes 0xC4 and 0xE4 differ by
    // the same 0x20 as the two cases of an ASCII letter and must still compare as different.
    const Case cases[] = {
        {"Hello", "hELLO", 0}, {"abc", "ABD", -1}, {"ABD", "abc", 1}, {"ab", "ABC", -1},
        {"", "", 0},           {"[", "a", -1},     {"\xc4", "\xe4", -1},  // only ASCII folds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Sign(MyCString(c.a).CompareNoCase(c.b)), c.sign);
    }
    EXPECT_EQ(WithoutStorage().CompareNoCase(""), 1);
    EXPECT_EQ(MyCString("a").CompareNoCase(nullptr), 1);
}

// ---------------------------------------------------------------------------
// Substrings and search, against std::string

TEST(MyCStringTest, SubstringsMatchStdString)
{
    const char* const texts[] = {"", "a", "hello", "hello world"};
    for (const char* t : texts) {
        std::string ref(t);
        MyCString s(t);
        int len = static_cast<int>(ref.size());
        for (int first = 0; first <= len + 2; ++first) {
            // The loop runs two past the length to cover starts on and behind the terminator. The
            // guard is for the reference: substr throws when the start exceeds the size.
            std::string tail = first < len ? ref.substr(static_cast<std::size_t>(first)) : "";
            EXPECT_EQ(Text(s.Mid(first)), tail) << t << " Mid(" << first << ")";
            for (int n = 0; n <= len + 2; ++n) {
                std::string part = first < len ? ref.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n)) : "";
                MyCString m = s.Mid(first, n);
                EXPECT_EQ(Text(m), part) << t << " Mid(" << first << ", " << n << ")";
                // A clipped request is counted by what was copied: Mid(3, 7) of "hello" yields 2
                // characters and must have count 3, not 8.
                EXPECT_EQ(m.count, static_cast<int>(part.size()) + 1);
            }
        }
        for (int n = -1; n <= len + 2; ++n) {
            std::size_t k = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), ref.size());
            EXPECT_EQ(Text(s.Left(n)), ref.substr(0, k)) << t << " Left(" << n << ")";
            if (n >= 0) {
                EXPECT_EQ(Text(s.Right(n)), ref.substr(ref.size() - k)) << t << " Right(" << n << ")";
            }
        }
    }
    EXPECT_EQ(Text(MyCString("hello").Mid(1)), "ello");
    EXPECT_EQ(Text(MyCString("hello").Mid(5, 1)), "");
    EXPECT_EQ(Text(MyCString("abc").Right(10)), "abc");
    EXPECT_EQ(Text(MyCString("abc").Left(-1)), "");
}

int FromStd(std::size_t pos) { return pos == std::string::npos ? -1 : static_cast<int>(pos); }

TEST(MyCStringTest, SearchMatchesStdString)
{
    const char* const texts[] = {"", "hello", "abracadabra", "a\xe9z a"};
    // 0xE9 is negative where char is signed, so a search that compared it with an unsigned value
    // would miss it.
    const char chars[] = {'a', 'l', 'o', 'z', 'q', ' ', '\xe9'};
    const char* const needles[] = {"a", "abra", "ra", "lo", "xyz", "hello!", "\xe9z"};
    for (const char* t : texts) {
        std::string ref(t);
        MyCString s(t);
        int len = static_cast<int>(ref.size());
        for (char c : chars) {
            SCOPED_TRACE(std::string(t) + " / " + c);
            EXPECT_EQ(s.Find(c), FromStd(ref.find(c)));
            EXPECT_EQ(s.ReverseFind(c), FromStd(ref.rfind(c)));
            for (int start = 0; start <= len + 1; ++start)
                EXPECT_EQ(s.Find(c, start), start >= len ? -1 : FromStd(ref.find(c, static_cast<std::size_t>(start))));
        }
        for (const char* n : needles) {
            SCOPED_TRACE(std::string(t) + " / " + n);
            EXPECT_EQ(s.Find(n), FromStd(ref.find(n)));
            EXPECT_EQ(s.FindOneOf(n), FromStd(ref.find_first_of(n)));
            for (int start = 0; start <= len + 1; ++start)
                EXPECT_EQ(s.Find(n, start), start >= len ? -1 : FromStd(ref.find(n, static_cast<std::size_t>(start))));
        }
    }
    MyCString hello("hello");
    EXPECT_EQ(hello.Find('o', 5), -1);
    EXPECT_EQ(hello.ReverseFind('l'), 3);
    EXPECT_EQ(hello.Find(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(hello.FindOneOf(nullptr), -1);
}

// ---------------------------------------------------------------------------
// Editing

TEST(MyCStringTest, ReplaceAndRemove)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
        int n;
    };
    // Matches are taken from left to right and don't overlap: "aaaa" holds "aa" twice, and "aaa"
    // holds it once with one 'a' left over. A null replacement deletes the match just as "" does.
    // A null or empty search text changes nothing and returns 0; an empty one would otherwise
    // match at every position.
    const Case cases[] = {
        {"abcab", "ab", "x", "xcx", 2},
        {"abcab", "ab", nullptr, "c", 2},
        {"cab", "ab", "x", "cx", 1},
        {"abc", "ab", "", "c", 1},
        {"aaaa", "aa", "b", "bb", 2},
        {"aaa", "aa", "b", "ba", 1},
        {"a.b.c", ".", "--", "a--b--c", 2},
        {"abc", "x", "y", "abc", 0},
        {"", "a", "b", "", 0},
        {"abc", "", "x", "abc", 0},
        {"abc", nullptr, "x", "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + (c.from ? c.from : "null"));
        MyCString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.n);
        EXPECT_EQ(Text(s), c.result);
        EXPECT_EQ(s.count, static_cast<int>(std::strlen(c.result)) + 1);
    }

    MyCString self("abab");
    // Each b becomes the original "abab", which gives a + abab + a + abab. The replacement has to
    // be used as it was at the call, not as it looks while the string is being rewritten.
    EXPECT_EQ(self.Replace("b", static_cast<const char*>(self)), 2);  // the new text is this string's own
    EXPECT_EQ(Text(self), "aababaabab");

    MyCString banana("banana");
    EXPECT_EQ(banana.Remove('a'), 3);
    EXPECT_EQ(Text(banana), "bnn");
    EXPECT_EQ(banana.Remove('x'), 0);
    EXPECT_EQ(banana.Replace('n', 'm'), 2);
    EXPECT_EQ(Text(banana), "bmm");
    EXPECT_EQ(MyCString("").Replace('a', 'b'), 0);
}

TEST(MyCStringTest, CaseAndReverse)
{
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
        const char* reversed;
    };
    // The last row holds the direct neighbours of A-Z and a-z in ASCII, so a range check that is
    // off by one would change them.
    const Case cases[] = {
        {"", "", "", ""},
        {"Hello World", "hello world", "HELLO WORLD", "dlroW olleH"},
        {"a1_Z\xc4\xe4", "a1_z\xc4\xe4", "A1_Z\xc4\xe4", "\xe4\xc4Z_1a"},
        {"@[`{", "@[`{", "@[`{", "{`[@"},
    };
    for (const Case& c : cases) {
        MyCString s(c.text);
        s.MakeLower();
        EXPECT_EQ(Text(s), c.lower);
        s = c.text;
        s.MakeUpper();
        EXPECT_EQ(Text(s), c.upper);
        s = c.text;
        s.MakeReverse();
        EXPECT_EQ(Text(s), c.reversed);
    }
}

TEST(MyCStringTest, Trimming)
{
    struct Case {
        const char* text;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"ab  \r\n", "ab  \r\n", "ab"},
        {"  \t", "", ""},
        {" a b", "a b", " a b"},
        {"\r\n\tx y \t", "x y \t", "\r\n\tx y"},
        {"", "", ""},
        {"x", "x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MyCString l(c.text), r(c.text);
        l.TrimLeft();
        r.TrimRight();
        EXPECT_EQ(Text(l), c.left);
        EXPECT_EQ(Text(r), c.right);
        EXPECT_EQ(l.count, l.GetLength() + 1);
        EXPECT_EQ(r.count, r.GetLength() + 1);
    }
}

// ---------------------------------------------------------------------------
// Assignment, concatenation and the string without storage

TEST(MyCStringTest, AssigningAStringWithoutStorageEmptiesTheText)
{
    MyCString s("old text");
    // A source without storage must leave the target as a terminated empty text with count 1; its
    // null pointer isn't passed on.
    s = WithoutStorage();
    EXPECT_EQ(Text(s), "");
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.count, 1);

    MyCString t;  // no storage either
    t = WithoutStorage();
    EXPECT_EQ(Text(t), "");
    EXPECT_EQ(t.count, 1);
}

TEST(MyCStringTest, EveryMemberAcceptsAStringWithoutStorage)
{
    MyCString s = WithoutStorage();
    ASSERT_EQ(s.items, nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(static_cast<const char*>(s), "");
    EXPECT_EQ(s.Find('a'), -1);
    EXPECT_EQ(s.Find('a', 0), -1);
    EXPECT_EQ(s.Find("a"), -1);
    EXPECT_EQ(s.Find("a", 0), -1);
    EXPECT_EQ(s.ReverseFind('a'), -1);
    EXPECT_EQ(s.FindOneOf("a"), -1);
    EXPECT_EQ(Text(s.Mid(0)), "");
    EXPECT_EQ(Text(s.Mid(0, 3)), "");
    EXPECT_EQ(Text(s.Left(2)), "");
    EXPECT_EQ(Text(s.Right(2)), "");
    // These edits must cope with having no characters and no terminator. `items` is still expected
    // to be null after them, so none of them may allocate.
    s.MakeLower();
    s.MakeUpper();
    s.MakeReverse();
    s.TrimLeft();
    s.TrimRight();
    EXPECT_EQ(s.Replace("a", "b"), 0);
    EXPECT_EQ(s.Replace('a', 'b'), 0);
    EXPECT_EQ(s.Remove('a'), 0);
    EXPECT_EQ(s.items, nullptr);
    EXPECT_EQ(Text(MyCString(s)), "");

    MyCString a = WithoutStorage();
    a += "x";
    EXPECT_EQ(Text(a), "x");
    MyCString b = WithoutStorage();
    // Appending is what gives such a string its storage. The count must be 2 for one character, so
    // a terminator is added although there was none to move.
    b += 'c';
    EXPECT_EQ(Text(b), "c");
    EXPECT_EQ(b.count, 2);
    MyCString c = WithoutStorage();
    c += MyCString("yz");
    EXPECT_EQ(Text(c), "yz");
    MyCString d("keep");
    // Adding nothing must not cost the terminator: the count stays 5, and the next character lands
    // at place 4, where the terminator was.
    d += WithoutStorage();
    EXPECT_EQ(Text(d), "keep");
    EXPECT_EQ(d.count, 5);
    d += '!';
    EXPECT_EQ(Text(d), "keep!");
    EXPECT_EQ(Text(WithoutStorage() + "q"), "q");
    MyCString e = WithoutStorage();
    e.Empty();
    EXPECT_EQ(e.capacity, 2);
}

TEST(MyCStringTest, SelfReferencesAreSafe)
{
    MyCString s("abcdef");
    s = s;
    EXPECT_EQ(Text(s), "abcdef");
    // The source lies inside the target's own storage, so the text must be copied before that
    // storage is freed or overwritten.
    s = static_cast<const char*>(s) + 2;
    EXPECT_EQ(Text(s), "cdef");
    s += static_cast<const char*>(s);
    EXPECT_EQ(Text(s), "cdefcdef");
    // The length to append has to be fixed before copying starts, as the end of the source moves
    // along with the target.
    s += s;
    EXPECT_EQ(Text(s), "cdefcdefcdefcdef");
    // The argument is the old text itself, so the result must be complete before the old storage
    // is replaced.
    s.Format("<%s>", static_cast<const char*>(s));
    EXPECT_EQ(Text(s), "<cdefcdefcdefcdef>");
}

TEST(MyCStringTest, ConcatenationForms)
{
    MyCString a("ab"), b("cd");
    EXPECT_EQ(Text(a + b), "abcd");
    EXPECT_EQ(Text(a + 'x'), "abx");
    EXPECT_EQ(Text('x' + a), "xab");
    EXPECT_EQ(Text(a + "yz"), "abyz");
    EXPECT_EQ(Text("yz" + a), "yzab");
    EXPECT_EQ(Text(a), "ab");
}

TEST(MyCStringTest, RandomEditsMatchStdString)
{
    std::mt19937 rng(7u);
    const char* const pieces[] = {"", "a", "xy", " q ", "hello", "\t\r\n", "Zz"};
    for (int round = 0; round < 50; ++round) {
        MyCString s;
        std::string ref;
        for (int op = 0; op < 60; ++op) {
            const char* p = pieces[rng() % 7];
            switch (rng() % 8) {
            case 0: s += p; ref += p; break;
            case 1: s += MyCString(p); ref += p; break;
            // Reads the letter back from `s` instead of drawing again, since a second draw could
            // give a different one.
            case 2: s += static_cast<char>('a' + rng() % 26); ref += static_cast<char>(s[s.GetLength() - 1]); break;
            case 3: s = p; ref = p; break;
            case 4: s = MyCString(p); ref = p; break;
            case 5: {
                int first = static_cast<int>(rng() % (ref.size() + 2));
                int n = static_cast<int>(rng() % 6);
                s = s.Mid(first, n);
                ref = first < static_cast<int>(ref.size())
                          ? ref.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n))
                          : "";
                break;
            }
            // For blank-only text find_last_not_of returns npos, and npos + 1 wraps to 0, so erase
            // clears the whole text.
            case 6: s.TrimRight(); ref.erase(ref.find_last_not_of(" \t\r\n") + 1); break;
            // Doubles the text; cases 3, 4 and 5 cut it back to at most 5 characters, which holds
            // the growth in check.
            case 7: s += s; ref += ref; break;
            }
            ASSERT_EQ(Text(s), ref) << "round " << round << " op " << op;
            ASSERT_EQ(s.count, static_cast<int>(ref.size()) + 1);
            ASSERT_LE(s.count, s.capacity);
        }
    }
}

// ---------------------------------------------------------------------------
// Formatting

TEST(MyCStringTest, FormatShortAndLongTexts)
{
    MyCString s;
    s.Format("%d", 5);
    EXPECT_EQ(Text(s), "5");
    s.Format("%s = %.4lg", "x", 3.14159265);
    EXPECT_EQ(Text(s), "x = 3.142");

    for (int n : {1999, 2000, 2500, 100000}) {
        std::string ref(static_cast<std::size_t>(n), 'k');
        // The single marker in the middle shows up a lost, repeated or shifted piece that a run of
        // equal letters would hide.
        ref[static_cast<std::size_t>(n) / 2] = '|';
        s.Format("%s", ref.c_str());
        EXPECT_EQ(s.GetLength(), n);
        EXPECT_EQ(Text(s), ref);
    }
    // A short format makes a long result here: 2499 blanks, the 7 and two brackets are 2502
    // characters, so the size can't be estimated from the format's length.
    s.Format("[%2500d]", 7);
    EXPECT_EQ(s.GetLength(), 2502);
    EXPECT_EQ(Text(s), "[" + std::string(2499, ' ') + "7]");

    const char* none = nullptr;
    s = "kept";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-security"
    s.Format(none);
#pragma GCC diagnostic pop
    EXPECT_EQ(Text(s), "kept");
}

TEST(MyCStringTest, FormatUsesTheCLocale)
{
    // Whatever locale the process runs in, numbers keep the decimal point.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the returned text.
    std::string restore = saved ? saved : "C";
    // Tries locales that write a decimal comma and stops at the first one installed. With none
    // installed the check runs in the current locale and proves less.
    for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) break;
    }
    MyCString s;
    s.Format("%g|%g|%.13lg|%g", 1.5, 1e-20, 0.1, 123456789.0);
    // Restored before the check, so that a failure can't leave the locale changed for later tests.
    std::setlocale(LC_NUMERIC, restore.c_str());
    EXPECT_EQ(Text(s), "1.5|1e-20|0.1|1.23457e+08");
}

TEST(MyCStringTest, FormatMessageInserts)
{
    const char* alpha = "alpha";
    const char* beta = "beta";
    struct Case {
        const char* fmt;
        const char* result;
    };
    // Inserts are numbered, may repeat and may carry a printf-style specification between
    // exclamation marks; without one the argument is read as a string. %0 ends the text at once,
    // %n gives "\r\n", and a percent sign before a character without a special meaning yields that
    // character. A lone % at the end stays.
    const Case cases[] = {
        {"%1 and %2", "alpha and beta"},
        {"%2 before %1", "beta before alpha"},
        {"%1%1", "alphaalpha"},
        {"%1!s!|%2!-6s!|%2!6s!|", "alpha|beta  |  beta|"},
        {"%1!.3s!", "alp"},
        {"100%% of %1", "100% of alpha"},
        {"stop%0here %1", "stop"},
        {"%1%n%2", "alpha\r\nbeta"},
        {"a%rb%tc", "a\rb\tc"},
        {"%. %! %x", ". ! x"},
        {"no inserts", "no inserts"},
        {"", ""},
        {"trailing %", "trailing %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        MyCString s("previous");
        s.FormatMessage(c.fmt, alpha, beta);
        EXPECT_EQ(Text(s), c.result);
    }

    MyCString s;
    s.FormatMessage("%1!d! items, %2!04x!, %3!c!, %4!5d!|", 42, 255, 'Q', -7);
    EXPECT_EQ(Text(s), "42 items, 00ff, Q,    -7|");
    // The format names %2 first, but variadic arguments can be read just in the order they were
    // passed. The types therefore have to be collected from the whole format beforehand: long,
    // string, long long, size_t.
    s.FormatMessage("%2!s! = %1!ld!; %3!I64d!; %4!zu!", 123456789012L, "big", -9000000000LL, std::size_t{17});
    EXPECT_EQ(Text(s), "big = 123456789012; -9000000000; 17");
    // Argument 2 has no insert in the format, yet it must be stepped over to reach the third.
    s.FormatMessage("%3 %1!u!", 7u, "unused", "third");
    EXPECT_EQ(Text(s), "third 7");
    // Both digits belong to one number: %10 is the tenth argument, not the first followed by a 0.
    s.FormatMessage("%10|%1", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten");
    EXPECT_EQ(Text(s), "ten|1");
    std::string longArg(5000, 'L');
    s.FormatMessage("<%1>", longArg.c_str());
    EXPECT_EQ(Text(s), "<" + longArg + ">");
}

TEST(MyCStringTest, FormatMessageRefusesMalformedInserts)
{
    // The specifications tell how each argument is to be read, so a bad one must be refused before
    // it is used. One int is passed in this test, and "%1!d! %1!s!" would also take it for a
    // string pointer; "%1!*d!" would need a further argument for the width.
    const char* const bad[] = {"%1!d",        // no closing '!'
                               "%1!q!",       // unknown conversion
                               "%1!*d!",      // width from an argument
                               "%1!f!",       // floating point cannot be inserted
                               "%1!dd!",      // trailing characters
                               "%1!!",        // empty conversion
                               "%1!d! %1!s!"};  // one argument, two types
    for (const char* fmt : bad) {
        SCOPED_TRACE(fmt);
        MyCString s("unchanged");
        // A malformed format throws the same type as a failed allocation, so a caller can't tell
        // the two apart by type.
        EXPECT_THROW(s.FormatMessage(fmt, 1), std::bad_alloc);
        EXPECT_EQ(Text(s), "unchanged");
    }
    MyCString s("unchanged");
    EXPECT_THROW(s.FormatMessage(nullptr), std::bad_alloc);
    EXPECT_EQ(Text(s), "unchanged");
}

}  // namespace
