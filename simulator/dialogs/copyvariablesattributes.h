#pragma once
// CCopyVariablesAttributes: which attributes of variables are copied to
// the clipboard, and the separator. The options live in the profile: read
// when the dialog opens, written back on OK.

#include "platform/ui/dialog.h"

class CCopyVariablesAttributes : public ui::CDialog {
public:
    enum : int {
        kNameId = 1581,
        kValueId = 1038,
        kShowUnitWithNameId = 1589,
        kAllowPrefixId = 1593,
        kQuantityId = 1583,
        kUnitId = 1584,
        kDescriptionId = 1465,
        kKindId = 1586,
        kArithmeticId = 1587,
        kTabId = 1590,
        kCommaId = 1591,
        kHelpId = 1023,
    };
    enum Separator : int { Tab = 0, Comma = 1 };

    explicit CCopyVariablesAttributes(ui::CWnd* parent = nullptr);

    int name = 1;
    int value = 1;
    int showUnitWithName = 1;
    int allowPrefix = 1;
    int quantity = 1;
    int unit = 1;
    int description = 1;
    int kind = 1;
    int arithmetic = 1;
    int separator = Tab;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};
