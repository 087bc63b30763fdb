#pragma once
// CYesNoToAllDialog: one question with "to all" answers. DoModal gives the
// answer: 6 yes, 10 yes to all, 7 no, 11 no to all, 2 cancel.

#include <string>

#include "platform/ui/dialog.h"

class CYesNoToAllDialog : public ui::CDialog {
public:
    enum Answer : int { Yes = 6, YesToAll = 10, No = 7, NoToAll = 11, Cancel = 2 };
    enum : int { kMessageId = 1778, kYesId = 1776, kYesToAllId = 1777, kNoId = 1780, kNoToAllId = 1781 };

    explicit CYesNoToAllDialog(ui::CWnd* parent = nullptr);
    int DoModal() override;

    std::string caption;
    std::string message;
    int answer = Yes;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
};
