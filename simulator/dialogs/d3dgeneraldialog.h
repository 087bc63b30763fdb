#pragma once
// "General 3D Properties": the settings of a 3D plot's scene as a whole
// (render type, texture quality, background colour and image, fog, how
// dragged objects move), most of them applied at once, and the scene's
// settings kept as the defaults of new 3D plots.

#include <string>

#include "platform/ui/dialog.h"
#include "simulator/plots/plotcontrols.h"

class D3DPlot;
class Model;

class CD3DGeneralPropertiesDialog : public ui::CDialog {
public:
    enum : int {
        kTemplateId = 162,
        kFirstRenderTypeId = 1325,
        kApplyImageId = 1437,
        kImageNameId = 1421,
        kBrowseId = 1249,
        kBackgroundSwatchId = 1289,
        kBackgroundColorId = 1331,
        kNearestPixelId = 1441,
        kInterpolateId = 1442,
        kFogId = 1438,
        kFogColorId = 1332,
        kFogSwatchId = 1290,
        kFogStartId = 1423,
        kFogEndId = 1424,
        kFogStartSpinId = 1425,
        kFogEndSpinId = 1426,
        kFirstMovementId = 1553,
        kUseDefaultId = 1184,
        kSetAsDefaultId = 1082,
        kHelpId = 1023,
    };

    CD3DGeneralPropertiesDialog(Model* model, D3DPlot* plot, ui::CWnd* parent = nullptr);

    CColorButton background, fog;
    int renderType = 3, setAsDefault = 0, textureQuality = 1, applyImage = 0;
    std::string imageName;
    int fogging = 0;
    float fogEnd = 0, fogStart = 0;
    int movement = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void FillFromScene();
    void Redraw();
    void ApplyImage();
    void Browse();

    Model* model_;
    D3DPlot* plot_;
};
