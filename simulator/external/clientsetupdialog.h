#pragma once
// "Client Setup": the name this model gives itself on the link, the
// master's computer and its channel (TCP port).

#include <string>

#include "platform/ui/dialog.h"

class CClientSetupDlg : public ui::CDialog {
public:
    enum { kTemplateId = 175, kNameId = 1000, kChannelId = 1001, kServerId = 1002 };
    explicit CClientSetupDlg(ui::CWnd* parent = nullptr);
    void DoDataExchange(ui::CDataExchange* dx) override;

    std::string name;
    std::string server = "localhost";  // the link stays on this computer unless the user names another
    int channel = 0;
};
