#pragma once
// The "Axis" page of the plot properties: one tab for the X axis of a
// plot, or one tab per curve on a Y (or Z) page, with the curve's
// variable, label, line and tick look, and its axis's scaling and bounds.
// Curves (also whole vectors and matrices) can be added and deleted; the
// plot changes only when the page is applied.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/propertysheet.h"
#include "simulator/plots/curvesettings.h"
#include "simulator/plots/plotcontrols.h"

class CPlotPropertiesSheet;
class GraphPlot;

// What the model's variable chooser gives: the full name, the live cell
// (null when none), the rows and columns (0 for a scalar) and the factor
// of the variable's display unit.
struct ChosenVariable {
    std::string name;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    double unitFactor = 1.0;
};
// Opens the chooser of the model (index) starting at the name; false when
// cancelled or when it cannot open (a run holds the model).
using VariableChooser = std::function<bool(int model, const std::string& current, ChosenVariable& chosen)>;
// Installs the chooser the axis pages open (the model's Variable Chooser
// until then); returns the previous one. With an empty one every choice is
// cancelled.
KVX_SIMULATOR_CLASS VariableChooser SetPlotVariableChooser(VariableChooser chooser);

class KVX_SIMULATOR_CLASS CAxisCurvePage : public ui::CPropertyPage {
public:
    enum : int {
        kTabId = 1021,
        kVariableId = 1025,
        kChooseId = 1012,
        kLabelId = 1027,
        kShowUnitId = 1537,
        kLineStyleId = 1050,
        kThicknessId = 1056,
        kThicknessSpinId = 1057,
        kLineColorButtonId = 1053,
        kLineSwatchId = 1054,
        kZeroOrderId = 1059,
        kFirstOrderId = 1060,
        kTickStyleId = 1621,
        kDistanceId = 1064,
        kDistanceSpinId = 1065,
        kTickColorButtonId = 1069,
        kTickSwatchId = 1070,
        kManualId = 1028,
        kPostId = 1029,
        kAutomaticId = 1030,
        kClipId = 1031,
        kFromId = 1034,
        kFromSpinId = 1035,
        kToId = 1036,
        kToSpinId = 1037,
        kShowValuesId = 1038,
        kSharedYId = 1109,
        kAddCurveId = 1011,
        kDeleteCurveId = 1013,
        kYHelpId = 1023,
        kXHelpId = 1122,
        // Groups and labels the layout moves or hides.
        kLineGroupId = 4001,
        kTickGroupId = 4002,
        kScalingGroupId = 4003,
        kLineStyleLabelId = 4004,
        kThicknessLabelId = 4005,
        kTickStyleLabelId = 4006,
        kDistanceLabelId = 4007,
        kFromLabelId = 4008,
        kToLabelId = 4009,
        kVariableLabelId = 4010,
        kLabelLabelId = 4011,
    };

    CAxisCurvePage();
    ~CAxisCurvePage() override;

    // One record for the X axis (kind 1) or one per curve; the caption
    // names the tab ("X-Axis", "Y-Axis", "Z-Axis" by default).
    void SetAxis(CPlotPropertiesSheet* sheet, GraphPlot* plot, int axisKind, const char* caption);
    // New records first, then kept ones, then deleted ones.
    void ApplyToPlot(GraphPlot& plot);

    int RecordCount() const { return static_cast<int>(records_.size()); }
    CurveSettings* Record(int i) const { return records_[i].get(); }
    // The record of the selected tab, or null.
    CurveSettings* ShownRecord() const;
    int AxisKind() const { return axisKind_; }

    // Dialog data.
    int thickness = 1;
    int lineStyle = 0;
    int order = 1;
    std::string label;
    std::string variableName;
    double from = 0.0;
    int scaling = 1;
    double to = 10.0;
    int showValues = 1;
    int sharedY = 0;
    int showUnit = 0;
    int tickStyle = 11;
    int tickDistance = 10;

    CColorButton lineSwatch, tickSwatch;
    CLineStyleComboBox lineStyles;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void FillTabs();
    std::string TabText(const CurveSettings& record, int position) const;
    void LayoutXPage();
    void LoadCurrentRecord();
    bool SaveCurrentRecord();
    void Choose();
    void AddCurve();
    void DeleteCurve();
    void StepBound(int spinId, int position);
    void EnableRecordControls(bool enable);
    void EnableStyleControls();
    int ModelIndex() const;
    CurveSettings* FirstRecord() const;
    void Message(const char* text, const char* caption) const;

    std::vector<std::unique_ptr<CurveSettings>> records_;
    std::vector<int> tabRecords_;  // the record index of each tab
    int axisKind_ = 2;
    int perCurve_ = 1;
    std::string lastChosen_;
    CPlotPropertiesSheet* sheet_ = nullptr;
    bool controlsEnabled_ = true;
};
