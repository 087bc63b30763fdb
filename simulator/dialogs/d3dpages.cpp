// The common part of the 3D object pages and the pages for the geometry of
// shapes, lines, vector arrows and geometry files, render type, scaling and
// duplicates.
#include "simulator/dialogs/d3dpages.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "include/filehelpers.h"
#include "platform/messagebox.h"
#include "platform/simulationlock.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/tabctrl.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/d3dpropertysheet.h"
#include "simulator/model/model.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"

using ui::ControlKind;

namespace {

constexpr int kAnimationBook = 2;
constexpr char kSizeMessage[] = "Cannot select matrix or vector of incorrect size";
constexpr char kGeometryFilter[] =
    "X-Files (*.x)|*.x|DXF-Files (*.dxf)|*.dxf|STL-Files (*.stl)|*.stl|All Files (*.*)|*.*||";

// Opens the model's own variable dialog. The call also hands out a pointer to the variable's data,
// which is dropped here because the pages keep names and look the data up later.
bool DefaultChooser(Model& model, const std::string& current, std::string& chosen, int& rows, int& columns)
{
    double* cell = nullptr;
    return model.PopupVariablesDialog(current, chosen, &cell, &rows, &columns, 0) != 0;
}

// Shared by all pages. It starts at the default and SetD3DVariableChooser replaces null with the
// default, so it keeps pointing at a function.
D3DVariableChooser installedChooser = &DefaultChooser;

// Numbers differ when one is less or greater than the other: equal numbers,
// and a NaN on either side, count as unchanged.
template <typename T, typename U>
bool Differs(T a, U b)
{
    return a < b || a > b;
}

template <typename T, typename U>
bool Store(T& setting, U member)
{
    // Reports whether the object's setting was written, so that callers can decide on a rebuild. A
    // NaN typed into a field leaves the setting alone and counts as no change.
    if (!Differs(setting, member)) return false;
    setting = static_cast<T>(member);
    return true;
}

bool StoreInt(int& setting, int member)
{
    if (setting == member) return false;
    setting = member;
    return true;
}

}  // namespace

// True means a variable was picked. Rows and columns of 0 then stand for a single element, and
// other sizes for a whole vector or matrix: a 1 by 1 pick comes back as 0 by 0, a 3 by 1 pick as 3
// by 1. On false the caller keeps its old name.
bool ChooseD3DVariable(Model& model, const std::string& current, std::string& chosen, int& rows, int& columns)
{
    // Cleared before the chooser runs, so one that fills in no size is taken to have picked a
    // single element.
    rows = columns = 0;
    if (!installedChooser || !installedChooser(model, current, chosen, rows, columns)) return false;
    if (rows == 1 && columns == 1) rows = columns = 0;  // a 1 by 1 variable is one element
    return true;
}

// Returns the chooser that was in place, so a caller can put it back afterwards. Passing null
// brings back the default.
D3DVariableChooser SetD3DVariableChooser(D3DVariableChooser chooser)
{
    D3DVariableChooser previous = installedChooser;
    installedChooser = chooser ? chooser : &DefaultChooser;
    return previous;
}

// Finds the folder in which a file dialog should open. An existing absolute name gives its own
// folder; otherwise the first listed folder that holds the name wins, and an empty name takes the
// first folder that exists. For "maps\wood.bmp" and a folder "/exp" it tests "/exp/maps/wood.bmp"
// and returns "/exp/maps". The result is empty when nothing fits.
std::string D3DInitialFolder(const std::string& name, const std::vector<std::string>& folders)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string unix = name;
    // Where the system's own separator is the slash, std::filesystem takes a backslash as an
    // ordinary letter, and parent_path would not split the name there.
    for (char& c : unix)
        if (c == '\\') c = '/';
    // The error_code form of exists does not throw; a path that cannot be examined counts as
    // absent.
    if (!unix.empty() && fs::path(unix).is_absolute() && fs::exists(unix, ec))
        return fs::path(unix).parent_path().string();
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        // Joining an absolute name onto a folder yields the absolute name itself. One that failed
        // the test above therefore fails here for each folder too, and the result is empty.
        const fs::path candidate = unix.empty() ? fs::path(folder) : fs::path(folder) / unix;
        if (!fs::exists(candidate, ec)) continue;
        return unix.empty() ? candidate.string() : candidate.parent_path().string();
    }
    return {};
}

// Shortens a picked path by handing it to StripSearchDirectory with the folders in the caller's
// order, so that names can be kept relative to a search folder.
std::string D3DStripFolder(const std::string& path, const std::vector<std::string>& folders)
{
    MyCArray<MyCString*> list;
    std::vector<MyCString> texts;
    texts.reserve(folders.size());
    for (const std::string& folder : folders) texts.emplace_back(folder.c_str());
    // The list holds pointers into texts, so they are taken only once texts is complete; adding
    // strings later could move them. Both must live until the strip call is done.
    for (MyCString& text : texts) list.Add(&text);
    MyCString result(path.c_str());
    StripSearchDirectory(result, list);
    return static_cast<const char*>(result);
}

// Joins the parts without testing that the folder exists. An unknown install directory gives an
// empty string instead of "/textures", and callers check for that before using it.
std::string D3DInstallFolder(const char* sub)
{
    MyCString folder;
    GetInstallDirectory(folder);
    std::string text = static_cast<const char*>(folder);
    if (text.empty()) return {};
    return text + "/" + sub;
}

// A null model gives an empty folder, which callers leave out of their search lists.
std::string D3DExperimentFolder(Model* model)
{
    std::string folder;
    if (model) model->GetExperimentDirectory(folder);
    return folder;
}

// ---- Value-or-variable groups ----

void D3DValueGroup::Declare(ui::CDialog& dialog, const char* title, int x, int y) const
{
    const auto tab = ui::WS_TABSTOP | ui::WS_GROUP;
    // A null title leaves out the frame, for a page that draws a larger one around the group and
    // further fields.
    if (title) dialog.Declare(ControlKind::GroupBox, -1, title, {x, y, x + 178, y + 44}, ui::WS_GROUP);
    // The variable radio opens the group and the value radio follows it. That order fixes the
    // meaning of mode: 0 is a variable, 1 a fixed value.
    dialog.Declare(ControlKind::RadioButton, variableId, "Variable :", {x + 6, y + 11, x + 50, y + 21}, tab);
    dialog.Declare(ControlKind::RadioButton, valueRadioId, "Value :", {x + 6, y + 27, x + 50, y + 37}, 0);
    dialog.Declare(ControlKind::Edit, nameId, "", {x + 52, y + 10, x + 110, y + 22}, tab | ui::ES_AUTOHSCROLL);
    dialog.Declare(ControlKind::PushButton, chooseId, "Choose Variable", {x + 113, y + 10, x + 174, y + 22}, tab);
    dialog.Declare(ControlKind::Edit, valueId, "", {x + 52, y + 26, x + 110, y + 38}, tab | ui::ES_AUTOHSCROLL);
}

// Tells the two kinds apart by their dynamic type. The number is filled in for a variable too, so
// switching the group to a fixed value starts from the variable's current one.
void D3DValueGroup::Fill(const D3DValue& v)
{
    if (auto* variable = dynamic_cast<const D3DVariable*>(&v)) {
        mode = 0;
        name = variable->GetName();
    } else {
        mode = 1;
        name.clear();
    }
    // A negative zero (a direction worked out from angles) is shown as 0.
    value = v.Get() == 0.0f ? 0.0f : v.Get();
}

// Builds a new value object from the members and passes its ownership to the caller. It does not
// read the controls, so UpdateData(true) has to come first. Without a plot manager a variable is
// made with a null data list.
std::unique_ptr<D3DValue> D3DValueGroup::Make(PlotManager* plots) const
{
    std::unique_ptr<D3DValue> made;
    if (mode == 0)
        made = std::make_unique<D3DVariable>(plots ? &plots->GetVariableDataList() : nullptr, name);
    else
        made = std::make_unique<D3DValue>(value);
    made->TakeLastSample();
    return made;
}

// Runs in both directions. The radio pair is addressed by its first button, so variableId must be
// the one that carries the group style.
void D3DValueGroup::Exchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, variableId, mode);
    ui::DDX_Text(dx, nameId, name);
    ui::DDX_Text(dx, valueId, value);
}

// Greys out the fields that do not belong to the chosen mode. It goes by the member, not the
// radio, so it is called after Fill or an exchange. On pages that refill after a live apply, this
// is how a click on a radio switches the fields.
void D3DValueGroup::Enable(ui::CDialog& dialog, bool) const
{
    dialog.EnableDlgItem(nameId, mode == 0);
    dialog.EnableDlgItem(chooseId, mode == 0);
    dialog.EnableDlgItem(valueId, mode != 0);
}

// ---- The common page ----

CD3DObjectPage::ScopedLock::ScopedLock(Lock kind, Model* model)
{
    // Lock::None succeeds without holding anything. Lock::Idle asks the model, which may refuse by
    // returning null, and uses the plain simulation lock when there is no model. A null lock makes
    // the whole object test false, and the pages then leave their object alone.
    switch (kind) {
    case Lock::None: ok_ = true; return;
    case Lock::Simulation: lock_ = LockSimulation(); break;
    case Lock::Idle: lock_ = model ? model->LockIfIdle() : LockSimulation(); break;
    }
    ok_ = lock_ != nullptr;
}

// May be called more than once, since the pointer is cleared after the first unlock. Pages call it
// before UpdateScene, so that the redraw does not run under the page's own lock.
void CD3DObjectPage::ScopedLock::Release()
{
    if (lock_) UnlockSimulation(lock_);
    lock_ = nullptr;
}

CD3DObjectPage::CD3DObjectPage(int templateId, const char* title, const char* topic)
    : ui::CPropertyPage(templateId, title), topic_(topic)
{
    SetSize(260, 200);
    OnCommand(kHelpId, ui::BN_CLICKED, [this] { ShowHelp(); });
}

// Stores what the base class needs, beside the typed pointer that most SetObject methods keep. It
// has to run before the page is shown, because OnInitDialog fills the controls from the object.
// The model may be null; there is then no plot manager for Make.
void CD3DObjectPage::BindCommon(D3DBasicObject* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    object_ = object;
    model_ = model;
    sheet_ = sheet;
    plots_ = model ? model->GetBoundPlotManager() : nullptr;
}

bool CD3DObjectPage::OnInitDialog()
{
    ui::CPropertyPage::OnInitDialog();
    // Calls the derived page's Fill, which needs the controls that the base call has set up.
    Fill();
    return true;
}

// Passes false for live, and pages such as the cone's then store the settings without rebuilding
// or redrawing.
void CD3DObjectPage::OnOK() { Apply(false); }

void CD3DObjectPage::ShowHelp()
{
    if (topic_) ShowHelpTopic(topic_, kAnimationBook);
}

// The common path of the click, focus and tab handlers: apply the controls to the object, then
// optionally load them again.
void CD3DObjectPage::Live()
{
    // A refused entry puts the focus back on its field, which would start
    // another live apply.
    if (inLive_) return;
    inLive_ = true;
    Apply(true);
    // Pages that ask for a refill show what the object really holds. If Apply gave up early, on a
    // number out of range for example, this puts the stored values back in place of the refused
    // entry.
    if (refill_) Fill();
    inLive_ = false;
}

void CD3DObjectPage::UpdateScene()
{
    if (sheet_) sheet_->UpdateScene();
}

// Applies when one of the fields gets the focus. Text typed in one field is thus applied on moving
// to another field in the list, and the last entry on a later click or on OK.
void CD3DObjectPage::LiveOnFocus(std::initializer_list<int> ids)
{
    for (int id : ids) OnCommand(id, ui::EN_SETFOCUS, [this] { Live(); });
}

// Applies on leaving the field, so a single typed number takes effect without a second field to
// move to.
void CD3DObjectPage::LiveOnKillFocus(std::initializer_list<int> ids)
{
    for (int id : ids) OnCommand(id, ui::EN_KILLFOCUS, [this] { Live(); });
}

void CD3DObjectPage::LiveOnClick(std::initializer_list<int> ids)
{
    for (int id : ids) OnCommand(id, ui::BN_CLICKED, [this] { Live(); });
}

// Handles the choose button of one group out of count. A single element goes into the group at
// index. A vector that passes the size test is spread over all three groups: picking P of 3 by 1
// sets the names P[1], P[2] and P[3]. Other sizes bring up a message and change nothing.
void CD3DObjectPage::ChooseForGroup(D3DValueGroup* groups, int count, int index)
{
    // Takes in what is typed in the other fields, which UpdateData(false) below would otherwise
    // overwrite with older member values.
    UpdateData(true);
    std::string chosen;
    int rows = 0, columns = 0;
    if (!model_ || !ChooseD3DVariable(*model_, groups[index].name, chosen, rows, columns)) return;
    if (rows <= 0 || columns <= 0) {
        groups[index].name = chosen;
        UpdateData(false);
        Live();
        return;
    }
    if (count == 3 && (rows == 3 || columns == 1)) {
        for (int i = 0; i < 3; ++i) {
            // The groups may be a mix of values and variables, so each is switched to variable
            // mode along with its new name.
            groups[i].mode = 0;
            groups[i].name = chosen + "[" + std::to_string(i + 1) + "]";
        }
        UpdateData(false);
        // Called directly and not through Live, so the refill follows whether or not the page has
        // asked for one.
        Apply(true);
        Fill();
        return;
    }
    platform::MessageBox(kSizeMessage, ui::AppTitle().c_str(), platform::MB_OK);
}

void CD3DObjectPage::AddHelpButton() { Button(kHelpId, "Help", kHelpPlace); }

// Places a label with its field directly to the right. The label sits 2 units lower to line up
// with the text in the taller field. With x 106, label width 56 and width 28, the label spans 106
// to 162 and the field 162 to 190.
void CD3DObjectPage::DeclareNumber(int id, const char* label, int x, int y, int labelWidth, int width)
{
    Label(label, {x, y + 2, x + labelWidth, y + 12});
    Edit(id, {x + labelWidth, y, x + labelWidth + width, y + 12});
}

void CD3DObjectPage::Label(const char* text, ui::Rect rect) { Declare(ControlKind::Static, -1, text, rect); }

void CD3DObjectPage::Group(const char* text, ui::Rect rect, int id)
{
    Declare(ControlKind::GroupBox, id, text, rect, ui::WS_GROUP);
}

void CD3DObjectPage::Edit(int id, ui::Rect rect, bool enabled)
{
    Declare(ControlKind::Edit, id, "", rect, ui::WS_TABSTOP | ui::WS_GROUP | ui::ES_AUTOHSCROLL).enabled = enabled;
}

// Pass true for first on the opening button of each set. The others get neither style, which keeps
// them in the same group for the arrow keys and for DDX_Radio.
void CD3DObjectPage::Radio(int id, const char* text, ui::Rect rect, bool first, bool enabled)
{
    Declare(ControlKind::RadioButton, id, text, rect, first ? ui::WS_TABSTOP | ui::WS_GROUP : 0).enabled = enabled;
}

void CD3DObjectPage::Check(int id, const char* text, ui::Rect rect, bool enabled)
{
    Declare(ControlKind::CheckBox, id, text, rect, ui::WS_TABSTOP | ui::WS_GROUP).enabled = enabled;
}

void CD3DObjectPage::Button(int id, const char* text, ui::Rect rect)
{
    Declare(ControlKind::PushButton, id, text, rect, ui::WS_TABSTOP | ui::WS_GROUP);
}

// ---- Cylinder ----

namespace {

// Used by several of the pages below. An id has to be unique only within its own page, so the same
// number can serve different fields elsewhere.
enum : int {
    kCircleElementsId = 1333,
    kClosedId = 1332,
    kBottomId = 1703,
    kCenterId = 1704,
    kOutsideId = 1663,
    kInsideId = 1664,
    kBothSidesId = 1665,
    kOrigin1Id = 1654,
    kOrigin2Id = 1655,
    kOrigin3Id = 1656,
};
// The framework's help command, which the spiral page answers too.
constexpr int kFrameworkHelpId = 0xE146;

}  // namespace

CCilinderPropertyPage::CCilinderPropertyPage()
    : CD3DObjectPage(164, "Cylinder Properties", "3DAnimation/3DAnimationCylinder.htm")
{
    DeclareNumber(kCircleElementsId, "Circle Elements:", 10, 10);
    Check(kClosedId, "&Closed", {10, 28, 80, 38});
    Group("Where to place the origin", {10, 44, 120, 90});
    Radio(kBottomId, "Bottom", {18, 56, 80, 66}, true);
    Radio(kCenterId, "Center", {18, 72, 80, 82}, false);
    Group("Show Side", {130, 44, 250, 106});
    Radio(kOutsideId, "Outside", {138, 56, 240, 66}, true);
    // Disabled because ShowInnerSide is used as a flag: it tells outside from both sides and has
    // no state for inside alone.
    Radio(kInsideId, "Inside", {138, 72, 240, 82}, false, false);
    Radio(kBothSidesId, "Inside and Outside", {138, 88, 240, 98}, false);
    AddHelpButton();
    LiveOnFocus({kCircleElementsId});
    LiveOnClick({kClosedId, kBottomId, kCenterId, kOutsideId, kInsideId, kBothSidesId});
}

void CCilinderPropertyPage::SetObject(D3DCilinder* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    cylinder_ = object;
    BindCommon(object, model, sheet);
}

void CCilinderPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kCircleElementsId, circleElements);
    // Three is the fewest corners that enclose an area. A count outside the range makes
    // UpdateData(true) fail, and Apply then returns before it has touched the cylinder.
    ui::DDV_MinMaxInt(dx, circleElements, 3, 3600);
    ui::DDX_Check(dx, kClosedId, closed);
    ui::DDX_Radio(dx, kBottomId, origin);
    ui::DDX_Radio(dx, kOutsideId, side);
}

void CCilinderPropertyPage::Fill()
{
    if (!cylinder_) return;
    circleElements = cylinder_->CircleElements;
    closed = cylinder_->ClosedCircle;
    origin = cylinder_->CenterInOrigin ? 1 : 0;
    // Index 1 is the disabled Inside button, so a set flag selects index 2, Inside and Outside.
    side = cylinder_->ShowInnerSide ? 2 : 0;
    UpdateData(false);
}

// Holds the lock while the controls are read, the cylinder changed and its geometry rebuilt.
// Unlike the cone page it ignores the live flag, and it updates the scene even when nothing
// changed.
void CCilinderPropertyPage::Apply(bool)
{
    if (!cylinder_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    if (!UpdateData(true)) return;
    bool changed = StoreInt(cylinder_->CircleElements, circleElements);
    // The |= form runs each store. With || the first change would stop the evaluation and the
    // later settings would be lost.
    changed |= StoreInt(cylinder_->ClosedCircle, closed);
    changed |= StoreInt(cylinder_->CenterInOrigin, origin);
    // Undoes the mapping in Fill: index 0 gives 0, index 2 gives 1.
    changed |= StoreInt(cylinder_->ShowInnerSide, side == 0 ? 0 : 1);
    // Every apply of this page rebuilds a changed cylinder, OK included.
    if (changed) cylinder_->CreateVisual();
    lock.Release();
    UpdateScene();
}

// ---- Cone ----

CD3DConePropertyPage::CD3DConePropertyPage() : CD3DObjectPage(166, "Cone Properties", "3DAnimation/3DAnimationCone.htm")
{
    DeclareNumber(kCircleElementsId, "Circle Elements:", 10, 10);
    Check(kClosedId, "&Closed", {10, 28, 80, 38});
    AddHelpButton();
    LiveOnFocus({kCircleElementsId});
    LiveOnClick({kClosedId});
}

void CD3DConePropertyPage::SetObject(D3DCone* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    cone_ = object;
    BindCommon(object, model, sheet);
}

void CD3DConePropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kCircleElementsId, circleElements);
    ui::DDV_MinMaxInt(dx, circleElements, 3, 3600);
    ui::DDX_Check(dx, kClosedId, closed);
}

void CD3DConePropertyPage::Fill()
{
    if (!cone_) return;
    circleElements = cone_->CircleElements;
    closed = cone_->ClosedCone;
    UpdateData(false);
}

// A live apply rebuilds the cone and redraws, but only after a real change, so that moving the
// focus around costs nothing. With live false the settings are stored and the geometry is left as
// it is.
void CD3DConePropertyPage::Apply(bool live)
{
    if (!cone_) return;
    ScopedLock lock(Lock::Simulation, model_);
    // The lock is tested first, so without it the controls are not read and the page members keep
    // their values.
    if (!lock || !UpdateData(true)) return;
    bool changed = StoreInt(cone_->CircleElements, circleElements);
    changed |= StoreInt(cone_->ClosedCone, closed);
    if (live && changed) cone_->CreateVisual();
    lock.Release();
    if (live && changed) UpdateScene();
}

// ---- Circle ----

CD3DCirclePropertyPage::CD3DCirclePropertyPage()
    : CD3DObjectPage(165, "Circle Properties", "3DAnimation/3DAnimationCircle.htm")
{
    DeclareNumber(kCircleElementsId, "Circle Elements:", 10, 10);
    AddHelpButton();
}

void CD3DCirclePropertyPage::SetObject(D3DCircle* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    circle_ = object;
    BindCommon(object, model, sheet);
}

void CD3DCirclePropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kCircleElementsId, circleElements);
    ui::DDV_MinMaxInt(dx, circleElements, 3, 3600);
}

void CD3DCirclePropertyPage::Fill()
{
    if (!circle_) return;
    circleElements = circle_->CircleElements;
    UpdateData(false);
}

// The page registers no live handlers, so the count is taken over on OK. It is stored without a
// rebuild, which is why the result of StoreInt is not used.
void CD3DCirclePropertyPage::Apply(bool)
{
    if (!circle_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    StoreInt(circle_->CircleElements, circleElements);
}

// ---- Cube ----

CD3DCubePropertyPage::CD3DCubePropertyPage() : CD3DObjectPage(218, "Cube Properties", "3DAnimation/3DAnimationCube.htm")
{
    DeclareNumber(1458, "Rib Length:", 10, 10);
    Group("Where to place the origin", {10, 30, 120, 92});
    Radio(kOrigin1Id, "Bottom", {18, 42, 100, 52}, true);
    Radio(kOrigin2Id, "Corner", {18, 58, 100, 68}, false);
    Radio(kOrigin3Id, "Center", {18, 74, 100, 84}, false);
    Group("Show Side", {130, 30, 250, 92});
    Radio(kOutsideId, "Outside", {138, 42, 240, 52}, true);
    Radio(kInsideId, "Inside", {138, 58, 240, 68}, false, false);
    Radio(kBothSidesId, "Inside and Outside", {138, 74, 240, 84}, false);
    AddHelpButton();
    LiveOnClick({kOrigin1Id, kOrigin2Id, kOrigin3Id, kOutsideId, kInsideId, kBothSidesId});
    // The rib length is the page's one edit field, so it is applied on leaving it and not on
    // entering another.
    LiveOnKillFocus({1458});
}

void CD3DCubePropertyPage::SetObject(D3DCube* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    cube_ = object;
    BindCommon(object, model, sheet);
}

void CD3DCubePropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1458, ribLength);
    ui::DDX_Radio(dx, kOrigin1Id, origin);
    ui::DDX_Radio(dx, kOutsideId, side);
}

void CD3DCubePropertyPage::Fill()
{
    if (!cube_) return;
    ribLength = cube_->RibLength;
    // The buttons cover 0 to 2. Another stored number shows as Bottom, and the next successful
    // apply writes that 0 to the cube.
    origin = cube_->CubeCenter >= 0 && cube_->CubeCenter <= 2 ? cube_->CubeCenter : 0;
    side = cube_->ShowInnerSide ? 2 : 0;
    UpdateData(false);
}

void CD3DCubePropertyPage::Apply(bool live)
{
    if (!cube_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    bool changed = Store(cube_->RibLength, ribLength);
    changed |= StoreInt(cube_->CubeCenter, origin);
    // As on the cylinder page, the three buttons come down to a flag: 0 for outside, 1 for the
    // other two.
    changed |= StoreInt(cube_->ShowInnerSide, side == 0 ? 0 : 1);
    if (live && changed) cube_->CreateVisual();
    lock.Release();
    if (live && changed) UpdateScene();
}

// ---- Sphere ----

CD3DSpherePropertyPage::CD3DSpherePropertyPage()
    : CD3DObjectPage(220, "Sphere Properties", "3DAnimation/3DAnimationSphere.htm")
{
    Group("Show Side", {10, 10, 130, 72});
    Radio(kOutsideId, "Outside", {18, 22, 120, 32}, true);
    Radio(kInsideId, "Inside", {18, 38, 120, 48}, false);
    Radio(kBothSidesId, "Inside and Outside", {18, 54, 120, 64}, false);
    AddHelpButton();
    LiveOnClick({kOutsideId, kInsideId, kBothSidesId});
}

void CD3DSpherePropertyPage::SetObject(D3DSphere* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    sphere_ = object;
    BindCommon(object, model, sheet);
}

void CD3DSpherePropertyPage::DoDataExchange(ui::CDataExchange* dx) { ui::DDX_Radio(dx, kOutsideId, side); }

void CD3DSpherePropertyPage::Fill()
{
    if (!sphere_) return;
    // ShowSides uses the button order as it stands, with all three choices available, so neither
    // direction needs the mapping that the cylinder and cube pages make.
    side = sphere_->ShowSides;
    UpdateData(false);
}

void CD3DSpherePropertyPage::Apply(bool)
{
    if (!sphere_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    StoreInt(sphere_->ShowSides, side);
}

// ---- Square ----

CD3DSquarePropertyPage::CD3DSquarePropertyPage()
    : CD3DObjectPage(219, "Square Properties", "3DAnimation/3DAnimationSquare.htm")
{
    Group("Where to place the origin", {10, 10, 120, 56});
    Radio(kOrigin1Id, "Corner", {18, 22, 100, 32}, true);
    Radio(kOrigin2Id, "Center", {18, 38, 100, 48}, false);
    AddHelpButton();
    LiveOnClick({kOrigin1Id, kOrigin2Id});
}

void CD3DSquarePropertyPage::SetObject(D3DSquare* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    square_ = object;
    BindCommon(object, model, sheet);
}

void CD3DSquarePropertyPage::DoDataExchange(ui::CDataExchange* dx) { ui::DDX_Radio(dx, kOrigin1Id, origin); }

void CD3DSquarePropertyPage::Fill()
{
    if (!square_) return;
    // The button order is the reverse of the flag: a CornerInOrigin of 1 selects index 0, Corner,
    // and 0 selects index 1, Center. Apply has to invert it again.
    origin = square_->CornerInOrigin ? 0 : 1;
    UpdateData(false);
}

void CD3DSquarePropertyPage::Apply(bool live)
{
    if (!square_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    const bool changed = StoreInt(square_->CornerInOrigin, origin == 0 ? 1 : 0);
    if (live && changed) square_->CreateVisual();
    lock.Release();
    if (live && changed) UpdateScene();
}

// ---- Spiral and torus ----

namespace {

// Corrections of the tube shapes' numbers; true when one was made.
bool CorrectRadius(double& r, double fallback)
{
    // Zero, negative numbers and NaN fail the first test, infinity the second. A negative radius
    // is replaced by the fallback and not by its size: with a fallback of 0.5, -2 becomes 0.5.
    if (r > 0 && std::isfinite(r)) return false;
    r = fallback;
    return true;
}

bool CorrectCount(int& n, int fallback)
{
    // Counts below 2 are replaced and there is no upper bound. With a fallback of 8, a count of 1
    // becomes 8 while 2 stays.
    if (n >= 2) return false;
    n = fallback;
    return true;
}

// A negative turn count or height is taken as its size; one that is still
// not a finite number (NaN, or no turns at all) would give no geometry and
// falls back to the class default.
bool CorrectLength(double& v, double fallback, bool zeroAllowed)
{
    // Kept for the comparison at the end, because v is changed in place.
    const double before = v;
    if (v < 0) v = -v;
    // Zero passes only where the caller allows it: a height of 0 is kept, while 0 turns become the
    // fallback of 5. A turn count of -3 has already become 3 and stays so.
    if (!std::isfinite(v) || (!zeroAllowed && !(v > 0))) v = fallback;
    // A NaN equals nothing, so an entry that was NaN is reported as corrected.
    return !(v == before);
}

}  // namespace

// All six numbers are applied on focus, so moving through the fields takes them over one after the
// other. The corrections in Apply stand in for range checks, which this page's data exchange does
// not make.
CD3DSpiralPropertyPage::CD3DSpiralPropertyPage()
    : CD3DObjectPage(195, "Spiral Properties", "3DAnimation/3DAnimationSpiral.htm")
{
    DeclareNumber(1538, "Height:", 10, 10, 80);
    DeclareNumber(1539, "Spiral Radius:", 10, 26, 80);
    DeclareNumber(1540, "Tube Radius:", 10, 42, 80);
    DeclareNumber(1541, "Number of Turns:", 10, 58, 80);
    DeclareNumber(1542, "Number of Segments:", 10, 74, 80);
    DeclareNumber(1543, "Circle Elements:", 10, 90, 80);
    Group("Where to place the origin", {150, 10, 250, 56});
    Radio(kOrigin1Id, "Bottom", {158, 22, 240, 32}, true);
    Radio(kOrigin2Id, "Center", {158, 38, 240, 48}, false);
    AddHelpButton();
    LiveOnFocus({1538, 1539, 1540, 1541, 1542, 1543});
    LiveOnClick({kOrigin1Id, kOrigin2Id});
    // Both help commands end in the same ShowHelp, which opens the topic given to the base class.
    OnCommand(kFrameworkHelpId, ui::BN_CLICKED, [this] { ShowHelp(); });
}

void CD3DSpiralPropertyPage::SetObject(D3DSpiral* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    spiral_ = object;
    BindCommon(object, model, sheet);
}

void CD3DSpiralPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1538, height);
    ui::DDX_Text(dx, 1539, spiralRadius);
    ui::DDX_Text(dx, 1540, tubeRadius);
    ui::DDX_Text(dx, 1541, turns);
    ui::DDX_Text(dx, 1542, segments);
    ui::DDX_Text(dx, 1543, circleElements);
    ui::DDX_Radio(dx, kOrigin1Id, origin);
}

void CD3DSpiralPropertyPage::Fill()
{
    if (!spiral_) return;
    height = spiral_->SpiralHeight;
    spiralRadius = spiral_->SpiralRadius;
    tubeRadius = spiral_->TubeRadius;
    turns = spiral_->NrTurns;
    segments = spiral_->SpiralSegments;
    circleElements = spiral_->PointsPerSegment;
    origin = spiral_->CenterInOrigin ? 1 : 0;
    UpdateData(false);
}

// Reads the fields, repairs unusable numbers, shows the repaired ones and only then stores them.
// An entry of -3 turns and 1 segment is thus stored and shown as 3 turns and 8 segments.
void CD3DSpiralPropertyPage::Apply(bool live)
{
    if (!spiral_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    // Plain assignment starts the flag and the |= lines add to it, so each field is checked even
    // after an earlier one was corrected.
    bool corrected = CorrectLength(turns, 5, false);
    corrected |= CorrectLength(height, 1, true);
    corrected |= CorrectRadius(spiralRadius, 0.5);
    corrected |= CorrectRadius(tubeRadius, 0.05);
    corrected |= CorrectCount(segments, 8);
    corrected |= CorrectCount(circleElements, 2);
    // Puts the corrected numbers on the page. Otherwise the fields would show something other than
    // what the spiral holds.
    if (corrected) UpdateData(false);
    bool changed = Store(spiral_->SpiralHeight, height);
    changed |= Store(spiral_->SpiralRadius, spiralRadius);
    changed |= Store(spiral_->TubeRadius, tubeRadius);
    changed |= Store(spiral_->NrTurns, turns);
    changed |= StoreInt(spiral_->SpiralSegments, segments);
    changed |= StoreInt(spiral_->PointsPerSegment, circleElements);
    changed |= StoreInt(spiral_->CenterInOrigin, origin);
    if (live && changed) spiral_->CreateVisual();
    lock.Release();
    if (live && changed) UpdateScene();
}

CTorusPropertyPage::CTorusPropertyPage() : CD3DObjectPage(196, "Torus Properties", "3DAnimation/3DAnimationTorus.htm")
{
    DeclareNumber(1545, "Torus Radius:", 10, 10, 80);
    DeclareNumber(1540, "Tube Radius:", 10, 26, 80);
    DeclareNumber(1542, "Number of Segments:", 10, 42, 80);
    DeclareNumber(1543, "Circle Elements:", 10, 58, 80);
    AddHelpButton();
    LiveOnFocus({1545, 1540, 1542, 1543});
}

void CTorusPropertyPage::SetObject(D3DTorus* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    torus_ = object;
    BindCommon(object, model, sheet);
}

void CTorusPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1545, torusRadius);
    ui::DDX_Text(dx, 1540, tubeRadius);
    ui::DDX_Text(dx, 1542, segments);
    ui::DDX_Text(dx, 1543, circleElements);
}

void CTorusPropertyPage::Fill()
{
    if (!torus_) return;
    torusRadius = torus_->TorusRadius;
    tubeRadius = torus_->TubeRadius;
    segments = torus_->TorusSegments;
    circleElements = torus_->PointsPerSegment;
    UpdateData(false);
}

// Works like the spiral's Apply, with the same fallbacks for the tube radius and both counts, so
// that the two tube shapes treat a bad entry alike.
void CTorusPropertyPage::Apply(bool live)
{
    if (!torus_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    bool corrected = CorrectRadius(torusRadius, 0.5);
    corrected |= CorrectRadius(tubeRadius, 0.05);
    corrected |= CorrectCount(segments, 8);
    corrected |= CorrectCount(circleElements, 2);
    if (corrected) UpdateData(false);
    bool changed = Store(torus_->TorusRadius, torusRadius);
    changed |= Store(torus_->TubeRadius, tubeRadius);
    changed |= StoreInt(torus_->TorusSegments, segments);
    changed |= StoreInt(torus_->PointsPerSegment, circleElements);
    if (live && changed) torus_->CreateVisual();
    lock.Release();
    if (live && changed) UpdateScene();
}

// ---- Line ----

namespace {

// Gives the control ids for one axis: the two radios, the two edit fields and the choose button,
// in the member order of D3DValueGroup. The ids follow no regular step, hence a table. The rows
// are X, Y and Z, as in the titles of the constructor.
D3DValueGroup PositionGroup(int row)
{
    static const int ids[3][5] = {
        {1197, 1196, 1199, 1198, 1200}, {1206, 1207, 1208, 1210, 1209}, {1201, 1212, 1213, 1215, 1214}};
    return {ids[row][0], ids[row][1], ids[row][2], ids[row][3], ids[row][4]};
}

}  // namespace

CD3DLinePropertyPage::CD3DLinePropertyPage()
    : CD3DObjectPage(167, "Line Properties", "3DAnimation/3DAnimationLine.htm"),
      groups{PositionGroup(0), PositionGroup(1), PositionGroup(2)}
{
    Declare(ControlKind::Tab, kTabId, "", {6, 6, 254, 164}, ui::WS_TABSTOP | ui::WS_GROUP);
    const char* titles[3] = {"X-Position", "Y-Position", "Z-Position"};
    for (int i = 0; i < 3; ++i) groups[i].Declare(*this, titles[i], 12, 24 + i * 46);
    // Both on Help's row, centred on it, and well clear of it to its left.
    DeclareNumber(kCircleElementsId, "Circle Elements:", 10, 181, 60, 30);
    DeclareNumber(1056, "Line Thickness:", 106, 181, 56, 28);
    AddHelpButton();
    LiveOnClick({1196, 1197, 1206, 1207, 1201, 1212});
    LiveOnFocus({1198, 1199, 1208, 1210, 1213, 1215, kCircleElementsId, 1056});
    for (int i = 0; i < 3; ++i)
        OnCommand(groups[i].chooseId, ui::BN_CLICKED, [this, i] { ChooseForGroup(groups, 3, i); });
    // Live does two jobs here. Apply first writes the fields to the point that was shown before
    // the change, since shownPoint_ still names it; the refill then looks at the tab and loads the
    // other point. Without refill_ the fields would go on showing the old point.
    OnNotify(kTabId, ui::TCN_SELCHANGE, [this](ui::NMHDR&) -> ui::LRESULT {
        Live();
        return 0;
    });
    refill_ = true;
}

void CD3DLinePropertyPage::SetObject(D3DLine* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    line_ = object;
    BindCommon(object, model, sheet);
}

bool CD3DLinePropertyPage::OnInitDialog()
{
    // The tabs are inserted before the base call, because that call ends in Fill, which asks the
    // tab control for its selection.
    if (auto* tab = Control<ui::CTabCtrl>(kTabId)) {
        tab->InsertItem(0, "Start Position");
        tab->InsertItem(1, "End Position");
    }
    return CD3DObjectPage::OnInitDialog();
}

void CD3DLinePropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    for (D3DValueGroup& g : groups) g.Exchange(dx);
    ui::DDX_Text(dx, kCircleElementsId, circleElements);
    ui::DDV_MinMaxInt(dx, circleElements, 3, 3600);
    ui::DDX_Text(dx, 1056, thickness);
    ui::DDV_MinMaxFloat(dx, thickness, 0.0f, 100000.0f);
}

void CD3DLinePropertyPage::Fill()
{
    if (!line_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    auto* tab = Control<ui::CTabCtrl>(kTabId);
    // Updated only here, so that it names the point the fields really show, even while the tab has
    // already moved on. With no tab control the start position is used.
    shownPoint_ = tab && tab->GetCurSel() == 1 ? 1 : 0;
    // The cast gives both branches the same type, so the result is a reference to the line's own
    // vector. With two different types the operator could not simply yield one of them in place.
    const D3DVector& point = shownPoint_ == 0 ? static_cast<D3DVector&>(line_->position) : line_->EndPosition;
    for (int i = 0; i < 3; ++i) groups[i].Fill(point[i]);
    circleElements = line_->CircleElements;
    thickness = line_->LineThickness;
    UpdateData(false);
    for (const D3DValueGroup& g : groups) g.Enable(*this);
}

// Stores into the point the fields belong to and rebuilds the line only for a new circle count or
// thickness. The controls are read before the lock is taken.
void CD3DLinePropertyPage::Apply(bool live)
{
    if (!line_) return;
    if (!UpdateData(true)) return;
    // The model can refuse this lock, and the entry is then dropped. After a live apply the refill
    // shows the stored values again.
    ScopedLock lock(Lock::Idle, model_);
    if (!lock) return;
    D3DVector& point = shownPoint_ == 0 ? static_cast<D3DVector&>(line_->position) : line_->EndPosition;
    // The three coordinates are replaced on each apply without a comparison, so they do not count
    // in changed. That is why the scene is updated after any live apply, even if no rebuild was
    // needed.
    point.SetX(groups[0].Make(plots_));
    point.SetY(groups[1].Make(plots_));
    point.SetZ(groups[2].Make(plots_));
    bool changed = StoreInt(line_->CircleElements, circleElements);
    changed |= Store(line_->LineThickness, thickness);
    if (live && changed) line_->CreateVisual();
    lock.Release();
    if (live) UpdateScene();
}

// ---- Vector arrow ----

CD3DVectorArrowPropertyPage::CD3DVectorArrowPropertyPage()
    : CD3DObjectPage(200, "Vector Properties", "3DAnimation/3DAnimationVector.htm"), group{1253, 1254, 1255, 1256, 1257}
{
    Group("Scale Variable", {6, 6, 254, 92});
    // No title, as the frame above is taller and takes in the offset and factor as well.
    group.Declare(*this, nullptr, 6, 6);
    DeclareNumber(1259, "Offset:", 12, 54, 50, 50);
    DeclareNumber(1258, "Multiply Factor:", 124, 54, 60, 50);
    // By this formula a value of 2 with offset 1 and factor 0.5 gives a length of 1.5.
    Label("length = ( value + offset ) x multiplyFactor", {12, 74, 240, 84});
    Group("Attributes", {6, 98, 254, 170});
    DeclareNumber(kCircleElementsId, "Circle Elements:", 12, 110, 70);
    DeclareNumber(1336, "Cylinder Diameter:", 12, 126, 70);
    DeclareNumber(1338, "Cone Diameter:", 12, 142, 70);
    // A column of its own, well clear of the fields to its left.
    DeclareNumber(1340, "Cone Height:", 144, 110, 50, 50);
    AddHelpButton();
    LiveOnClick({1253, 1254});
    LiveOnFocus({1255, 1256, 1258, 1259, kCircleElementsId, 1336, 1338, 1340});
    OnCommand(1257, ui::BN_CLICKED, [this] { Choose(); });
    refill_ = true;
}

void CD3DVectorArrowPropertyPage::SetObject(D3DVectorArrow* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    arrow_ = object;
    BindCommon(object, model, sheet);
}

void CD3DVectorArrowPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    group.Exchange(dx);
    ui::DDX_Text(dx, 1259, offset);
    ui::DDX_Text(dx, 1258, factor);
    ui::DDX_Text(dx, kCircleElementsId, circleElements);
    ui::DDV_MinMaxInt(dx, circleElements, 3, 1000);
    ui::DDX_Text(dx, 1336, cylinderDiameter);
    ui::DDX_Text(dx, 1338, coneDiameter);
    ui::DDX_Text(dx, 1340, coneHeight);
}

void CD3DVectorArrowPropertyPage::Fill()
{
    if (!arrow_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    // Dereferenced without a test, so the arrow must always own a value. Apply keeps to this,
    // since Make returns an object in both modes.
    group.Fill(*arrow_->VectorValue);
    offset = arrow_->VectorOffset;
    factor = arrow_->VectorScale;
    circleElements = arrow_->CircleElements;
    cylinderDiameter = arrow_->CylinderDiameter;
    coneDiameter = arrow_->ConeDiameter;
    coneHeight = arrow_->ConeHeight;
    UpdateData(false);
    group.Enable(*this);
}

// Value, offset and factor are written each time and only need the scene update at the end. The
// circle count and the three dimensions shape the geometry, so a live change of these also calls
// CreateVisual.
void CD3DVectorArrowPropertyPage::Apply(bool live)
{
    if (!arrow_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    arrow_->VectorValue = group.Make(plots_);
    arrow_->VectorOffset = offset;
    arrow_->VectorScale = factor;
    bool changed = StoreInt(arrow_->CircleElements, circleElements);
    changed |= Store(arrow_->CylinderDiameter, cylinderDiameter);
    changed |= Store(arrow_->ConeDiameter, coneDiameter);
    changed |= Store(arrow_->ConeHeight, coneHeight);
    if (live && changed) arrow_->CreateVisual();
    lock.Release();
    if (live) UpdateScene();
}

// Accepts a single element only, because one number scales the arrow. The choice reaches the arrow
// through Live, which reads the controls again, so the new name has to be put into its field
// first.
void CD3DVectorArrowPropertyPage::Choose()
{
    UpdateData(true);
    std::string chosen;
    int rows = 0, columns = 0;
    if (!model_ || !ChooseD3DVariable(*model_, group.name, chosen, rows, columns)) return;
    // A 1 by 1 variable gets past this test, as ChooseD3DVariable has already turned its size into
    // 0 by 0.
    if (rows > 1 || columns > 1) {
        platform::MessageBox("Cannot select matrix or vector of for the scaling size", ui::AppTitle().c_str(),
                             platform::MB_OK);
        return;
    }
    group.name = chosen;
    UpdateData(false);
    Live();
}

// ---- Geometry files ----

CXFilePropertyPage::CXFilePropertyPage() : CD3DObjectPage(159, "X-File Properties", "3DAnimation/3DAnimationXFiles.htm")
{
    Group("X-File Name", {6, 6, 254, 30});
    Edit(1248, {12, 15, 196, 27});
    Button(1249, "&Browse", {200, 15, 248, 27});
    Group("Color", {6, 36, 126, 60});
    Check(1323, "Override Color", {12, 46, 120, 56});
    Group("Size/Position", {132, 36, 254, 76});
    Check(1550, "&Normalize Size", {138, 46, 250, 56});
    Check(1551, "&Center to Origin", {138, 62, 250, 72});
    Group("SubObjects", {6, 66, 126, 90});
    Check(1552, "Show As One Object", {12, 76, 120, 86}, false);
    AddHelpButton();
    LiveOnFocus({1248});
    LiveOnClick({1323, 1550, 1551, 1552});
    OnCommand(1249, ui::BN_CLICKED, [this] { Browse(); });
    refill_ = true;
}

void CXFilePropertyPage::SetObject(D3DXFile* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    file_ = object;
    BindCommon(object, model, sheet);
}

void CXFilePropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1248, fileName);
    ui::DDX_Check(dx, 1323, overrideColor);
    ui::DDX_Check(dx, 1550, normalizeSize);
    ui::DDX_Check(dx, 1551, toCenter);
    ui::DDX_Check(dx, 1552, asOneObject);
}

void CXFilePropertyPage::Fill()
{
    if (!file_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    fileName = file_->GetFileName();
    overrideColor = file_->OverrideColor;
    normalizeSize = file_->NormalizeSize;
    toCenter = file_->ToCenter;
    asOneObject = file_->AsOneObject;
    UpdateData(false);
}

// Flags are stored in either case, but the file object is told to act only on a live apply. A
// change to the name, size, centring or grouping goes through SetFileName; a colour override that
// was just switched on needs no more than ApplyValues.
void CXFilePropertyPage::Apply(bool live)
{
    if (!file_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    UpdateData(true);  // goes on with what was read
    // Must be worked out before the next line overwrites the stored flag. With 1 stored and the
    // box cleared it is true, and the file is set again below; from 0 to 1 it is false and only
    // the colour values are applied.
    const bool colourOff = file_->OverrideColor && !overrideColor;
    const bool colourChanged = StoreInt(file_->OverrideColor, overrideColor);
    bool reload = StoreInt(file_->NormalizeSize, normalizeSize);
    reload |= StoreInt(file_->ToCenter, toCenter);
    reload |= StoreInt(file_->AsOneObject, asOneObject);
    if (live) {
        // SetFileName is called even with an unchanged name when one of the flags calls for it.
        if (reload || colourOff || fileName != file_->GetFileName())
            file_->SetFileName(fileName);
        else if (colourChanged)
            file_->ApplyValues(1);
    }
    lock.Release();
    if (live) UpdateScene();
}

// Keeps the simulation locked from before the dialog opens until the chosen name is in its field.
// The lock is a plain pointer, so each way out after this point has to unlock it. If the model
// refuses the lock, no dialog appears.
void CXFilePropertyPage::Browse()
{
    if (!model_) return;
    platform::SingleLock* lock = model_->LockIfIdle();
    if (!lock) return;
    UpdateData(true);
    const std::string experiment = D3DExperimentFolder(model_);
    const std::string xfiles = D3DInstallFolder("xfiles");
    std::vector<std::string> folders;
    // The same order as for background images: a present name is looked up in the experiment
    // folder first, while an empty one opens the install folder if it exists.
    if (!experiment.empty() && !fileName.empty()) folders.push_back(experiment);
    if (!xfiles.empty()) folders.push_back(xfiles);
    if (!experiment.empty() && fileName.empty()) folders.push_back(experiment);
    std::string base = fileName;
    // The dialog gets the bare file name, as the folder is set apart below: "parts\arm.x" becomes
    // "arm.x".
    if (const auto cut = base.find_last_of("/\\"); cut != std::string::npos) base = base.substr(cut + 1);
    ui::CFileDialog dialog(true, "*.x", base, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kGeometryFilter);
    dialog.Request().initialFolder = D3DInitialFolder(fileName, folders);
    std::string extension;
    if (const auto dot = fileName.find_last_of('.'); dot != std::string::npos) extension = fileName.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // plain char can have for letters beyond ASCII.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Counts from 1 in the order of kGeometryFilter. "arm.DXF" gives "dxf" and so 2; a missing or
    // other extension selects the X-Files entry.
    dialog.Request().filterIndex = extension == "dxf" ? 2 : extension == "stl" ? 3 : 1;
    if (dialog.DoModal() != ui::IDOK) {
        UnlockSimulation(lock);
        return;
    }
    std::vector<std::string> strip;
    if (!experiment.empty()) strip.push_back(experiment);
    if (!xfiles.empty()) strip.push_back(xfiles);
    fileName = D3DStripFolder(dialog.GetPathName(), strip);
    // Live reads the controls back into the members, so the new name must be in the field by then
    // or the old text would replace it.
    SetDlgItemText(1248, fileName);
    // Released before Live, because Apply and Fill each take a lock of their own.
    UnlockSimulation(lock);
    Live();
}

CD3DXFileChildObjectPropertyPage::CD3DXFileChildObjectPropertyPage()
    : CD3DObjectPage(199, "X-File Child Object Properties", "3DAnimation/3DAnimationXFilesChildObject.htm")
{
    Group("Color", {6, 6, 126, 30});
    Check(1323, "Override Color", {12, 16, 120, 26});
    AddHelpButton();
    LiveOnClick({1323});
    refill_ = true;
}

void CD3DXFileChildObjectPropertyPage::SetObject(D3DXFileChildObject* object, Model* model,
                                                 CD3DObjectPropertySheet* sheet)
{
    child_ = object;
    BindCommon(object, model, sheet);
}

void CD3DXFileChildObjectPropertyPage::DoDataExchange(ui::CDataExchange* dx) { ui::DDX_Check(dx, 1323, overrideColor); }

void CD3DXFileChildObjectPropertyPage::Fill()
{
    if (!child_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    overrideColor = child_->OverrideColor;
    UpdateData(false);
}

// Either direction of the override rebuilds the child on a live apply. An unchanged flag causes
// neither a rebuild nor a redraw.
void CD3DXFileChildObjectPropertyPage::Apply(bool live)
{
    if (!child_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    UpdateData(true);
    const bool changed = StoreInt(child_->OverrideColor, overrideColor);
    if (live && changed) child_->CreateVisual();
    lock.Release();
    if (live && changed) UpdateScene();
}

// ---- Mesh ----

namespace {
// In the order of the radios from 1325 on; Fill searches it for the stored quality and Apply
// indexes it with the chosen button.
constexpr unsigned kQualities[5] = {64, 128, 136, 137, 138};
}

CD3DMeshPropertyPage::CD3DMeshPropertyPage() : CD3DObjectPage(197, "Mesh", "3DAnimation/3DAnimationMesh.htm")
{
    Check(1546, "&Override Scene Setting", {10, 10, 140, 20});
    Group("Override Render Type", {10, 26, 140, 112});
    Radio(1325, "&WireFrame", {18, 38, 130, 48}, true);
    Radio(1326, "&UnLit Flat", {18, 52, 130, 62}, false);
    Radio(1327, "&Flat", {18, 66, 130, 76}, false);
    Radio(1328, "&Gouraud", {18, 80, 130, 90}, false);
    Radio(1329, "&Phong", {18, 94, 130, 104}, false, false);
    AddHelpButton();
    LiveOnClick({1325, 1326, 1327, 1328, 1329, 1546});
}

void CD3DMeshPropertyPage::SetObject(D3DMesh* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    mesh_ = object;
    BindCommon(object, model, sheet);
}

void CD3DMeshPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, 1546, overrideQuality);
    ui::DDX_Radio(dx, 1325, renderType);
}

void CD3DMeshPropertyPage::Fill()
{
    if (!mesh_) return;
    overrideQuality = mesh_->OverrideRenderQuality;
    // Gouraud is shown for a stored quality that is not in the table.
    renderType = 3;
    for (int i = 0; i < 5; ++i)
        if (mesh_->RenderQuality == kQualities[i]) renderType = i;
    UpdateData(false);
    // Stops at 1328 on purpose: 1329 is the Phong button, which the constructor disables and which
    // must stay so when the override is switched on.
    for (int id = 1325; id <= 1328; ++id) EnableDlgItem(id, overrideQuality != 0);
}

void CD3DMeshPropertyPage::Apply(bool live)
{
    if (!mesh_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    // Repeated from Fill because this page does not ask for a refill, so a click on the override
    // box has to switch the radios here.
    for (int id = 1325; id <= 1328; ++id) EnableDlgItem(id, overrideQuality != 0);
    // Taken before the store, as the rebuild test needs both the old and the new state.
    const bool overrideBefore = mesh_->OverrideRenderQuality != 0;
    bool changed = StoreInt(mesh_->OverrideRenderQuality, overrideQuality);
    if (renderType >= 0 && renderType < 5) {
        if (mesh_->RenderQuality != kQualities[renderType]) {
            mesh_->RenderQuality = kQualities[renderType];
            changed = true;
        }
    }
    // The render type matters only while the override is on. Switching it from 1 to 0 still needs
    // a rebuild to go back to the scene's setting, but a change with the flag at 0 before and
    // after does not.
    const bool rebuild = live && changed && (overrideBefore || overrideQuality);
    if (rebuild) mesh_->CreateVisual();
    lock.Release();
    if (rebuild) UpdateScene();
}

// ---- Scaling ----

CD3DScalingPage::CD3DScalingPage()
    : CD3DObjectPage(163, "Scaling Values", "3DAnimation/3DAnimationScaling.htm"),
      groups{{1253, 1254, 1255, 1256, 1257}, {1259, 1260, 1261, 1263, 1262}, {1264, 1265, 1266, 1268, 1267}}
{
    const char* titles[3] = {"Scale X", "Scale Y", "Scale Z"};
    for (int i = 0; i < 3; ++i) groups[i].Declare(*this, titles[i], 6, 6 + i * 50);
    AddHelpButton();
    LiveOnClick({1253, 1254, 1259, 1260, 1264, 1265});
    LiveOnFocus({1255, 1256, 1261, 1263, 1266, 1268});
    for (int i = 0; i < 3; ++i)
        OnCommand(groups[i].chooseId, ui::BN_CLICKED, [this, i] {
            // Applies the typed entries to the object before the chooser opens, so they are kept
            // even if the choice is cancelled.
            Live();
            ChooseForGroup(groups, 3, i);
        });
    refill_ = true;
}

// The two overloads each clear the other pointer, because Scale gives a vector only when exactly
// one of them is set.
void CD3DScalingPage::SetObject(D3DMesh* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    mesh_ = object;
    frame_ = nullptr;
    BindCommon(object, model, sheet);
}

void CD3DScalingPage::SetObject(D3DFrame* frame, Model* model, CD3DObjectPropertySheet* sheet)
{
    frame_ = frame;
    mesh_ = nullptr;
    BindCommon(frame, model, sheet);
}

// Points into the bound mesh or frame, which keeps ownership. A null result means that nothing is
// bound, and Fill and Apply then do nothing.
D3DVector* CD3DScalingPage::Scale() const
{
    if (mesh_ && !frame_) return &mesh_->ScaleValue;
    if (frame_ && !mesh_) return &frame_->Scale().scale;
    return nullptr;
}

void CD3DScalingPage::DoDataExchange(ui::CDataExchange* dx)
{
    for (D3DValueGroup& g : groups) g.Exchange(dx);
}

void CD3DScalingPage::Fill()
{
    D3DVector* scale = Scale();
    if (!scale) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    for (int i = 0; i < 3; ++i) groups[i].Fill((*scale)[i]);
    UpdateData(false);
    for (const D3DValueGroup& g : groups) g.Enable(*this);
}

// Replaces all three scale values on each apply, without comparing and without a rebuild. The
// result of UpdateData is not tested, so whatever was read is used.
void CD3DScalingPage::Apply(bool live)
{
    D3DVector* scale = Scale();
    if (!scale) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    UpdateData(true);
    scale->SetX(groups[0].Make(plots_));
    scale->SetY(groups[1].Make(plots_));
    scale->SetZ(groups[2].Make(plots_));
    lock.Release();
    if (live) UpdateScene();
}

// ---- Duplication ----

CD3DDuplicationPropertyPage::CD3DDuplicationPropertyPage()
    : CD3DObjectPage(221, "Duplication Properties", "3DAnimation/3DAnimationDuplicationProperties.htm")
{
    Check(1667, "&Generate Duplicates", {10, 10, 120, 20});
    DeclareNumber(1458, "Number of Duplicates:", 10, 26, 80, 40);
    Label("For every new duplicate the following Offsets will be applied relative to the previous duplicate:",
          {10, 44, 250, 64});
    const char* rows[3] = {"Position Offsets", "Orientation Offsets (Bryant)", "Scaling Offsets"};
    // One row of ids for each heading, one column for each axis. DoDataExchange has a table of its
    // own that must stay equal to this one.
    const int ids[3][3] = {{1673, 1674, 1675}, {1678, 1680, 1682}, {1685, 1687, 1689}};
    for (int r = 0; r < 3; ++r) {
        const int y = 70 + r * 34;
        Group(rows[r], {10, y, 250, y + 30});
        for (int c = 0; c < 3; ++c) {
            const char* axis[3] = {"X:", "Y:", "Z:"};
            // The columns are 78 units apart: for Z the label starts at 16 + 2 x 78 = 172 and the
            // field covers 184 to 244, just inside the frame that ends at 250.
            DeclareNumber(ids[r][c], axis[c], 16 + c * 78, y + 12, 12, 60);
        }
    }
    AddHelpButton();
    LiveOnClick({1667});
    // Each number is applied on leaving its field, so an offset takes effect without moving on to
    // another listed field.
    LiveOnKillFocus({1458, 1673, 1674, 1675, 1678, 1680, 1682, 1685, 1687, 1689});
}

void CD3DDuplicationPropertyPage::SetObject(D3DBasicObject* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    BindCommon(object, model, sheet);
}

void CD3DDuplicationPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, 1667, hasDuplicates);
    ui::DDX_Text(dx, 1458, count);
    // Each duplicate is a full copy of the object: a bound keeps a typing
    // slip from freezing the window for minutes.
    ui::DDV_MinMaxInt(dx, count, 0, 1000);
    const int ids[3][3] = {{1673, 1674, 1675}, {1678, 1680, 1682}, {1685, 1687, 1689}};
    for (int c = 0; c < 3; ++c) ui::DDX_Text(dx, ids[0][c], position[c]);
    for (int c = 0; c < 3; ++c) ui::DDX_Text(dx, ids[1][c], orientation[c]);
    for (int c = 0; c < 3; ++c) ui::DDX_Text(dx, ids[2][c], scale[c]);
}

// Works on the base class pointer, since duplicates are a feature of any object and need no typed
// one.
void CD3DDuplicationPropertyPage::Fill()
{
    if (!object_) return;
    hasDuplicates = object_->HasDuplicates;
    count = object_->NrDuplicates;
    for (int c = 0; c < 3; ++c) {
        position[c] = object_->DuplicatePositionOffset[c];
        orientation[c] = object_->DuplicateOrientationOffset[c];
        scale[c] = object_->DuplicateScaleOffset[c];
    }
    UpdateData(false);
}

// Stores all the numbers but rebuilds sparingly, because a rebuild has to make the copies anew. A
// count outside 0 to 1000 is refused before anything is stored.
void CD3DDuplicationPropertyPage::Apply(bool live)
{
    if (!object_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock || !UpdateData(true)) return;
    // Read before the flag is overwritten, so that switching duplicates off can still be told from
    // their having been off all along.
    const bool before = object_->HasDuplicates != 0;
    bool changed = StoreInt(object_->HasDuplicates, hasDuplicates);
    changed |= StoreInt(object_->NrDuplicates, count);
    for (int c = 0; c < 3; ++c) {
        changed |= Store(object_->DuplicatePositionOffset[c], position[c]);
        changed |= Store(object_->DuplicateOrientationOffset[c], orientation[c]);
        changed |= Store(object_->DuplicateScaleOffset[c], scale[c]);
    }
    // Offsets edited while duplicates are off stay stored for later use and cause no rebuild.
    // Going from on to off does cause one, since the copies have to disappear.
    const bool rebuild = live && changed && (before || hasDuplicates);
    if (rebuild) object_->CreateVisual();
    lock.Release();
    if (rebuild) UpdateScene();
}
