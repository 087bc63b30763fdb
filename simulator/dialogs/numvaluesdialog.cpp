/*
 * Shows the numbers behind a plotted curve in a dialog and draws a matching cursor into the plot
 * window. A click arrives in ShowValuesAt, which looks up the closest sample; steps, scrolling,
 * searches, list rows and run numbers then change curve_, run_ and pos_. These three fields are
 * the selection: Replace turns them into pixels, and FillList turns them into list rows.
 * SaveAndDraw keeps the pixels it covers and EraseCross puts them back, so an old cursor has to be
 * erased before a new one is drawn on the same picture. EraseCross also empties markers_, which
 * Replace or RebuildMarkers refills.
 */
#include "simulator/dialogs/numvaluesdialog.h"

#include <algorithm>
#include <cstdlib>

#include "filehelpers.h"
#include "mycstring.h"
#include "platform/cnumbers.h"
#include "platform/draw/windowsurface.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/menu.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;
constexpr char kPlacement[] = "NumericalValuesDialog";
// Side of the square saved under a dot. It starts 3 pixels left of and above the point and so
// reaches 4 pixels past it, which covers the 5 pixel wide dot drawn by SaveAndDraw.
constexpr int kMarkerSize = 8;
constexpr int kMargin = 10;

// The sample of the run at the index, or null.
const SampleArray* RunWithSample(const CurveData* data, int run, int index)
{
    // Missing data, a missing run and an index outside 0 to size - 1 all give null, so callers
    // test one pointer. With 200 samples, 199 passes and 200 does not.
    const SampleArray* samples = data ? data->GetRun(run) : nullptr;
    return samples && index >= 0 && index < samples->GetSize() ? samples : nullptr;
}

// The runs recorded for the X variable of the graph's first curve.
int RunCount(const GraphPlot* g)
{
    const Curve* first = g && !g->GetCurves().empty() ? g->GetCurves().front() : nullptr;
    const CurveData* x = first ? first->GetXData() : nullptr;
    const VariableData* variable = x ? x->GetVariableData() : nullptr;
    return variable ? variable->GetRunCount() : 0;
}

// Without data the unit stays empty, and ValueText then leaves out the braces.
std::string UnitOf(const CurveData* data)
{
    std::string unit;
    if (data) data->GetVariableUnit(unit);
    return unit;
}

// "value {unit}" for the list, the number alone for the record; "Not
// Available" without a sample, empty without data.
std::string ValueText(const CurveData* data, int run, int index, const std::string& unit, std::string& record)
{
    // Cleared first, so a row without a sample has an empty copy text even though the list says
    // "Not Available". A sample of 0.5 with the unit "s" gives the record "0.5" and the list text
    // "0.5 {s}".
    record.clear();
    if (!data) return {};
    const SampleArray* samples = RunWithSample(data, run, index);
    if (!samples) return "Not Available";
    record = platform::StringFormatC("%.13lg", (*samples)[index]);
    return unit.empty() ? record : record + " {" + unit + "}";
}

}  // namespace

CNumValuesDlg::CNumValuesDlg(Plot* plot, platform::HWND plotWindow, ui::CWnd* parent)
    : ui::CDialog(116, parent), plot_(plot), window_(plotWindow)
{
    SetCaption("Numerical Values");
    SetSize(310, 200);
    Declare(ControlKind::Static, kStatic, "Run Number:", {7, 9, 60, 19});
    Declare(ControlKind::Edit, kRunNumberId, "0", {62, 7, 100, 19}, ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kRunSpinId, "", {100, 7, 110, 19}, ui::UDS_ALIGNRIGHT);
    Declare(ControlKind::ListView, kListId, "", {7, 24, 303, 120},
            ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::ScrollBar, kScrollId, "", {7, 124, 303, 134});
    Declare(ControlKind::Static, kFindLabelId, "Find:", {7, 144, 27, 154});
    Declare(ControlKind::ComboBox, kSearchId, "", {30, 142, 245, 200}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kFindId, "&Find", {250, 141, 303, 155}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {190, 178, 243, 192}, ui::WS_TABSTOP);
    // The id is 1, the standard IDOK, so the button needs no handler below: a click ends in OnOK,
    // which hides the dialog through CloseDialog.
    Declare(ControlKind::DefPushButton, kCloseId, "&Close", {250, 178, 303, 192}, ui::WS_TABSTOP);

    OnCommand(kFindId, ui::BN_CLICKED, [this] {
        auto* search = Control<ui::CComboBox>(kSearchId);
        // The index of the chosen item is used directly as a Search value. An index of -1, when
        // nothing is chosen, falls through Find's switch and finds nothing.
        Find(search ? search->GetCurSel() : kGlobalMaximum);
    });
    OnCommand(kHelpId, ui::BN_CLICKED, [] { ShowHelpTopic("Standard_Program_Features/NumericalValues.htm", 1); });
    OnCommand(kRunNumberId, ui::EN_CHANGE, [this] {
        // ShowRunNumber writes this edit itself. Without the guard each such write would come back
        // here and start another move, which writes the edit again.
        if (settingRun_) return;
        SetRunNumber(std::atoi(GetDlgItemText(kRunNumberId).c_str()));
    });
    OnCommand(kCopyXId, ui::BN_CLICKED, [this] { CopyRecord(true); });
    OnCommand(kCopyYId, ui::BN_CLICKED, [this] { CopyRecord(false); });
    OnScroll([this](int code, int pos, ui::CWnd* control) {
        if (control && control->GetDlgCtrlID() == kScrollId) ScrollTo(code, pos);
    });
    // Shared by the left and right click. The row is -1 when the click hit no row; otherwise its
    // curve becomes the selected one, so a following copy takes its values from that row.
    auto rowUnderPointer = [this](ui::NMHDR& header) {
        const int row = reinterpret_cast<ui::NMITEMACTIVATE&>(header).iItem;
        if (row >= 0) SelectRow(row);
        return row;
    };
    OnNotify(kListId, ui::NM_CLICK, [rowUnderPointer](ui::NMHDR& header) -> ui::LRESULT {
        rowUnderPointer(header);
        return 0;
    });
    OnNotify(kListId, ui::NM_RCLICK, [this, rowUnderPointer](ui::NMHDR& header) -> ui::LRESULT {
        if (rowUnderPointer(header) < 0) return 0;
        ui::CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(ui::MF_STRING, kCopyXId, "Copy &X-Value");
        menu.AppendMenu(ui::MF_STRING, kCopyYId, "Copy &Y-Value");
        const ui::Point at = ui::GetCursorPos();
        // With TPM_RETURNCMD the choice comes back as the return value instead of a command
        // message, so the copy is started here and not by the two command handlers above.
        const int chosen = menu.TrackPopupMenu(ui::TPM_RETURNCMD, at.x, at.y, this);
        if (chosen == kCopyXId || chosen == kCopyYId) CopyRecord(chosen == kCopyXId);
        return 0;
    });
}

CNumValuesDlg::~CNumValuesDlg()
{
    // Done here and not left to the base class: while this destructor runs, virtual calls still
    // reach the OnDestroy of this class and its members still exist.
    if (HasWindow()) DestroyWindow();
}

bool CNumValuesDlg::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetIcon(117);
    CreateCursorImages();
    if (auto* list = Control<ui::CListCtrl>(kListId)) {
        // Show can create the window a second time for the same object, so an image list left from
        // an earlier window is dropped first.
        if (listImages_.IsCreated()) listImages_.DeleteImageList();
        listImages_.Create(ui::IDB_CURVE, 16, ui::RGB(255, 255, 255));
        list->SetImageList(&listImages_, ui::LVSIL_SMALL);
        list->InsertColumn(0, "Name", ui::LVCFMT_LEFT, 145);
        list->InsertColumn(1, "Type", ui::LVCFMT_LEFT, 40);
        list->InsertColumn(2, "Y-Value", ui::LVCFMT_LEFT, 124);
        list->InsertColumn(3, "X-Value", ui::LVCFMT_LEFT, 124);
    }
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kRunSpinId)) {
        spin->SetBuddy(GetDlgItem(kRunNumberId));
        spin->SetRange(0, 32767);
    }
    if (auto* search = Control<ui::CComboBox>(kSearchId)) {
        // The order must match the Search enumeration, because the item's index is what Find
        // receives.
        for (const char* item : {"Global Maximum", "Global Minimum", "Next Local Maximum", "Next Local Minimum",
                                 "Previous Local Maximum", "Previous Local Minimum"})
            search->AddString(item);
        search->SetCurSel(0);
    }
    // A stored place off the screen (another monitor once) is not taken.
    const ui::Rect own = GetWindowRect();
    RestoreDialogPlacement(*this, kPlacement);
    const ui::Rect stored = GetWindowRect();
    // Only a rectangle that lies wholly beyond one edge counts as off the screen. On a screen 1920
    // wide, a left edge of 1921 is refused and one of 1900 is kept, though little of the dialog
    // shows.
    if (stored.left > kLogScreenWidth || stored.right < 0 || stored.top > kLogScreenHeight || stored.bottom < 0)
        MoveWindow(own);
    const ui::Rect r = GetWindowRect();
    Layout(r.Width(), r.Height());
    ShowRunNumber();
    return true;
}

void CNumValuesDlg::CreateCursorImages()
{
    // An arrow whose tip is the lower-left corner. The mask keeps the plot
    // (white) around the arrow and clears it (black) under the arrow.
    const draw::Point arrow[] = {{0, 24}, {4, 9}, {7, 13}, {17, 3}, {21, 7}, {11, 17}, {15, 20}};
    // The two images work as a pair in SaveAndDraw: the mask is combined with AND, which blackens
    // the arrow's shape, and the colour image with OR, which fills that shape. Its black
    // background adds nothing elsewhere.
    mask_ = draw::CreateImageDC(kImageSize, kImageSize, 0xFFFFFF);
    image_ = draw::CreateImageDC(kImageSize, kImageSize, 0x000000);
    mask_->SelectStockObject(draw::BLACK_BRUSH);
    mask_->SelectStockObject(draw::BLACK_PEN);
    mask_->Polygon(arrow, 7);
    image_->SelectObject(draw::CreateSolidBrush(draw::RGB(255, 0, 0)));
    image_->SelectObject(draw::CreatePen(draw::PS_SOLID, 1, draw::RGB(128, 0, 0)));
    image_->Polygon(arrow, 7);
}

// The cursor is erased while its saved pixels still exist, and the placement is stored while the
// window still has one. Both must come before the base class finishes the teardown.
void CNumValuesDlg::OnDestroy()
{
    EraseCross();
    StoreDialogPlacement(*this, kPlacement);
    saved_.reset();
    listImages_.DeleteImageList();
    ui::CDialog::OnDestroy();
}

ui::LRESULT CNumValuesDlg::WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    // The close box hides the dialog like the Close button, so the window, its list and the
    // selection stay for the next Show.
    if (message == ui::WM_CLOSE) {
        CloseDialog();
        return 0;
    }
    return ui::CDialog::WindowProc(message, wParam, lParam);
}

// Takes the cursor off the plot before the saved pixels are released; in the other order
// EraseCross would have nothing to restore.
void CNumValuesDlg::CloseDialog()
{
    EraseCross();
    saved_.reset();
    ShowWindow(false);
}

void CNumValuesDlg::Show()
{
    // After CloseDialog the window still exists and is just shown again. Once it has been
    // destroyed, Create builds it anew and OnInitDialog fills it.
    if (!HasWindow()) Create(GetParent());
    ShowWindow(true);
}

platform::Rect CNumValuesDlg::GetScreenRect() const { return GetWindowRect(); }

void CNumValuesDlg::SetScreenRect(const platform::Rect& r)
{
    MoveWindow(r);
    Layout(r.right - r.left, r.bottom - r.top);
}

// Places the controls from the bottom up: Close and Help, then Find with its combo box and label,
// then the scroll bar. The list takes what is left below the run number.
void CNumValuesDlg::Layout(int cx, int cy)
{
    auto rect = [this](int id) {
        CWnd* c = GetDlgItem(id);
        return c ? c->GetWindowRect() : ui::Rect{};
    };
    auto move = [this](int id, const ui::Rect& r) {
        if (CWnd* c = GetDlgItem(id)) c->MoveWindow(r);
    };
    // Of these rectangles only the sizes are used, apart from run.bottom, where the list starts.
    // With a client area of 500 by 400 and an 80 by 23 Close button, c becomes 410, 367, 490, 390.
    const ui::Rect close = rect(kCloseId), help = rect(kHelpId), find = rect(kFindId), label = rect(kFindLabelId),
                   search = rect(kSearchId), scroll = rect(kScrollId), run = rect(kRunNumberId);
    const ui::Rect c{cx - kMargin - close.Width(), cy - kMargin - close.Height(), cx - kMargin, cy - kMargin};
    move(kCloseId, c);
    move(kHelpId, {c.left - kMargin - help.Width(), c.bottom - help.Height(), c.left - kMargin, c.bottom});
    const ui::Rect f{cx - kMargin - find.Width(), c.top - kMargin - find.Height(), cx - kMargin, c.top - kMargin};
    move(kFindId, f);
    // The drop-down list's rectangle includes its dropped part: its field
    // is aligned with the button.
    move(kSearchId, {kMargin + label.Width() + 20, f.top, f.left - kMargin, f.top + search.Height()});
    const ui::Rect l{kMargin, f.bottom - 2 - label.Height(), kMargin + label.Width(), f.bottom - 2};
    move(kFindLabelId, l);
    const ui::Rect b{kMargin, l.top - 14 - scroll.Height(), cx - kMargin, l.top - 14};
    move(kScrollId, b);
    move(kListId, {kMargin, run.bottom + 5, cx - kMargin, b.top - kMargin});
}

GraphPlot* CNumValuesDlg::Graph(draw::Point p) const
{
    // Null when the plot is not a GraphPlot, so callers test the result. All but ShowValuesAt pass
    // cursor_, which therefore has to be set before they ask.
    auto* g = dynamic_cast<GraphPlot*>(plot_);
    return g ? g->AsGraphPlot(p) : nullptr;
}

void CNumValuesDlg::Clear()
{
    curve_ = run_ = -1;
    pos_ = -1;
    markers_.clear();
}

// Collects a dot for each curve except the selected one, which carries the arrow. curve_ holds a
// curve's id while GetCurvePoint takes its position in the list, so the two must not be mixed up.
// A curve without a point at this sample gets no dot.
void CNumValuesDlg::RebuildMarkers(const GraphPlot& g, int sample)
{
    markers_.clear();
    const std::vector<Curve*>& curves = g.GetCurves();
    for (int i = 0; i < static_cast<int>(curves.size()); ++i) {
        if (!curves[i] || curves[i]->GetId() == curve_) continue;
        draw::Point pixel;
        if (g.GetCurvePoint(run_, i, sample, pixel)) markers_.push_back(pixel);
    }
}

void CNumValuesDlg::ShowValuesAt(draw::DeviceContext& dc, draw::Point p, int redraw)
{
    // Erased first, since the pixels saved below must be the plot's and not those of the old
    // cursor.
    EraseCross();
    GraphPlot* g = Graph(p);
    draw::Point pixel;
    int id = -1, run = -1;
    const int index = g ? g->FindClosestPoint(p, pixel, id, run) : -1;
    // Without a sample near the point the selection is cleared, and FillList then leaves an empty
    // list and run number 0.
    if (index < 0 || id < 0 || run < 0) {
        Clear();
        FillList(0);
        return;
    }
    curve_ = id;
    run_ = run;
    cursor_ = pixel;
    // cursor_ is already set here because FillList looks up the graph with it. The markers have to
    // be rebuilt because the erase above emptied them.
    RebuildMarkers(*g, index);
    FillList(index);
    // The cursor was erased above; the flag only matters for pixels drawn since.
    if (redraw == 1 && drawn_) EraseCross();
    SaveAndDraw(dc);
}

// Recomputes the cursor's pixel and the dots from curve_, run_ and pos_, as needed after a move or
// when the plot is drawn again. On failure the selection is dropped, so a caller that wants to go
// back must keep the old values itself, as MoveTo does.
bool CNumValuesDlg::Replace()
{
    GraphPlot* g = Graph(cursor_);
    const int position = g && curve_ >= 0 ? g->IndexOfCurve(curve_) : -1;
    draw::Point pixel;
    if (position < 0 || run_ < 0 || !g->GetCurvePoint(run_, position, pos_, pixel)) {
        curve_ = run_ = -1;
        pos_ = 0;
        markers_.clear();
        return false;
    }
    cursor_ = pixel;
    RebuildMarkers(*g, pos_);
    return true;
}

void CNumValuesDlg::ShowRunNumber()
{
    // Setting the text raises EN_CHANGE; the flag tells that handler the change does not come from
    // the user.
    settingRun_ = true;
    SetDlgItemText(kRunNumberId, std::to_string(runNumber_));
    settingRun_ = false;
}

// Rebuilds the list, the copy texts and the scroll bar for one sample of the current selection.
// Everything is emptied first, so each early return leaves a blank dialog and not the values of an
// earlier cursor. It draws nothing into the plot window itself; callers do that.
void CNumValuesDlg::FillList(int index)
{
    runNumber_ = 0;
    ShowRunNumber();
    records_.clear();
    auto* list = Control<ui::CListCtrl>(kListId);
    if (list) list->DeleteAllItems();
    if (curve_ < 0 || run_ < 0) return;
    GraphPlot* g = Graph(cursor_);
    if (!g || g->GetCurves().empty()) return;
    Curve* selected = g->GetCurve(curve_);
    if (!selected || !selected->GetXData()) return;
    const std::vector<Curve*>& curves = g->GetCurves();
    // The newest run has the highest number.
    runNumber_ = RunCount(g) - run_;
    ShowRunNumber();
    const bool sharedX = g->GetSharedXAxis() != 0;
    std::string xUnit;
    for (int i = 0; i < static_cast<int>(curves.size()); ++i) {
        const Curve* c = curves[i];
        // Stops at the first gap instead of skipping it, so row number, position in records_ and
        // position of the curve stay equal. SelectRow and CopyRecord depend on that.
        if (!c || !c->GetYData()) break;
        // With a shared X axis the unit of the first curve's X data serves all rows.
        if (i == 0 || !sharedX) xUnit = UnitOf(c->GetXData());
        const std::string yUnit = UnitOf(c->GetYData());
        std::pair<std::string, std::string> record;
        const std::string x = ValueText(c->GetXData(), run_, index, xUnit, record.first);
        const std::string y = ValueText(c->GetYData(), run_, index, yUnit, record.second);
        if (list) {
            const Axis* axis = c->GetYAxis();
            // Rows inserted by text alone show the list's first image.
            list->InsertItem(i, axis ? axis->GetLabel() : std::string(), 0);
            list->SetItemText(i, 1, "Real");
            list->SetItemText(i, 2, y);
            list->SetItemText(i, 3, x);
            list->SetItemData(i, static_cast<std::uintptr_t>(i));
        }
        records_.push_back(std::move(record));
        if (c == selected) {
            // The selected curve sets the limit for moves: 200 samples give last_ = 199 and a bar
            // from 0 to 199. Without a run last_ is -1, and the range is held at 0.
            const SampleArray* xs = c->GetXData()->GetRun(run_);
            last_ = xs ? xs->GetSize() - 1 : -1;
            bar_.Attach(Control<ui::CScrollBar>(kScrollId));
            bar_.SetRange(0, std::max(last_, 0));
        }
    }
    pos_ = index;
    bar_.Attach(Control<ui::CScrollBar>(kScrollId));
    bar_.SetPos(index);
    // curve_ is an id, so it is turned into a position before it can name a row.
    const int row = g->IndexOfCurve(curve_);
    if (list && row >= 0 && row < list->GetItemCount())
        list->SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    // Animations follow the cursor.
    if (PlotManager* manager = plot_ ? plot_->GetOwner() : nullptr) manager->ReplayPoint(run_, index);
}

// Saves the pixels under the arrow and all dots, then draws them. The context must not show an
// older cursor, or that cursor would be saved as part of the plot and come back with the next
// erase.
void CNumValuesDlg::SaveAndDraw(draw::DeviceContext& dc)
{
    if (pos_ < 0 || curve_ < 0) {
        saved_.reset();
        return;
    }
    if (!saved_) saved_ = draw::CreateImageDC(kImageSize, kImageSize);
    // The image stands above and to the right of the point. For a cursor at 100, 80 it covers x
    // 100 to 124 and y 55 to 79, with the arrow's tip at 100, 79.
    const int left = cursor_.x, top = cursor_.y - kImageSize;
    saved_->BitBlt(0, 0, kImageSize, kImageSize, dc, left, top, draw::SRCCOPY);
    markerSaved_.clear();
    // All squares are saved before anything is drawn. Otherwise a dot close to another dot or to
    // the arrow would be kept as background.
    for (const draw::Point& m : markers_) {
        auto under = draw::CreateImageDC(kMarkerSize, kMarkerSize);
        under->BitBlt(0, 0, kMarkerSize, kMarkerSize, dc, m.x - 3, m.y - 3, draw::SRCCOPY);
        markerSaved_.push_back(std::move(under));
    }
    if (mask_ && image_) {
        dc.BitBlt(left, top, kImageSize, kImageSize, *mask_, 0, 0, draw::SRCAND);
        dc.BitBlt(left, top, kImageSize, kImageSize, *image_, 0, 0, draw::SRCPAINT);
    }
    const int saved = dc.SaveDC();
    dc.SelectStockObject(draw::BLACK_BRUSH);
    dc.SelectStockObject(draw::BLACK_PEN);
    for (const draw::Point& m : markers_) dc.Ellipse(m.x - 2, m.y - 2, m.x + 3, m.y + 3);
    dc.RestoreDC(saved);
    drawn_ = true;
    // Remembers where the drawing really is, because cursor_ and markers_ may move on before
    // EraseCross runs.
    drawnAt_ = cursor_;
    drawnMarkers_ = markers_;
}

// Restores the saved pixels at drawnAt_ and drawnMarkers_, not at cursor_, which may already hold
// the next place. If the window is gone nothing is copied, but the state is still reset, so a
// second call does nothing.
void CNumValuesDlg::EraseCross()
{
    if (drawn_ && saved_ && platform::IsWindow(window_)) {
        if (auto dc = draw::GetDC(window_)) {
            dc->BitBlt(drawnAt_.x, drawnAt_.y - kImageSize, kImageSize, kImageSize, *saved_, 0, 0, draw::SRCCOPY);
            for (std::size_t i = 0; i < markerSaved_.size() && i < drawnMarkers_.size(); ++i)
                dc->BitBlt(drawnMarkers_[i].x - 3, drawnMarkers_[i].y - 3, kMarkerSize, kMarkerSize, *markerSaved_[i],
                           0, 0, draw::SRCCOPY);
            draw::ReleaseDC(window_, dc);
        }
    }
    drawn_ = false;
    markerSaved_.clear();
    drawnMarkers_.clear();
    // The current dots go as well; RedrawCross gets them back because DrawCross calls Replace
    // before it draws.
    markers_.clear();
}

// Places the selection anew, since its pixel may differ from last time, and draws it. If it has no
// place any more, Replace has dropped it and FillList empties the list. An older cursor must
// already be gone from the context.
void CNumValuesDlg::DrawCross(draw::DeviceContext& dc)
{
    if (curve_ < 0 || run_ < 0) return;
    if (!Replace()) {
        FillList(0);
        return;
    }
    SaveAndDraw(dc);
}

// Gives -1 without a selection, 0 when the window or its context is not available, and 1 once
// DrawCross was called, even if that found no place for the cursor.
int CNumValuesDlg::RedrawCross()
{
    if (curve_ < 0 || run_ < 0) return -1;
    if (!platform::IsWindow(window_)) return 0;
    auto dc = draw::GetDC(window_);
    if (!dc) return 0;
    DrawCross(*dc);
    draw::ReleaseDC(window_, dc);
    return 1;
}

void CNumValuesDlg::RedrawAfterMove()
{
    EraseCross();
    RedrawCross();
}

void CNumValuesDlg::MoveCursor(int step)
{
    if (curve_ < 0 || run_ < 0) return;
    // Added in 64 bits so that a large step cannot overflow, then limited to the samples: from 198
    // with last_ = 199, a step of 5 ends at 199.
    const long long target = static_cast<long long>(pos_) + step;
    pos_ = static_cast<int>(std::clamp<long long>(target, 0, std::max(last_, 0)));
    FillList(pos_);
    RedrawAfterMove();
}

void CNumValuesDlg::ScrollTo(int code, int thumb)
{
    if (curve_ < 0 || run_ < 0) return;
    const int range = std::max(last_, 0);
    // Pages of 10 samples, or of 5 % of a range of more than 1000.
    const int page = range > 1000 ? static_cast<int>(range * 0.05) : 10;
    long long target = pos_;
    // A horizontal bar: up is left, top is the first sample.
    switch (code) {
    case ui::SB_LINEUP: target -= 1; break;
    case ui::SB_LINEDOWN: target += 1; break;
    case ui::SB_PAGEUP: target -= page; break;
    case ui::SB_PAGEDOWN: target += page; break;
    case ui::SB_TOP: target = 0; break;
    case ui::SB_BOTTOM: target = range; break;
    case ui::SB_THUMBTRACK:
    case ui::SB_THUMBPOSITION:
        // A wide range is shown scaled on the bar.
        bar_.SetPosFromThumb(thumb);
        target = bar_.GetPos();
        break;
    // Other codes leave the target at pos_, so the same sample is shown again.
    default: break;
    }
    pos_ = static_cast<int>(std::clamp<long long>(target, 0, range));
    FillList(pos_);
    RedrawAfterMove();
}

// Searches the Y data of the selected curve in the current run. The next and previous searches
// start at pos_; the two global ones do not depend on it.
void CNumValuesDlg::Find(int item)
{
    if (curve_ < 0 || run_ < 0) return;
    GraphPlot* g = Graph(cursor_);
    Curve* c = g ? g->GetCurve(curve_) : nullptr;
    const CurveData* y = c ? c->GetYData() : nullptr;
    if (!y) return;
    int found = -1;
    switch (item) {
    case kGlobalMaximum: found = y->IndexOfMaximum(run_); break;
    case kGlobalMinimum: found = y->IndexOfMinimum(run_); break;
    case kNextMaximum: found = y->NextMaximum(pos_, run_); break;
    case kNextMinimum: found = y->NextMinimum(pos_, run_); break;
    case kPreviousMaximum: found = y->PreviousMaximum(pos_, run_); break;
    case kPreviousMinimum: found = y->PreviousMinimum(pos_, run_); break;
    default: break;
    }
    // Nothing found keeps the cursor where it is and only refreshes the list.
    if (found < 0) {
        FillList(pos_);
        return;
    }
    MoveTo(found, curve_, run_);
}

bool CNumValuesDlg::MoveTo(int position, int curve, int run)
{
    // Kept because a failing Replace overwrites all three fields.
    const int oldPos = pos_, oldCurve = curve_, oldRun = run_;
    EraseCross();
    pos_ = position;
    curve_ = curve;
    run_ = run;
    const bool placed = Replace();
    if (!placed) {
        pos_ = oldPos;
        curve_ = oldCurve;
        run_ = oldRun;
    }
    // Refilling shows the run number of whichever run is shown now.
    FillList(pos_);
    RedrawAfterMove();
    return placed;
}

// A click on the row already selected changes nothing, so the list is not rebuilt for it.
void CNumValuesDlg::SelectRow(int row)
{
    GraphPlot* g = curve_ >= 0 ? Graph(cursor_) : nullptr;
    const Curve* c = g ? g->GetCurveAt(row) : nullptr;
    if (c && c->GetId() != curve_) MoveTo(pos_, c->GetId(), run_);
}

void CNumValuesDlg::SetRunNumber(int number)
{
    if (curve_ < 0 || run_ < 0) return;
    // The reverse of the numbering in FillList: with 5 runs, run index 0 is shown as 5 and index 4
    // as 1, so typing 2 asks for index 3. If Replace finds no place in that run, MoveTo returns to
    // the old one and shows its number again.
    MoveTo(pos_, curve_, RunCount(Graph(cursor_)) - number);
}

void CNumValuesDlg::CopyRecord(bool x)
{
    auto* list = Control<ui::CListCtrl>(kListId);
    const int row = list ? list->GetNextItem(-1, ui::LVNI_SELECTED) : -1;
    if (row < 0) return;
    // The item data set in FillList is the index into records_, whose texts carry the number
    // without its unit.
    const std::uintptr_t at = list->GetItemData(row);
    if (at >= records_.size()) return;
    const std::string& text = x ? records_[at].first : records_[at].second;
    MyCString error;
    if (!CopyTextToClipboard(reinterpret_cast<const void*>(GetSafeHwnd()), text.c_str(), error))
        PostLogError(static_cast<const char*>(error));
}

std::unique_ptr<NumericalValuesView> CreateNumValuesDialog(Plot* plot, platform::HWND plotWindow)
{
    auto dialog = std::make_unique<CNumValuesDlg>(plot, plotWindow);
    // Null when the window cannot be created, so callers have to test the result.
    if (!dialog->Create(nullptr)) return nullptr;
    return dialog;
}
