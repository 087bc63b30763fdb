/*
 * Runs the modeless window in which a 3D scene is edited: a tree of scene objects on the left and,
 * on the right, a panel for the selected object's position, orientation and description. A user
 * action first writes the panel into the object the panel was filled from, and then refills the
 * panel from the object the tree now has selected. The pointer selected_ therefore trails the
 * tree's selection until a refresh moves it on. Scene changes are made under a simulation lock and
 * mostly end by rebuilding the plot's bindings and redrawing. At the foot, a map guarded by a
 * mutex keeps one window per model.
 */
#include "simulator/dialogs/d3dplotdialog.h"

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/atomicfile.h"
#include "platform/messagebox.h"
#include "platform/simulationlock.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/d3dgeneraldialog.h"
#include "simulator/dialogs/d3dpropertysheet.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/dialogs/spinstep.h"
#include "simulator/model/model.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/avirecorder.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"

using ui::ControlKind;

namespace {

constexpr char kPlacement[] = "D3DPlotDialog";
// Pairs of shown text and file pattern, divided by bars and closed by a double bar.
constexpr char kSceneryFilter[] = "Korvex Scenery Files (*.scn)|*.scn|All Files (*.*)|*.*||";
constexpr char kGeometryFilter[] =
    "X-Files (*.x)|*.x|DXF-Files (*.dxf)|*.dxf|STL-Files (*.stl)|*.stl|All Files (*.*)|*.*||";
// The spin buttons rest in the middle of the range 9 to 11, so a step is possible in both
// directions. OnSpin puts them back here after each step.
constexpr int kSpinRest = 10;
constexpr int kFileLockWait = 5000;
constexpr int kWindowIcon = 155;
constexpr int kLockIcons = 224;  // locked X, free X, locked Y, free Y, locked Z, free Z

// Row controls: group, "Variable :", "Value :", name, value, spin, "Choose Variable".
constexpr int kRowIds[7][7] = {
    {1203, 1197, 1196, 1199, 1198, 1485, 1200}, {1204, 1206, 1207, 1208, 1210, 1486, 1209},
    {1205, 1201, 1212, 1213, 1215, 1487, 1214}, {1220, 1221, 1222, 1223, 1225, 1488, 1224},
    {1226, 1227, 1228, 1229, 1231, 1489, 1230}, {1232, 1233, 1234, 1235, 1237, 1490, 1236},
    {1239, 1240, 1241, 1242, 1244, 1491, 1243}};
// Rows 0 to 2 hold the position. Rows 3 to 5 hold a direction, an up vector, three angles or three
// Euler parameters, depending on the orientation type. Row 6 holds the remaining Euler parameter.
constexpr const char* kRowTitles[7] = {"X-Position", "Y-Position", "Z-Position", "X", "Y", "Z",
                                       "Euler Parameter Rotation"};
constexpr const char* kLockTexts[6] = {"XL", "YL", "ZL", "XP", "YY", "ZR"};

// A null recorder is allowed: RecordVideo then logs a message instead of recording.
D3DVideoRecorder videoRecorder = RecordD3DPlotVideo;

// Guards the map below, not the windows in it. It isn't recursive, so the functions at the end of
// the file take a window out of the map first and destroy it after letting go of the mutex.
std::mutex dialogsMutex;
std::map<const Model*, std::unique_ptr<CD3DPlotDialog>> dialogs;

// A lock that lets go of itself.
struct HeldLock {
    // Takes over a lock that has already been obtained. Null stands for a refused lock, which
    // callers test through the bool conversion before they touch the scene.
    explicit HeldLock(platform::SingleLock* l) : lock(l) {}
    ~HeldLock()
    {
        if (lock) UnlockSimulation(lock);
    }
    // A copy would release the same lock a second time.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    explicit operator bool() const { return lock != nullptr; }
    platform::SingleLock* lock;
};

}  // namespace

// Returns the recorder that was set before, so that a caller can put it back later.
D3DVideoRecorder SetD3DVideoRecorder(D3DVideoRecorder recorder)
{
    D3DVideoRecorder previous = videoRecorder;
    videoRecorder = recorder;
    return previous;
}

// Declares the controls and connects the handlers; no window exists until Create is called. The
// five ids of each row group are columns 1, 2, 3, 4 and 6 of kRowIds, so the two tables must be
// changed together. The group box and the spin button appear in kRowIds alone.
CD3DPlotDialog::CD3DPlotDialog(Model* model)
    : ui::CDialog(kTemplateId, nullptr),
      rows{{1197, 1196, 1199, 1198, 1200}, {1206, 1207, 1208, 1210, 1209}, {1201, 1212, 1213, 1215, 1214},
           {1221, 1222, 1223, 1225, 1224}, {1227, 1228, 1229, 1231, 1230}, {1233, 1234, 1235, 1237, 1236},
           {1240, 1241, 1242, 1244, 1243}},
      model_(model)
{
    plots_ = model ? model->GetBoundPlotManager() : nullptr;
    SetCaption("3D Animation Properties");
    SetSize(426, 250);
    DeclareLayout();

    // Shared by the tabs, radios and edits: moving to another control commits what was entered so
    // far. The false also ends manipulation, as RefreshFromSelection explains.
    auto applyThenRefresh = [this] { ApplyThenRefresh(false); };
    OnNotify(CD3DTreeCtrl::kControlId, ui::TVN_SELCHANGED, [this](ui::NMHDR&) -> ui::LRESULT {
        OnSelectionChanged();
        return 0;
    });
    // A non-zero result tells a Win32 tree that the double click has been dealt with, so that it
    // doesn't also expand or collapse the item.
    OnNotify(CD3DTreeCtrl::kControlId, ui::NM_DBLCLK, [this](ui::NMHDR&) -> ui::LRESULT {
        ShowObjectProperties();
        return 1;
    });
    OnNotify(CD3DTreeCtrl::kControlId, ui::NM_RCLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        // The press in the tree's coordinates, as a point of the window.
        const ui::Point at = ui::GetCursorPos();
        const ui::Rect r = tree_.GetWindowRect();
        OnRightButtonDown({at.x + r.left, at.y + r.top});
        return 0;
    });
    OnNotify(CD3DTreeCtrl::kControlId, kTvnEndLabelEdit, [this](ui::NMHDR& header) -> ui::LRESULT {
        Rename(reinterpret_cast<D3DTreeLabelEdit&>(header).text);
        return 0;
    });
    for (int tab : {static_cast<int>(kMainTabId), static_cast<int>(kAxisTabId)})
        OnNotify(tab, ui::TCN_SELCHANGE, [applyThenRefresh](ui::NMHDR&) -> ui::LRESULT {
            applyThenRefresh();
            return 0;
        });
    for (int r = 0; r < 7; ++r) {
        OnCommand(kRowIds[r][1], ui::BN_CLICKED, applyThenRefresh);
        OnCommand(kRowIds[r][2], ui::BN_CLICKED, applyThenRefresh);
        OnCommand(kRowIds[r][3], ui::EN_SETFOCUS, applyThenRefresh);
        OnCommand(kRowIds[r][4], ui::EN_SETFOCUS, applyThenRefresh);
        OnCommand(kRowIds[r][6], ui::BN_CLICKED, [this, r] { ChooseForRow(r); });
        // The non-zero result refuses the spin button's own change of position, by the Win32
        // convention. OnSpin changes the row's value itself.
        OnNotify(kRowIds[r][5], ui::UDN_DELTAPOS, [this, r](ui::NMHDR& header) -> ui::LRESULT {
            OnSpin(r, reinterpret_cast<ui::NMUPDOWN&>(header).iDelta);
            return 1;
        });
    }
    OnCommand(kMatrixId, ui::EN_SETFOCUS, applyThenRefresh);
    // Passing true keeps the lock buttons on show and gives them the icon of their new state.
    for (int i = 0; i < 6; ++i) OnCommand(kFirstLockId + i, ui::BN_CLICKED, [this] { ApplyThenRefresh(true); });
    for (int t = 0; t < 5; ++t) OnCommand(kOrientationTypeIds[t], ui::BN_CLICKED, [this, t] { ChangeOrientationType(t); });
    OnCommand(kChooseMatrixId, ui::BN_CLICKED, [this] { ChooseMatrix(); });
    OnCommand(kShowFrameId, ui::BN_CLICKED, [this] { OnShowFrame(); });
    OnCommand(kManipulateId, ui::BN_CLICKED, [this] { OnManipulate(); });
    OnCommand(kSetPropertiesId, ui::BN_CLICKED, [this] { ShowObjectProperties(); });
    OnCommand(kNextCameraId, ui::BN_CLICKED, [this] { NextCamera(); });
    OnCommand(kHelpId, ui::BN_CLICKED, [] { ShowHelpTopic("3DAnimation/3DAnimationProperties.htm", 2); });

    // The switch picks the insert commands out of the id range, and other ids in the range get no
    // handler. A new command must lie between these two ends and be added to this switch, to the
    // table in BuildMenus and to the switch in Insert.
    for (int id = kInsertFrameCmd; id <= kInsertVectorCmd; ++id) {
        switch (id) {
        case kInsertFrameCmd: case kInsertFileCmd: case kInsertCameraCmd: case kInsertAmbientCmd:
        case kInsertSpotCmd: case kInsertDirectionalCmd: case kInsertPointCmd: case kInsertParallelPointCmd:
        case kInsertCubeCmd: case kInsertCylinderCmd: case kInsertConeCmd: case kInsertSquareCmd:
        case kInsertCircleCmd: case kInsertSphereCmd: case kInsertLineCmd: case kInsertSpiralCmd:
        case kInsertTorusCmd: case kInsertVectorCmd:
            OnCommand(id, ui::BN_CLICKED, [this, id] { Insert(id); });
            break;
        default: break;
        }
    }
    OnCommand(kDeleteCmd, ui::BN_CLICKED, [this] { Delete(); });
    OnCommand(kAttributesCmd, ui::BN_CLICKED, [this] { ShowObjectProperties(); });
    OnCommand(kRenameCmd, ui::BN_CLICKED, [this] { tree_.EditSelectedLabel(); });
    OnCommand(kCopyCmd, ui::BN_CLICKED, [this] { Copy(); });
    OnCommand(kCutCmd, ui::BN_CLICKED, [this] {
        Copy();
        Delete();
    });
    OnCommand(kPasteCmd, ui::BN_CLICKED, [this] { Paste(); });
    OnCommand(kLoadCmd, ui::BN_CLICKED, [this] { LoadScene(); });
    OnCommand(kSaveCmd, ui::BN_CLICKED, [this] { SaveScene(); });
    OnCommand(kGeneralCmd, ui::BN_CLICKED, [this] { GeneralProperties(); });
    OnCommand(kAviCmd, ui::BN_CLICKED, [this] { RecordVideo(); });
    OnCommand(kSelectCameraCmd, ui::BN_CLICKED, [this] { SelectCameraInTree(); });
    BuildMenus();
}

// Destroys the window while this class is still whole. Left to the base destructor, the virtual
// call would no longer reach OnDestroy here, and the placement would not be stored.
CD3DPlotDialog::~CD3DPlotDialog()
{
    if (HasWindow()) DestroyWindow();
}

void CD3DPlotDialog::DeclareLayout()
{
    const auto tab = ui::WS_TABSTOP | ui::WS_GROUP;
    Declare(ControlKind::Tab, kMainTabId, "", {156, 6, 420, 222}, tab);
    // The position rows and the orientation rows share the tab's page; the
    // main tab decides which are shown.
    for (int r = 0; r < 7; ++r) {
        const int x = 162;
        // Position rows start at 26, 72 and 118. Orientation rows start at 44, 88, 132 and 176,
        // lower down so that the axis tab fits above them.
        const int y = r < 3 ? 26 + 46 * r : 44 + 44 * (r - 3);
        Declare(ControlKind::GroupBox, kRowIds[r][0], kRowTitles[r], {x, y, x + 170, y + 42}, ui::WS_GROUP);
        Declare(ControlKind::RadioButton, kRowIds[r][1], "Variable :", {x + 6, y + 11, x + 50, y + 21}, tab);
        Declare(ControlKind::RadioButton, kRowIds[r][2], "Value :", {x + 6, y + 27, x + 50, y + 37}, 0);
        Declare(ControlKind::Edit, kRowIds[r][3], "", {x + 52, y + 10, x + 100, y + 22}, tab | ui::ES_AUTOHSCROLL);
        Declare(ControlKind::PushButton, kRowIds[r][6], "Choose Variable", {x + 103, y + 10, x + 166, y + 22}, tab);
        Declare(ControlKind::Edit, kRowIds[r][4], "", {x + 52, y + 26, x + 92, y + 38}, tab | ui::ES_AUTOHSCROLL);
        Declare(ControlKind::Spin, kRowIds[r][5], "", {x + 92, y + 26, x + 100, y + 38}, ui::UDS_ALIGNRIGHT);
    }
    Declare(ControlKind::Tab, kAxisTabId, "", {162, 24, 332, 40}, tab);
    Declare(ControlKind::GroupBox, kOrientationGroupId, "Orientation Type", {336, 26, 416, 104}, ui::WS_GROUP);
    const char* types[5] = {"DirectX", "Bryant (Cardan)", "Euler", "Euler Parameters", "Rotation Matrix"};
    for (int t = 0; t < 5; ++t)
        Declare(ControlKind::RadioButton, kOrientationTypeIds[t], types[t], {340, 38 + 13 * t, 414, 48 + 13 * t},
                t == 0 ? tab : 0);
    Declare(ControlKind::PushButton, kChooseMatrixId, "Choose Rotation Matrix", {162, 44, 250, 58}, tab);
    Declare(ControlKind::Edit, kMatrixId, "", {254, 45, 332, 57}, tab | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Edit, kDescriptionId, "", {162, 26, 414, 196},
            tab | ui::ES_MULTILINE | ui::ES_READONLY);
    Declare(ControlKind::PushButton, kSetPropertiesId, "Set Object Properties", {162, 202, 262, 216}, tab);

    Declare(ControlKind::CheckBox, kShowFrameId, "Show Frame", {6, 230, 62, 240}, tab);
    Declare(ControlKind::CheckBox, kManipulateId, "Manipulate", {66, 228, 116, 242}, tab);
    Declare(ControlKind::Static, kPosLockLabelId, "Pos. Lock:", {110, 230, 142, 240});
    Declare(ControlKind::Static, kOriLockLabelId, "Ori. Lock:", {198, 230, 230, 240});
    for (int i = 0; i < 6; ++i) {
        // The position locks start at 142 and the orientation locks at 230, 18 units apart. Button
        // 4, the second orientation lock, lands at 230 + 18 = 248.
        const int x = (i < 3 ? 142 : 230) + 18 * (i % 3);
        Declare(ControlKind::CheckBox, kFirstLockId + i, kLockTexts[i], {x, 228, x + 17, 242}, tab);
    }
    Declare(ControlKind::PushButton, kNextCameraId, "Next Camera", {292, 228, 344, 242}, tab);
    Declare(ControlKind::DefPushButton, ui::IDOK, "Close", {348, 228, 382, 242}, tab);
    Declare(ControlKind::PushButton, kHelpId, "Help", {386, 228, 420, 242}, tab);
}

void CD3DPlotDialog::CreateControls()
{
    ui::CDialog::CreateControls();
    // The tree is the window's own member (it carries the window's tree
    // operations); edit labels, buttons and lines as the template has it.
    tree_.CreateWnd(ui::kTreeClass, "",
                    platform::WS_CHILD | platform::WS_VISIBLE | ui::WS_TABSTOP | ui::TVS_HASBUTTONS |
                        ui::TVS_HASLINES | ui::TVS_LINESATROOT | ui::TVS_EDITLABELS | ui::TVS_SHOWSELALWAYS,
                    MapDialogRect({6, 6, 150, 222}), this, CD3DTreeCtrl::kControlId);
}

void CD3DPlotDialog::BuildMenus()
{
    // An entry with id 0 becomes a separator. The menu bar's wording carries the & access keys and
    // the context menu's wording leaves them out.
    struct Item {
        int id;
        const char* bar;
        const char* context;
    };
    static const Item insertItems[] = {
        {kInsertFrameCmd, "Reference &Frame", "Reference Frame"}, {0, nullptr, nullptr},
        {kInsertLineCmd, "&Line", "Line"}, {kInsertCubeCmd, "&Cube", "Cube"},
        {kInsertSphereCmd, "&Sphere", "Sphere"}, {kInsertCylinderCmd, "C&ylinder", "Cylinder"},
        {kInsertConeCmd, "C&one", "Cone"}, {kInsertTorusCmd, "To&rus", "Torus"},
        {kInsertSpiralCmd, "S&piral", "Spiral"},
        {kInsertFileCmd, "3D-File (.&x,.dxf,.stl)", "3D-File (.x,.dxf,.stl)"}, {0, nullptr, nullptr},
        {kInsertSquareCmd, "S&quare", "Square"}, {kInsertCircleCmd, "C&ircle", "Circle"}, {0, nullptr, nullptr},
        {kInsertCameraCmd, "Ca&mera", "Camera"}, {0, nullptr, nullptr}, {kInsertVectorCmd, "&Vector", "Vector"},
        {0, nullptr, nullptr}, {kInsertAmbientCmd, "Am&bient Light", "Ambient Light"},
        {kInsertPointCmd, "Poin&t Light", "Point Light"}, {kInsertSpotCmd, "Spot Li&ght", "Spot Light"},
        {kInsertDirectionalCmd, "&Directional Light", "Directional Light"},
        {kInsertParallelPointCmd, "Parallel Point Lig&ht", "Parallel Point Light"}};
    // Run twice over the same table, so the Insert menus of the bar and of the context menu offer
    // the same commands in the same order.
    auto fill = [](ui::CMenu& menu, bool bar) {
        menu.CreatePopupMenu();
        for (const Item& item : insertItems) {
            if (!item.id)
                menu.AppendMenu(ui::MF_SEPARATOR);
            else
                menu.AppendMenu(ui::MF_STRING, item.id, bar ? item.bar : item.context);
        }
    };
    fill(insertMenu_, false);
    contextMenu_.CreatePopupMenu();
    contextMenu_.AppendMenu(ui::MF_STRING, kCutCmd, "Cut");
    contextMenu_.AppendMenu(ui::MF_STRING, kCopyCmd, "Copy");
    contextMenu_.AppendMenu(ui::MF_STRING, kPasteCmd, "Paste");
    contextMenu_.AppendMenu(ui::MF_SEPARATOR);
    contextMenu_.AppendMenu(ui::MF_STRING, kAttributesCmd, "Attributes");
    contextMenu_.AppendMenu(ui::MF_POPUP, insertMenu_, "Insert");
    contextMenu_.AppendMenu(ui::MF_SEPARATOR);
    contextMenu_.AppendMenu(ui::MF_STRING, kRenameCmd, "Rename");
    contextMenu_.AppendMenu(ui::MF_STRING, kDeleteCmd, "Delete");

    ui::CMenu file;
    file.CreatePopupMenu();
    file.AppendMenu(ui::MF_STRING, kLoadCmd, "&Load Scene");
    file.AppendMenu(ui::MF_STRING, kSaveCmd, "&Save Scene");
    file.AppendMenu(ui::MF_STRING, kAviCmd, "Create AVI File");
    ui::CMenu insert;
    fill(insert, true);
    ui::CMenu edit;
    edit.CreatePopupMenu();
    edit.AppendMenu(ui::MF_STRING, kCutCmd, "Cu&t");
    edit.AppendMenu(ui::MF_STRING, kCopyCmd, "&Copy");
    edit.AppendMenu(ui::MF_STRING, kPasteCmd, "&Paste");
    edit.AppendMenu(ui::MF_SEPARATOR);
    edit.AppendMenu(ui::MF_STRING, kAttributesCmd, "&Object Attributes");
    edit.AppendMenu(ui::MF_POPUP, insert, "&Insert Object");
    edit.AppendMenu(ui::MF_SEPARATOR);
    edit.AppendMenu(ui::MF_STRING, kRenameCmd, "&Rename");
    edit.AppendMenu(ui::MF_STRING, kDeleteCmd, "&Delete Object");
    edit.AppendMenu(ui::MF_SEPARATOR);
    edit.AppendMenu(ui::MF_STRING, kSelectCameraCmd, "&Select Camera in Tree");
    ui::CMenu properties;
    properties.CreatePopupMenu();
    properties.AppendMenu(ui::MF_STRING, kGeneralCmd, "&General Properties");
    ui::CMenu bar;
    bar.AppendMenu(ui::MF_POPUP, file, "&File");
    bar.AppendMenu(ui::MF_POPUP, edit, "&Edit");
    bar.AppendMenu(ui::MF_POPUP, properties, "&Properties");
    SetMenu(bar);
}

// Sends the same message as a menu choice. With the id in the low word and nothing in the high
// word, the notification code reads as BN_CLICKED, which is 0 and the code the commands are
// registered under. SendMessage returns after the handler has finished.
void CD3DPlotDialog::RunCommand(int id) { SendMessage(ui::WM_COMMAND, static_cast<ui::WPARAM>(id), 0); }

// ---- Start-up and closing ----

bool CD3DPlotDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetIcon(kWindowIcon);
    // The lock buttons belong to manipulation, which is off until the user ticks its box.
    ShowLockButtons(false);
    // Image n is the n-th bitmap: a normal and a selected picture per class
    // of object, in the order the tree's image pairs follow.
    if (treeImages_.IsCreated()) treeImages_.DeleteImageList();
    treeImages_.Create(16, 16, ui::ILC_MASK | ui::ILC_COLOR, 8, 4);
    // Two images per class of object, the normal one first, with white masked out. The position in
    // this list is the image number, so the camera's pair is images 4 and 5, and an entry put in
    // the middle would shift the pictures after it.
    for (int bitmap : {ui::IDB_FRAME, ui::IDB_FRAME_SELECTED, ui::IDB_LIGHT, ui::IDB_LIGHT_SELECTED, ui::IDB_CAMERA,
                       ui::IDB_CAMERA_SELECTED, ui::IDB_GEOMETRY_FILE, ui::IDB_GEOMETRY_FILE_SELECTED, ui::IDB_CUBE,
                       ui::IDB_CUBE_SELECTED, ui::IDB_CYLINDER, ui::IDB_CYLINDER_SELECTED, ui::IDB_CONE,
                       ui::IDB_CONE_SELECTED, ui::IDB_SQUARE, ui::IDB_SQUARE_SELECTED, ui::IDB_CIRCLE,
                       ui::IDB_CIRCLE_SELECTED, ui::IDB_SPHERE, ui::IDB_SPHERE_SELECTED, ui::IDB_TORUS,
                       ui::IDB_TORUS_SELECTED, ui::IDB_SPIRAL, ui::IDB_SPIRAL_SELECTED, ui::IDB_LINE,
                       ui::IDB_LINE_SELECTED, ui::IDB_VECTOR_ARROW, ui::IDB_VECTOR_ARROW_SELECTED})
        treeImages_.Add(bitmap, ui::RGB(255, 255, 255));
    tree_.SetImageList(&treeImages_, ui::TVSIL_NORMAL);
    // The tab indexes are the values of mainTab that ShowRows and ApplyToObject test: 0 position,
    // 1 orientation, 2 object properties.
    if (auto* tab = Control<ui::CTabCtrl>(kMainTabId)) {
        tab->InsertItem(0, "Position");
        tab->InsertItem(1, "Orientation");
        tab->InsertItem(2, "Object Properties");
        tab->SetCurSel(mainTab);
    }
    if (auto* tab = Control<ui::CTabCtrl>(kAxisTabId)) {
        tab->InsertItem(0, "Z-Axis (direction)");
        tab->InsertItem(1, "Y-Axis (up)");
        tab->SetCurSel(axisIndex);
    }
    for (const auto& row : kRowIds) {
        if (auto* spin = Control<ui::CSpinButtonCtrl>(row[5])) {
            spin->SetBuddy(GetDlgItem(row[4]));
            spin->SetRange(9, 11);
            spin->SetPos(kSpinRest);
        }
    }
    RebuildTree();
    // The stored top-left corner; the window keeps its size.
    const ui::Rect before = GetWindowRect();
    RestoreDialogPlacement(*this, kPlacement);
    const ui::Rect after = GetWindowRect();
    MoveWindow({after.left, after.top, after.left + before.Width(), after.top + before.Height()});
    // Set after the tree has been built. Until then RefreshFromSelection neither stores a
    // selection in the model nor draws a selection box, so selection changes during start-up can't
    // overwrite the remembered object read on the next line.
    initialised_ = 1;
    void* remembered = model_ ? model_->GetD3DDialogSelection() : nullptr;
    if (remembered)
        tree_.SelectObject(static_cast<const D3DBasicObject*>(remembered));
    else
        tree_.SelectByName("Scenery");
    // With nothing selected, no selection change has filled the panel. The defaults are shown
    // here, and the rows that need an object are hidden.
    if (!tree_.GetSelectedItem()) {
        UpdateData(false);
        ShowRows();
    }
    return true;
}

// Commits the panel first, so that a value typed just before Close isn't lost. The selection box
// is taken off the scene because it is an aid of this window.
void CD3DPlotDialog::OnOK()
{
    ApplyToObject();
    if (plot_) plot_->GetScene().ClearSelection();
    EndDialog(ui::IDOK);
}

void CD3DPlotDialog::OnCancel()
{
    // The close box and Escape: hidden without applying the panel.
    if (plot_) plot_->GetScene().ClearSelection();
    EndDialog(ui::IDCANCEL);
}

void CD3DPlotDialog::OnDestroy()
{
    // The placement has to be read while the window still exists.
    StoreDialogPlacement(*this, kPlacement);
    if (plot_) plot_->GetScene().ClearSelection();
    tree_.DeleteAllItems();
    treeImages_.DeleteImageList();
    selected_ = nullptr;
    ui::CDialog::OnDestroy();
}

// Fills the tree from the scene's root. It does nothing without a plot or when the lock is
// refused, which leaves the tree as it was. EnsureRoot comes first so that there is a root to
// start from.
void CD3DPlotDialog::RebuildTree()
{
    HeldLock lock(model_ ? model_->LockIfIdle() : LockSimulation());
    if (!lock || !plot_) return;
    D3DScene& scene = plot_->GetScene();
    scene.EnsureRoot();
    tree_.Rebuild(scene.GetRoot());
}

// ---- The panel's exchange ----

void CD3DPlotDialog::DoDataExchange(ui::CDataExchange* dx)
{
    // Serves both directions: UpdateData(true) reads the controls into the members and
    // UpdateData(false) shows the members. The two tab positions aren't exchanged here; mainTab is
    // read in RefreshFromSelection and axisIndex in FillOrientation, so an apply still sees the
    // page that was filled.
    for (int r = 0; r < 7; ++r) rows[r].Exchange(dx);
    ui::DDX_Radio(dx, kOrientationTypeIds[0], orientationType);
    ui::DDX_Text(dx, kMatrixId, matrixName);
    ui::DDX_Text(dx, kDescriptionId, description);
    ui::DDX_Check(dx, kShowFrameId, showFrame);
    ui::DDX_Check(dx, kManipulateId, manipulate);
    for (int i = 0; i < 6; ++i) ui::DDX_Check(dx, kFirstLockId + i, locks[i]);
}

// Shows or hides a whole row. In a shown row, mode 0 enables the name edit and its chooser button,
// and mode 1 enables the value edit and its spin button.
void CD3DPlotDialog::ShowRow(int row, bool show)
{
    for (int i = 0; i < 7; ++i) ShowDlgItem(kRowIds[row][i], show);
    if (!show) return;
    const bool variable = rows[row].mode == 0;
    EnableDlgItem(kRowIds[row][3], variable);
    EnableDlgItem(kRowIds[row][6], variable);
    EnableDlgItem(kRowIds[row][4], !variable);
    EnableDlgItem(kRowIds[row][5], !variable);
}

// Chooses the visible controls from the main tab, the orientation type and what the object allows.
// On the orientation tab, type 0 shows rows 3 to 5 with the axis tab, type 3 shows rows 3 to 6,
// and type 4 hides the rows in favour of the matrix name. Callers run it after UpdateData(false),
// so that enabling follows the modes just shown.
void CD3DPlotDialog::ShowRows()
{
    D3DBasicObject* o = selected_;
    const bool move = o && o->CanMove();
    const bool turn = o && o->CanRotate();
    const bool position = mainTab == 0, orientation = mainTab == 1, properties = mainTab == 2;
    for (int r = 0; r < 3; ++r) ShowRow(r, position && move);
    for (int r = 3; r < 6; ++r) ShowRow(r, orientation && turn && orientationType != 4);
    ShowRow(6, orientation && turn && orientationType == 3);
    ShowDlgItem(kOrientationGroupId, orientation && turn);
    for (int id : kOrientationTypeIds) ShowDlgItem(id, orientation && turn);
    ShowDlgItem(kAxisTabId, orientation && turn && orientationType == 0);
    ShowDlgItem(kChooseMatrixId, orientation && o && orientationType == 4);
    ShowDlgItem(kMatrixId, orientation && o && orientationType == 4);
    ShowDlgItem(kDescriptionId, properties);
    ShowDlgItem(kSetPropertiesId, properties);
}

void CD3DPlotDialog::ShowLockButtons(bool show)
{
    for (int i = 0; i < 6; ++i) ShowDlgItem(kFirstLockId + i, show);
    ShowDlgItem(kPosLockLabelId, show);
    ShowDlgItem(kOriLockLabelId, show);
}

// For an object that can't move, the rows keep their earlier contents. ShowRows hides them and
// ApplyPosition skips them.
void CD3DPlotDialog::FillPosition(D3DBasicObject& o)
{
    if (!o.CanMove()) return;
    for (int i = 0; i < 3; ++i) rows[i].Fill(o.position[i]);
}

// Loads the orientation type and the vector belonging to it into rows 3 to 5. This is also where
// axisIndex takes over the axis tab's new position. An apply that runs before it therefore still
// writes to the axis the rows were filled from.
void CD3DPlotDialog::FillOrientation(D3DBasicObject& o)
{
    if (auto* tab = Control<ui::CTabCtrl>(kAxisTabId)) axisIndex = tab->GetCurSel() == 1 ? 1 : 0;
    D3DOrientation& orientation = o.orientation;
    orientationType = orientation.GetOrientationType();
    if (o.CanRotate()) {
        D3DVector* source = nullptr;
        switch (orientationType) {
        case D3DOrientation::DirectX: source = axisIndex == 0 ? &orientation.Direction() : &orientation.Up(); break;
        case D3DOrientation::Bryant:
        case D3DOrientation::Euler: source = &orientation.Angles(); break;
        case D3DOrientation::EulerParameters:
            source = &orientation.EulerVector();
            rows[6].Fill(orientation.EulerFourth());
            break;
        default: break;
        }
        if (source)
            for (int i = 0; i < 3; ++i) rows[3 + i].Fill((*source)[i]);
    }
    if (orientationType == D3DOrientation::RotationMatrix) {
        if (auto* v = dynamic_cast<const D3DVariable*>(&orientation.Direction().X())) {
            const std::string& name = v->GetName();
            // The matrix name is recovered from the element bound to the direction's X: "R[1,3]"
            // gives "R". A name without a bracket, or with one at its very start, is kept whole.
            const std::size_t bracket = name.find('[');
            matrixName = bracket == std::string::npos || bracket == 0 ? name : name.substr(0, bracket);
        }
    }
}

std::unique_ptr<D3DValue> CD3DPlotDialog::MakeValue(int row) const { return rows[row].Make(plots_); }

// Replaces the three position values with new ones made from rows 0 to 2. The caller holds the
// lock, and afterwards calls ApplyValues and rebuilds the bindings.
void CD3DPlotDialog::ApplyPosition(D3DBasicObject& o)
{
    if (!o.CanMove()) return;
    o.position.SetX(MakeValue(0));
    o.position.SetY(MakeValue(1));
    o.position.SetZ(MakeValue(2));
}

// The counterpart of FillOrientation: writes rows 3 to 5 into the vector that the orientation type
// uses. It relies on orientationType and axisIndex still describing what the rows show.
void CD3DPlotDialog::ApplyOrientation(D3DBasicObject& o)
{
    if (!o.CanRotate()) return;
    D3DOrientation& orientation = o.orientation;
    auto setRows = [this](D3DVector& v) {
        v.SetX(MakeValue(3));
        v.SetY(MakeValue(4));
        v.SetZ(MakeValue(5));
    };
    switch (orientationType) {
    case D3DOrientation::DirectX: setRows(axisIndex == 0 ? orientation.Direction() : orientation.Up()); break;
    case D3DOrientation::Bryant:
    case D3DOrientation::Euler: setRows(orientation.Angles()); break;
    case D3DOrientation::EulerParameters: {
        setRows(orientation.EulerVector());
        orientation.SetEulerFourth(MakeValue(6));
        break;
    }
    case D3DOrientation::RotationMatrix: {
        // Without a matrix name the orientation is kept: the same three
        // constants for direction and up would make it degenerate.
        if (matrixName.empty()) break;
        for (int r = 3; r < 6; ++r) rows[r].mode = 0;
        // Makes one variable for a matrix element: the format "%s[1,3]" with the matrix R gives
        // "R[1,3]". Without a plot manager the variable is made with no data list.
        auto element = [this](const char* format) {
            char text[512];
            std::snprintf(text, sizeof text, format, matrixName.c_str());
            return std::make_unique<D3DVariable>(plots_ ? &plots_->GetVariableDataList() : nullptr, text);
        };
        // The samples are taken before the values are handed over, so the vector starts with
        // recorded data. After the moves x, y and z are empty.
        auto bind = [&](D3DVector& v, const char* fx, const char* fy, const char* fz) {
            std::unique_ptr<D3DValue> x = element(fx), y = element(fy), z = element(fz);
            x->TakeLastSample();
            y->TakeLastSample();
            z->TakeLastSample();
            v.SetX(std::move(x));
            v.SetY(std::move(y));
            v.SetZ(std::move(z));
        };
        // The direction is the matrix's third column and the up vector its second. The first
        // column isn't bound, because in a rotation matrix the other two determine it.
        bind(orientation.Direction(), "%s[1,3]", "%s[2,3]", "%s[3,3]");
        bind(orientation.Up(), "%s[1,2]", "%s[2,2]", "%s[3,2]");
        break;
    }
    default: break;
    }
}

// ---- Selection ----

void CD3DPlotDialog::OnSelectionChanged() { ApplyThenRefresh(false); }

// The order matters. ApplyToObject still sees the old selected_ and mainTab, so the values go to
// the object they were typed for; RefreshFromSelection then moves on to the tree's current object.
// The other way round, the refill would wipe out what was typed.
void CD3DPlotDialog::ApplyThenRefresh(bool withLocks)
{
    ApplyToObject();
    RefreshFromSelection(withLocks);
}

// Moves selected_ and mainTab on to what the tree and tab show now, and fills the panel from that
// object. With withLocks false it also ends manipulation and hides the lock buttons, so callers
// that must keep manipulation going pass true.
void CD3DPlotDialog::RefreshFromSelection(bool withLocks)
{
    {
        HeldLock lock(LockSimulation());
        if (!lock) return;
        D3DBasicObject* now = tree_.GetSelectedObject();
        bool redraw = false;
        // Another object has been selected: the box around the old one is removed, and the view
        // has to be drawn again even if nothing is selected now.
        if (now != selected_ && plot_) {
            plot_->GetScene().ClearSelection();
            redraw = true;
        }
        selected_ = now;
        if (auto* tab = Control<ui::CTabCtrl>(kMainTabId)) mainTab = tab->GetCurSel();
        if (initialised_ && model_) model_->SetD3DDialogSelection(selected_);
        // Nothing is selected: the view is brought up to date, but the panel's controls are left
        // as they are.
        if (!selected_) {
            if (redraw) Redraw();
            return;
        }
        FillPosition(*selected_);
        FillOrientation(*selected_);
        description.clear();
        // The description is put together when its tab is open; on the other tabs it stays empty.
        if (mainTab == 2) selected_->AppendDescription(description);
        showFrame = selected_->IsReferenceFrameShown() ? 1 : 0;
        for (int i = 0; i < 3; ++i) {
            locks[i] = selected_->positionLocks[i];
            locks[3 + i] = selected_->orientationLocks[i];
        }
        // Selecting a camera in the tree also makes it the camera the scene is viewed through. If
        // it already is, as after NextCamera, nothing is rebuilt.
        if (selected_->GetKind() == D3DBasicObject::kCamera && plot_) {
            auto* camera = static_cast<D3DCamera*>(selected_);
            if (camera != plot_->GetScene().GetCurrentCamera()) {
                plot_->GetScene().SetCamera(camera);
                plot_->RebuildBindings();
                redraw = true;
            }
        }
        if (initialised_) selected_->ShowSelectionBox(1);
        if (redraw) Redraw();
    }
    if (withLocks) {
        for (int i = 0; i < 6; ++i)
            if (CWnd* button = GetDlgItem(kFirstLockId + i))
                button->SetIcon(kLockIcons + 2 * (i % 3) + (locks[i] ? 0 : 1));
    } else {
        manipulate = 0;
        ShowLockButtons(false);
    }
    UpdateData(false);
    ShowRows();
}

// Writes the panel into selected_, which may no longer be the tree's selection. Nothing is written
// when the controls can't be read, when there is no object or when the lock is refused. A refresh
// that follows then shows the object's own values again in place of the typed ones.
void CD3DPlotDialog::ApplyToObject()
{
    if (!UpdateData(true) || !selected_) return;
    HeldLock lock(model_ ? model_->LockIfIdle() : LockSimulation());
    if (!lock) return;
    // mainTab names the page that was last filled, so the values of that page alone are written.
    // On the properties tab only the locks are taken over.
    if (mainTab == 0) ApplyPosition(*selected_);
    if (mainTab == 1) ApplyOrientation(*selected_);
    for (int i = 0; i < 3; ++i) {
        selected_->positionLocks[i] = locks[i];
        selected_->orientationLocks[i] = locks[3 + i];
    }
    selected_->ApplyValues(1);
    // The apply has replaced value objects, so the plot's bindings are rebuilt before the scene is
    // drawn with them.
    if (plot_) plot_->RebuildBindings();
    Redraw();
}

void CD3DPlotDialog::Redraw()
{
    if (plot_) plot_->Redraw();
}

// ---- Panel actions ----

void CD3DPlotDialog::ChangeOrientationType(int type)
{
    // Doesn't read the panel first, unlike the other handlers. The rows still hold numbers of the
    // previous type, and an ordinary apply would write, say, a direction vector into the angles.
    // The object changes its type instead, and the rows are filled from the result.
    HeldLock lock(LockSimulation());
    if (!lock || !selected_) return;
    selected_->orientation.SetOrientationType(type);
    FillOrientation(*selected_);
    selected_->ApplyValues(1);
    if (plot_) plot_->RebuildBindings();
    UpdateData(false);
    ShowRows();
    Redraw();
}

// Lets the user pick a variable for one row. A single element goes into that row. A vector fills
// the three rows the row belongs to: choosing "p" for row 1 gives "p[1]", "p[2]" and "p[3]" in
// rows 0 to 2.
void CD3DPlotDialog::ChooseForRow(int row)
{
    UpdateData(true);
    std::string chosen;
    int r = 0, c = 0;
    if (!model_ || !ChooseD3DVariable(*model_, rows[row].name, chosen, r, c)) return;
    // The chooser reports 0 or less in the rows or columns for a single element.
    const bool scalar = r <= 0 || c <= 0;
    // The fourth Euler parameter stands in a row of its own, so there is no group of three to
    // spread a vector over.
    if (row == 6 && !scalar) {
        platform::MessageBox("Cannot select matrix or vector for Euler Parameter variable", ui::AppTitle().c_str(),
                             platform::MB_OK);
        return;
    }
    if (scalar) {
        rows[row].name = chosen;
        // The members have to be shown before ApplyToObject runs, because it starts by reading the
        // controls back and would otherwise put the old name over the chosen one.
        UpdateData(false);
        ShowRows();
        ApplyToObject();
        return;
    }
    if (r != 3 && c != 1) {
        platform::MessageBox("Cannot select matrix or vector of incorrect size", ui::AppTitle().c_str(), platform::MB_OK);
        return;
    }
    const int first = row < 3 ? 0 : 3;
    for (int i = 0; i < 3; ++i) {
        // The sibling rows may have been set to a plain value, so they are switched to variables
        // before they get their names.
        rows[first + i].mode = 0;
        rows[first + i].name = chosen + "[" + std::to_string(i + 1) + "]";
    }
    UpdateData(false);
    ShowRows();
    ApplyToObject();
    RefreshFromSelection(false);
}

// Binds the orientation to a square matrix, and on request binds the position to a 4x4 matrix's
// last column as well. The matrix name reaches the object through ApplyToObject, which picks it up
// in ApplyOrientation.
void CD3DPlotDialog::ChooseMatrix()
{
    UpdateData(true);
    std::string chosen;
    int r = 0, c = 0;
    if (!model_ || !ChooseD3DVariable(*model_, matrixName, chosen, r, c)) return;
    // A single element, reported with 0 or less, fails this test too.
    if ((r != 3 && r != 4) || c != r) {
        platform::MessageBox("Must select a [3x3] or [4x4] matrix for Rotation Matrix", ui::AppTitle().c_str(),
                             platform::MB_OK);
        return;
    }
    matrixName = chosen;
    if (r == 4 && platform::MessageBox("Do you wish to use the position information from the matrix too?", "Question",
                                       platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES) {
        // The translation stands in the fourth column: with the matrix "H" the position rows
        // become "H[1,4]", "H[2,4]" and "H[3,4]".
        const char* elements[3] = {"[1,4]", "[2,4]", "[3,4]"};
        for (int i = 0; i < 3; ++i) {
            rows[i].mode = 0;
            rows[i].name = chosen + elements[i];
        }
        UpdateData(false);
        ShowRows();
        // The position is applied here by hand. The matrix button belongs to the orientation tab,
        // and there ApplyToObject would pass over the position rows.
        if (selected_) {
            HeldLock lock(model_->LockIfIdle());
            if (lock) {
                ApplyPosition(*selected_);
                selected_->ApplyValues(1);
                if (plot_) plot_->RebuildBindings();
            }
        }
    }
    UpdateData(false);
    ShowRows();
    ApplyToObject();
    RefreshFromSelection(false);
}

// Steps a row's value up or down. The sign of the delta is turned into a position beside the
// resting 10: -1 gives 9, 1 gives 11 and 0 stays at 10. The spin button is then put back to rest,
// so it doesn't stop at an end of its range.
void CD3DPlotDialog::OnSpin(int row, int delta)
{
    UpdateData(true);
    int direction = delta < 0 ? 9 : delta > 0 ? 11 : kSpinRest;
    SpinStepFloat(&rows[row].value, &direction, GetDlgItem(kRowIds[row][5]), -FLT_MAX, FLT_MAX, 0.01f, 1.0f);
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kRowIds[row][5])) spin->SetPos(kSpinRest);
    UpdateData(false);
    ShowRows();
    // Applied without a refresh, which leaves the lock buttons and manipulation as they are.
    ApplyToObject();
}

void CD3DPlotDialog::OnShowFrame()
{
    UpdateData(true);
    // The box has just been read into showFrame. The refresh below reads it back from the object,
    // so the box ends up showing the object's actual state.
    if (selected_) {
        if (showFrame)
            selected_->ShowReferenceFrame();
        else
            selected_->HideReferenceFrame(ctrl_);
    }
    ApplyToObject();
    RefreshFromSelection(true);
}

void CD3DPlotDialog::OnManipulate()
{
    UpdateData(true);
    ShowLockButtons(manipulate != 0);
    // Must pass true: with false the refresh would clear the box that has just been ticked.
    RefreshFromSelection(true);
}

// Brings the rows up to date after the object was moved or turned in the view. It goes from object
// to panel only, and does nothing while manipulation is off.
void CD3DPlotDialog::RefreshPlacement()
{
    if (!manipulate || !selected_) return;
    FillPosition(*selected_);
    FillOrientation(*selected_);
    UpdateData(false);
    ShowRows();
}

// Moves or turns the selected object with the arrow keys while manipulation is on. The result is
// true when an arrow key met a selected object, and WindowProc reports such a key as used.
bool CD3DPlotDialog::OnKeyDown(int key, int repeat)
{
    // Ctrl and Alt are noted before the test for manipulation, so their state is known when it is
    // switched on. OnShowFrame uses the Ctrl state as well.
    if (key == ui::VK_CONTROL) ctrl_ = 1;
    if (key == ui::VK_MENU) alt_ = 1;
    int dx = 0, dy = 0;
    switch (key) {
    case ui::VK_LEFT: dx = -1; break;
    case ui::VK_RIGHT: dx = 1; break;
    case ui::VK_UP: dy = -1; break;
    case ui::VK_DOWN: dy = 1; break;
    default: break;
    }
    if (!manipulate || !plot_) return false;
    // Keystrokes that Windows has merged into one message are carried out one by one: a repeat
    // count of 3 gives three steps.
    for (int i = 0; i < repeat; ++i) plot_->GetScene().ManipulateObject(selected_, dx, dy, ctrl_, alt_);
    RefreshPlacement();
    Redraw();
    return (dx || dy) && selected_;
}

void CD3DPlotDialog::OnKeyUp(int key)
{
    if (key == ui::VK_CONTROL) ctrl_ = 0;
    if (key == ui::VK_MENU) alt_ = 0;
}

ui::LRESULT CD3DPlotDialog::WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    const int key = static_cast<int>(wParam);
    if (message == ui::WM_KEYDOWN) {
        // The low 16 bits of lParam hold the repeat count of a WM_KEYDOWN message.
        const bool used = OnKeyDown(key, static_cast<int>(lParam & 0xFFFF));
        ui::CDialog::WindowProc(message, wParam, lParam);
        return used ? 1 : 0;
    }
    if (message == ui::WM_KEYUP) OnKeyUp(key);
    return ui::CDialog::WindowProc(message, wParam, lParam);
}

// Does the same as the arrow keys, but the caller supplies the movement and the two modifiers in
// place of the key states kept here.
void CD3DPlotDialog::ManipulateSelectedObject(int dx, int dy, int mode, int rotate)
{
    if (!manipulate || !plot_) return;
    plot_->GetScene().ManipulateObject(selected_, dx, dy, mode, rotate);
    RefreshPlacement();
    Redraw();
}

// Selects the object under a point of the 3D view. Where nothing is hit, the tree keeps its
// selection and the panel is merely refreshed. A hidden window ignores the call.
void CD3DPlotDialog::SelectObjectAt(int x, int y)
{
    if (!HasWindow() || !IsWindowVisible() || !plot_) return;
    // Remembered because selecting in the tree can run OnSelectionChanged, whose refresh switches
    // manipulation off. It is switched on again below, so the user can go on to manipulate the
    // object just picked.
    const int wasOn = manipulate;
    if (D3DBasicObject* object = plot_->GetScene().Pick(x, y)) {
        tree_.SelectObject(object);
        if (wasOn) {
            manipulate = 1;
            UpdateData(false);
            ShowLockButtons(true);
        }
    }
    RefreshFromSelection(manipulate != 0);
    Redraw();
}

void CD3DPlotDialog::OnRightButtonDown(ui::Point point)
{
    const ui::Rect r = tree_.GetWindowRect();
    // A press outside the tree opens no menu; the right and bottom edges already count as outside.
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) return;
    const ui::Rect me = GetWindowRect();
    contextMenu_.TrackPopupMenu(ui::TPM_LEFTALIGN | ui::TPM_RIGHTBUTTON, point.x + me.left, point.y + me.top, this);
}

// ---- The object's property sheet ----

void CD3DPlotDialog::ShowObjectProperties()
{
    // Opens the property sheet for the selected object and holds the idle lock for as long as the
    // sheet is open. The pages apply their changes live, so part of the work that follows is
    // needed after Cancel too.
    if (!selected_ || !model_) return;
    bool ok = false;
    {
        HeldLock lock(model_->LockIfIdle());
        if (!lock) return;
        // Kept in a local variable so that the steps after the modal sheet deal with the object it
        // was opened for.
        D3DBasicObject* object = selected_;
        {
            CD3DObjectPropertySheet sheet("Visual Object Properties", this);
            sheet.AddPagesForObject(object, plot_, model_);
            // An object without pages (the root frame) has nothing to edit.
            if (sheet.GetPageCount() > 0 && sheet.DoModal() == ui::IDOK) {
                object->ApplyValues(1);
                object->CreateVisual();
                ok = true;
            }
        }
        // Done whatever the sheet returned. It comes after the inner block, so the sheet is gone
        // before the tree item is put in again.
        const int kind = object->GetKind();
        if (kind == D3DBasicObject::kXFile || kind == D3DBasicObject::kXFileChild) tree_.ReinsertSelected();
    }
    if (ok) {
        // Forgetting the object makes RefreshFromSelection treat it as newly selected, which
        // forces a redraw and a new selection box around the changed shape. This runs after the
        // lock has been released.
        selected_ = nullptr;
        if (plot_) plot_->GetScene().ClearSelection();
        RefreshFromSelection(true);
    }
}

// ---- Edit commands ----

void CD3DPlotDialog::Insert(int command)
{
    // Makes an object of the chosen kind under the selected reference frame and then opens its
    // property sheet. A refused lock, a parent of another kind or a cancelled file dialog ends the
    // command before an object is made.
    if (!model_ || !plot_) return;
    {
        HeldLock lock(model_->LockIfIdle());
        if (!lock || !selected_) return;
        if (selected_->GetKind() != D3DBasicObject::kFrame) {
            platform::MessageBox("Can only insert objects in reference frames", "Warning",
                                 platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
        D3DScene* scene = &plot_->GetScene();
        D3DBasicObject* parent = selected_;
        D3DBasicObject* made = nullptr;
        // The five light commands make the same class and differ in the type number: 0 ambient, 1
        // point, 2 spot, 3 directional, 4 parallel point.
        auto light = [&](int type) {
            auto* l = new D3DLight(scene, parent);
            l->SetType(type);
            return l;
        };
        switch (command) {
        case kInsertFrameCmd: made = new D3DFrame(scene, parent); break;
        case kInsertLineCmd: made = new D3DLine(scene, parent); break;
        case kInsertCubeCmd: made = new D3DCube(scene, parent); break;
        case kInsertSphereCmd: made = new D3DSphere(scene, parent); break;
        case kInsertCylinderCmd: made = new D3DCilinder(scene, parent); break;
        case kInsertConeCmd: made = new D3DCone(scene, parent); break;
        case kInsertTorusCmd: made = new D3DTorus(scene, parent); break;
        case kInsertSpiralCmd: made = new D3DSpiral(scene, parent); break;
        case kInsertSquareCmd: made = new D3DSquare(scene, parent); break;
        case kInsertCircleCmd: made = new D3DCircle(scene, parent); break;
        case kInsertCameraCmd: made = new D3DCamera(scene, parent); break;
        case kInsertVectorCmd: made = new D3DVectorArrow(scene, parent); break;
        case kInsertAmbientCmd: made = light(0); break;
        case kInsertPointCmd: made = light(1); break;
        case kInsertSpotCmd: made = light(2); break;
        case kInsertDirectionalCmd: made = light(3); break;
        case kInsertParallelPointCmd: made = light(4); break;
        case kInsertFileCmd: {
            const std::string installed = D3DInstallFolder("xfiles");
            const std::string experiment = D3DExperimentFolder(model_);
            ui::CFileDialog dialog(true, "*.x", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kGeometryFilter);
            // The dialog opens in the installation's folder if that exists, and otherwise in the
            // experiment's folder.
            dialog.Request().initialFolder = D3DInitialFolder({}, {installed, experiment});
            if (dialog.DoModal() != ui::IDOK) return;
            // The stored name is relative to the first folder that begins the path, the
            // experiment's being tried first. A file parts/arm.x below the experiment folder is
            // stored as "parts/arm.x".
            const std::string name = D3DStripFolder(dialog.GetPathName(), {experiment, installed});
            made = new D3DXFile(scene, parent, name);
            break;
        }
        default: return;
        }
        // The visual is made before the object enters the tree, and the bindings are rebuilt once
        // it is in the scene, ahead of the redraw.
        made->CreateVisual();
        tree_.InsertUnderSelection(made);
        plot_->RebuildBindings();
        Redraw();
    }
    ApplyToObject();
    RefreshFromSelection(false);
    // Stands outside the block above because the sheet takes an idle lock of its own.
    ShowObjectProperties();
}

void CD3DPlotDialog::Delete()
{
    if (!selected_ || !model_) return;
    {
        HeldLock lock(model_->LockIfIdle());
        if (!lock) return;
        tree_.DeleteSelected();
        if (plot_) plot_->RebuildBindings();
        Redraw();
    }
    ApplyToObject();
    RefreshFromSelection(false);
}

void CD3DPlotDialog::Rename(const std::string* text)
{
    // A null text means that the label edit was cancelled, so the name stays.
    if (!text || !model_) return;
    HeldLock lock(model_->LockIfIdle());
    if (!lock || !selected_) return;
    selected_->SetName(*text);
    tree_.RefreshSelectedText();
}

void CD3DPlotDialog::Copy()
{
    if (!model_) return;
    HeldLock lock(model_->LockIfIdle());
    // A child of a geometry file can't be copied by itself; the clipboard then keeps its earlier
    // text.
    if (!lock || !selected_ || selected_->GetKind() == D3DBasicObject::kXFileChild) return;
    // The block goes through memory rather than a temporary file.
    std::ostringstream text;
    SceneryWriter out(text, 6, 3.3);
    // The clipboard text is replaced only after a complete write, so a failed copy leaves the
    // previous one available for pasting.
    if (!selected_->WriteScenery(out) || !out.Good()) return;
    clipboard_ = text.str();
}

std::function<bool(const std::string&)> CD3DPlotDialog::ModelKnows() const
{
    Model* model = model_;
    // Captures the model pointer and not the window, so the function may outlive the window but
    // not the model. Without a model it reports each name as unknown.
    return [model](const std::string& name) { return model && model->FindStorage(name) != nullptr; };
}

void CD3DPlotDialog::ReadChildFrom(std::istream& in)
{
    // Expects a selected object and a lock held by the caller, as Paste provides. The 3.3 is the
    // number that Copy gave its writer.
    SceneryReader reader(in, 3.3);
    // Text copied before the model changed may bind names it no longer has.
    reader.knows = ModelKnows();
    InsertReadChild(selected_->ReadChild(reader));
    // Reported separately from the insertion: what could be read is put in the tree first, and a
    // refusal is then logged.
    if (!reader.Refused().empty())
        PostLogError(("Error reading the pasted objects at " + reader.Refused()).c_str());
}

// The common end of pasting and loading. Null means that nothing was read and changes nothing.
// Both callers still hold the idle lock here, and the refresh takes the simulation lock on top of
// it.
void CD3DPlotDialog::InsertReadChild(D3DBasicObject* child)
{
    if (!child) return;
    tree_.InsertUnderSelection(child);
    if (plot_) plot_->RebuildBindings();
    RefreshFromSelection(false);
}

void CD3DPlotDialog::Paste()
{
    if (!model_) return;
    HeldLock lock(model_->LockIfIdle());
    if (!lock || !selected_) return;
    if (selected_->GetKind() == D3DBasicObject::kXFileChild) {
        platform::MessageBox("Cannot Paste Objects in X-file Childs", ui::AppTitle().c_str(), platform::MB_OK);
        return;
    }
    std::istringstream in(clipboard_);
    ReadChildFrom(in);
}

void CD3DPlotDialog::LoadScene()
{
    if (!model_) return;
    HeldLock lock(model_->LockIfIdle());
    if (!lock || !selected_) return;
    ui::CFileDialog dialog(true, "*.scn", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kSceneryFilter);
    if (dialog.DoModal() != ui::IDOK) return;
    std::ifstream in(dialog.GetPathName(), std::ios::binary);
    // A file that can't be opened is left without a message; an error in its contents is logged
    // below.
    if (!in) return;
    // A file that is not a whole block adds nothing and says where it fails.
    std::string refusal;
    D3DBasicObject* child = selected_->ReadFileChild(in, refusal, ModelKnows());
    if (!child) {
        const std::string text = "Error reading the scenery file \"" + dialog.GetPathName() + "\" at " + refusal;
        PostLogError(text.c_str());
        return;
    }
    InsertReadChild(child);
}

void CD3DPlotDialog::SaveScene()
{
    if (!model_) return;
    HeldLock lock(model_->LockIfIdle());
    if (!lock || !selected_) return;
    ui::CFileDialog dialog(false, "*.scn", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kSceneryFilter);
    if (dialog.DoModal() != ui::IDOK) return;
    // Written whole into a temporary file beside the target and put in its
    // place when complete, so a failed write leaves an older file as it was.
    std::ostringstream out;
    SceneryWriter writer(out, 13, 3.3);
    // The whole block is built in memory first. An object that can't be written ends the command
    // here, before the chosen file has been touched.
    if (!selected_->WriteScenery(writer) || !writer.Good()) {
        PostLogError("Error writing file");
        return;
    }
    if (std::string why; !platform::WriteFileAtomically(dialog.GetPathName(), out.str(), why)) {
        PostLogError("Error writing file");
        PostLogError(why.c_str());
    }
}

void CD3DPlotDialog::GeneralProperties()
{
    if (!model_ || !plot_) return;
    HeldLock lock(model_->LockIfIdle());
    if (!lock || !selected_) return;
    CD3DGeneralPropertiesDialog dialog(model_, plot_, this);
    dialog.DoModal();
}

void CD3DPlotDialog::RecordVideo()
{
    if (!model_ || !plot_) return;
    if (!videoRecorder) {
        PostLogError("Recording a video file is not available");
        return;
    }
    // The window is out of the way while the recorder runs and comes back once it returns.
    ShowWindow(false);
    videoRecorder(*model_, *plot_);
    ShowWindow(true);
}

void CD3DPlotDialog::NextCamera()
{
    HeldLock lock(LockSimulation());
    if (!lock || !plot_) return;
    D3DScene& scene = plot_->GetScene();
    scene.NextCamera();
    Redraw();
    // Done after the scene has switched. The refresh that a tree selection brings then finds the
    // camera already current and doesn't set it a second time.
    if (D3DCamera* camera = scene.GetCurrentCamera()) tree_.SelectObject(camera);
}

void CD3DPlotDialog::SelectCameraInTree()
{
    HeldLock lock(LockSimulation());
    if (!lock || !plot_) return;
    if (D3DCamera* camera = plot_->GetScene().GetCurrentCamera())
        tree_.SelectObject(camera);
    else
        platform::MessageBox("No selected camera found", "Korvex Message", platform::MB_OK);
}

// ---- The model's window ----

namespace {

// Takes a model's window out of the map and hands over its ownership, so the caller can destroy it
// without holding the mutex. A null plot matches whatever the window shows; another plot than the
// one shown gives null and leaves the window in place.
std::unique_ptr<CD3DPlotDialog> TakeDialog(const Model& model, const D3DPlot* plot)
{
    std::lock_guard<std::mutex> guard(dialogsMutex);
    auto it = dialogs.find(&model);
    if (it == dialogs.end() || (plot && it->second->GetPlot() != plot)) return nullptr;
    std::unique_ptr<CD3DPlotDialog> dialog = std::move(it->second);
    dialogs.erase(it);
    return dialog;
}

}  // namespace

// Brings the model's window to the front if it is visible and shows this plot. A hidden window, or
// one for another plot, is destroyed and replaced. A null plot thus only closes the old window.
void ShowD3DPlotDialog(Model& model, D3DPlot* plot)
{
    std::unique_ptr<CD3DPlotDialog> old;
    {
        std::lock_guard<std::mutex> guard(dialogsMutex);
        auto it = dialogs.find(&model);
        if (it != dialogs.end()) {
            CD3DPlotDialog* dialog = it->second.get();
            if (dialog->GetPlot() == plot && dialog->HasWindow() && dialog->IsWindowVisible()) {
                dialog->SetFocus();
                return;
            }
            // Ownership moves out of the map here, and the window is destroyed after the guard's
            // block has ended. Code run by that destruction could otherwise come back to the mutex
            // this thread still holds.
            old = std::move(it->second);
            dialogs.erase(it);
        }
    }
    if (old) old->DestroyWindow();
    old.reset();
    if (!plot) return;
    auto dialog = std::make_unique<CD3DPlotDialog>(&model);
    // The plot has to be set before Create, because OnInitDialog builds the tree from it.
    dialog->SetPlot(plot);
    // If the window can't be created, the unique pointer deletes the dialog and nothing is entered
    // in the map.
    if (!dialog->Create()) return;
    std::lock_guard<std::mutex> guard(dialogsMutex);
    dialogs[&model] = std::move(dialog);
}

// With a plot given, closes the window only if it shows that plot; with null it closes whatever
// the model has open.
void CloseD3DPlotDialog(const Model& model, const D3DPlot* plot)
{
    std::unique_ptr<CD3DPlotDialog> dialog = TakeDialog(model, plot);
    if (dialog) dialog->DestroyWindow();
}

// The pointer is borrowed: the map keeps ownership, and the pointer ends with the next call that
// closes or replaces the window. A window that was closed by the user may still be returned,
// hidden.
CD3DPlotDialog* FindD3DPlotDialog(const Model& model)
{
    std::lock_guard<std::mutex> guard(dialogsMutex);
    auto it = dialogs.find(&model);
    return it == dialogs.end() ? nullptr : it->second.get();
}
