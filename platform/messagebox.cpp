/*
 * Sends each box through one atomic pointer to a host, which can be swapped while other threads
 * show boxes. A null pointer stands for the built-in host, whose answer DefaultButton works out
 * from the style bits alone. The pointer is not owned, so a host must outlive both its
 * installation and any Show still running on it.
 */
#include "platform/messagebox.h"

#include <atomic>
#include <cstdio>

namespace platform {

MessageHost::~MessageHost() = default;

namespace {

// No display: the box becomes one line on stderr and the default button
// answers, so that nothing waits for a person.
class DefaultMessageHost final : public MessageHost {
public:
    int Show(const char* text, const char* caption, unsigned style) override
    {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        std::fflush(stderr);
        return DefaultButton(style);
    }
};

DefaultMessageHost defaultHost;
std::atomic<MessageHost*> installedHost{nullptr};

}  // namespace

int DefaultButton(unsigned style)
{
    static const int ok[] = {IDOK};
    static const int okCancel[] = {IDOK, IDCANCEL};
    static const int abortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
    static const int yesNoCancel[] = {IDYES, IDNO, IDCANCEL};
    static const int yesNo[] = {IDYES, IDNO};
    static const int retryCancel[] = {IDRETRY, IDCANCEL};

    // Preset for MB_OK and for type values without a case, so count is never 0.
    const int* buttons = ok;
    unsigned count = 1;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = okCancel; count = 2; break;
    case MB_ABORTRETRYIGNORE: buttons = abortRetryIgnore; count = 3; break;
    case MB_YESNOCANCEL: buttons = yesNoCancel; count = 3; break;
    case MB_YESNO: buttons = yesNo; count = 2; break;
    case MB_RETRYCANCEL: buttons = retryCancel; count = 2; break;
    default: break;
    }
    // A default button beyond the set falls back to the first button.
    unsigned index = (style & MB_DEFMASK) >> 8;
    if (index >= count) index = 0;
    // MB_YESNO | MB_DEFBUTTON2 is 0x104: type 4 picks yesNo and index 1 gives IDNO.
    return buttons[index];
}

int MessageBox(const char* text, const char* caption, unsigned style)
{
    MessageHost* host = installedHost.load(std::memory_order_acquire);
    if (!host) host = &defaultHost;
    return host->Show(text ? text : "", caption ? caption : "", style);
}

MessageHost* SetMessageHost(MessageHost* host)
{
    // Release publishes the new host's contents to the acquire load in MessageBox.
    return installedHost.exchange(host, std::memory_order_acq_rel);
}

}  // namespace platform
