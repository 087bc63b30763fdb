#pragma once
// The values a whole-number key of a block may hold: a switch (0 or 1), an
// enumeration (a range, or a list of codes) or a count with its bounds.
// Each block's reader refuses a value outside them, naming its line, and
// its writer writes every such key within them, so that whatever a block
// holds is written in a form that reads back.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct KeyValues {
    const char* key;
    long long minimum;
    long long maximum;
    // When not empty, the only values taken (within minimum and maximum).
    std::vector<long long> codes = {};
    // What a value of none of the codes is written as.
    long long fallback = 0;

    bool Holds(long long value) const
    {
        if (value < minimum || value > maximum) return false;
        return codes.empty() || std::find(codes.begin(), codes.end(), value) != codes.end();
    }
    // The value as the block is written: itself when taken, else the
    // nearest bound, or the fallback for a list of codes.
    long long Written(long long value) const
    {
        if (Holds(value)) return value;
        if (!codes.empty()) return fallback;
        return std::clamp(value, minimum, maximum);
    }
    // "0 or 1", "0 to 5", "1 or more", "64, 128, 136, 137 or 138".
    std::string Described() const
    {
        if (!codes.empty()) {
            std::string text;
            for (std::size_t i = 0; i < codes.size(); ++i)
                text += (i == 0 ? "" : i + 1 == codes.size() ? " or " : ", ") + std::to_string(codes[i]);
            return text;
        }
        if (maximum == minimum + 1) return std::to_string(minimum) + " or " + std::to_string(maximum);
        if (maximum == 2147483647LL && minimum > -2147483648LL) return std::to_string(minimum) + " or more";
        return std::to_string(minimum) + " to " + std::to_string(maximum);
    }
};

// The entry of `key` in a table, or null.
inline const KeyValues* FindKeyValues(const std::vector<KeyValues>& table, std::string_view key)
{
    for (const KeyValues& k : table)
        if (key == k.key) return &k;
    return nullptr;
}

// Why `value` is no value of `key`, or empty when it is one (or the key has
// no entry in the table).
inline std::string KeyValueProblem(const std::vector<KeyValues>& table, std::string_view key, long long value)
{
    const KeyValues* k = FindKeyValues(table, key);
    if (!k || k->Holds(value)) return {};
    return std::string(key) + " " + std::to_string(value) + " is not " + k->Described();
}

// The value as the writer writes `key`: within its values.
inline long long WrittenKeyValue(const std::vector<KeyValues>& table, std::string_view key, long long value)
{
    const KeyValues* k = FindKeyValues(table, key);
    return k ? k->Written(value) : value;
}
