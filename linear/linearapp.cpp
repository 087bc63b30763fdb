// The library frame: one application object, created when the library is
// loaded and destroyed when it is unloaded. It has no work of its own.

#include "linear/messages.h"
#include "platform/messagebox.h"

namespace {

class CLinearApp {
public:
    CLinearApp() = default;
    ~CLinearApp() = default;
};

[[maybe_unused]] CLinearApp theApp;

}  // namespace

namespace linear_detail {

namespace {
thread_local int shown = 0;
}  // namespace

void ShowMessage(const char* text)
{
    ++shown;
    platform::MessageBox(text, "Korvex Message", platform::MB_OK);
}

void ShowError(const char* text)
{
    ++shown;
    platform::MessageBox(text, "Korvex Error", platform::MB_OK);
}

int MessagesShown() { return shown; }

}  // namespace linear_detail
