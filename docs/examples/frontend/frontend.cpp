// frontend: how a front end on a Linux desktop shows the library's dialogs
// to a person. Its user-interface thread (here the main thread) chooses the
// desktop host, then calls the export that opens a dialog: a modal one
// runs the desktop's loop until the person closes it.
//
//   frontend
//
// Opens the "Korvex General Properties" sheet and prints how it was left.
// Without a desktop (no DISPLAY) it says why and exits with 1; a front end
// would go on with the headless host, which answers every dialog as a
// person who cancels.
#include <cstdio>

#include "platform/ui/desktophost.h"
#include "simulator/model/propertysheetexports.h"

int main()
{
    if (!UseDesktopUiHost()) {
        std::fprintf(stderr, "frontend: no desktop: %s\n", DesktopUiHostError());
        return 1;
    }
    const int ok = GeneralPropertiesDialog(0);
    std::printf("Korvex General Properties: %s\n", ok ? "OK" : "Cancel");
    return 0;
}
