#pragma once
// A person looking through a dialog on the desktop: every page of a sheet
// chosen with a click on its tab, each pictured beside the headless picture
// of the same dialog and checked for controls past their places, then the
// dialog closed with Escape.

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/gtk/tests/overlaps.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/uidefs.h"

namespace desktop {

// Where the middle of a tab of the dialog's tab control is (a notebook's
// tab label, or the layer's rectangle of the tab in a strip it draws).
inline Spot TabSpot(const std::string& title, int tabId, int index)
{
    return OnDesktop<Spot>([title, tabId, index] {
        Spot spot;
        GtkWindow* w = detail::FindWindow(title);
        ui::CDialog* dialog = ui::FindDialog(title);
        if (!w || !dialog) return spot;
        GtkWidget* widget = nullptr;
        detail::Collect(GTK_WIDGET(w), "kvx-" + std::to_string(tabId), &widget);
        auto* tabs = dynamic_cast<ui::CTabCtrl*>(dialog->GetDlgItem(tabId));
        if (!widget || !tabs) return spot;
        double x = 0, y = 0;
        GtkWidget* from = widget;
        if (GTK_IS_NOTEBOOK(widget)) {
            GtkNotebook* book = GTK_NOTEBOOK(widget);
            GtkWidget* page = gtk_notebook_get_nth_page(book, index);
            from = page ? gtk_notebook_get_tab_label(book, page) : nullptr;
            if (!from) return spot;
            x = gtk_widget_get_allocated_width(from) / 2.0;
            y = gtk_widget_get_allocated_height(from) / 2.0;
        } else {
            const double scale =
                static_cast<double>(gtk_widget_get_allocated_width(widget)) / std::max(1, tabs->GetWindowRect().Width());
            const ui::Rect r = tabs->GetItemRect(index);
            x = (r.left + r.right) / 2.0 * scale;
            y = (r.top + r.bottom) / 2.0 * scale;
        }
        return SpotOf(from, static_cast<int>(x), static_cast<int>(y));
    });
}

// A page title as a part of a file name.
inline std::string FileWord(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// What the person saw: the pages' titles in the order walked (one empty
// title for a dialog without pages), the page active after each click, and
// whether Escape closed the dialog.
struct Walked {
    std::vector<std::string> pages;
    std::vector<int> active;
    bool closed = false;
};

#ifdef KVX_PICTURE_DIR
// Waits for the dialog, pictures it (each page of a sheet after a click on
// its tab: desktop_<name>_<n>_<page>.png; each further tab of the tab
// controls given: desktop_<name>_tab<id>_<n>.png) and presses Escape.
inline Walked LookThrough(const std::string& title, const std::string& name, const std::vector<int>& tabControls = {})
{
    Walked walked;
    const unsigned long window = WaitForWindow(title);
    if (!window) {
        ADD_FAILURE() << "no window " << title;
        return walked;
    }
    struct Sheet {
        std::vector<std::string> pages;
        int tabId = 0;
        bool wizard = false;
    };
    const Sheet sheet = OnDesktop<Sheet>([title] {
        Sheet s;
        auto* shown = dynamic_cast<ui::CPropertySheet*>(ui::FindDialog(title));
        if (shown) s.wizard = shown->IsWizard();
        if (!shown || shown->IsWizard()) return s;
        for (int i = 0; i < shown->GetPageCount(); ++i) s.pages.push_back(shown->GetPage(i)->Title());
        if (ui::CTabCtrl* tabs = shown->GetTabControl()) s.tabId = tabs->GetDlgCtrlID();
        return s;
    });
    const auto active = [title] {
        return OnDesktop<int>(
            [title] {
                auto* shown = dynamic_cast<ui::CPropertySheet*>(ui::FindDialog(title));
                return shown ? shown->GetActiveIndex() : -2;
            },
            -3);
    };
    if (sheet.wizard) {
        // A wizard's pages one after the other, with Next while it goes on.
        for (int step = 0; step < 12; ++step) {
            const int page = active();
            const std::string pageTitle = OnDesktop<std::string>([title] {
                auto* shown = dynamic_cast<ui::CPropertySheet*>(ui::FindDialog(title));
                ui::CPropertyPage* p = shown ? shown->GetActivePage() : nullptr;
                return p ? p->Title() : std::string();
            });
            walked.pages.push_back(pageTitle);
            walked.active.push_back(page);
            PicturesInPlace(title, name + "_" + std::to_string(step) + "_" + FileWord(pageTitle));
            const bool more = OnDesktop<bool>([title] {
                ui::CDialog* shown = ui::FindDialog(title);
                ui::CWnd* next = shown ? shown->GetDlgItem(ui::ID_WIZNEXT) : nullptr;
                return next && next->IsWindowVisible() && next->IsWindowEnabled();
            });
            if (!more || !Click(title, ui::ID_WIZNEXT)) break;
            for (int wait = 0; wait < 40 && active() == page; ++wait) Settle();
            if (active() == page) break;
        }
    } else if (sheet.pages.empty()) {
        walked.pages.push_back("");
        PicturesInPlace(title, name);
    }
    for (int i = 0; i < static_cast<int>(sheet.pages.size()); ++i) {
        EXPECT_TRUE(ClickAt(TabSpot(title, sheet.tabId, i))) << title << ": tab " << i;
        // The page is shown once the layer has taken the click.
        for (int wait = 0; wait < 40 && active() != i; ++wait) Settle();
        walked.pages.push_back(sheet.pages[i]);
        walked.active.push_back(active());
        PicturesInPlace(title, name + "_" + std::to_string(i) + "_" + FileWord(sheet.pages[i]));
    }
    for (int id : tabControls) {
        const auto current = [title, id] {
            return OnDesktop<int>(
                [title, id] {
                    ui::CDialog* shown = ui::FindDialog(title);
                    auto* tabs = shown ? dynamic_cast<ui::CTabCtrl*>(shown->GetDlgItem(id)) : nullptr;
                    return tabs ? tabs->GetCurSel() : -2;
                },
                -3);
        };
        const int count = OnDesktop<int>([title, id] {
            ui::CDialog* shown = ui::FindDialog(title);
            auto* tabs = shown ? dynamic_cast<ui::CTabCtrl*>(shown->GetDlgItem(id)) : nullptr;
            return tabs ? tabs->GetItemCount() : 0;
        });
        EXPECT_GT(count, 0) << title << ": tab control " << id;
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(ClickAt(TabSpot(title, id, i))) << title << ": tab " << i << " of " << id;
            for (int wait = 0; wait < 40 && current() != i; ++wait) Settle();
            EXPECT_EQ(current(), i) << title << ": tab control " << id;
            PicturesInPlace(title, name + "_tab" + std::to_string(id) + "_" + std::to_string(i));
        }
    }
    for (int i = 0; i < 3 && WindowId(title); ++i) Key("Escape", WindowId(title));
    walked.closed = WaitUntilGone(title);
    return walked;
}

// Runs open on this thread (it shows the dialog modally and returns when it
// ended) while a person looks through the dialog.
inline Walked LookThroughModal(const std::string& title, const std::string& name, const std::function<void()>& open,
                               const std::vector<int>& tabControls = {})
{
    Walked walked;
    Person person([&] { walked = LookThrough(title, name, tabControls); });
    open();
    person.Join();
    return walked;
}
#endif

}  // namespace desktop
