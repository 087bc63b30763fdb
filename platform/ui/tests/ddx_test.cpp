// Data exchange and validation: the framework's messages word for word, the
// number texts of the "C" locale, and what a refusal does to the dialog.

#include <gtest/gtest.h>

#include <cfloat>
#include <ostream>
#include <string>

#include "platform/tests/commalocale.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/scriptedui.h"

namespace {

using namespace ui;

// One edit of each kind, with the limits of the run settings pages.
class NumberDialog : public CDialog {
public:
    NumberDialog() : CDialog(500)
    {
        SetCaption("Numbers");
        Declare(ControlKind::Edit, 10, "", {0, 0, 50, 12}, WS_TABSTOP);
        Declare(ControlKind::Edit, 11, "", {0, 14, 50, 26}, WS_TABSTOP);
        Declare(ControlKind::Edit, 12, "", {0, 28, 50, 40}, WS_TABSTOP);
        Declare(ControlKind::Edit, 13, "", {0, 42, 50, 54}, WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {60, 0, 100, 14});
    }
    // The starting values pass their own checks (0.25, 7, 3 and a text of three characters), so a
    // case that edits one field can be refused for that field alone.
    double real = 0.25;
    int whole = 7;
    unsigned count = 3;
    std::string text = "abc";

protected:
    // Each check is given the value but no control id, so it has to follow the exchange of its own
    // edit: that exchange tells which control gets the focus on a refusal.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 10, real);
        DDV_MinMaxDouble(dx, real, 0.0, 1e308);
        DDX_Text(dx, 11, whole);
        DDV_MinMaxInt(dx, whole, -5, 100);
        DDX_Text(dx, 12, count);
        DDX_Text(dx, 13, text);
        DDV_MaxChars(dx, text, 5);
    }
};

struct Case {
    const char* name;
    // Used twice: the edit that is typed into, and the control that must hold the focus after a
    // refusal.
    int field;
    const char* typed;
    const char* message;  // null: accepted
};

// The case's name, so that the test names ctest shows stay the same.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class TypedValue : public ::testing::TestWithParam<Case> {};

TEST_P(TypedValue, IsAcceptedOrRefusedWithTheFrameworksMessage)
{
    const Case& c = GetParam();
    ScriptedUi person;
    NumberDialog dialog;
    bool stayed = false;
    int focused = 0;
    // The script is registered before DoModal, which plays it while the dialog is open. Focus and
    // state are copied out before Escape closes a refused dialog; an accepted value has already
    // ended it.
    person.OnModal("Numbers", [&](DialogDriver& d) {
        d.SetText(c.field, c.typed);
        d.PressEnter();
        stayed = !d.Dialog().HasEnded();
        focused = CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0;
        if (stayed) d.PressEscape();
    });
    const int result = dialog.DoModal();
    if (c.message) {
        // Stops the test when the count is wrong, since the lines below index the first message.
        ASSERT_EQ(person.Messages().size(), 1u);
        EXPECT_EQ(person.Messages()[0].text, c.message);
        EXPECT_EQ(person.Messages()[0].caption, AppTitle());
        EXPECT_EQ(person.Messages()[0].style & platform::MB_ICONMASK, platform::MB_ICONWARNING);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(focused, c.field);
        EXPECT_EQ(result, IDCANCEL);
    } else {
        // The streamed text is evaluated when the check fails, so an empty list is not indexed on
        // success.
        EXPECT_TRUE(person.Messages().empty()) << person.Messages()[0].text;
        EXPECT_EQ(result, IDOK);
    }
}

// A text that does not parse and a number outside the limits give different messages. 3000000000
// is above the largest 32-bit int, 2147483647, so it fails as an integer before the range -5 to
// 100 is looked at, while 101 parses and fails the range. 1e999 overflows a double and is refused;
// 1e-320 is a denormal, merely very small, and has to pass.
const Case kCases[] = {
    {"RealWithBlanks", 10, "  1.5e3 ", nullptr},
    {"RealEmpty", 10, "", "Please enter a number."},
    {"RealTrailingText", 10, "1.5x", "Please enter a number."},
    {"RealComma", 10, "1,5", "Please enter a number."},
    {"RealInfinity", 10, "inf", "Please enter a number."},
    {"RealNaN", 10, "nan", "Please enter a number."},
    {"RealOverflow", 10, "1e999", "Please enter a number."},
    {"RealHex", 10, "0x10", "Please enter a number."},
    {"RealBelowRange", 10, "-1", "Please enter a number between 0 and 1e+308."},
    {"RealTinyAccepted", 10, "1e-320", nullptr},
    {"IntNegativeInRange", 11, "-5", nullptr},
    {"IntFraction", 11, "2.5", "Please enter an integer."},
    {"IntTooLargeForInt", 11, "3000000000", "Please enter an integer."},
    {"IntAboveRange", 11, "101", "Please enter an integer between -5 and 100."},
    {"UnsignedNegative", 12, "-1", "Please enter a positive integer."},
    {"UnsignedPlain", 12, "42", nullptr},
    {"TextCutToTheLimit", 13, "abcdefgh", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Ddx, TypedValue, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ddx, NumbersAreShownWithFifteenDigitsInTheCLocale)
{
    // Under a decimal comma, code that followed the process locale would show 0,3 and would stop
    // reading 2.5 at the point.
    platform::CommaLocale comma;
    if (!comma.Active()) GTEST_FAIL() << "no locale with a decimal comma is available: install the Debian package locales";
    ScriptedUi person;
    NumberDialog dialog;
    dialog.real = 0.1 + 0.2;  // 0.30000000000000004 shows as 0.3
    std::string shown;
    person.OnModal("Numbers", [&](DialogDriver& d) {
        shown = d.Text(10);
        d.SetText(10, "2.5");
        d.PressEnter();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "0.3");
    EXPECT_EQ(dialog.real, 2.5);
}

TEST(Ddx, LimitsAreFormattedLikeThePercentFifteenG)
{
    EXPECT_EQ(FormatDouble(1e308), "1e+308");
    EXPECT_EQ(FormatDouble(-1e307), "-1e+307");
    EXPECT_EQ(FormatDouble(0.1), "0.1");
    // Fifteen digits round DBL_MAX up, from ...4862315.. to ...486232, so this text read back
    // would overflow.
    EXPECT_EQ(FormatDouble(DBL_MAX), "1.79769313486232e+308");
    EXPECT_EQ(FormatDouble(-0.0), "0");  // an axis end computed as -0
    EXPECT_EQ(FormatMessage2(kParseRealRange, "0", "10"), "Please enter a number between 0 and 10.");
}

TEST(Ddx, MaxCharsLimitsTheEditAndRefusesALongerText)
{
    ScriptedUi person;
    NumberDialog dialog;
    int limit = 0;
    person.OnModal("Numbers", [&](DialogDriver& d) {
        // The exchange that filled the dialog has already set this limit from DDV_MaxChars.
        limit = d.Dialog().Control<CEdit>(13)->GetLimitText();
        d.Dialog().SetDlgItemText(13, "abcdef");  // put there by the program, not typed
        d.PressEnter();
    });
    // The refused Enter leaves the dialog open and the script ends there, so DoModal gives
    // IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(limit, 5);
    EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Please enter no more than 5 characters."});
}

}  // namespace
