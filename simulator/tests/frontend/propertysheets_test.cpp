// A front end in miniature: it loads the main library at run time, as the
// real one does, and opens a model's Run Properties sheet, from there the
// General Properties sheet, and the General Properties sheet by itself. The
// person at the sheets is scripted through the user-interface layer, which
// this program and the library share.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/tests/testenv.h"
#include "platform/ui/scriptedui.h"
#include "simulator/tests/frontend/mainlibrary.h"

namespace {

TEST(FrontEnd, OpensTheRunPropertiesAndFromThemTheGeneralProperties)
{
    const std::string profile = ::testing::TempDir() + "frontend_sheets_" + std::to_string(::getpid()) + ".ini";
    std::remove(profile.c_str());
    platform::ScopedEnv useProfile("KORVEX_PROFILE", profile.c_str());
    ui::ScriptedUi person;
    {
        MainLibrary lib;
        ASSERT_TRUE(lib.Loaded()) << ::dlerror();
        const int sim = lib.Get<int()>("CreateSimulator")();
        lib.Get<void(int, int)>("SetIntegrationMethod")(sim, lib.Get<int(int)>("CreateEulerMethod")(sim));
        lib.Get<int(int, double, double)>("InitializeSimulatorTime")(sim, 0.0, 1.0);
        const int model = lib.Get<int(const char*, int)>("CreateModelWithSimulator")("front", sim);
        ASSERT_GE(model, 0);

        person.OnModal("Run Properties", [](ui::DialogDriver& d) {
            EXPECT_EQ(d.Text(1002), "1");
            d.SetText(1002, "5");
            d.Click(1537);  // "&General Properties"
            d.Click(ui::IDOK);
        });
        person.OnModal("Korvex General Properties", [](ui::DialogDriver& d) {
            EXPECT_EQ(d.PageTitles()[d.ActivePage()], "Simulator");
            d.SetText(1362, "33");
            d.Click(ui::IDOK);
        });
        lib.Get<void(int)>("SimSpecsDialog")(model);
        EXPECT_EQ(person.ModalCaptions(),
                  (std::vector<std::string>{"Run Properties", "Korvex General Properties"}));
        EXPECT_EQ(lib.Get<double(int)>("GetFinishTime")(sim), 5.0);
        auto getInt = lib.Get<int(const char*, const char*, int)>("GetRegistryInt");
        EXPECT_EQ(getInt("GenSimProps", "UpdateAfterNPoints", 0), 33);

        person.OnModal("Korvex General Properties", [](ui::DialogDriver& d) {
            EXPECT_EQ(d.PageTitles()[d.ActivePage()], "Code Generation");
            d.PressEscape();
        });
        EXPECT_EQ(lib.Get<int(int)>("GeneralPropertiesDialog")(6), 0);
        // A bad model handle opens nothing.
        lib.Get<void(int)>("SimSpecsDialog")(model + 1);
        EXPECT_EQ(person.ModalCaptions().size(), 3u);

        lib.Get<void(int)>("ClearModel")(model);
        lib.Get<void()>("ClearAllIntegrationMethods")();
        lib.Get<void()>("ClearAllSimulators")();
    }
    std::remove(profile.c_str());
}

}  // namespace
