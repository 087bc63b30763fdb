#pragma once
// A front end for the wizard plug-in tests: a window that counts the ready
// messages, one host entry with the plug-in loaded from the host's folder,
// and a scripted person at the wizard.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/tests/testpictures.h"
#include "platform/threads.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "platform/windows.h"
#include "simulator/maskhost/maskexports.h"

namespace wizardtest {

inline std::string Text(const char* p) { return p ? p : "(null)"; }

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where the pictures of the pages go, for a person to look at.
inline std::string Picture(const std::string& name)
{
    return testpictures::Folder() + "/" + name + ".png";
}

inline constexpr const char* kWizard = "Motion Profile Wizard";

class WizardHost : public testing::Test {
protected:
    WizardHost(const char* plugin, const char* typePrefix, const char* heading)
        : plugin_(plugin), typePrefix_(typePrefix), heading_(heading)
    {
    }
    void SetUp() override
    {
        platform::EnsureMessageQueue();
        platform::WindowDesc desc;
        desc.className = "WizardFrontEnd";
        desc.proc = [this](platform::Message& m) -> platform::LRESULT {
            if (m.message == kReady) readyCount += int(m.wParam);
            return 0;
        };
        window = platform::CreateWindow(desc);
        h = DllMaskCreateEntry("block", plugin_);
        ASSERT_GE(h, 0);
        // Only a loaded plug-in generates a type text.
        ASSERT_EQ(Text(DllMaskGetQuilletTypeText(h)).rfind(typePrefix_, 0), 0u);
        DllMaskRegisterReadyMessage(h, window, kReady, 1, 0);
        DllMaskSetQuilletHeadingText(h, heading_);
        DllMaskSetQuilletImplementationText(h, "");
    }
    void TearDown() override
    {
        ClearMaskDllTable();
        platform::DestroyWindow(window);
    }
    int Pump()
    {
        platform::PumpMessages();
        return readyCount;
    }
    static void Next(ui::DialogDriver& d) { EXPECT_TRUE(d.Click(ui::ID_WIZNEXT)); }

    static constexpr unsigned kReady = 0x8002;
    ui::ScriptedUi person;
    platform::HWND window = 0;
    int h = -1;
    int readyCount = 0;

private:
    const char* plugin_;
    const char* typePrefix_;
    const char* heading_;
};

}  // namespace wizardtest
