#include "sortednames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Out of order, with names that are prefixes of others and differ only in case.
constexpr const char* kNames[] = {"mov", "a", "movx", "Adjoint", "adjoint", "adjoint1", "z", "mo", "tilde", ""};
constexpr std::string_view NameAt(std::size_t i) { return kNames[i]; }
using Names = SortedNames<std::size(kNames), NameAt>;
static_assert(Names::Distinct());

constexpr const char* kTwice[] = {"b", "a", "c", "a"};
constexpr std::string_view TwiceAt(std::size_t i) { return kTwice[i]; }
static_assert(!SortedNames<std::size(kTwice), TwiceAt>::Distinct());

// The most entries a table may have: entry i is named by the three digits of
// i * 7 % 256, so that the order of the names is not that of the entries.
constexpr auto kNumbers = [] {
    std::array<std::array<char, 3>, 256> names{};
    for (int i = 0; i < 256; ++i) {
        const int n = i * 7 % 256;
        names[i] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    }
    return names;
}();
constexpr std::string_view NumberAt(std::size_t i) { return std::string_view(kNumbers[i].data(), 3); }
using Numbers = SortedNames<256, NumberAt>;
static_assert(Numbers::Distinct());

TEST(SortedNames, FindsEveryNameAndNothingElse)
{
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        EXPECT_EQ(Names::Find(kNames[i]), static_cast<int>(i)) << kNames[i];
    for (const char* absent : {"m", "movy", "moz", "ADJOINT", "adjoint2", "0", "zz", " mov", "mov "})
        EXPECT_EQ(Names::Find(absent), -1) << absent;

    for (int i = 0; i < 256; ++i) {
        const int n = i * 7 % 256;
        const std::string name = std::string(n < 100 ? "0" : "") + (n < 10 ? "0" : "") + std::to_string(n);
        EXPECT_EQ(Numbers::Find(name), i) << name;
    }
    for (const char* absent : {"256", "999", "00", "0000", ""}) EXPECT_EQ(Numbers::Find(absent), -1) << absent;
}

}  // namespace
