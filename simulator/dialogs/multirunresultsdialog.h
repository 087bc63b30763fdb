#pragma once
// The results of a model's last multiple run as a table, one row per run:
// the run number, the result and each varied parameter's value. Sorting by
// any column, writing one run's values back into the model and saving
// chosen columns as a tab-separated data file.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CMultipleRun;

class CMultipleRunResultsDialog : public ui::CDialog {
public:
    enum : int {
        kTableId = 1111,
        kSetValuesTextId = 1176,
        kSetValuesId = 1175,
        kDataFileGroupId = 1182,
        kColumnsId = 1417,
        kDataFileTextId = 1178,
        kCreateDataFileId = 1177,
        kHelpId = 1124,
    };
    static constexpr int kMinimumWidth = 295;
    static constexpr int kMinimumHeight = 260;

    explicit CMultipleRunResultsDialog(CMultipleRun* run, ui::CWnd* parent = nullptr);

    // The cells of the row of each run, by run index (a missing value is NaN).
    const std::vector<std::vector<double>>& Rows() const { return rows_; }
    bool HasResultColumn() const { return resultColumn_; }
    // Sorts the table by a column, ascending.
    void SortByColumn(int column);
    // Places the controls for a client size in pixels (the size change);
    // a smaller window is enlarged to the minimum first.
    void Resize(int width, int height);
    // Writes the columns selected in the list box; false, with the reason
    // in `why`, when the file cannot be created.
    bool WriteDataFile(const std::string& path, std::string& why) const;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void SetValues();
    void CreateDataFile();
    void OnListClick();
    // The recorded series behind a list-box entry.
    const std::vector<double>* Series(int entry) const;

    CMultipleRun* run_;
    bool resultColumn_ = false;
    std::vector<std::vector<double>> rows_;
};

// The data file's proposed name: the experiment's base name without a
// final ".exp", with ".dat".
std::string ProposedDataFileName(const std::string& experimentFile);
