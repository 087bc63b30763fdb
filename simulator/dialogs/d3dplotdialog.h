#pragma once
// The 3D animation window: the modeless editor of one 3D animation plot's
// scene. The left half is the scene object tree; the right half the
// placement panel of the selected object (position, orientation in one of
// five forms, description, manipulation). Its commands insert, delete,
// rename, copy, cut and paste objects, load and save scenery files, open
// the object's property sheet and the general 3D properties, switch
// cameras and record a video.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/menu.h"
#include "simulator/dialogs/d3dpages.h"
#include "simulator/dialogs/d3dtreectrl.h"

class D3DPlot;

// The video recorder's entry: records the plot's animation for the window
// (hidden meanwhile). The AVI recorder (RecordD3DPlotVideo) unless another
// is installed; without one the command logs that recording is not
// available.
using D3DVideoRecorder = void (*)(Model& model, D3DPlot& plot);
D3DVideoRecorder SetD3DVideoRecorder(D3DVideoRecorder recorder);

class CD3DPlotDialog : public ui::CDialog {
public:
    enum : int {
        kTemplateId = 152,
        kMenuId = 153,
        kMainTabId = 1202,
        kAxisTabId = 1238,
        kOrientationGroupId = 1219,
        kChooseMatrixId = 1512,
        kMatrixId = 1458,
        kDescriptionId = 1245,
        kSetPropertiesId = 1246,
        kShowFrameId = 1324,
        kManipulateId = 1343,
        kPosLockLabelId = 1683,
        kOriLockLabelId = 1684,
        kFirstLockId = 1344,  // XL, YL, ZL, XP, YY, ZR
        kNextCameraId = 1340,
        kHelpId = 1023,
    };
    enum : int {
        kDeleteCmd = 32776,
        kAttributesCmd = 32777,
        kInsertFrameCmd = 32778,
        kInsertFileCmd = 32779,
        kInsertCameraCmd = 32781,
        kInsertAmbientCmd = 32782,
        kInsertSpotCmd = 32783,
        kInsertDirectionalCmd = 32784,
        kInsertPointCmd = 32785,
        kInsertParallelPointCmd = 32786,
        kGeneralCmd = 32787,
        kInsertCubeCmd = 32789,
        kInsertCylinderCmd = 32790,
        kInsertConeCmd = 32791,
        kCopyCmd = 32792,
        kPasteCmd = 32793,
        kCutCmd = 32794,
        kLoadCmd = 32795,
        kSaveCmd = 32796,
        kInsertSquareCmd = 32797,
        kInsertCircleCmd = 32798,
        kInsertSphereCmd = 32799,
        kRenameCmd = 32800,
        kInsertLineCmd = 32801,
        kAviCmd = 32802,
        kSelectCameraCmd = 32803,
        kInsertSpiralCmd = 32804,
        kInsertTorusCmd = 32805,
        kInsertVectorCmd = 32806,
    };
    // Orientation types (as D3DOrientation's).
    static constexpr int kOrientationTypeIds[5] = {1211, 1216, 1217, 1218, 1247};

    explicit CD3DPlotDialog(Model* model);
    ~CD3DPlotDialog() override;
    void SetPlot(D3DPlot* plot) { plot_ = plot; }
    D3DPlot* GetPlot() const { return plot_; }

    // Runs a menu or context-menu command as a click would.
    void RunCommand(int id);
    void NextCamera();
    void ManipulateSelectedObject(int dx, int dy, int mode, int rotate);
    void SelectObjectAt(int x, int y);
    void RefreshPlacement();
    void RefreshFromSelection(bool locks);
    void ApplyToObject();
    void ShowObjectProperties();
    void RebuildTree();
    // The keyboard messages that reach the window (WM_KEYDOWN, WM_KEYUP):
    // virtual-key codes (17 Ctrl, 18 Alt, 37 to 40 the arrows) with the
    // repeat count. True when an arrow moved the selected object.
    bool OnKeyDown(int key, int repeat);
    void OnKeyUp(int key);
    // A right button press at a point of the window's client area.
    void OnRightButtonDown(ui::Point point);

    CD3DTreeCtrl& Tree() { return tree_; }
    D3DBasicObject* GetSelectedObject() const { return selected_; }
    const std::string& ClipboardText() const { return clipboard_; }
    const ui::CMenu& ContextMenu() const { return contextMenu_; }

    // The panel's values.
    D3DValueGroup rows[7];
    int orientationType = 1, axisIndex = 0, mainTab = 0;
    std::string matrixName, description;
    int showFrame = 0, manipulate = 0;
    int locks[6] = {0, 0, 0, 0, 0, 0};

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void CreateControls() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    ui::LRESULT WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void DeclareLayout();
    void BuildMenus();
    void OnSelectionChanged();
    void ApplyThenRefresh(bool locks);
    void ShowRows();
    void ShowRow(int row, bool show);
    void FillPosition(D3DBasicObject& object);
    void FillOrientation(D3DBasicObject& object);
    void ApplyPosition(D3DBasicObject& object);
    void ApplyOrientation(D3DBasicObject& object);
    std::unique_ptr<D3DValue> MakeValue(int row) const;
    void ChangeOrientationType(int type);
    void ChooseForRow(int row);
    void ChooseMatrix();
    void OnSpin(int row, int delta);
    void OnShowFrame();
    void OnManipulate();
    void ShowLockButtons(bool show);
    void Insert(int command);
    void Delete();
    void Rename(const std::string* text);
    void Copy();
    void Paste();
    void LoadScene();
    void SaveScene();
    void GeneralProperties();
    void RecordVideo();
    void SelectCameraInTree();
    void Redraw();
    void ReadChildFrom(std::istream& in);
    // Whether a name is one of the model's variables: a scene read into the
    // window binds those only.
    std::function<bool(const std::string&)> ModelKnows() const;
    // Inserts a child read under the selection into the tree (null: none).
    void InsertReadChild(D3DBasicObject* child);

    Model* model_;
    PlotManager* plots_ = nullptr;
    D3DPlot* plot_ = nullptr;
    std::string clipboard_;
    int initialised_ = 0;
    ui::CMenu contextMenu_, insertMenu_;
    D3DBasicObject* selected_ = nullptr;
    int ctrl_ = 0, alt_ = 0;
    CD3DTreeCtrl tree_;
    ui::CImageList treeImages_;
};

// The model's one 3D animation window (front end's thread): a hidden one or
// one of another plot is destroyed; a visible one of this plot comes
// forward; else one is made and shown. Only while the model is idle.
void ShowD3DPlotDialog(Model& model, D3DPlot* plot);
// Destroys the model's window when it edits that plot (null: any plot).
void CloseD3DPlotDialog(const Model& model, const D3DPlot* plot);
CD3DPlotDialog* FindD3DPlotDialog(const Model& model);
