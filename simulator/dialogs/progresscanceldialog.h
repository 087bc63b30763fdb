#pragma once
// CProgressCancelDialog: a modeless progress bar (0 to 100) with a cancel
// button. Cancel only raises the flag; the user reads it between its steps
// and destroys the dialog when done.

#include "platform/ui/dialog.h"

class CProgressCancelDialog : public ui::CDialog {
public:
    enum : int { kCancelId = 1360, kProgressId = 1361 };

    explicit CProgressCancelDialog(ui::CWnd* parent = nullptr);
    // Moves the bar; positions outside 0 to 100 are held at the ends.
    void SetPos(int pos);

    int cancel = 0;

protected:
    bool OnInitDialog() override;
    // Escape counts as the cancel button: the dialog stays until its user
    // has seen the flag and destroys it.
    void OnCancel() override;
};
