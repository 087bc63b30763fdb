/*
 * Joins the cause and outcome of a cancelled dialog into one warning line.
 */
#include "simulator/app/dialoghost.h"

#include "platform/ui/driver.h"
#include "simulator/app/messagelog.h"

void LogCancelledDialog(const std::string& feature, const std::string& dialog)
{
    std::string text = feature + ": the dialog \"" + dialog + "\" was cancelled";
    // Tested when logging, not when the dialog ran, so the driver must still be installed.
    if (!ui::HasModalDriver()) text += " (no dialog host answers dialogs in this program)";
    text += "; nothing was done";
    PostLogWarning(text.c_str());
}
