#pragma once
// CExportExperimentDialog: which sections of an experiment go to the
// clipboard. The caller sets the flags (0 or 1) and reads them after OK.

#include "platform/ui/dialog.h"

class CExportExperimentDialog : public ui::CDialog {
public:
    enum : int {
        kParametersId = 1187,
        kInitialValuesId = 1188,
        kPlotSpecificationsId = 1189,
        kRunSpecificationsId = 1190,
        kMultipleRunSpecificationsId = 1191,
        kExportDataSpecificationsId = 1192,
        kBreakPointsId = 1193,
        kExperimentGroupId = 1194,
        kFrequencyAnalysisId = 1195,
        kHelpId = 1023,
    };

    explicit CExportExperimentDialog(ui::CWnd* parent = nullptr);

    int parameters = 0;
    int initialValues = 0;
    int plotSpecifications = 0;
    int runSpecifications = 0;
    int multipleRunSpecifications = 0;
    int exportDataSpecifications = 0;
    int breakPoints = 0;
    int frequencyAnalysis = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};
