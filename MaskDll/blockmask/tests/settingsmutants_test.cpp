// The general mask editor's SettingsBlock read from mutated texts
// (MaskDll/tests/settingsmutants.h), and the lenient reads it says.

#include <gtest/gtest.h>

#include <algorithm>

#include "MaskDll/blockmask/generalsettings.h"
#include "MaskDll/tests/settingsmutants.h"

namespace {

// The block a dialog of these settings writes back.
std::string Block(int option, const std::string& justAString)
{
    const std::string text = GeneralImplementationText(option, justAString);
    return text.substr(0, text.find("*/") + 3);
}

TEST(GeneralSettingsMutants, EveryLineReadsToTheSameSettingsOrIsSaid)
{
    const std::string text = GeneralImplementationText(1, "a \"quoted\" text");
    // The reading starts from 0 and an empty string, both unlike the 1 and the quoted text written
    // above. A line that fails to be read therefore shows up as a different block, unless a note
    // tells of it.
    masktests::ExpectSettingsMutantsReadOrSaid(text, Block(1, "a \"quoted\" text"), [](const std::string& t) {
        int option = 0;
        std::string justAString;
        const std::vector<std::string> notes = ReadGeneralSettings(t, option, justAString);
        return masktests::SettingsRead{Block(option, justAString), notes};
    }, {{"Option", 2}});
}

TEST(GeneralSettings, LenientReadsAreSaidWithTheirLine)
{
    // The expected values show what a slip leaves behind: "1,5" is refused, so option keeps its
    // starting 0, while 2 is noted but stored.
    const struct {
        const char* text;
        int option;
        const char* justAString;
        const char* note;  // the first note; empty for none
    } cases[] = {
        {"/*\nOption\t-1\nJustAString\t\"\"\n*/\nequations\n", -1, "", ""},
        {"parameters\n\treal K;\n", 0, "", ""},
        {"/*\nOption\t2\nJustAString\t\"x\"\n*/\n", 2, "x", "line 2: expected Option 0 or 1"},
        {"/*\nOption\t1\nJustAString\t\"open\n*/\n", 1, "open", "line 3: expected JustAString and a text between "
                                                             "double quotes, found its quote left open"},
        {"/*\nOption\t1\nJustAString\tbare\n*/\n", 1, "", "line 3: expected JustAString"},
        {"/*\nOption\t1\nOption\t0\nJustAString\t\"\"\n*/\n", 0, "", "line 3: Option given again (line 2"},
        {"/*\nOption\t1\n*/\n", 1, "", "line 3: the settings end without JustAString"},
        {"/*\nOption\t1,5\nJustAString\t\"\"\n*/\n", 0, "", "line 2: expected Option and a whole number, found '1,5'"},
        {"/*\nOption\t1\nJustAString\t\"\"\nparameters\n", 1, "", "line 4: expected a key of the settings or \"*/\""},
    };
    for (const auto& c : cases) {
        // Fresh values for each case, since settings that are not read keep what they held before.
        int option = 0;
        std::string s;
        const std::vector<std::string> notes = ReadGeneralSettings(c.text, option, s);
        EXPECT_EQ(option, c.option) << c.text;
        EXPECT_EQ(s, c.justAString) << c.text;
        // The message may use notes.front() because it is built only when the check fails, that
        // is, when there is a note. The other branch compares just the beginning of the first
        // note, so a case can leave out the rest of the wording.
        if (*c.note == '\0')
            EXPECT_TRUE(notes.empty()) << c.text << notes.front();
        else
            EXPECT_TRUE(!notes.empty() && notes.front().rfind(c.note, 0) == 0)
                << c.text << (notes.empty() ? "no note" : notes.front());
    }
}

}  // namespace
