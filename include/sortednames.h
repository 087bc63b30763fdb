#pragma once
// The entries of a constant table in name order, sorted when the library is
// built: a look-up is a binary search, with nothing to build or free at run
// time. The order holds indices rather than pointers, so that the loader has
// nothing to relocate; a table has 256 entries at the most.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

// NameAt(i) is the name of entry i of the N.
template <std::size_t N, std::string_view (*NameAt)(std::size_t)>
class SortedNames {
    static_assert(N <= 256, "an index is a byte");

public:
    // Whether no two entries have the same name.
    static constexpr bool Distinct()
    {
        return std::adjacent_find(order.begin(), order.end(), [](unsigned char a, unsigned char b) {
                   return NameAt(a) == NameAt(b);
               }) == order.end();
    }

    // The index of the entry of that name, or -1.
    static int Find(std::string_view name)
    {
        const auto found = std::lower_bound(order.begin(), order.end(), name,
                                            [](unsigned char i, std::string_view key) { return NameAt(i) < key; });
        return found != order.end() && NameAt(*found) == name ? *found : -1;
    }

private:
    static constexpr std::array<unsigned char, N> order = [] {
        std::array<unsigned char, N> sorted{};
        for (std::size_t i = 0; i < N; ++i) sorted[i] = static_cast<unsigned char>(i);
        std::sort(sorted.begin(), sorted.end(), [](unsigned char a, unsigned char b) { return NameAt(a) < NameAt(b); });
        return sorted;
    }();
};
