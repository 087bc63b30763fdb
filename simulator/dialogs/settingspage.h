#pragma once
// What the settings pages of the simulator share: spin buttons that step a
// bound number with SpinStepDouble, help buttons, and the controls'
// layout helpers.

#include <string>
#include <vector>

#include "platform/ui/ddx.h"
#include "platform/ui/propertysheet.h"

class CSettingsPage : public ui::CPropertyPage {
public:
    using ui::CPropertyPage::CPropertyPage;

    // Where every page of the run settings has its help button (dialog
    // units): at the foot of the page, so that it stays put as the person
    // goes from tab to tab.
    static constexpr ui::Rect kHelpPlace{145, 164, 185, 178};

protected:
    // The spin steps *value within minimum..maximum: the page reads its
    // controls, steps, and shows them again. Bound to its edit with the
    // range 9 to 11 at position 10 when the page opens.
    void AddSpin(int spinId, int editId, double* value, double minimum, double maximum);
    // A help button at kHelpPlace that opens the topic in the help book.
    void DeclareHelp(int buttonId, const char* text, const char* topic, int book);
    // A label and an edit on one row, with the spin beside it when spinId
    // is not 0.
    void DeclareField(int labelId, const char* label, int editId, int spinId, int row, bool visible = true);

    bool OnInitDialog() override;

private:
    struct Spin {
        int spinId;
        int editId;
        double* value;
        double minimum;
        double maximum;
    };
    std::vector<Spin> spins_;
};

// Refuses a step size that is not greater than 0 (the methods would refuse
// it later without a word).
void DDV_PositiveStep(ui::CDataExchange* dx, double value);
inline constexpr char kStepSizeMessage[] = "Please enter a number greater than 0.";
