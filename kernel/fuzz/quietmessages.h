#pragma once
// A message host for fuzz targets: every box is answered OK at once and
// prints nothing, so a run never waits and its output stays readable.

#include "platform/messagebox.h"

class QuietMessages : public platform::MessageHost {
public:
    int Show(const char*, const char*, unsigned) override { return platform::IDOK; }

    // Makes one quiet host the process's, on the first call only.
    static void Install()
    {
        static QuietMessages quiet;
        static const bool installed = (platform::SetMessageHost(&quiet), true);
        (void)installed;
    }
};
