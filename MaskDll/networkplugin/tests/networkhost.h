#pragma once
// A front end for the network plug-in tests: a window that counts the ready
// messages, one host entry with the plug-in loaded from the host's folder,
// and the plug-in's modeless editor found by its caption.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/tests/testpictures.h"
#include "platform/threads.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "platform/windows.h"
#include "simulator/maskhost/maskexports.h"

namespace nettest {

inline std::string Text(const char* p) { return p ? p : "(null)"; }

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where the pictures of the editors go, for a person to look at.
inline std::string Picture(const std::string& name)
{
    return testpictures::Folder() + "/" + name + ".png";
}

class NetworkHost : public testing::Test {
protected:
    NetworkHost(const char* plugin, const char* caption) : plugin_(plugin), caption_(caption) {}
    void SetUp() override
    {
        platform::EnsureMessageQueue();
        platform::WindowDesc desc;
        desc.className = "NetworkFrontEnd";
        desc.proc = [this](platform::Message& m) -> platform::LRESULT {
            if (m.message == kReady) readyCount += int(m.wParam);
            return 0;
        };
        window = platform::CreateWindow(desc);
        h = DllMaskCreateEntry("network", plugin_);
        ASSERT_GE(h, 0);
        DllMaskRegisterReadyMessage(h, window, kReady, 1, 0);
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
    // The editor the host showed, or null.
    ui::CDialog* Editor() const { return ui::FindDialog(caption_); }

    static constexpr unsigned kReady = 0x8003;
    ui::ScriptedUi person;
    platform::HWND window = 0;
    int h = -1;
    int readyCount = 0;

private:
    const char* plugin_;
    const char* caption_;
};

}  // namespace nettest
