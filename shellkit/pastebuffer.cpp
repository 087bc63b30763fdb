// The model text on the clipboard (private format "Korvex model") and the
// screen copy.

#include "platform/clipboard.h"
#include "platform/draw/metafilewriter.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "shellkit/canvasstate.h"
#include "shellkit/guardedexport.h"
#include "shellkit/shellkit.h"

using namespace shellkit;

namespace {

const char* const kModelFormat = "Korvex model";
int g_owner;  // the library's clipboard owner

}  // namespace

extern "C" {

const char* GetPasteBuffer()
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        const unsigned format = platform::RegisterClipboardFormat(kModelFormat);
        if (!platform::OpenClipboard(&g_owner)) return nullptr;
        std::string text;
        const bool found = platform::GetClipboardData(format, text);
        platform::CloseClipboard();
        // A stored terminating zero is not part of the text.
        if (found) text = text.substr(0, text.find('\0'));
        if (!found || text.empty()) return nullptr;
        PendingModelText() = text;
        return PendingModelText().c_str();
    });
}

void SetPasteBuffer(const char* text)
{
    GuardedExport([&] {
        if (!text || !*text) return;
        const unsigned format = platform::RegisterClipboardFormat(kModelFormat);
        PendingModelText() = text;
        if (!platform::OpenClipboard(&g_owner)) return;
        platform::SetClipboardData(format, text);
        platform::CloseClipboard();
    });
}

void CopyScreenToClipboard()
{
    GuardedExport([&] {
        // Headless: the picture of the window drawn last stands for the active
        // window.
        auto surface = draw::GetWindowSurface(draw::LastDrawnWindow());
        if (!surface || !platform::OpenClipboard(&g_owner)) return;
        if (platform::EmptyClipboard()) platform::SetClipboardData(platform::CF_DIB, draw::ImageToDib(*surface));
        platform::CloseClipboard();
    });
}

}  // extern "C"
