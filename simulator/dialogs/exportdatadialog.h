#pragma once
// The data-file dialog of a model: which variables are written and in
// which order, which variables the columns of a read file feed, the file
// names and forms, headers and writing during a run; plus writing the
// recorded results now, reading the read file now and previewing a read
// file's header. The settings reach the data-file manager only on OK,
// Write Now and Read Now.

#include <functional>
#include <string>

#include "platform/ui/dialog.h"
#include "simulator/export.h"

class DataFileManager;
class Model;

class CExportDataDialog : public ui::CDialog {
public:
    enum : int {
        kReadTextId = 1079,
        kReadBinaryId = 1080,
        kWriteTextId = 1081,
        kWriteBinaryId = 1082,
        kReadHeaderId = 1089,
        kWriteHeaderId = 1090,
        kWriteListId = 1093,
        kAddId = 1094,
        kDeleteId = 1095,
        kReadFileId = 1097,
        kWriteFileId = 1098,
        kBrowseReadId = 1102,
        kBrowseWriteId = 1106,
        kDoWriteId = 1107,
        kTabId = 1108,
        kReadListId = 1119,
        kMatchId = 1121,
        kUpId = 1147,
        kDownId = 1148,
        kPlotVariablesId = 1149,
        kWriteNowId = 1407,
        kReadNowId = 1408,
        kPreviewId = 1446,
        kMatlabId = 1459,
        kHelpId = 1023,
    };

    CExportDataDialog(Model& model, DataFileManager& files, ui::CWnd* parent = nullptr);

    // The Variable Chooser: true with the chosen name. Without one, Add
    // Variable and Match Variable do nothing.
    std::function<bool(const std::string& current, std::string& chosen)> chooseVariable;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void ShowTab();
    void Refresh();
    void Save();
    void AddVariable();
    void DeleteVariable();
    void Move(int direction);
    void MatchVariable();
    void PlotVariables();
    void Browse(int editId);
    void PreviewHeader();
    void SendToMatlab();
    void SetReadRows(const std::vector<std::string>& names);
    int SelectedReadRow() const;

    Model& model_;
    DataFileManager& files_;
    int readHeader_ = 1, writeHeader_ = 1, readForm_ = 0, writeForm_ = 0, doWrite_ = 1;
    std::string readFile_, writeFile_;
};

// Runs the dialog for the model (index) under the model's lock; on OK the
// experiment is marked changed. While a run holds the model it logs that
// the simulation must be stopped first.
KVX_SIMULATOR_API void ExportDataDialog(int model);
