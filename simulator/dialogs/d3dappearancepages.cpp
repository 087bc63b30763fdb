// The pages for how an object looks and how a camera sees: colour,
// material, texture, camera, look-at and light.
#include <cmath>

#include "platform/simulationlock.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/drawcontext.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/d3dpages.h"
#include "simulator/model/model.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dmesh.h"

namespace {

constexpr float kByteToUnit = 0.003921569f;  // 1/255 to seven digits
constexpr int kAnimationBook = 2;

// Drops the fraction and keeps the low eight bits: 127.5 gives 127, while 300 wraps to 44.
int Byte(double v) { return static_cast<int>(v) & 0xFF; }

// Takes X, Y and Z as red, green and blue in the range 0 to 1.
ui::COLORREF SwatchOf(const D3DVector& c)
{
    return ui::RGB(Byte(c.X().Get() * 255), Byte(c.Y().Get() * 255), Byte(c.Z().Get() * 255));
}

// Red is in the lowest byte of a COLORREF, so channel 1 of 0x00FF8000 is 0x80, that is 128.
float Channel(ui::COLORREF c, int i) { return static_cast<float>((c >> (8 * i)) & 0xFF); }

// Sets the vector's current numbers to the swatch's bytes over 255 when any
// differs; true then.
bool StoreSwatch(D3DVector& v, ui::COLORREF c)
{
    bool differs = false;
    for (int i = 0; i < 3; ++i) {
        const float x = Channel(c, i) * kByteToUnit;
        // Testing for below or above instead of inequality makes a NaN count as equal, so it
        // triggers no write by itself.
        differs |= v[i].Get() < x || v[i].Get() > x;
    }
    if (!differs) return false;
    // All three numbers are written even when one differs. They become multiples of 1/255: a
    // stored 0.5 is shown as byte 127 and comes back as about 0.498.
    for (int i = 0; i < 3; ++i) v[i].SetValue(Channel(c, i) * kByteToUnit);
    return true;
}

// Returns whether the number was changed, so that callers can collect the results and rebuild the
// picture only when needed.
bool StoreNumber(D3DValue& v, float x)
{
    if (!(v.Get() < x || v.Get() > x)) return false;
    v.SetValue(x);
    return true;
}

bool StoreNumbers(D3DVector& v, const float* x)
{
    bool differs = false;
    for (int i = 0; i < 3; ++i) differs |= v[i].Get() < x[i] || v[i].Get() > x[i];
    if (!differs) return false;
    for (int i = 0; i < 3; ++i) v[i].SetValue(x[i]);
    return true;
}

bool StoreInt(int& setting, int member)
{
    if (setting == member) return false;
    setting = member;
    return true;
}

// A slider step: line 1, page `page` with the last page jumping to the end.
int SliderStep(int pos, int code, int thumb, int last, int page, int pageEdge)
{
    // `pageEdge` must be at least `page`, or a page step could leave the range. With last 100,
    // page 5 and edge 10, page down goes from 90 to 95 and then to 100, and page up goes from 12
    // to 7 and then to 0.
    switch (code) {
    case ui::SB_LINEUP: return pos > 0 ? pos - 1 : 0;
    case ui::SB_LINEDOWN: return pos < last ? pos + 1 : last;
    case ui::SB_PAGEUP: return pos >= pageEdge ? pos - page : 0;
    case ui::SB_PAGEDOWN: return pos <= last - pageEdge ? pos + page : last;
    case ui::SB_TOP: return 0;
    case ui::SB_BOTTOM: return last;
    case ui::SB_THUMBTRACK:
    case ui::SB_THUMBPOSITION: return thumb < 0 ? 0 : thumb > last ? last : thumb;
    // Other codes, such as the end of scrolling, keep the position.
    default: return pos;
    }
}

}  // namespace

// ---- Colour ----

namespace {
constexpr int kRangeUnitId = 1290, kRangeByteId = 1291, kSwatchId = 1289, kStaticColorId = 1288;
// In the order red, green, blue. The ids aren't evenly spaced, so loops must go through these
// tables instead of adding to a first id.
constexpr int kMultiplierIds[3] = {1276, 1277, 1284};
constexpr int kOffsetIds[3] = {1278, 1281, 1285};
}  // namespace

CD3DColorPropertyPage::CD3DColorPropertyPage()
    : CD3DObjectPage(158, "Color", "3DAnimation/3DAnimationColor.htm"),
      groups{{1259, 1260, 1263, 1265, 1264}, {1266, 1267, 1268, 1270, 1269}, {1271, 1272, 1273, 1275, 1274}}
{
    Group("Color Value Range", {6, 6, 120, 34});
    Radio(kRangeUnitId, "[0...1]", {12, 18, 60, 28}, true);
    Radio(kRangeByteId, "[0...255]", {62, 18, 116, 28}, false);
    Declare(ui::ControlKind::OwnerDrawButton, kSwatchId, "Color", {130, 10, 170, 30});
    Button(kStaticColorId, "&Choose Static Color", {176, 12, 254, 26});
    const char* titles[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        const int y = 40 + i * 46;
        groups[i].Declare(*this, titles[i], 6, y);
        Label("x", {188, y + 28, 194, y + 38});
        Edit(kMultiplierIds[i], {196, y + 26, 224, y + 38});
        Label("+", {226, y + 28, 232, y + 38});
        Edit(kOffsetIds[i], {232, y + 26, 256, y + 38});
    }
    AddHelpButton();
    LiveOnFocus({1263, 1265, 1268, 1270, 1273, 1275, 1276, 1277, 1284, 1278, 1281, 1285});
    LiveOnClick({1259, 1260, 1266, 1267, 1271, 1272});
    // The range buttons aren't in the live list above, because fixed numbers have to be rescaled
    // before they are applied.
    OnCommand(kRangeUnitId, ui::BN_CLICKED, [this] { SwitchRange(0); });
    OnCommand(kRangeByteId, ui::BN_CLICKED, [this] { SwitchRange(1); });
    OnCommand(kStaticColorId, ui::BN_CLICKED, [this] { ChooseStatic(); });
    for (int i = 0; i < 3; ++i)
        OnCommand(groups[i].chooseId, ui::BN_CLICKED, [this, i] {
            Live();
            ChooseForGroup(groups, 3, i);
        });
    refill_ = true;
}

// The page keeps these pointers and writes through them, so the vectors and the range must outlive
// their use by the page. Multipliers and offsets may be null; without a colour or a range, Fill
// and Apply do nothing.
void CD3DColorPropertyPage::SetObject(D3DVector* color, int* range, D3DVector* multipliers, D3DVector* offsets,
                                      Model* model, CD3DObjectPropertySheet* sheet)
{
    color_ = color;
    range_ = range;
    multipliers_ = multipliers;
    offsets_ = offsets;
    BindCommon(nullptr, model, sheet);
}

bool CD3DColorPropertyPage::OnInitDialog()
{
    swatch.Attach(*this, kSwatchId);
    // An empty caption keeps the title given in the constructor.
    if (!caption_.empty()) SetWindowText(caption_);
    return CD3DObjectPage::OnInitDialog();
}

void CD3DColorPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, kRangeUnitId, rangeChoice);
    for (int i = 0; i < 3; ++i) {
        groups[i].Exchange(dx);
        ui::DDX_Text(dx, kMultiplierIds[i], multiplier[i]);
        ui::DDX_Text(dx, kOffsetIds[i], offset[i]);
    }
}

// Multiplier and offset take part only in mode 0. A fixed number, the mode ChooseStatic sets, uses
// neither.
void CD3DColorPropertyPage::EnableControls()
{
    for (int i = 0; i < 3; ++i) {
        groups[i].Enable(*this);
        EnableDlgItem(kMultiplierIds[i], groups[i].mode == 0);
        EnableDlgItem(kOffsetIds[i], groups[i].mode == 0);
    }
}

// Loads the groups and works out the swatch from the same numbers. In mode 0 with value 0.25,
// multiplier 2 and offset 0.25, the result is 0.75; in the unit range that is 191.25, shown as
// byte 191.
void CD3DColorPropertyPage::Fill()
{
    if (!color_ || !range_) return;
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
        groups[i].Fill((*color_)[i]);
        double shown = groups[i].value;
        if (groups[i].mode == 0) {
            // Missing vectors act as multiplier 1 and offset 0, which leave the value as it is.
            multiplier[i] = multipliers_ ? (*multipliers_)[i].Get() : 1.0f;
            offset[i] = offsets_ ? (*offsets_)[i].Get() : 0.0f;
            shown = shown * multiplier[i] + offset[i];
        } else {
            // A fixed number shows the neutral pair 1 and 0, and the next Apply writes that pair
            // to the vectors too.
            multiplier[i] = 1.0f;
            offset[i] = 0.0f;
        }
        if (*range_ == 1) shown *= 255;
        bytes[i] = Byte(shown);
    }
    // The two codings are opposite: *range_ is 1 for [0...1], while the first radio button has
    // index 0.
    rangeChoice = *range_ == 1 ? 0 : 1;
    swatch.SetColor(ui::RGB(bytes[0], bytes[1], bytes[2]));
    UpdateData(false);
    EnableControls();
}

void CD3DColorPropertyPage::Apply(bool live)
{
    if (!color_ || !range_) return;
    // The colour, its scaling and its range change under one lock, so a holder of the same lock
    // doesn't see half of them. If the lock isn't obtained, nothing is stored.
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    UpdateData(true);  // goes on with what was read
    // The channel's value is replaced as a whole instead of getting a new number, since the
    // group's mode may have changed as well.
    color_->SetX(groups[0].Make(plots_));
    color_->SetY(groups[1].Make(plots_));
    color_->SetZ(groups[2].Make(plots_));
    for (int i = 0; i < 3; ++i) {
        if (multipliers_) (*multipliers_)[i].SetValue(multiplier[i]);
        if (offsets_) (*offsets_)[i].SetValue(offset[i]);
    }
    *range_ = rangeChoice == 0 ? 1 : 0;
    // Released by hand so that the scene update runs without the lock.
    lock.Release();
    if (live) UpdateScene();
}

void CD3DColorPropertyPage::SwitchRange(int choice)
{
    // Must be saved before UpdateData, which overwrites rangeChoice with the button just clicked.
    const int before = rangeChoice;
    UpdateData(true);
    rangeChoice = choice;
    if (choice == before) return;
    const float factor = choice == 0 ? kByteToUnit : 255.0f;
    for (D3DValueGroup& g : groups)
        if (g.mode != 0) g.value *= factor;
    UpdateData(false);
    Live();
}

void CD3DColorPropertyPage::ChooseStatic()
{
    // Cancelling the colour dialog leaves all channels as they were.
    if (!swatch.PickColor()) return;
    // Reads the other fields first, as UpdateData(false) below would otherwise overwrite entries
    // that were just typed.
    UpdateData(true);
    const ui::COLORREF c = swatch.GetColor();
    for (int i = 0; i < 3; ++i) {
        groups[i].mode = 1;
        // The picked byte is stored in the current range: 128 stays 128, or becomes about 0.502 in
        // the unit range.
        groups[i].value = Channel(c, i) * (rangeChoice == 0 ? kByteToUnit : 1.0f);
    }
    UpdateData(false);
    Live();
}

// ---- Material ----

CD3DMaterialPropertyPage::CD3DMaterialPropertyPage()
    : CD3DObjectPage(179, "Material", "3DAnimation/3DAnimationMaterial.htm")
{
    Group("Material Options", {6, 6, 254, 30});
    Check(1430, "Apply Material", {12, 16, 120, 26});
    Group("Specular Highlights", {6, 36, 254, 76});
    DeclareNumber(1427, "Power:", 12, 48, 30, 50);
    Declare(ui::ControlKind::OwnerDrawButton, 1428, "Color", {110, 46, 150, 66});
    Button(1429, "Choose Color", {156, 48, 220, 62});
    Group("Emissive Color", {6, 82, 254, 112});
    Declare(ui::ControlKind::OwnerDrawButton, 1431, "Color", {12, 90, 52, 108});
    Button(1432, "Choose Color", {58, 92, 122, 106});
    Group("Transparency", {6, 118, 254, 156});
    Label("Transparent", {12, 132, 56, 142});
    Declare(ui::ControlKind::Slider, kSliderId, "", {58, 128, 200, 146}, ui::WS_TABSTOP | ui::WS_GROUP);
    Label("Solid", {204, 132, 250, 142});
    AddHelpButton();
    LiveOnClick({1430});
    OnCommand(1429, ui::BN_CLICKED, [this] {
        specular.PickColor();
        Live();
    });
    OnCommand(1432, ui::BN_CLICKED, [this] {
        emissive.PickColor();
        Live();
    });
    // The handler is called for the page's scrolling in general, so the control's id is checked
    // first.
    OnScroll([this](int code, int pos, ui::CWnd* control) {
        if (control && control->GetDlgCtrlID() == kSliderId) OnSlider(code, pos);
    });
}

void CD3DMaterialPropertyPage::SetObject(D3DMesh* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    mesh_ = object;
    BindCommon(object, model, sheet);
}

bool CD3DMaterialPropertyPage::OnInitDialog()
{
    specular.Attach(*this, 1428);
    emissive.Attach(*this, 1431);
    if (auto* s = Control<ui::CSliderCtrl>(kSliderId)) {
        // The slider counts hundredths of the mesh's alpha: 0 is transparent and 100 is solid.
        s->SetRange(0, 100);
        s->SetTicFreq(10);
    }
    return CD3DObjectPage::OnInitDialog();
}

void CD3DMaterialPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, 1430, applyMaterial);
    ui::DDX_Text(dx, 1427, power);
    ui::DDX_Slider(dx, kSliderId, slider);
}

void CD3DMaterialPropertyPage::Fill()
{
    if (!mesh_) return;
    applyMaterial = mesh_->ApplyMaterial;
    power = mesh_->MaterialPower->Get();
    specular.SetColor(SwatchOf(mesh_->MaterialSpecularColor));
    emissive.SetColor(SwatchOf(mesh_->MaterialEmissiveColor));
    // Cut to a whole step, so an alpha of 0.755 puts the slider at 75.
    slider = static_cast<int>(mesh_->Alpha->Get() * 100);
    UpdateData(false);
}

void CD3DMaterialPropertyPage::Apply(bool live)
{
    if (!mesh_ || !UpdateData(true)) return;
    // The calls are joined with |= and not with ||, which would skip the remaining stores after
    // the first change.
    bool changed = StoreInt(mesh_->ApplyMaterial, applyMaterial);
    changed |= StoreNumber(*mesh_->MaterialPower, power);
    changed |= StoreSwatch(mesh_->MaterialSpecularColor, specular.GetColor());
    changed |= StoreSwatch(mesh_->MaterialEmissiveColor, emissive.GetColor());
    // Alpha is kept out of `changed`: it only marks the face alpha as pending, so moving the
    // slider alone doesn't rebuild the mesh's visual.
    if (StoreNumber(*mesh_->Alpha, slider * 0.01f)) mesh_->SetFaceAlphaPending();
    if (changed) {
        if (live) {
            // A live change rebuilds the visual, while other changes only have their values
            // applied to the mesh.
            mesh_->CreateVisual();
            UpdateScene();
        } else {
            mesh_->ApplyValues(1);
        }
    }
    // Runs even when `changed` is false, because a new alpha isn't counted there.
    UpdateScene();
}

void CD3DMaterialPropertyPage::OnSlider(int code, int thumb)
{
    auto* s = Control<ui::CSliderCtrl>(kSliderId);
    if (!s) return;
    // The position is set first, since Apply reads it back from the control. Applying with false
    // avoids a CreateVisual for every step of a drag.
    s->SetPos(SliderStep(s->GetPos(), code, thumb, 100, 5, 10));
    Apply(false);
}

// ---- Texture ----

namespace {
constexpr int kOriginIds[3] = {1426, 1427, 1428}, kYAxisIds[3] = {1429, 1430, 1431}, kZAxisIds[3] = {1432, 1433, 1434};
}

CD3DTexturePropertyPage::CD3DTexturePropertyPage()
    : CD3DObjectPage(178, "Texture", "3DAnimation/3DAnimationTexture.htm")
{
    Check(1437, "Apply Texture", {6, 6, 100, 16});
    Group("Texture Filename", {6, 20, 254, 44});
    Edit(1421, {12, 29, 196, 41});
    Button(1249, "&Browse", {200, 29, 248, 41});
    Group("Wrap Style", {6, 48, 80, 114});
    // The order of these four buttons is the coding of TextureWrapStyle: Flat 0, Cylinder 1,
    // Sphere 2, Chrome 3.
    Radio(1422, "Flat", {12, 60, 76, 70}, true);
    Radio(1423, "Cylinder", {12, 73, 76, 83}, false);
    Radio(1424, "Sphere", {12, 86, 76, 96}, false);
    Radio(1425, "Chrome", {12, 99, 76, 109}, false);
    const char* rows[3] = {"Wrap Origin", "Wrap Y-Axis", "Wrap Z-Axis"};
    const int* ids[3] = {kOriginIds, kYAxisIds, kZAxisIds};
    for (int r = 0; r < 3; ++r) {
        const int y = 48 + r * 24;
        Group(rows[r], {86, y, 254, y + 22});
        // The columns are 54 units apart and the rows 24: the last field of the Y-Axis row starts
        // at x = 200 and y = 80.
        for (int c = 0; c < 3; ++c) Edit(ids[r][c], {92 + c * 54, y + 8, 142 + c * 54, y + 20});
    }
    Group("Text Origin", {6, 122, 130, 160});
    DeclareNumber(1435, "X: [0..1]", 12, 132, 40, 50);
    DeclareNumber(1436, "Y: [0..1]", 12, 146, 40, 50);
    Group("Transparency", {136, 122, 254, 160});
    Check(1438, "Apply", {142, 134, 180, 144});
    Declare(ui::ControlKind::OwnerDrawButton, 1440, "Color", {184, 130, 210, 150});
    Button(1439, "Choose", {214, 132, 250, 146});
    AddHelpButton();
    LiveOnFocus({1421, 1426, 1427, 1428, 1429, 1430, 1431, 1432, 1433, 1434, 1435, 1436});
    LiveOnClick({1422, 1423, 1424, 1425, 1437, 1438});
    OnCommand(1439, ui::BN_CLICKED, [this] {
        transparentColor.PickColor();
        Live();
    });
    OnCommand(1249, ui::BN_CLICKED, [this] { Browse(); });
    transparentColor.Attach(*this, 1440);
}

void CD3DTexturePropertyPage::SetObject(D3DMesh* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    mesh_ = object;
    BindCommon(object, model, sheet);
}

void CD3DTexturePropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, 1437, applyTexture);
    ui::DDX_Text(dx, 1421, fileName);
    ui::DDX_Radio(dx, 1422, wrapStyle);
    for (int c = 0; c < 3; ++c) ui::DDX_Text(dx, kOriginIds[c], origin[c]);
    for (int c = 0; c < 3; ++c) ui::DDX_Text(dx, kYAxisIds[c], yAxis[c]);
    for (int c = 0; c < 3; ++c) ui::DDX_Text(dx, kZAxisIds[c], zAxis[c]);
    ui::DDX_Text(dx, 1435, originX);
    // A text origin outside 0 to 1 makes the exchange fail, and Apply then stores none of the
    // page's settings.
    ui::DDV_MinMaxFloat(dx, originX, 0.0f, 1.0f);
    ui::DDX_Text(dx, 1436, originY);
    ui::DDV_MinMaxFloat(dx, originY, 0.0f, 1.0f);
    ui::DDX_Check(dx, 1438, transparent);
}

void CD3DTexturePropertyPage::Fill()
{
    if (!mesh_) return;
    applyTexture = mesh_->ApplyTexture;
    fileName = mesh_->TextureFileName;
    // An unknown style is shown as Flat, and the next Apply stores it as 0.
    wrapStyle = mesh_->TextureWrapStyle >= 0 && mesh_->TextureWrapStyle <= 3 ? mesh_->TextureWrapStyle : 0;
    for (int c = 0; c < 3; ++c) {
        origin[c] = mesh_->TextureWrapOrigin[c].Get();
        yAxis[c] = mesh_->TextureYAxisWrap[c].Get();
        zAxis[c] = mesh_->TextureZAxisWrap[c].Get();
    }
    originX = mesh_->TextureXOrigin->Get();
    originY = mesh_->TextureYOrigin->Get();
    transparent = mesh_->TextureHasTransparentColor;
    transparentColor.SetColor(SwatchOf(mesh_->TextureTransparentColor));
    UpdateData(false);
}

void CD3DTexturePropertyPage::Apply(bool live)
{
    if (!mesh_ || !UpdateData(true)) return;
    // The old state is needed below: switching the texture off must rebuild the visual once more,
    // or the texture would stay on the mesh.
    const bool before = mesh_->ApplyTexture != 0;
    bool changed = StoreInt(mesh_->ApplyTexture, applyTexture);
    if (mesh_->TextureFileName != fileName) {
        mesh_->TextureFileName = fileName;
        changed = true;
    }
    changed |= StoreInt(mesh_->TextureWrapStyle, wrapStyle);
    changed |= StoreNumbers(mesh_->TextureWrapOrigin, origin);
    changed |= StoreNumbers(mesh_->TextureYAxisWrap, yAxis);
    changed |= StoreNumbers(mesh_->TextureZAxisWrap, zAxis);
    changed |= StoreNumber(*mesh_->TextureXOrigin, originX);
    changed |= StoreNumber(*mesh_->TextureYOrigin, originY);
    changed |= StoreInt(mesh_->TextureHasTransparentColor, transparent);
    changed |= StoreSwatch(mesh_->TextureTransparentColor, transparentColor.GetColor());
    // While the texture was off and stays off, changes are stored without rebuilding anything.
    if (live && changed && (before || applyTexture)) {
        mesh_->CreateVisual();
        UpdateScene();
    }
}

void CD3DTexturePropertyPage::Browse()
{
    UpdateData(true);
    const std::string experiment = D3DExperimentFolder(model_);
    const std::string textures = D3DInstallFolder("textures");
    std::vector<std::string> folders;
    // The order of the folders depends on the name. With a file name set, the experiment's folder
    // comes before the textures folder; with none, the textures folder comes first. A folder that
    // is empty is left out.
    if (!experiment.empty() && !fileName.empty()) folders.push_back(experiment);
    if (!textures.empty()) folders.push_back(textures);
    if (!experiment.empty() && fileName.empty()) folders.push_back(experiment);
    ui::CFileDialog dialog(true, "*.bmp", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                           "Bitmap Files (*.bmp)|*.bmp|Portable Pixmap (*.ppm)|*.ppm|All Files (*.*)|*.*||");
    dialog.Request().initialFolder = D3DInitialFolder(fileName, folders);
    // Cancel returns before the file name or the check box is touched.
    if (dialog.DoModal() != ui::IDOK) return;
    std::vector<std::string> strip;
    // Here the experiment's folder always comes before the textures folder, whatever the order was
    // above.
    if (!experiment.empty()) strip.push_back(experiment);
    if (!textures.empty()) strip.push_back(textures);
    fileName = D3DStripFolder(dialog.GetPathName(), strip);
    // Picking a file also switches the texture on, so the choice shows at once.
    if (!fileName.empty()) applyTexture = 1;
    UpdateData(false);
    Live();
}

// ---- Camera ----

namespace {
constexpr int kSliderLast = 899;
// One step is 0.1 degree, so the slider's 899 steps cover angles from 0 to 89.9 degrees. The
// constant below is the reciprocal and has to change together with this one.
constexpr double kRadiansPerStep = 0.00174532925;
constexpr double kStepsPerRadian = 572.957795785523;
constexpr int kFieldId = 1303, kFrontId = 1295, kBackId = 1296;
constexpr int kPlaneIds[4] = {1301, 1299, 1300, 1302};  // top, left, right, bottom
}  // namespace

// Turns the angle whose tangent is field / front into a position; a narrower view lies further
// right. With field 0.5 and front 1 the angle is about 26.57 degrees or 265.65 steps, and 899 -
// 265.65 gives position 633.
int CD3DCameraPropertyPage::SliderOf(double field, double front)
{
    const double p = kSliderLast - std::fabs(std::atan2(field, front)) * kStepsPerRadian;
    // Written as a negated test so that a NaN also ends at 0 and never reaches the cast.
    if (!(p >= 0)) return 0;
    return p > kSliderLast ? kSliderLast : static_cast<int>(p);
}

// The reverse of SliderOf, apart from the fraction lost there. Position 899 gives a field of 0,
// and position 449, which is 45 degrees, gives a field about equal to the front distance.
double CD3DCameraPropertyPage::FieldOf(int position, double front)
{
    return front * std::tan((kSliderLast - position) * kRadiansPerStep);
}

CD3DCameraPropertyPage::CD3DCameraPropertyPage()
    : CD3DObjectPage(160, "Camera Properties", "3DAnimation/3DAnimationCamera.htm")
{
    Group("Plane Distance", {6, 6, 120, 44});
    DeclareNumber(kFrontId, "Front:", 12, 16, 30, 70);
    DeclareNumber(kBackId, "Back:", 12, 30, 30, 70);
    Group("Projection", {126, 6, 254, 70});
    Radio(1297, "Perspective", {132, 18, 250, 28}, true);
    Radio(1298, "OrthoGraphic", {132, 30, 250, 40}, false);
    // Right hand is declared first although its id is the larger one, so index 0 of this group
    // means right-handed in Fill and Apply.
    Radio(1307, "Right hand", {132, 44, 250, 54}, true);
    Radio(1306, "Left Hand", {132, 56, 250, 66}, false);
    Group("Zooming", {6, 76, 254, 108});
    Label("Wide", {12, 90, 34, 100});
    Declare(ui::ControlKind::Slider, kSliderId, "", {36, 86, 220, 104}, ui::WS_TABSTOP | ui::WS_GROUP);
    Label("Narrow", {222, 90, 252, 100});
    // Present but not shown: zooming by field or by planes, and the numbers.
    auto hidden = [this](ui::ControlDecl& d) { d.visible = false; };
    // These controls still take part in DoDataExchange. They carry the camera's numbers from Fill
    // to Apply and can't be dropped on their own.
    hidden(Declare(ui::ControlKind::RadioButton, 1304, "Field", {12, 120, 60, 130}, ui::WS_GROUP));
    hidden(Declare(ui::ControlKind::RadioButton, 1305, "Plane", {12, 132, 60, 142}, 0));
    hidden(Declare(ui::ControlKind::Edit, kFieldId, "", {70, 120, 120, 132}, ui::WS_GROUP));
    for (int i = 0; i < 4; ++i)
        hidden(Declare(ui::ControlKind::Edit, kPlaneIds[i], "", {130 + i * 30, 120, 158 + i * 30, 132}, ui::WS_GROUP));
    AddHelpButton();
    LiveOnFocus({kFrontId, kBackId, kFieldId, 1299, 1300, 1301, 1302});
    LiveOnClick({1304, 1305, 1306, 1307});
    // A change of projection needs the field converted first, so these two buttons have a handler
    // of their own instead of being applied directly.
    OnCommand(1297, ui::BN_CLICKED, [this] { ChangeProjection(); });
    OnCommand(1298, ui::BN_CLICKED, [this] { ChangeProjection(); });
    OnScroll([this](int code, int pos, ui::CWnd* control) {
        if (control && control->GetDlgCtrlID() == kSliderId) OnSlider(code, pos);
    });
}

void CD3DCameraPropertyPage::SetObject(D3DCamera* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    camera_ = object;
    BindCommon(object, model, sheet);
}

bool CD3DCameraPropertyPage::OnInitDialog()
{
    if (auto* s = Control<ui::CSliderCtrl>(kSliderId)) {
        s->SetRange(0, kSliderLast);
        s->SetTicFreq(90);
    }
    return CD3DObjectPage::OnInitDialog();
}

void CD3DCameraPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kFrontId, front);
    // A front plane at 0 gives a field of 0 and no picture at all.
    ui::DDV_MinMaxFloat(dx, front, 1e-6f, 1e10f);
    ui::DDX_Text(dx, kBackId, back);
    ui::DDV_MinMaxFloat(dx, back, 0.0f, 1e10f);
    ui::DDX_Radio(dx, 1297, projection);
    ui::DDX_Radio(dx, 1307, handedness);
    ui::DDX_Slider(dx, kSliderId, slider);
    ui::DDX_Radio(dx, 1304, zoomBy);
    ui::DDX_Text(dx, kFieldId, field);
    ui::DDX_Text(dx, kPlaneIds[0], top);
    ui::DDX_Text(dx, kPlaneIds[1], left);
    ui::DDX_Text(dx, kPlaneIds[2], right);
    ui::DDX_Text(dx, kPlaneIds[3], bottom);
}

void CD3DCameraPropertyPage::Fill()
{
    if (!camera_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    zoomBy = camera_->UseField == 1 ? 0 : 1;
    projection = camera_->Perspective == 1 ? 0 : 1;
    handedness = camera_->RightHanded ? 0 : 1;
    front = camera_->FrontPlane;
    back = camera_->BackPlane;
    left = camera_->PlaneLeft;
    right = camera_->PlaneRight;
    bottom = camera_->PlaneBottom;
    top = camera_->PlaneTop;
    field = camera_->PlaneField;
    // The camera stores no slider position; it is worked out from the field and the front
    // distance.
    slider = SliderOf(field, front);
    UpdateData(false);
    EnableDlgItem(kFieldId, zoomBy == 0);
    for (int id : kPlaneIds) EnableDlgItem(id, zoomBy != 0);
}

void CD3DCameraPropertyPage::Apply(bool)
{
    if (!camera_) return;
    {
        // The lock lives only in this inner block. It has to be gone before Fill below, which
        // takes a lock of its own.
        ScopedLock lock(Lock::Idle, model_);
        if (!lock) return;
        UpdateData(true);  // goes on with what was read
        camera_->UseField = zoomBy == 0 ? 1 : 0;
        camera_->Perspective = projection == 0 ? 1 : 0;
        camera_->RightHanded = handedness == 0 ? 1 : 0;
        // A refused front distance (0 or less) keeps the camera's own.
        if (front > 0 && front <= 1e10f) camera_->FrontPlane = front;
        camera_->BackPlane = back;
        camera_->PlaneLeft = left;
        camera_->PlaneRight = right;
        camera_->PlaneBottom = bottom;
        camera_->PlaneTop = top;
        // The field comes from the slider and not from the hidden field edit. It uses the camera's
        // front distance, which differs from the entry when that was refused.
        camera_->PlaneField = static_cast<float>(FieldOf(slider, camera_->FrontPlane));
        EnableDlgItem(kFieldId, zoomBy == 0);
        for (int id : kPlaneIds) EnableDlgItem(id, zoomBy != 0);
        camera_->Refresh();
    }
    UpdateScene();
    // Loads the page again, so it shows what the camera really holds, including a front distance
    // that was kept.
    Fill();
}

void CD3DCameraPropertyPage::ChangeProjection()
{
    if (!camera_) return;
    // Saved before UpdateData replaces it with the newly clicked button; clicking the current
    // projection again then does nothing.
    const int before = projection;
    UpdateData(true);
    if (projection == before) return;
    const scene3d::Vec3 p = camera_->position.Get();
    // The camera's distance from the origin. The conversion keeps the visible size at that
    // distance: with front 1 and distance 10, a perspective field of 0.5 becomes 5 in
    // orthographic, and 5 becomes 0.5 on the way back.
    const double d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    double f = field;
    if (projection == 0) {
        // A camera at the origin counts as 10 away, which avoids a division by zero.
        f = front * f / (d == 0 ? 10.0 : d);
    } else {
        if (front == 0) front = 1;
        f = d * f / front;
    }
    field = static_cast<float>(f);
    // The slider has to follow the new field, because Apply computes the camera's field from the
    // slider and would otherwise undo the conversion.
    slider = SliderOf(field, front);
    UpdateData(false);
    Apply(true);
}

void CD3DCameraPropertyPage::OnSlider(int code, int thumb)
{
    auto* s = Control<ui::CSliderCtrl>(kSliderId);
    if (!s) return;
    // A line step turns the angle by 0.1 degree and a page step by 3 degrees. Above position 799
    // page down goes straight to 899.
    s->SetPos(SliderStep(s->GetPos(), code, thumb, kSliderLast, 30, 100));
    Apply(true);
}

// ---- Look-at ----

CD3DCameraLookAtPage::CD3DCameraLookAtPage()
    : CD3DObjectPage(198, "LookAt Properties", "3DAnimation/3DAnimationCamera.htm"),
      groups{{1197, 1196, 1199, 1198, 1200}, {1206, 1207, 1208, 1210, 1209}, {1201, 1212, 1213, 1215, 1214}}
{
    Check(1547, "&Enable LookAt Position", {6, 4, 140, 14});
    const char* titles[3] = {"X-LookAt-Position", "Y-LookAt-Position", "Z-LookAt-Position"};
    // The groups follow the order X, Y, Z, on which Fill and Apply rely when they pair them with
    // the parts of LookAtPosition.
    for (int i = 0; i < 3; ++i) groups[i].Declare(*this, titles[i], 6, 18 + i * 46);
    Check(1652, "Enable Always LookUp Vector", {6, 158, 140, 168});
    // On Help's row, centred on it, as on the line page.
    DeclareNumber(1458, "X:", 6, 181, 10, 40);
    DeclareNumber(1459, "Y:", 60, 181, 10, 40);
    DeclareNumber(1460, "Z:", 114, 181, 10, 40);
    AddHelpButton();
    LiveOnClick({1547, 1652, 1196, 1197, 1206, 1207, 1201, 1212});
    LiveOnFocus({1198, 1199, 1208, 1210, 1213, 1215, 1458, 1459, 1460});
    for (int i = 0; i < 3; ++i)
        OnCommand(groups[i].chooseId, ui::BN_CLICKED, [this, i] { ChooseForGroup(groups, 3, i); });
    refill_ = true;
}

void CD3DCameraLookAtPage::SetObject(D3DCamera* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    camera_ = object;
    BindCommon(object, model, sheet);
}

void CD3DCameraLookAtPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, 1547, useLookAt);
    for (D3DValueGroup& g : groups) g.Exchange(dx);
    ui::DDX_Check(dx, 1652, alwaysUp);
    ui::DDX_Text(dx, 1458, up[0]);
    ui::DDX_Text(dx, 1459, up[1]);
    ui::DDX_Text(dx, 1460, up[2]);
}

void CD3DCameraLookAtPage::Fill()
{
    if (!camera_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    for (int i = 0; i < 3; ++i) groups[i].Fill(camera_->LookAtPosition[i]);
    useLookAt = camera_->UseLookAtPosition;
    alwaysUp = camera_->UseAlwaysLookUp;
    for (int i = 0; i < 3; ++i) up[i] = camera_->AlwaysLookUpVector[i].Get();
    UpdateData(false);
    for (const D3DValueGroup& g : groups) g.Enable(*this);
    // The look-up box can be used only while the look-at position is on, but its three numbers
    // depend on the look-up box alone.
    EnableDlgItem(1652, useLookAt != 0);
    for (int id : {1458, 1459, 1460}) EnableDlgItem(id, alwaysUp != 0);
}

void CD3DCameraLookAtPage::Apply(bool live)
{
    // Unlike on the camera page, an entry that can't be read stops the whole step and the camera
    // keeps its settings.
    if (!camera_ || !UpdateData(true)) return;
    {
        ScopedLock lock(Lock::Idle, model_);
        if (!lock) return;
        camera_->LookAtPosition.SetX(groups[0].Make(plots_));
        camera_->LookAtPosition.SetY(groups[1].Make(plots_));
        camera_->LookAtPosition.SetZ(groups[2].Make(plots_));
        camera_->UseLookAtPosition = useLookAt;
        camera_->UseAlwaysLookUp = alwaysUp;
        // A zero vector has no direction, so (0, 0, 1) is stored in its place.
        if (up[0] == 0 && up[1] == 0 && up[2] == 0) up[2] = 1;
        for (int i = 0; i < 3; ++i) camera_->AlwaysLookUpVector[i].SetValue(up[i]);
        // The visual is rebuilt while the lock is held; the scene is updated after the block has
        // released it.
        if (live) camera_->CreateVisual();
    }
    if (live) UpdateScene();
}

// ---- Light ----

namespace {
// The first three belong to the attenuation box and the last three to the cone box. The labels,
// the `i < 3` test and the value arrays in Fill and Apply depend on this order.
constexpr int kLightIds[6] = {1308, 1309, 1310, 1311, 1312, 1313};
// The texts beside the numbers, hidden with their groups.
constexpr int kLabelOffset = 1000;
}

// No help topic is passed, as ShowHelp picks one by the type of light.
CD3DLightPropertyPage::CD3DLightPropertyPage() : CD3DObjectPage(161, "Light Properties", nullptr)
{
    Group("attenuation", {6, 6, 254, 60}, 1314);
    Group("Cone Settings", {6, 66, 254, 120}, 1315);
    const char* labels[6] = {"Constant:", "Linear:", "Quadratic:", "Range:", "Umbra:", "Penumbra:"};
    for (int i = 0; i < 6; ++i) {
        // From the fourth field on, 18 more units move the fields into the lower box: field 3
        // starts at y = 78, inside its 66 to 120.
        const int y = 18 + i * 14 + (i >= 3 ? 18 : 0);
        Declare(ui::ControlKind::Static, kLightIds[i] + kLabelOffset, labels[i], {12, y + 2, 62, y + 12});
        Edit(kLightIds[i], {62, y, 122, y + 12});
    }
    AddHelpButton();
    LiveOnFocus({1308, 1309, 1310, 1311, 1312, 1313});
    refill_ = true;
}

void CD3DLightPropertyPage::SetObject(D3DLight* object, Model* model, CD3DObjectPropertySheet* sheet)
{
    light_ = object;
    BindCommon(object, model, sheet);
}

bool CD3DLightPropertyPage::OnInitDialog()
{
    if (light_) {
        const int type = light_->GetType();
        // By the order of the topics in ShowHelp, these are point, spot and parallel point lights.
        // A spot light also shows the cone box, while ambient and directional lights show neither.
        const bool attenuation = type == 1 || type == 2 || type == 4;
        const bool cone = type == 2;
        for (int i = 0; i < 6; ++i) {
            const bool show = i < 3 ? attenuation : cone;
            ShowDlgItem(kLightIds[i], show);
            ShowDlgItem(kLightIds[i] + kLabelOffset, show);
        }
        ShowDlgItem(1314, attenuation);
        ShowDlgItem(1315, cone);
    }
    return CD3DObjectPage::OnInitDialog();
}

void CD3DLightPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    // Hidden fields are exchanged too, so numbers that don't fit the light's type pass through
    // unchanged.
    for (int i = 0; i < 6; ++i) ui::DDX_Text(dx, kLightIds[i], numbers[i]);
}

void CD3DLightPropertyPage::Fill()
{
    if (!light_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    // Must keep the order of kLightIds, since the index alone ties a value to its field.
    const D3DValue* values[6] = {light_->LightConstantAttenuation.get(), light_->LightLinearAttenuation.get(),
                                 light_->LightQuadraticAttenuation.get(), light_->LightRange.get(),
                                 light_->LightUmbra.get(), light_->LightPenumbra.get()};
    for (int i = 0; i < 6; ++i) numbers[i] = values[i]->Get();
    UpdateData(false);
}

void CD3DLightPropertyPage::Apply(bool)
{
    if (!light_) return;
    ScopedLock lock(Lock::Simulation, model_);
    if (!lock) return;
    UpdateData(true);
    D3DValue* values[6] = {light_->LightConstantAttenuation.get(), light_->LightLinearAttenuation.get(),
                           light_->LightQuadraticAttenuation.get(), light_->LightRange.get(),
                           light_->LightUmbra.get(), light_->LightPenumbra.get()};
    // Only numbers that differ are written, and no visual or scene update is requested here.
    for (int i = 0; i < 6; ++i) StoreNumber(*values[i], numbers[i]);
}

void CD3DLightPropertyPage::ShowHelp()
{
    static const char* const topics[5] = {
        "3DAnimation/3DAnimationAmbientLight.htm", "3DAnimation/3DAnimationPointLight.htm",
        "3DAnimation/3DAnimationSpotLight.htm", "3DAnimation/3DAnimationDirectionalLight.htm",
        "3DAnimation/3DAnimationParallelPointLight.htm"};
    // Without a light, or with a type outside the table, no help opens.
    const int type = light_ ? light_->GetType() : -1;
    if (type >= 0 && type < 5) ShowHelpTopic(topics[type], kAnimationBook);
}
