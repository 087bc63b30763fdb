/*
 * Asks which sections of an experiment to export, with one check box for each. A single table
 * drives both the creation of the boxes and the exchange of their states with the dialog's int
 * members, so the two cannot drift apart.
 */
#include "simulator/dialogs/exportexperimentdialog.h"

#include "mycstring.h"
#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/simulatorapp.h"

using ui::ControlKind;

namespace {

struct Section {
    // The flag is a pointer to member, so one constant table serves every dialog object.
    int id;
    const char* label;
    int CExportExperimentDialog::*flag;
};

using D = CExportExperimentDialog;
// Table order is the order on screen and the tab order of the boxes. A new section needs only a
// row here, its id and its member.
constexpr Section kSections[] = {
    {D::kParametersId, "&Parameters", &D::parameters},
    {D::kInitialValuesId, "&Initial Values", &D::initialValues},
    {D::kPlotSpecificationsId, "P&lot Specifications", &D::plotSpecifications},
    {D::kRunSpecificationsId, "&Run Specifications", &D::runSpecifications},
    {D::kMultipleRunSpecificationsId, "&Multiple Run Specifications", &D::multipleRunSpecifications},
    {D::kExportDataSpecificationsId, "&Export Data Specifications", &D::exportDataSpecifications},
    {D::kBreakPointsId, "&BreakPoints", &D::breakPoints},
    {D::kFrequencyAnalysisId, "&Frequency Analysis", &D::frequencyAnalysis},
};

}  // namespace

CExportExperimentDialog::CExportExperimentDialog(ui::CWnd* parent) : ui::CDialog(151, parent)
{
    SetCaption("Export Experiment");
    SetSize(200, 150);
    Declare(ControlKind::GroupBox, kExperimentGroupId, "Experiment", {8, 4, 136, 142});
    // Boxes are 10 high and 15 apart, so the eighth spans 121 to 131, inside the group box that
    // ends at 142. A ninth would reach 146, so the group and the dialog would have to grow.
    int y = 16;
    for (const Section& s : kSections) {
        Declare(ControlKind::CheckBox, s.id, s.label, {16, y, 130, y + 10}, ui::WS_TABSTOP);
        y += 15;
    }
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {144, 8, 192, 22}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {144, 26, 192, 40}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {144, 44, 192, 58}, ui::WS_TABSTOP);
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("Standard_Program_Features/ExportExperimentToClipboard.htm"), 1); });
}

bool CExportExperimentDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

void CExportExperimentDialog::DoDataExchange(ui::CDataExchange* dx)
{
    for (const Section& s : kSections) ui::DDX_Check(dx, s.id, this->*s.flag);
}
