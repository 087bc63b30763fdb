// The profile's writer and reader agree: whatever the writer takes, the
// reader gives back unchanged, from the file as a fresh reader sees it, and
// reads without a word; what the writer refuses leaves the file as it was.
// Names and values are drawn at random from texts that stress the line
// format (brackets, '=', blanks, backslashes, case, bytes beyond ASCII).

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "platform/tests/profilefixture.h"

namespace platform {
namespace {

// Registry names compare without regard to ASCII case.
std::string Folded(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class ProfileRoundTrip : public ProfileFileTest {
protected:
    // A text of up to `length` characters from an alphabet that holds
    // every character with a meaning in the file's lines.
    std::string Draw(std::mt19937& random, int length)
    {
        static const std::vector<std::string> pieces = {
            "a", "B", "k", "Z", "0", "7", " ", "\t", "=", "[", "]", "\\", "/", ";", "#", "\"", "'",
            "%", ".", "-", "\xC3\xA9", "\xEF\xBB\xBF", "\x01", "\x7F", "==", "[x]", "tools\\simulator"};
        std::uniform_int_distribution<int> count(0, length);
        std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
        std::string text;
        for (int n = count(random); n > 0; --n) text += pieces[piece(random)];
        return text;
    }
};

TEST_F(ProfileRoundTrip, WhatTheWriterTakesTheReaderGivesBack)
{
    std::mt19937 random(20261217);
    // What each (folded) section and key holds after the writes so far.
    std::map<std::pair<std::string, std::string>, std::string> held;
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> spelling;
    int accepted = 0, refused = 0;
    for (int i = 0; i < 600; ++i) {
        std::string section = Draw(random, 3);
        std::string key = Draw(random, 3);
        // Reuse names now and then, in another case, so that values are
        // replaced and the case of names is tried.
        if (!held.empty() && random() % 3 == 0) {
            auto it = held.begin();
            std::advance(it, static_cast<long>(random() % held.size()));
            section = spelling[it->first].first;
            key = spelling[it->first].second;
            if (random() % 2 && !key.empty()) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        }
        const std::string value = Draw(random, 6);
        const std::string before = ReadFile(path_);
        const bool integer = random() % 4 == 0;
        const int number = static_cast<int>(random());
        const bool written = integer ? WriteProfileInt(section.c_str(), key.c_str(), number)
                                     : WriteProfileString(section.c_str(), key.c_str(), value.c_str());
        const auto id = std::make_pair(Folded(section), Folded(key));
        if (!written) {
            ++refused;
            EXPECT_EQ(ReadFile(path_), before) << "[" << section << "] " << key;
            // Only names and values that cannot stand as a line are refused.
            EXPECT_TRUE(section.empty() || key.empty() || key[0] == '[' || key.find('=') != std::string::npos)
                << "[" << section << "] " << key << " = " << value;
            continue;
        }
        ++accepted;
        held[id] = integer ? std::to_string(number) : value;
        if (!spelling.count(id)) spelling[id] = {section, key};
        // A fresh reader of the file sees every value written so far.
        if (i % 25 == 0 || i == 599) {
            ReloadProfile();
            for (const auto& [where, text] : held) {
                const auto& [s, k] = spelling[where];
                ASSERT_EQ(GetProfileString(s.c_str(), k.c_str(), "\x01missing"), text) << "[" << s << "] " << k;
            }
            ASSERT_TRUE(warnings_.empty()) << warnings_.front();
        }
    }
    EXPECT_GT(accepted, 350);
    EXPECT_GT(refused, 10);
    // Integers read back as integers.
    ASSERT_TRUE(WriteProfileInt("numbers", "least", -2147483647 - 1));
    ReloadProfile();
    EXPECT_EQ(GetProfileInt("numbers", "least", 0), -2147483647 - 1);
    EXPECT_TRUE(warnings_.empty());
}

// The names and values the reader cannot take back are refused whole, and
// say why.
TEST_F(ProfileRoundTrip, NamesThatCannotBeReadBackAreRefused)
{
    ASSERT_TRUE(WriteProfileString("kept", "key", "value"));
    const std::string before = ReadFile(path_);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {{"", "", "v"},          {"", "key", "v"},           {"kept", "", "v"},
                 {"", nullptr, "v"},     {nullptr, "key", "v"},      {"kept", "[key]", "v"},
                 {"kept", "a=b", "v"},   {"two\nlines", "key", "v"}, {"kept\r\n[T]", "key", "v"},
                 {"kept", "two\rlines", "v"}, {"kept", "key", "two\nlines"}};
    for (const auto& c : cases) {
        const std::string shown =
            std::string(c.section ? c.section : "(null)") + " " + (c.key ? c.key : "(null)") + " " + c.value;
        EXPECT_FALSE(WriteProfileString(c.section, c.key, c.value)) << shown;
        EXPECT_FALSE(c.section && c.key && std::string(c.value) == "v" && WriteProfileInt(c.section, c.key, 1)) << shown;
        EXPECT_NE(ProfileWriteError(), "");
        EXPECT_EQ(ReadFile(path_), before);
    }
    ReloadProfile();
    EXPECT_EQ(GetProfileString("kept", "key", ""), "value");
    EXPECT_TRUE(warnings_.empty());
}

}  // namespace
}  // namespace platform
