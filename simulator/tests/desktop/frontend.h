#pragma once
// A front end on a desktop: it loads the main library at run time, chooses
// the desktop host (the fixture of platform/ui/gtk/tests/desktop.h), makes
// a simulator and a model, and opens the library's dialogs through its
// exports while a person (xdotool, on the test's own Xvfb display) works
// them from a thread of their own.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/ui/gtk/tests/desktop.h"
#include "simulator/tests/frontend/mainlibrary.h"

class DesktopFrontEnd : public desktop::Fixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(desktop::Fixture::SetUp());
        profile_ = ::testing::TempDir() + "desktop_frontend_" + std::to_string(::getpid()) + ".ini";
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

    // Opens a dialog through the library (open, on this thread, returning
    // when the dialog has ended) while the person works the window with
    // that caption on another thread; a dialog the person left open gets
    // Escape, so the test never hangs.
    void OpenFor(const std::string& caption, const std::function<void()>& open, const std::function<void()>& person)
    {
        desktop::Person worker([&] {
            if (desktop::WaitForWindow(caption))
                person();
            else
                ADD_FAILURE() << caption << " did not show";
            for (int i = 0; i < 3 && desktop::WindowId(caption); ++i) {
                ADD_FAILURE() << caption << " is still open";
                desktop::Key("Escape", desktop::WindowId(caption));
            }
        });
        open();
        worker.Join();
    }

    MainLibrary lib_;
    std::string profile_;
    int sim_ = -1;
    int euler_ = -1;
    int model_ = -1;
};
