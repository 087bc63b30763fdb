// The busy cursor: the host hears only when it goes on or off, nested ones
// show it once, and a modal dialog takes it away for the person's turn and
// for good from the busy cursors begun before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/waitcursor.h"

namespace {

using namespace ui;

// The changes as "on"/"off", each with the dialogs open then.
std::vector<std::string> Changes(const ScriptedUi& person)
{
    std::vector<std::string> out;
    for (const WaitCursorChange& c : person.WaitCursorChanges()) {
        std::string line = c.busy ? "on" : "off";
        for (const std::string& caption : c.openDialogs) line += " " + caption;
        out.push_back(line);
    }
    return out;
}

TEST(WaitCursor, NestedOnesShowItOnce)
{
    ScriptedUi person;
    EXPECT_FALSE(WaitCursorShown());
    {
        CWaitCursor outer;
        EXPECT_TRUE(WaitCursorShown());
        {
            CWaitCursor inner;
            EXPECT_TRUE(WaitCursorShown());
        }
        EXPECT_TRUE(WaitCursorShown());
    }
    EXPECT_FALSE(WaitCursorShown());
    EXPECT_EQ(Changes(person), (std::vector<std::string>{"on", "off"}));
}

TEST(WaitCursor, AModalDialogTakesItAwayForThePersonsTurnAndAfter)
{
    ScriptedUi person;
    bool shownInTurn = true, shownForInner = false;
    person.OnModal("Chooser", [&](DialogDriver&) {
        shownInTurn = WaitCursorShown();
        // Work the person starts in the dialog shows it again.
        CWaitCursor inner;
        shownForInner = WaitCursorShown();
    });
    {
        CWaitCursor building;
        CDialog dialog;
        dialog.SetCaption("Chooser");
        dialog.DoModal();
        EXPECT_FALSE(WaitCursorShown());
    }
    EXPECT_FALSE(shownInTurn);
    EXPECT_TRUE(shownForInner);
    EXPECT_EQ(Changes(person), (std::vector<std::string>{"on", "off Chooser", "on Chooser", "off Chooser"}));
    // The next command has its cursor again.
    {
        CWaitCursor next;
        EXPECT_TRUE(WaitCursorShown());
    }
    EXPECT_FALSE(WaitCursorShown());
}

TEST(WaitCursor, AModalDialogWithoutABusyCommandChangesNothing)
{
    ScriptedUi person;
    CDialog dialog;
    dialog.SetCaption("Plain");
    dialog.DoModal();
    EXPECT_TRUE(person.WaitCursorChanges().empty());
}

}  // namespace
