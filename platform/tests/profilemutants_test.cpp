// Every line of a profile the system writes, mutated: each mutant reads to
// the same settings, is warned about with the file and its line, leaves a
// key out (which then gives its default), or changes one value into another
// sound value of its kind, which is what is read.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/tests/linemutants.h"
#include "platform/tests/privateprofile.h"

namespace platform {
namespace {

enum class Kind { Int, Double, Text };

struct Setting {
    const char* section;
    const char* key;
    Kind kind;
    std::string value;  // as written
};

// What each typed read gives when a key is absent.
constexpr int kIntAbsent = 123456789;
constexpr double kDoubleAbsent = -98765.5;
const char* const kTextAbsent = "<absent>";

const std::vector<Setting>& Settings()
{
    static const std::vector<Setting> settings{
        {"GenSimProps", "UpdateAfterNPoints", Kind::Int, "25"},
        {"GenSimProps", "MaximumLagTimeInRealtimeSimulation", Kind::Int, "2147483647"},
        {"GenSimProps", "ProgressIndicatorTimeInterval", Kind::Int, "0"},
        {"D3DPlot", "BackGroundColor", Kind::Int, "-16777166"},
        {"D3DPlot", "CameraTransitionTime", Kind::Int, "2000"},
        {"tools\\linearization", "absoluteTolerance", Kind::Double, "1e-06"},
        {"tools\\linearization", "relativeTolerance", Kind::Double, "0.001"},
        {"tools\\simulator", "matlabPath", Kind::Text, " c:\\Program Files\\matlab =x= 2 "},
        {"tools\\simulator", "matlabArgs", Kind::Text, ""},
        {"tools\\graph editor", "fontname", Kind::Text, "Arial"},
        {"tools\\graph editor", "fontsize", Kind::Int, "16"},
    };
    return settings;
}

// The settings as the typed reads give them, with the keys of each section.
using State = std::map<std::string, std::string>;

State ReadState()
{
    State state;
    for (const Setting& s : Settings()) {
        // Keys in another order are the same settings.
        std::vector<std::string> names = GetProfileKeys(s.section);
        std::sort(names.begin(), names.end());
        std::string keys;
        for (const std::string& k : names) keys += k + ";";
        state[std::string("keys of ") + s.section] = keys;
        const std::string name = std::string(s.section) + "/" + s.key;
        switch (s.kind) {
        case Kind::Int: state[name] = std::to_string(GetProfileInt(s.section, s.key, kIntAbsent)); break;
        case Kind::Double: {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", GetProfileDouble(s.section, s.key, kDoubleAbsent));
            state[name] = text;
            break;
        }
        case Kind::Text: state[name] = GetProfileString(s.section, s.key, kTextAbsent); break;
        }
    }
    return state;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value a typed read must give for `text`, read here on its own: a whole
// decimal number (an int within the written range), or the text itself.
bool SoundValue(Kind kind, const std::string& text, std::string& read)
{
    if (kind == Kind::Text) {
        read = text;
        return true;
    }
    const char* end = text.data() + text.size();
    if (kind == Kind::Int) {
        long long n = 0;
        const auto [stop, error] = std::from_chars(text.data(), end, n);
        if (error != std::errc() || stop != end || n < -2147483648LL || n > 2147483647LL) return false;
        read = std::to_string(n);
        return true;
    }
    double d = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, d);
    if (error != std::errc() || stop != end || !std::isfinite(d) || text.empty() || text[0] == '+') return false;
    char shown[40];
    std::snprintf(shown, sizeof shown, "%.17g", d);
    read = shown;
    return true;
}

class ProfileMutants : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetProfileWarningSink([this](const std::string& w) { warnings_.push_back(w); });
    }
    void TearDown() override { SetProfileWarningSink(previous_); }

    ScopedPrivateProfile profile_{"profilemutants"};
    ProfileWarningSink previous_;
    std::vector<std::string> warnings_;
};

TEST_F(ProfileMutants, EveryLineOfAWrittenProfile)
{
    for (const Setting& s : Settings()) {
        ASSERT_TRUE(WriteProfileString(s.section, s.key, s.value.c_str()));
    }
    const std::string path = profile_.Path();
    const std::string written = ReadText(path);
    ReloadProfile();
    const State original = ReadState();
    ASSERT_TRUE(warnings_.empty()) << warnings_.front();
    for (const Setting& s : Settings()) {
        if (s.kind == Kind::Text) {
            EXPECT_EQ(original.at(std::string(s.section) + "/" + s.key), s.value);
        }
    }

    const std::vector<std::string> lines = linemutants::Lines(written);
    int slipped = 0, mutants = 0;
    for (const linemutants::Mutant& m : linemutants::Mutants(written)) {
        ++mutants;
        WriteText(path, m.text);
        ReloadProfile();
        warnings_.clear();
        const State state = ReadState();
        if (state == original) continue;
        bool told = false;
        for (const std::string& w : warnings_)
            if (linemutants::NamesLine(w, m.line) && w.find(path) != std::string::npos) told = true;
        if (told) continue;
        // A key line left out, or changed into another sound value of its
        // key: what the reads give is the original with that key changed.
        const std::string& was = lines[static_cast<std::size_t>(m.line - 1)];
        const std::vector<std::string> now = linemutants::Lines(m.text);
        bool accounted = false;
        for (const Setting& s : Settings()) {
            const std::string prefix = std::string(s.key) + "=";
            if (was.rfind(prefix, 0) != 0) continue;
            const std::string name = std::string(s.section) + "/" + s.key;
            State expected = original;
            if (m.what == "deleted") {
                std::string& keys = expected[std::string("keys of ") + s.section];
                keys.erase(keys.find(std::string(s.key) + ";"), std::string(s.key).size() + 1);
                expected[name] = s.kind == Kind::Int ? std::to_string(kIntAbsent)
                                 : s.kind == Kind::Text ? kTextAbsent
                                                        : "-98765.5";
                accounted = state == expected;
            } else if (static_cast<std::size_t>(m.line) <= now.size() &&
                       now[static_cast<std::size_t>(m.line - 1)].rfind(prefix, 0) == 0) {
                std::string read;
                if (SoundValue(s.kind, now[static_cast<std::size_t>(m.line - 1)].substr(prefix.size()), read)) {
                    expected[name] = read;
                    accounted = state == expected;
                }
            }
        }
        if (accounted) continue;
        ++slipped;
        std::string told_;
        for (const std::string& w : warnings_) told_ += "\n  " + w;
        ADD_FAILURE() << "line " << m.line << " (" << was << ") " << m.what << ": read otherwise without a word"
                      << told_;
    }
    EXPECT_EQ(slipped, 0) << "of " << mutants << " mutants";
}

// What the reader does not take stays in the file when the system writes
// it again, so that a hand-edited line is never lost; what it reads is read
// as the first of each key and section.
TEST_F(ProfileMutants, LinesNotReadAreWrittenBack)
{
    const std::string path = profile_.Path();
    WriteText(path,
              "stray line\n"
              "[A]\n"
              "a=1\n"
              "no equals here\n"
              "a=2\n"
              "\n"
              "[B\n"
              "b=3\n"
              "\n"
              "[C] note\n"
              "c=x\n");
    ReloadProfile();
    EXPECT_EQ(GetProfileInt("A", "a", 0), 1);
    EXPECT_EQ(GetProfileString("B", "b", "none"), "none");
    EXPECT_EQ(GetProfileInt("C", "c", 7), 7);
    EXPECT_EQ(GetProfileKeys("A"), std::vector<std::string>{"a"});
    ASSERT_TRUE(WriteProfileInt("C", "d", 4));
    EXPECT_EQ(ReadText(path),
              "stray line\n"
              "\n"
              "[A]\n"
              "a=1\n"
              "no equals here\n"
              "a=2\n"
              "\n"
              "[B\n"
              "b=3\n"
              "\n"
              "[C] note\n"
              "c=x\n"
              "d=4\n");
    // Each slip is said once, with its line.
    const std::vector<std::string> lines{"line 1:", "line 4:", "line 5:", "line 7:", "line 10:", "line 11:"};
    for (const std::string& l : lines) {
        int count = 0;
        for (const std::string& w : warnings_) count += w.find(l) != std::string::npos;
        EXPECT_EQ(count, 1) << l;
    }
    EXPECT_EQ(warnings_.size(), lines.size());
}

// The numbers of the typed reads: whole fields through the strict reader;
// a real number kept as text is scanned for the number at its start, as
// described, with a warning.
TEST_F(ProfileMutants, NumbersAreReadWhole)
{
    WriteText(profile_.Path(),
              "[N]\nplain=42\nsigned= -7 \nhex=0x10\ncomma=1,5\nhuge=1e400\nnan=nan\nempty=\nwide=4294967295\n"
              "wider=4294967296\ntrail=42abc\n"
              "[R]\nplain=1e-06\ncut=2.5x\nword=abc\nnan=nan\nhuge=1e400\n");
    ReloadProfile();
    const struct {
        const char* key;
        int expected;
        bool warned;
    } ints[] = {{"plain", 42, false},  {"signed", -7, false}, {"hex", 5, true},   {"comma", 5, true},
                {"huge", 5, true},     {"nan", 5, true},      {"empty", 5, true}, {"wide", -1, false},
                {"wider", 5, true},    {"trail", 5, true}};
    for (const auto& c : ints) {
        warnings_.clear();
        EXPECT_EQ(GetProfileInt("N", c.key, 5), c.expected) << c.key;
        EXPECT_EQ(warnings_.size(), c.warned ? 1u : 0u) << c.key;
    }
    const struct {
        const char* key;
        double expected;
        bool warned;
    } reals[] = {{"plain", 1e-6, false}, {"cut", 2.5, true}, {"word", 0.25, true}, {"nan", 0.25, true},
                 {"huge", 0.25, true}};
    for (const auto& c : reals) {
        warnings_.clear();
        EXPECT_EQ(GetProfileDouble("R", c.key, 0.25), c.expected) << c.key;
        ASSERT_EQ(warnings_.size(), c.warned ? 1u : 0u) << c.key;
        if (c.warned) {
            EXPECT_NE(warnings_[0].find(profile_.Path()), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace platform
