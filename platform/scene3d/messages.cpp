/*
 * Passes each report to the callback set for its channel, or to a message box when none is set.
 * The three report functions share Report and differ only in the slot and the fallback they give
 * it. Each slot is atomic and separate, so changing one channel leaves the others alone.
 */
#include "platform/scene3d/messages.h"

#include <atomic>

#include "platform/messagebox.h"

namespace scene3d {

namespace {

void DefaultMessage(const char* text)
{
    platform::MessageBox(text, "3D Plot Message", platform::MB_OK | platform::MB_TOPMOST);
}

void DefaultError(const char* text)
{
    platform::MessageBox(text, "3D Plot Error Message", platform::MB_OK | platform::MB_ICONERROR | platform::MB_TOPMOST);
}

void DefaultWarning(const char* text)
{
    platform::MessageBox(text, "3D Plot Warning Message",
                         platform::MB_OK | platform::MB_ICONWARNING | platform::MB_TOPMOST);
}

// Set by any thread that binds a model; read by whichever thread reports.
std::atomic<MessageCallback> messageCallback{nullptr}, errorCallback{nullptr}, warningCallback{nullptr};

void Report(const std::atomic<MessageCallback>& slot, MessageCallback fallback, const char* text)
{
    // Loaded once, so a reset to null by another thread cannot come between the test and the call.
    // A callback just replaced may therefore still be running or about to run.
    const MessageCallback cb = slot.load();
    (cb ? cb : fallback)(text ? text : "");
}

}  // namespace

void D3DPlotMessage(const char* text) { Report(messageCallback, DefaultMessage, text); }
void D3DPlotErrorMessage(const char* text) { Report(errorCallback, DefaultError, text); }
void D3DPlotWarningMessage(const char* text) { Report(warningCallback, DefaultWarning, text); }

void SetD3DPlotMessageCallback(MessageCallback callback) { messageCallback.store(callback); }
void SetD3DPlotErrorMessageCallback(MessageCallback callback) { errorCallback.store(callback); }
void SetD3DPlotWarningMessageCallback(MessageCallback callback) { warningCallback.store(callback); }

}  // namespace scene3d
