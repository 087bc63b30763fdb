#pragma once
// CGetNameDialog: asks for one name under a label the caller sets; the
// name entered is read after OK.

#include <string>

#include "platform/ui/dialog.h"

class CGetNameDialog : public ui::CDialog {
public:
    enum : int { kNameId = 1460, kLabelId = 1461 };

    explicit CGetNameDialog(ui::CWnd* parent = nullptr);

    std::string label;
    std::string name;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};
