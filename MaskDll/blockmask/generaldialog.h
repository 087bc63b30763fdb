#pragma once
// The general mask editor's dialog: one of two equations and a free text,
// kept in the SettingsBlock at the head of the block's implementation text.

#include <string>

#include "MaskDll/maskeditor.h"
#include "platform/ui/dialog.h"

class GeneralDialog : public ui::CDialog {
public:
    enum { kTemplateId = 1000, kStringId = 1000, kOption1Id = 1001, kOption2Id = 1002 };

    explicit GeneralDialog(MaskReadyMessage& ready);

    void DoDataExchange(ui::CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

    int option = 0;  // 0 first radio button, 1 second, -1 none
    std::string justAString;

private:
    MaskReadyMessage& ready;
};
