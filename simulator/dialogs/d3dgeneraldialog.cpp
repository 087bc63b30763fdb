/*
 * Puts the settings of a plot's whole scene behind one dialog. The members mirror the controls:
 * FillFromScene loads them from the scene, UpdateData moves them to and from the controls, and the
 * click handlers and OnOK write them back to the scene. Handlers that change a setting read the
 * controls first and redraw last, so their effect is there before the dialog closes. Settings
 * without a click handler of their own, such as object movement, reach the scene in OnOK.
 */
#include "simulator/dialogs/d3dgeneraldialog.h"

#include "platform/profile.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/d3dpages.h"
#include "simulator/scene3d/d3dplot.h"

using ui::ControlKind;

namespace {

// Indexed by renderType, so the order must match the radio captions in the constructor.
// FillFromScene searches the same table in the other direction.
constexpr unsigned kQualities[5] = {64, 128, 136, 137, 138};
constexpr char kDialogSection[] = "D3DDialogProps";

// Drops the alpha byte: 0xFF102030 gives red 0x10, green 0x20 and blue 0x30.
ui::COLORREF SwatchOf(scene3d::Argb c)
{
    // The scene's colour channels (0..1) times 255, truncated.
    return ui::RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Reverses SwatchOf. A COLORREF keeps red in its low byte, so red and blue trade places and alpha
// is set to full: 0x00302010 becomes 0xFF102030.
scene3d::Argb SceneColorOf(ui::COLORREF c)
{
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

CD3DGeneralPropertiesDialog::CD3DGeneralPropertiesDialog(Model* model, D3DPlot* plot, ui::CWnd* parent)
    : ui::CDialog(kTemplateId, parent), model_(model), plot_(plot)
{
    SetCaption("General 3D Properties");
    SetSize(300, 214);
    // Marks a tab stop that starts a new group. In a radio set only the first button carries it,
    // so the others stay in its group and DDX_Radio can treat the set as one index.
    const auto tab = ui::WS_TABSTOP | ui::WS_GROUP;
    Declare(ControlKind::GroupBox, -1, "Render Type", {6, 6, 100, 84}, ui::WS_GROUP);
    const char* types[5] = {"WireFrame", "UnLit Flat", "Flat", "Gouraud", "Phong"};
    for (int i = 0; i < 5; ++i)
        Declare(ControlKind::RadioButton, kFirstRenderTypeId + i, types[i], {12, 18 + 13 * i, 96, 28 + 13 * i},
                i == 0 ? tab : 0)
            .enabled = i != 4;
    Declare(ControlKind::GroupBox, -1, "Background", {106, 6, 294, 84}, ui::WS_GROUP);
    Declare(ControlKind::GroupBox, -1, "Image Filename", {112, 16, 288, 50}, ui::WS_GROUP);
    Declare(ControlKind::CheckBox, kApplyImageId, "Apply", {118, 26, 150, 36}, tab);
    Declare(ControlKind::Edit, kImageNameId, "", {152, 25, 240, 37}, tab | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::PushButton, kBrowseId, "&Browse", {244, 25, 284, 37}, tab);
    Declare(ControlKind::GroupBox, -1, "Color", {112, 52, 288, 80}, ui::WS_GROUP);
    Declare(ControlKind::OwnerDrawButton, kBackgroundSwatchId, "Color", {118, 60, 150, 76}, tab);
    Declare(ControlKind::PushButton, kBackgroundColorId, "&Choose Color", {156, 61, 216, 75}, tab);
    Declare(ControlKind::GroupBox, -1, "Texture Quality", {6, 90, 100, 130}, ui::WS_GROUP);
    Declare(ControlKind::RadioButton, kNearestPixelId, "Choose Nearest Pixel", {12, 102, 98, 112}, tab);
    Declare(ControlKind::RadioButton, kInterpolateId, "Interpolate 4 Pixels", {12, 115, 98, 125}, 0);
    Declare(ControlKind::GroupBox, -1, "Fogging", {106, 90, 294, 130}, ui::WS_GROUP);
    Declare(ControlKind::CheckBox, kFogId, "Apply", {112, 102, 146, 112}, tab);
    Declare(ControlKind::PushButton, kFogColorId, "&Choose Color", {148, 100, 206, 114}, tab);
    Declare(ControlKind::OwnerDrawButton, kFogSwatchId, "Color", {210, 98, 240, 116}, tab);
    Declare(ControlKind::Static, -1, "Start:", {112, 117, 132, 127});
    Declare(ControlKind::Edit, kFogStartId, "", {134, 116, 174, 128}, tab);
    Declare(ControlKind::Spin, kFogStartSpinId, "", {174, 116, 182, 128}, ui::UDS_ALIGNRIGHT);
    Declare(ControlKind::Static, -1, "End:", {194, 117, 212, 127});
    Declare(ControlKind::Edit, kFogEndId, "", {214, 116, 254, 128}, tab);
    Declare(ControlKind::Spin, kFogEndSpinId, "", {254, 116, 262, 128}, ui::UDS_ALIGNRIGHT);
    Declare(ControlKind::GroupBox, -1, "Object Movement", {6, 136, 200, 182}, ui::WS_GROUP);
    const char* moves[3] = {"Relative To Camera", "Relative To Parent Frame", "Absolute (Relative To Main Frame)"};
    // The absolute choice is disabled; FillFromScene shows a scene with that setting as relative
    // to the parent frame.
    for (int i = 0; i < 3; ++i)
        Declare(ControlKind::RadioButton, kFirstMovementId + i, moves[i], {12, 146 + 12 * i, 196, 156 + 12 * i},
                i == 0 ? tab : 0)
            .enabled = i != 2;
    Declare(ControlKind::PushButton, kUseDefaultId, "&Use Default", {206, 140, 294, 154}, tab);
    Declare(ControlKind::CheckBox, kSetAsDefaultId, "Set As &Default", {206, 160, 294, 170}, tab);
    Declare(ControlKind::DefPushButton, ui::IDOK, "&Close", {6, 192, 60, 206}, tab);
    Declare(ControlKind::PushButton, kHelpId, "Help", {240, 192, 294, 206}, tab);

    for (int i = 0; i < 5; ++i)
        OnCommand(kFirstRenderTypeId + i, ui::BN_CLICKED, [this] {
            UpdateData(true);
            // The range test keeps the table lookup in bounds when no button is selected.
            if (renderType >= 0 && renderType < 5) plot_->GetScene().SetRenderQuality(kQualities[renderType], 1);
            Redraw();
        });
    for (int id : {static_cast<int>(kNearestPixelId), static_cast<int>(kInterpolateId)})
        OnCommand(id, ui::BN_CLICKED, [this] {
            UpdateData(true);
            // The radio index is itself the scene's value: 0 for nearest pixel, 1 for
            // interpolation.
            plot_->GetScene().SetTextureQuality(textureQuality, 1);
            Redraw();
        });
    OnCommand(kBackgroundColorId, ui::BN_CLICKED, [this] {
        UpdateData(true);
        if (!background.PickColor()) return;
        plot_->GetScene().SetBackgroundColor(SceneColorOf(background.GetColor()));
        Redraw();
    });
    OnCommand(kApplyImageId, ui::BN_CLICKED, [this] {
        UpdateData(true);
        ApplyImage();
        Redraw();
    });
    OnCommand(kBrowseId, ui::BN_CLICKED, [this] { Browse(); });
    OnCommand(kFogId, ui::BN_CLICKED, [this] {
        UpdateData(true);
        plot_->GetScene().EnableFog(fogging);
        // The start and end fields have no handler of their own, so distances typed since the last
        // click are sent along here.
        plot_->GetScene().SetFogParams(fogStart, fogEnd);
        Redraw();
    });
    OnCommand(kFogColorId, ui::BN_CLICKED, [this] {
        UpdateData(true);
        if (!fog.PickColor()) return;
        plot_->GetScene().SetFogColor(SceneColorOf(fog.GetColor()));
        plot_->GetScene().SetFogParams(fogStart, fogEnd);
        Redraw();
    });
    OnCommand(kUseDefaultId, ui::BN_CLICKED, [this] {
        // Saves the tick of Set As Default, which FillFromScene does not load; without this read,
        // UpdateData(false) below would put back an older state.
        UpdateData(true);
        plot_->GetScene().ReadDefaults();
        FillFromScene();
        UpdateData(false);
        Redraw();
    });
    OnCommand(kHelpId, ui::BN_CLICKED, [] { ShowHelpTopic("3DAnimation/3DAnimationProperties.htm", 2); });
}

bool CD3DGeneralPropertiesDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    background.Attach(*this, kBackgroundSwatchId);
    fog.Attach(*this, kFogSwatchId);
    // 32767 is the largest signed 16-bit number. The range bounds the steps of the arrows;
    // DoDataExchange sets no limit on typed distances.
    for (auto [spinId, editId] : {std::pair{kFogStartSpinId, kFogStartId}, std::pair{kFogEndSpinId, kFogEndId}}) {
        if (auto* spin = Control<ui::CSpinButtonCtrl>(spinId)) {
            spin->SetBuddy(GetDlgItem(editId));
            spin->SetRange(0, 32767);
        }
    }
    FillFromScene();
    // The member's own value serves as the default when the profile has no entry yet, so the box
    // then starts cleared.
    setAsDefault = platform::GetProfileInt(kDialogSection, "SetAsDefault", setAsDefault);
    UpdateData(false);
    return true;
}

// Changes members only; the caller must follow with UpdateData(false) to show them.
void CD3DGeneralPropertiesDialog::FillFromScene()
{
    D3DScene& scene = plot_->GetScene();
    const unsigned quality = scene.GetStoredRenderQuality();
    // A stored quality that is not in the table leaves renderType as it was, which is 3 (Gouraud)
    // for a fresh dialog.
    for (int i = 0; i < 5; ++i)
        if (quality == kQualities[i]) renderType = i;
    textureQuality = scene.GetTextureQuality() == 0 ? 0 : 1;
    background.SetColor(SwatchOf(scene.GetSceneBackground()));
    imageName = scene.GetBackgroundImage();
    applyImage = scene.IsBackgroundImageApplied();
    fogging = scene.IsFogEnabled();
    scene.GetFogParams(fogStart, fogEnd);
    fog.SetColor(SwatchOf(scene.GetFogColor()));
    const int m = scene.GetObjectMovement();
    movement = m == D3DScene::Absolute || m == D3DScene::RelativeToParent ? 1 : 0;
}

void CD3DGeneralPropertiesDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, kFirstRenderTypeId, renderType);
    ui::DDX_Check(dx, kSetAsDefaultId, setAsDefault);
    ui::DDX_Radio(dx, kNearestPixelId, textureQuality);
    ui::DDX_Check(dx, kApplyImageId, applyImage);
    ui::DDX_Text(dx, kImageNameId, imageName);
    ui::DDX_Check(dx, kFogId, fogging);
    ui::DDX_Text(dx, kFogEndId, fogEnd);
    ui::DDX_Text(dx, kFogStartId, fogStart);
    ui::DDX_Radio(dx, kFirstMovementId, movement);
}

void CD3DGeneralPropertiesDialog::Redraw() { plot_->Redraw(); }

// Works from the members, so callers bring them up to date first and redraw afterwards.
void CD3DGeneralPropertiesDialog::ApplyImage()
{
    D3DScene& scene = plot_->GetScene();
    scene.SetBackgroundImage(imageName, 1);
    scene.SetApplyBackgroundImage(applyImage);
}

void CD3DGeneralPropertiesDialog::Browse()
{
    UpdateData(true);
    const std::string experiment = D3DExperimentFolder(model_);
    const std::string textures = D3DInstallFolder("textures");
    std::vector<std::string> folders;
    // D3DInitialFolder takes the first folder that fits. With a name present the experiment folder
    // is searched before the textures; with no name the textures folder goes first and the
    // experiment folder is the fallback.
    if (!experiment.empty() && !imageName.empty()) folders.push_back(experiment);
    if (!textures.empty()) folders.push_back(textures);
    if (!experiment.empty() && imageName.empty()) folders.push_back(experiment);
    ui::CFileDialog dialog(true, "*.bmp", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                           "Bitmap Files (*.bmp)|*.bmp|Portable Pixmap (*.ppm)|*.ppm|All Files (*.*)|*.*||");
    dialog.Request().initialFolder = D3DInitialFolder(imageName, folders);
    if (dialog.DoModal() != ui::IDOK) return;
    std::vector<std::string> strip;
    if (!experiment.empty()) strip.push_back(experiment);
    if (!textures.empty()) strip.push_back(textures);
    imageName = D3DStripFolder(dialog.GetPathName(), strip);
    // Picking a file also ticks Apply, so the image is applied without another click.
    if (!imageName.empty()) applyImage = 1;
    // The controls must get the new name and tick now: a later UpdateData(true) would otherwise
    // read the old ones back into the members.
    UpdateData(false);
    ApplyImage();
    Redraw();
}

void CD3DGeneralPropertiesDialog::OnOK()
{
    UpdateData(true);
    D3DScene& scene = plot_->GetScene();
    // The name shows at once only when the image already applies.
    scene.SetBackgroundImage(imageName, scene.IsBackgroundImageApplied());
    scene.SetApplyBackgroundImage(applyImage);
    scene.EnableFog(fogging);
    scene.SetFogParams(fogStart, fogEnd);
    // In the order of the movement radios; the test below skips an index outside the table.
    static constexpr int kMovements[3] = {D3DScene::RelativeToCamera, D3DScene::RelativeToParent, D3DScene::Absolute};
    if (movement >= 0 && movement < 3) scene.SetObjectMovement(kMovements[movement]);
    // Has to follow the setters above, so that the defaults are written once the scene holds the
    // dialog's final values.
    if (setAsDefault) plot_->WriteDefaults();
    platform::WriteProfileInt(kDialogSection, "SetAsDefault", setAsDefault);
    ui::CDialog::OnOK();
}
