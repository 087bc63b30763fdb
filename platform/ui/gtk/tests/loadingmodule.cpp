// A library whose start-up asks a question and runs a dialog while the
// loader holds its lock, as a plug-in might. Nobody may be waited for
// there: the desktop host answers at once as the host before it would.

#include "platform/messagebox.h"
#include "platform/ui/dialog.h"

namespace {

int boxAnswer = -1;
int dialogResult = -1;

struct StartUp {
    StartUp()
    {
        boxAnswer = platform::MessageBox("Load the plug-in's settings?", "Korvex Loading",
                                         platform::MB_YESNO | platform::MB_DEFBUTTON2);
        ui::CDialog dialog;
        dialog.SetCaption("Korvex Loading Dialog");
        dialog.SetSize(120, 40);
        dialog.Declare(ui::ControlKind::DefPushButton, ui::IDOK, "OK", {6, 20, 56, 34}, ui::WS_TABSTOP);
        dialogResult = dialog.DoModal();
    }
};

StartUp startUp;

}  // namespace

extern "C" __attribute__((visibility("default"))) int LoadingBoxAnswer() { return boxAnswer; }
extern "C" __attribute__((visibility("default"))) int LoadingDialogResult() { return dialogResult; }
