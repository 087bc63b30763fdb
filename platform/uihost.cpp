#include "platform/uihost.h"

#include <atomic>

namespace platform {

UiHost::~UiHost() = default;

// Without a display there is no person to choose: the browser is cancelled.
bool UiHost::BrowseForFolder(const FolderBrowserRequest&, std::string&)
{
    return false;
}

void UiHost::ShowWaitCursor(bool) {}

namespace {
UiHost defaultUiHost;
std::atomic<UiHost*> installedUiHost{nullptr};
}  // namespace

UiHost* SetUiHost(UiHost* host)
{
    return installedUiHost.exchange(host, std::memory_order_acq_rel);
}

UiHost& CurrentUiHost()
{
    UiHost* host = installedUiHost.load(std::memory_order_acquire);
    return host ? *host : defaultUiHost;
}

}  // namespace platform
