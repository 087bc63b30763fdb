// Turning a property sheet's pages from the keyboard on the desktop:
// Ctrl+Tab and Ctrl+Page Down go to the next page, Ctrl+Shift+Tab and
// Ctrl+Page Up to the previous one, round from the last to the first,
// wherever the focus is in the page; a page that refuses to be left (or
// holds a refused value, with the framework's message) keeps the sheet
// where it is. Sheets with one row of tabs and with stacked rows alike,
// shown by the desktop's thread or by a worker of their own.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/propertysheet.h"

namespace {

using namespace ui;

constexpr char kSheet[] = "Desktop Page Keys";
constexpr int kValue = 3100, kNotes = 3101;

class KeyPage : public CPropertyPage {
public:
    KeyPage(int id, const char* title, int index, std::atomic<int>& shown)
        : CPropertyPage(id, title), index_(index), shown_(shown)
    {
        Declare(ControlKind::Static, -1, "&Value:", {6, 8, 40, 18});
        Declare(ControlKind::Edit, kValue, "", {44, 6, 120, 18}, WS_TABSTOP);
        Declare(ControlKind::Edit, kNotes, "", {6, 24, 160, 60}, ES_MULTILINE | WS_VSCROLL | WS_TABSTOP);
    }
    std::atomic<bool> refuseLeaving{false};
    double value = 1;
    std::string notes = "first line";

protected:
    // Told on the sheet's own thread, whichever that is.
    bool OnSetActive() override
    {
        shown_ = index_;
        return CPropertyPage::OnSetActive();
    }
    bool OnKillActive() override { return !refuseLeaving && CPropertyPage::OnKillActive(); }
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kValue, value);
        DDV_MinMaxDouble(dx, value, 0.0, 10.0);
        DDX_Text(dx, kNotes, notes);
    }

private:
    int index_;
    std::atomic<int>& shown_;
};

struct Shown {
    bool stacked;  // stacked rows of tabs
    bool worker;   // the sheet shown by a thread of its own
};

class DesktopPageKeys : public desktop::Fixture, public ::testing::WithParamInterface<Shown> {};

TEST_P(DesktopPageKeys, CtrlTabAndCtrlPageKeysTurnThePagesUnlessThePageStays)
{
    const Shown shown = GetParam();
    CPropertySheet sheet(kSheet);
    sheet.EnableStackedTabs(shown.stacked);
    std::atomic<int> current{-1};
    KeyPage first(701, "First", 0, current), second(702, "Second", 1, current), third(703, "Third", 2, current);
    for (KeyPage* page : {&first, &second, &third}) sheet.AddPage(page);
    const auto active = [&current] { return current.load(); };
    std::vector<int> turned;
    std::string refusal;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kSheet)) return;
        // Keys pressed with the focus in a field of the page; each turn is
        // waited for, and a key that turns nothing shows as the page kept.
        const auto press = [&](const std::string& keys, int expected) {
            desktop::Key(keys, desktop::WindowId(kSheet));
            desktop::WaitUntil([&] { return active() == expected; }, 30);
            turned.push_back(active());
        };
        desktop::Click(kSheet, kValue);
        press("ctrl+Tab", 1);
        press("ctrl+shift+Tab", 0);
        press("ctrl+shift+Tab", 2);
        press("ctrl+Next", 0);
        press("ctrl+Prior", 2);
        press("ctrl+Tab", 0);
        // A field of several lines would take Ctrl+Tab to leave itself.
        desktop::Click(kSheet, kNotes);
        press("ctrl+Tab", 1);
        second.refuseLeaving = true;
        press("ctrl+Tab", 1);
        press("ctrl+Prior", 1);
        second.refuseLeaving = false;
        // A refused value: the framework's message, and the page stays.
        desktop::Click(kSheet, kValue);
        desktop::Key("ctrl+a");
        desktop::Type("11");
        desktop::Key("ctrl+Tab");
        if (const unsigned long box = desktop::WaitForWindow("Korvex")) {
            refusal = desktop::MessageBoxText("Korvex");
            desktop::Key("Return", box);
            desktop::WaitUntilGone("Korvex");
        }
        turned.push_back(active());
        desktop::Key("Escape", desktop::WindowId(kSheet));
        desktop::EscapeWhileShown(kSheet);
    });
    std::atomic<int> result{0};
    std::atomic<bool> finished{false};
    if (shown.worker) {
        std::thread worker([&] {
            result = static_cast<int>(sheet.DoModal());
            finished = true;
        });
        person.Join();
        // The worker's sheet ends through the desktop's loop.
        for (int i = 0; i < 2000 && !finished; ++i) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
    } else {
        result = static_cast<int>(sheet.DoModal());
        person.Join();
    }
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(turned, (std::vector<int>{1, 0, 2, 0, 2, 0, 1, 1, 1, 1}));
    EXPECT_EQ(refusal, "Please enter a number between 0 and 10.");
    // Ctrl+Tab typed nothing into the field of several lines.
    EXPECT_EQ(first.notes, "first line");
}

INSTANTIATE_TEST_SUITE_P(Sheets, DesktopPageKeys,
                         ::testing::Values(Shown{false, false}, Shown{true, false}, Shown{false, true},
                                           Shown{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.stacked ? "StackedTabs" : "OneRowOfTabs") +
                                    (info.param.worker ? "OfAWorker" : "");
                         });

}  // namespace
