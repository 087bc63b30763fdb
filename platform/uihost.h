#pragma once
// The UI host: modal interactions that need a person (folder browser, and
// later dialogs and property sheets) and the busy cursor. The default host
// has no display and answers as a person who cancels; tests install a host
// that scripts answers.

#include <string>

#include "platform/export.h"

namespace platform {

struct FolderBrowserRequest {
    std::string title;          // text shown above the folder tree
    std::string caption;        // window caption
    std::string initialFolder;  // folder selected when the browser opens
    bool fileSystemOnly = true; // only file-system folders may be chosen
    bool topmost = false;
};

class KVX_PLATFORM_API UiHost {
public:
    virtual ~UiHost();
    // Returns true with the chosen folder, false when the person cancels.
    virtual bool BrowseForFolder(const FolderBrowserRequest& request, std::string& chosen);
    // The busy cursor goes on (true) or off over the windows the host
    // shows; told by the UI layer as it changes, on the busy thread. Must
    // return at once. Without a display there is nothing to show.
    virtual void ShowWaitCursor(bool busy);
};

// Installs a host (null restores the default); returns the previous one, or
// null when the default was installed. The caller keeps ownership.
KVX_PLATFORM_API UiHost* SetUiHost(UiHost* host);
KVX_PLATFORM_API UiHost& CurrentUiHost();

}  // namespace platform
