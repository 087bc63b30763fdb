// The sample dialog driven as a person would (the radio buttons of the
// transformation numbers, the three coupled fields, the check on OK, help)
// and the export that makes a linear-system model discrete with it,
// against the linear library's own conversion.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "linear/linearsystem.h"
#include "platform/help.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/resampledialog.h"
#include "simulator/dialogs/sampledialog.h"
#include "simulator/export.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "labeltest.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CSampleDialog;
constexpr double kTwoPi = 2 * std::numbers::pi;

class SampleDialogTest : public simtest::TablesTest {};

// std::stod throws on a field that does not begin with a number, so an empty field ends the test
// with an exception instead of a failed comparison.
double Number(ui::DialogDriver& d, int id) { return std::stod(d.Text(id)); }

// One pairing to check. The radio index is an offset from D::kTustinId, so it can be compared with
// dialog.method directly.
struct MethodCase {
    int library;  // the linear library's number
    int radio;    // index of the checked button
};

TEST_F(SampleDialogTest, RadioButtonsFollowTheLibraryNumbers)
{
    // The buttons stand in another order than the library's numbers, so neither can be used as the
    // other: button 0 is bilinear, 1 forward, 2 backward, 3 zero-order hold. The last two rows, 7
    // and -1, are no library numbers and must fall back to button 0.
    const MethodCase cases[] = {{c2dForwardDifference, 1}, {c2dBackwardDifference, 2}, {c2dBilinear, 0},
                                {c2dZeroOrderHold, 3},     {7, 0},                       {-1, 0}};
    for (const MethodCase& c : cases) {
        ui::ScriptedUi person;
        person.OnModal("Sample/Frequency", [&](ui::DialogDriver& d) {
            // Checking all four buttons, not just the expected one, also catches two being checked
            // at once. This relies on the four ids being consecutive.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(d.Checked(D::kTustinId + i), i == c.radio ? 1 : 0) << c.library;
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
        D dialog;
        dialog.SetTransformMethod(c.library);
        ASSERT_EQ(dialog.DoModal(), ui::IDOK);
        EXPECT_EQ(dialog.method, c.radio);
        // Numbers out of range do not survive the round trip: 7 checks button 0, which reads back
        // as c2dBilinear, so only 0 to 3 are compared.
        if (c.library >= 0 && c.library < 4) {
            EXPECT_EQ(dialog.GetTransformMethod(), c.library);
        }
    }
    // A person's choice, read back as the library's number.
    const int libraryOfRadio[] = {c2dBilinear, c2dForwardDifference, c2dBackwardDifference, c2dZeroOrderHold};
    for (int radio = 0; radio < 4; ++radio) {
        ui::ScriptedUi person;
        person.OnModal("Sample/Frequency", [&](ui::DialogDriver& d) {
            ASSERT_TRUE(d.Click(D::kTustinId + radio));
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
        D dialog;
        ASSERT_EQ(dialog.DoModal(), ui::IDOK);
        EXPECT_EQ(dialog.GetTransformMethod(), libraryOfRadio[radio]);
    }
    D dialog;
    // An index with no button, set directly as no click could do it, must still give a method the
    // library knows.
    dialog.method = 9;
    EXPECT_EQ(dialog.GetTransformMethod(), c2dBilinear);
}

TEST_F(SampleDialogTest, FieldsFollowEachOtherAndOkWantsASampleTime)
{
    // Recorded requests outlive a dialog, so earlier ones are dropped here; the count of exactly
    // one at the end depends on it.
    platform::ClearHelpRequests();
    ui::ScriptedUi person;
    person.OnModal("Sample/Frequency", [&](ui::DialogDriver& d) {
        EXPECT_TRUE(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST);
        // The dialog opens with all three fields agreeing: a sample time of 0.25 gives frequency 1
        // / 0.25 = 4 and omega 2 * pi * 4, about 25.13.
        EXPECT_DOUBLE_EQ(Number(d, D::kSampleTimeId), 0.25);
        EXPECT_DOUBLE_EQ(Number(d, D::kFrequencyId), 4);
        EXPECT_NEAR(Number(d, D::kOmegaId), kTwoPi * 4, 1e-9);
        ASSERT_TRUE(d.Enter(D::kFrequencyId, "20"));
        EXPECT_DOUBLE_EQ(Number(d, D::kSampleTimeId), 0.05);
        EXPECT_NEAR(Number(d, D::kOmegaId), kTwoPi * 20, 1e-9);
        // Omega typed as pi gives frequency pi / (2 * pi) = 0.5 and sample time 1 / 0.5 = 2. The
        // typed digits are rounded, hence a tolerance instead of equality.
        ASSERT_TRUE(d.Enter(D::kOmegaId, "3.14159265358979"));
        EXPECT_NEAR(Number(d, D::kFrequencyId), 0.5, 1e-12);
        EXPECT_NEAR(Number(d, D::kSampleTimeId), 2, 1e-12);
        // Zero has no reciprocal; the other two fields must show 0 rather than infinity.
        ASSERT_TRUE(d.Enter(D::kSampleTimeId, "0"));
        EXPECT_EQ(Number(d, D::kFrequencyId), 0);
        EXPECT_EQ(Number(d, D::kOmegaId), 0);
        ASSERT_TRUE(d.Click(ui::IDOK));  // refused: the dialog stays
        ASSERT_TRUE(d.Enter(D::kSampleTimeId, "-1"));
        ASSERT_TRUE(d.Click(ui::IDOK));
        // Help is asked for while the field still holds the refused -1, so it must work without a
        // valid sample time and leave the dialog open.
        ASSERT_TRUE(d.Click(D::kHelpId));
        ASSERT_TRUE(d.Enter(D::kSampleTimeId, "0.2"));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/sample_dialog.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog;
    dialog.sampleTime = 0.25;
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_DOUBLE_EQ(dialog.sampleTime, 0.2);
    // Frequency was never typed as 5: it follows from the last sample time, 1 / 0.2.
    EXPECT_DOUBLE_EQ(dialog.frequency, 5);
    // One message for each refused OK, first with 0 and then with -1.
    const std::vector<std::string> refused(2, "SampleTime should be larger than zero");
    EXPECT_EQ(person.MessageTexts(), refused);
    ASSERT_EQ(person.Messages().size(), 2u);
    EXPECT_EQ(person.Messages()[0].caption, "Korvex Message");
    const std::vector<platform::HelpRequest> help = platform::HelpRequests();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].book, "LinearSystemEditor.chm");
    EXPECT_EQ(help[0].topic, "Editor/Sampling.htm");
}

TEST_F(SampleDialogTest, CancelKeepsTheSettings)
{
    ui::ScriptedUi person;
    person.OnModal("Sample/Frequency", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Enter(D::kSampleTimeId, "0.5"));
        ASSERT_TRUE(d.Click(D::kBackwardId));
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    D dialog;
    ASSERT_EQ(dialog.DoModal(), ui::IDCANCEL);
    // The backward button was clicked before cancelling, yet the method is still the one a new
    // dialog starts with.
    EXPECT_EQ(dialog.GetTransformMethod(), c2dBilinear);
}

// ---- The export ----

class ContinuousToDiscreteTest : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        simtest::TablesTest::SetUp();
        NewModel();
    }
    void TearDown() override
    {
        ClearModel(handle);
        simtest::TablesTest::TearDown();
    }
    // Replaces the current model with a fresh continuous one. The handle starts at -1, so the
    // first call has nothing to clear.
    void NewModel()
    {
        if (handle >= 0) ClearModel(handle);
        handle = CreateLinearSystemModel();
        ASSERT_GE(handle, 0);
        model = LinearSystemModelFromIndex(handle);
        ASSERT_NE(model, nullptr);
        // Coefficients run from the highest power down: 0, 1, 2 is s + 2 and 1, 3, 2 is s^2 + 3s +
        // 2.
        double num[] = {0, 1, 2}, den[] = {1, 3, 2};  // (s+2)/((s+1)(s+2)) as entered
        ASSERT_EQ(model->SetTransferPolynoms(num, den, 2, 0), 1);
    }
    // Runs the export with a scripted person answering its dialog, and returns the export's
    // result: 1 when converted, 0 when cancelled or refused. The handler also checks the proposed
    // values, so call it only on a model that is still continuous with its initial settings.
    int Convert(const char* sampleTime, int radio, int button = ui::IDOK)
    {
        ui::ScriptedUi person;
        person.OnModal("Sample/Frequency", [&](ui::DialogDriver& d) {
            EXPECT_DOUBLE_EQ(Number(d, D::kSampleTimeId), 0.1);  // the proposed time
            EXPECT_EQ(d.Checked(D::kTustinId), 1);               // the system's method
            ASSERT_TRUE(d.Enter(D::kSampleTimeId, sampleTime));
            ASSERT_TRUE(d.Click(D::kTustinId + radio));
            ASSERT_TRUE(d.Click(button));
        });
        return LinearSystemContinuous2Discrete(handle);
    }
    // Flattens the matrices into one vector in the order A, B, C, D, so two systems can be
    // compared element by element. Order 2 gives 4 + 2 + 2 + 1 = 9 values. EXPECT is used because
    // gtest's ASSERT macros cannot return from a function with a result.
    std::vector<double> Abcd(LinearSystem& s)
    {
        const int n = s.GetOrder(0);
        std::vector<double> a(n * n), b(n), c(n), d(1);
        EXPECT_EQ(s.GetABCD(a.data(), b.data(), c.data(), d.data()), 1);
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        a.push_back(d[0]);
        return a;
    }
    int handle = -1;
    LinearSystemModel* model = nullptr;
};

TEST_F(SampleDialogTest, LabelsShowTheirWholeTexts)
{
    CSampleDialog sample;
    CResampleDialog resample;
    for (ui::CDialog* dialog : {static_cast<ui::CDialog*>(&sample), static_cast<ui::CDialog*>(&resample)}) {
        ui::ScriptedUi person;
        // The placeholder makes the comparison fail if the dialog never opens and the handler
        // never runs; an empty start would pass unnoticed.
        std::vector<std::string> cut = {"not shown"};
        person.OnModal(dialog->Caption(), [&](ui::DialogDriver& d) { cut = labeltest::CutLabels(d.Dialog()); });
        dialog->DoModal();
        EXPECT_EQ(cut, std::vector<std::string>{}) << dialog->Caption();
    }
}

TEST_F(ContinuousToDiscreteTest, ConvertsAsTheLibraryDoes)
{
    const struct {
        int radio;
        c2dTransformMethod method;
    } cases[] = {{0, c2dBilinear}, {1, c2dForwardDifference}, {2, c2dBackwardDifference}};
    for (const auto& c : cases) {
        // The library's own conversion of the same system.
        LinearSystem reference;
        double num[] = {0, 1, 2}, den[] = {1, 3, 2};
        ASSERT_EQ(reference.SetTransferPolynoms(num, den, 2, 0), 1);
        ASSERT_EQ(reference.SetSampleTime(0.25, c.method), 1);

        ASSERT_EQ(model->IsDiscrete(), 0);
        ASSERT_EQ(Convert("0.25", c.radio), 1) << c.radio;
        EXPECT_EQ(model->IsDiscrete(), 1);
        EXPECT_DOUBLE_EQ(model->GetSampleTime(), 0.25);
        EXPECT_EQ(model->GetTransformMethod(), c.method);
        const std::vector<double> got = Abcd(*model->GetSelectedLinearSystem()), want = Abcd(reference);
        // Must stop the test on a mismatch, since the loop below indexes both vectors by the size
        // of the first.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << c.radio << " " << i;
        // The model is discrete now, while the next case needs a continuous one that again
        // proposes 0.1 and Tustin.
        NewModel();
    }
}

TEST_F(ContinuousToDiscreteTest, CancelAndRefusalLeaveTheSystemContinuous)
{
    EXPECT_EQ(Convert("0.25", 2, ui::IDCANCEL), 0);
    EXPECT_EQ(model->IsDiscrete(), 0);
    // The library has no zero-order hold: refused.
    EXPECT_EQ(Convert("0.25", 3), 0);
    EXPECT_EQ(model->IsDiscrete(), 0);
    // The next opening still proposes the model's time, not the refused one.
    EXPECT_EQ(Convert("0.25", 0, ui::IDCANCEL), 0);
    EXPECT_DOUBLE_EQ(model->GetProposedSampleTime(), 0.1);
    // No scripted person is set up here: an invalid handle has to give 0 without a dialog to
    // answer.
    EXPECT_EQ(LinearSystemContinuous2Discrete(-1), 0);
}

}  // namespace
