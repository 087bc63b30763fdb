// A front end on a desktop: it loads the main library at run time, chooses
// the desktop host, and opens a model's Run Properties sheet; a person
// (xdotool, on the test's own Xvfb display) types, chooses and clicks.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/ui/driver.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/uidefs.h"
#include "simulator/tests/frontend/mainlibrary.h"

namespace {

constexpr char kSheet[] = "Run Properties";
constexpr int kFinish = 1002;
constexpr int kMethod = 1037;

// The text of the shown message box with that caption, empty when none.
std::string MessageBoxText(const std::string& caption)
{
    return desktop::OnDesktop<std::string>([caption] {
        std::string text;
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            GtkWindow* w = GTK_WINDOW(l->data);
            const char* t = gtk_window_get_title(w);
            if (GTK_IS_MESSAGE_DIALOG(w) && t && caption == t && gtk_widget_get_mapped(GTK_WIDGET(w))) {
                gchar* shown = nullptr;
                g_object_get(w, "text", &shown, nullptr);
                text = shown ? shown : "";
                g_free(shown);
            }
        }
        g_list_free(all);
        return text;
    });
}

class DesktopRunProperties : public desktop::Fixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(desktop::Fixture::SetUp());
        profile_ = ::testing::TempDir() + "desktop_sheets_" + std::to_string(::getpid()) + ".ini";
        std::remove(profile_.c_str());
        ::setenv("KORVEX_PROFILE", profile_.c_str(), 1);
        ASSERT_TRUE(lib_.Loaded()) << ::dlerror();
        sim_ = lib_.Get<int()>("CreateSimulator")();
        euler_ = lib_.Get<int(int)>("CreateEulerMethod")(sim_);
        lib_.Get<int(int)>("CreateRungeKutta4")(sim_);
        lib_.Get<void(int, int)>("SetIntegrationMethod")(sim_, euler_);
        lib_.Get<int(int, double, double)>("InitializeSimulatorTime")(sim_, 0.0, 1.0);
        model_ = lib_.Get<int(const char*, int)>("CreateModelWithSimulator")("desk", sim_);
        ASSERT_GE(model_, 0);
    }
    void TearDown() override
    {
        if (!lib_.Loaded() || sim_ < 0) return;
        if (model_ >= 0) lib_.Get<void(int)>("ClearModel")(model_);
        lib_.Get<void()>("ClearAllIntegrationMethods")();
        lib_.Get<void()>("ClearAllSimulators")();
        ::unsetenv("KORVEX_PROFILE");
        std::remove(profile_.c_str());
    }

    // Opens the sheet on this thread while the person works it on another;
    // a person who got lost presses Escape, so the test never hangs.
    void OpenSheetFor(const std::function<void()>& person)
    {
        desktop::Person worker([&] {
            if (desktop::WaitForWindow(kSheet)) person();
            for (int i = 0; i < 3 && desktop::WindowId(kSheet); ++i) {
                ADD_FAILURE() << "the sheet is still open";
                desktop::Key("Escape", desktop::WindowId(kSheet));
            }
        });
        lib_.Get<void(int)>("SimSpecsDialog")(model_);
        worker.Join();
    }

    double Finish() { return lib_.Get<double(int)>("GetFinishTime")(sim_); }
    std::string Method() { return lib_.Get<const char*(int)>("GetIntegrationMethodName")(sim_); }

    MainLibrary lib_;
    std::string profile_;
    int sim_ = -1;
    int euler_ = -1;
    int model_ = -1;
};

TEST_F(DesktopRunProperties, TheFinishTimeTypedAndTheMethodChosenAreTakenOnOk)
{
    const std::string before = Method();
    OpenSheetFor([] {
        desktop::Pictures(kSheet, "runproperties");
        EXPECT_TRUE(desktop::Click(kSheet, kFinish));
        desktop::Key("ctrl+a");
        desktop::Type("5");
        EXPECT_TRUE(desktop::Click(kSheet, kMethod));
        desktop::Key("Down");
        desktop::Pictures(kSheet, "runproperties_changed");
        EXPECT_TRUE(desktop::Click(kSheet, ui::IDOK));
        EXPECT_TRUE(desktop::WaitUntilGone(kSheet));
    });
    EXPECT_EQ(Finish(), 5.0);
    EXPECT_NE(Method(), before);
}

TEST_F(DesktopRunProperties, ARefusedValueShowsTheFrameworksMessageAndKeepsTheSheet)
{
    std::string message;
    OpenSheetFor([&message] {
        desktop::Click(kSheet, kFinish);
        desktop::Key("ctrl+a");
        desktop::Type("soon");
        desktop::Click(kSheet, ui::IDOK);
        const unsigned long box = desktop::WaitForWindow("Korvex");
        ASSERT_NE(box, 0u) << "no message box";
        message = MessageBoxText("Korvex");
        desktop::Screenshot("Korvex", desktop::PictureFolder() + "/desktop_refused_message.png");
        desktop::Key("Return", box);
        ASSERT_TRUE(desktop::WaitUntilGone("Korvex"));
        // The field has the focus with its text selected: typing replaces it.
        desktop::Key("ctrl+a", desktop::WindowId(kSheet));
        desktop::Type("7");
        desktop::Click(kSheet, ui::IDOK);
        desktop::WaitUntilGone(kSheet);
    });
    EXPECT_EQ(message, "Please enter a number.");
    EXPECT_EQ(Finish(), 7.0);
}

TEST_F(DesktopRunProperties, CancelChangesNothing)
{
    const std::string before = Method();
    OpenSheetFor([] {
        desktop::Click(kSheet, kFinish);
        desktop::Key("ctrl+a");
        desktop::Type("9");
        desktop::Click(kSheet, kMethod);
        desktop::Key("Down");
        desktop::Click(kSheet, ui::IDCANCEL);
        desktop::WaitUntilGone(kSheet);
    });
    EXPECT_EQ(Finish(), 1.0);
    EXPECT_EQ(Method(), before);
}

}  // namespace

namespace {

TEST_F(DesktopRunProperties, TheSheetsAndDialogsOpenedFromItShowOnTheDesktop)
{
    std::vector<std::string> shown;
    OpenSheetFor([&shown] {
        // Each dialog the page's buttons open, pictured and closed with Escape.
        for (const auto& [button, caption, name] :
             {std::tuple<int, std::string, std::string>{1537, "Korvex General Properties", "generalproperties"},
              {1536, "BreakPoints", "breakpoints"}}) {
            desktop::Click(kSheet, button);
            const unsigned long window = desktop::WaitForWindow(caption, 5);
            if (!window) continue;
            shown.push_back(caption);
            desktop::Pictures(caption, name);
            desktop::Key("Escape", window);
            desktop::WaitUntilGone(caption);
        }
        desktop::Click(kSheet, ui::IDCANCEL);
        desktop::WaitUntilGone(kSheet);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"Korvex General Properties", "BreakPoints"}));
}

}  // namespace
