#pragma once
// Features that need a person at a dialog: what they leave in the log when
// the dialog is cancelled, which happens at once when no dialog host (modal
// driver) is installed, as in a script or a command-line program.

#include <string>

// Posts "<feature>: <dialog> was cancelled", naming the missing dialog host
// when there is none, as a warning (the log is not shown).
void LogCancelledDialog(const std::string& feature, const std::string& dialog);
