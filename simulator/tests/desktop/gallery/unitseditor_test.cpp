// The units editor on a desktop: opened as the main library opens it, its
// start page and then a domain's, a quantity's and a unit's page reached
// through the tree with the pointer and the keyboard, each pictured beside
// its headless picture; Escape leaves the units file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ui/treectrl.h"
#include "unitseditor/unitseditor.h"

// Last: the X headers it brings define names (Complex, None) that the
// library's headers use.
#include "platform/ui/gtk/tests/walk.h"

namespace {

constexpr char kTitle[] = "Korvex Domains, Quantities and Units Editor";
constexpr int kTree = 1000;
constexpr int kFind = 1030;
constexpr int kSiSymbol = 1031, kUnitSymbol = 1032;

// The units file the editor opens: the one the build keeps beside bin/.
std::string UnitsFile()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "share" / "korvex" / "QuantitiesAndUnits.ini").string();
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first row of the tree, where the person clicks.
desktop::Spot FirstRow(const std::string& title, int id)
{
    return desktop::OnDesktop<desktop::Spot>([title, id] {
        desktop::Spot spot;
        GtkWidget* view = desktop::detail::Shown(title, id, GTK_TYPE_TREE_VIEW);
        if (!view) return spot;
        GtkTreePath* path = gtk_tree_path_new_first();
        GdkRectangle area;
        gtk_tree_view_get_background_area(GTK_TREE_VIEW(view), path, nullptr, &area);
        gtk_tree_path_free(path);
        int vx = 0, vy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), area.x + 40, area.y + area.height / 2,
                                                          &vx, &vy);
        return desktop::SpotOf(view, vx, vy);
    });
}

// Whether the tree holds the keyboard: its window has the desktop's focus
// and the tree is the window's focus widget.
bool TreeHasKeyboard(const std::string& title, int id)
{
    return desktop::OnDesktop<bool>([title, id] {
        GtkWidget* view = desktop::detail::Shown(title, id, GTK_TYPE_TREE_VIEW);
        return view && gtk_widget_has_focus(view);
    });
}

// The editor's tree, asked on the desktop's thread; null while not shown.
ui::CTreeCtrl* EditorTree()
{
    ui::CDialog* editor = ui::FindDialog(kTitle);
    return editor ? dynamic_cast<ui::CTreeCtrl*>(editor->GetDlgItem(kTree)) : nullptr;
}

// The text of the tree's selected item.
std::string Selected()
{
    return desktop::OnDesktop<std::string>([] {
        ui::CTreeCtrl* tree = EditorTree();
        return tree ? tree->GetItemText(tree->GetSelectedItem()) : std::string();
    });
}

// Whether the tree's label is being edited.
bool Editing()
{
    return desktop::OnDesktop<bool>([] {
        ui::CTreeCtrl* tree = EditorTree();
        return tree && tree->GetEditingItem() != 0;
    });
}

// What the find button shows: a picture (the layer's magnifier) and no
// label, its text kept as its name.
std::string FindButton()
{
    return desktop::OnDesktop<std::string>([] {
        GtkWidget* button = desktop::detail::Shown(kTitle, kFind, GTK_TYPE_BUTTON);
        if (!button) return std::string("no button");
        GtkWidget* image = gtk_button_get_image(GTK_BUTTON(button));
        const bool picture = image && GTK_IS_IMAGE(image) && gtk_widget_get_mapped(image) &&
                             gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_PIXBUF;
        const char* label = gtk_button_get_label(GTK_BUTTON(button));
        const char* name = atk_object_get_name(gtk_widget_get_accessible(button));
        return std::string(picture ? "picture" : "no picture") + ", " +
               (label && *label ? "label \"" + std::string(label) + "\"" : std::string("no label")) + ", named \"" +
               (name ? name : "") + "\"";
    });
}

// Where the control's widget ends on the right, in its window's pixels;
// -1 when it is not shown.
int RightEnd(const std::string& title, int id)
{
    return desktop::OnDesktop<int>([title, id] {
        GtkWidget* widget = desktop::detail::Shown(title, id);
        GtkWindow* window = desktop::detail::FindWindow(title);
        int x = 0, y = 0;
        if (!widget || !window || !gtk_widget_translate_coordinates(widget, GTK_WIDGET(window), 0, 0, &x, &y))
            return -1;
        return x + gtk_widget_get_allocated_width(widget);
    });
}

class DesktopUnitsEditor : public desktop::Fixture {};

TEST_F(DesktopUnitsEditor, ItsPagesPicturedAndEscapeLeavesTheUnitsFile)
{
    const std::string file = UnitsFile();
    const std::string before = Contents(file);
    ASSERT_FALSE(before.empty()) << file;
    std::vector<std::string> seen;
    bool closed = false;
    desktop::Person person([&] {
        const unsigned long window = desktop::WaitForWindow(kTitle);
        ASSERT_NE(window, 0u);
        desktop::PicturesInPlace(kTitle, "units_editor_start");
        seen.push_back(Selected());
        EXPECT_EQ(FindButton(), "picture, no label, named \"Find :\nFind\"");
        // A click on the first row gives the tree the keyboard; on a busy
        // desktop the first click can come before the window takes the
        // focus, so it is repeated until the tree has it (each waited for
        // generously: a click too many edits the label).
        bool keyboard = false;
        int clicks = 0;
        for (; clicks < 3 && !keyboard; ++clicks) {
            desktop::ClickAt(FirstRow(kTitle, kTree));
            keyboard = desktop::WaitUntil([] { return TreeHasKeyboard(kTitle, kTree); }, 15);
        }
        ASSERT_TRUE(keyboard) << "the tree never took the keyboard";
        // The row clicked is the selected one: when the tree already had
        // the keyboard, that is a slow second click, which edits the label.
        // The person leaves that edit with Escape before walking on.
        if (desktop::WaitUntil([] { return Editing(); }, clicks > 1 ? 10 : 2)) {
            desktop::Key("Escape");
            ASSERT_TRUE(desktop::WaitUntil([] { return !Editing(); }, 20)) << "the label edit stayed open";
        }
        // The editor has taken each key before the next, however slow a
        // busy desktop is; a key not taken within the generous limit fails
        // the walk at once.
        const auto until = [](const std::function<bool()>& done) { return desktop::WaitUntil(done, 20); };
        // Each root opened with "+", its first child chosen with Down,
        // then back to the root (BackSpace), closed with "-", on to the
        // next root.
        const char* pages[] = {"units_editor_domain", "units_editor_quantity", "units_editor_unit"};
        for (int root = 0; root < 3; ++root) {
            const std::string rootText = Selected();
            desktop::Key("plus");
            desktop::Key("Down");
            ASSERT_TRUE(until([&] { return Selected() != rootText; })) << "Down under " << rootText;
            seen.push_back(Selected());
            desktop::PicturesInPlace(kTitle, pages[root]);
            // The quantity's page: the unit symbol field ends with the SI
            // symbol field above it (it ended 8 pixels short).
            if (root == 1) {
                EXPECT_GT(RightEnd(kTitle, kSiSymbol), 0);
                EXPECT_EQ(RightEnd(kTitle, kUnitSymbol), RightEnd(kTitle, kSiSymbol));
            }
            desktop::Key("BackSpace");
            ASSERT_TRUE(until([&] { return Selected() == rootText; })) << "BackSpace to " << rootText;
            desktop::Key("minus");
            // On to the next root; the last has none.
            if (root == 2) break;
            desktop::Key("Down");
            ASSERT_TRUE(until([&] { return Selected() != rootText; })) << "Down from " << rootText;
        }
        // Escape asks whether to save first: No.
        desktop::Key("Escape", desktop::WindowId(kTitle));
        const unsigned long box = desktop::WaitForWindow("Korvex");
        EXPECT_NE(box, 0u) << "no question";
        if (box) desktop::Key("alt+n", box);
        closed = desktop::WaitUntilGone(kTitle);
    });
    const int exited = ShowQuantitiesUnitDialog();
    person.Join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(exited, 0);
    ASSERT_EQ(seen.size(), 4u);
    std::string chosen;
    for (const std::string& page : seen) chosen += " [" + page + "]";
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << "the pages the person chose:" << chosen;
    EXPECT_EQ(Contents(file), before);
}

}  // namespace
