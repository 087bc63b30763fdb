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

void ShowMessage(const char* text) { platform::MessageBox(text, "Korvex Message", platform::MB_OK); }

void ShowError(const char* text) { platform::MessageBox(text, "Korvex Error", platform::MB_OK); }

}  // namespace linear_detail
