#pragma once
// The numerical values of a 2-D plot at a cursor: a pointer image on the
// recorded sample closest to where the user clicked, a dot on every other
// curve at the same sample index, and a list of every curve's X and Y
// values there. The cursor is drawn by saving and restoring the pixels
// under it, so the plot itself is never redrawn for a move.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "simulator/dialogs/mycontrols.h"
#include "simulator/plots/numericalvalues.h"

class GraphPlot;

class CNumValuesDlg : public ui::CDialog, public NumericalValuesView {
public:
    enum : int {
        kCloseId = 1,
        kHelpId = 1023,
        kRunNumberId = 1075,
        kRunSpinId = 1076,
        kListId = 1083,
        kSearchId = 1084,
        kFindLabelId = 1092,
        kFindId = 1093,
        kScrollId = 1114,
        kCopyXId = 32811,
        kCopyYId = 32812,
    };
    enum Search { kGlobalMaximum, kGlobalMinimum, kNextMaximum, kNextMinimum, kPreviousMaximum, kPreviousMinimum };
    static constexpr int kImageSize = 25;

    CNumValuesDlg(Plot* plot, platform::HWND plotWindow, ui::CWnd* parent = nullptr);
    ~CNumValuesDlg() override;

    // NumericalValuesView.
    Plot* GetPlot() const override { return plot_; }
    platform::HWND GetPlotWindow() const override { return window_; }
    void Show() override;
    bool IsVisible() const override { return IsWindowVisible(); }
    platform::Rect GetScreenRect() const override;
    void SetScreenRect(const platform::Rect& r) override;
    void ShowValuesAt(draw::DeviceContext& dc, draw::Point p) override { ShowValuesAt(dc, p, 1); }
    void DrawCross(draw::DeviceContext& dc) override;
    int RedrawCross() override;
    void MoveCursor(int step) override;

    void ShowValuesAt(draw::DeviceContext& dc, draw::Point p, int redraw);
    void EraseCross();
    // The search of the drop-down list's item, as "&Find" does it.
    void Find(int item);
    // A scroll message of the scroll bar.
    void ScrollTo(int code, int thumb);
    // Selects the row's curve, as a click on the row does.
    void SelectRow(int row);
    void SetRunNumber(int number);

    int SelectedCurve() const { return curve_; }
    int RunIndex() const { return run_; }
    int Position() const { return pos_; }
    int RunNumber() const { return runNumber_; }
    draw::Point CursorPoint() const { return cursor_; }
    const std::vector<draw::Point>& Markers() const { return markers_; }
    // X and Y number texts of a row, for copying.
    const std::vector<std::pair<std::string, std::string>>& Records() const { return records_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override { CloseDialog(); }
    void OnCancel() override { CloseDialog(); }
    void OnDestroy() override;
    ui::LRESULT WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    GraphPlot* Graph(draw::Point p) const;
    bool Replace();
    // Re-places the cursor there; back to where it was when that fails.
    bool MoveTo(int position, int curve, int run);
    void Clear();
    void RebuildMarkers(const GraphPlot& g, int sample);
    void FillList(int index);
    void SaveAndDraw(draw::DeviceContext& dc);
    void RedrawAfterMove();
    void Layout(int width, int height);
    void CloseDialog();
    void CopyRecord(bool x);
    void ShowRunNumber();
    void CreateCursorImages();

    Plot* plot_;
    platform::HWND window_;
    int curve_ = -1, run_ = -1;
    int pos_ = -1, last_ = -1;
    // The sample scroll bar; ranges beyond the bar's own are scaled.
    CMyScrollBar bar_;
    int runNumber_ = 0;
    bool settingRun_ = false;
    draw::Point cursor_;
    std::vector<draw::Point> markers_;
    std::unique_ptr<draw::DeviceContext> image_, mask_, saved_;
    ui::CImageList listImages_;  // the rows' picture
    std::vector<std::unique_ptr<draw::DeviceContext>> markerSaved_;
    bool drawn_ = false;
    draw::Point drawnAt_;
    std::vector<draw::Point> drawnMarkers_;
    std::vector<std::pair<std::string, std::string>> records_;
};

// The factory the plots use to open the dialog.
std::unique_ptr<NumericalValuesView> CreateNumValuesDialog(Plot* plot, platform::HWND plotWindow);
