#pragma once
// "Visual Object Properties": the modal sheet in which the pages that fit
// one scene object's class edit it. The 3D animation window builds one for
// its selected object and runs it while holding the model's idle lock.

#include <string>
#include <vector>

#include "platform/ui/propertysheet.h"
#include "simulator/dialogs/d3dpages.h"

class D3DPlot;

class CD3DObjectPropertySheet : public ui::CPropertySheet {
public:
    explicit CD3DObjectPropertySheet(const std::string& caption = "Visual Object Properties",
                                     ui::CWnd* parent = nullptr, int startPage = 0);

    // Stores the object, plot (may be null) and model and adds the object's
    // pages in their fixed order; 1.
    int AddPagesForObject(D3DBasicObject* object, D3DPlot* plot, Model* model);
    // After a page changed the object: under the model's idle lock the
    // object applies its values, the plot rebinds and redraws.
    void UpdateScene();

    D3DBasicObject* GetObject() const { return object_; }

    CXFilePropertyPage xFilePage;
    CD3DXFileChildObjectPropertyPage xFileChildPage;
    CD3DScalingPage scalingPage;
    CD3DColorPropertyPage colorPage;
    CD3DColorPropertyPage secondColorPage;
    CD3DCameraPropertyPage cameraPage;
    CD3DCameraLookAtPage lookAtPage;
    CD3DLightPropertyPage lightPage;
    CCilinderPropertyPage cylinderPage;
    CD3DCubePropertyPage cubePage;
    CD3DConePropertyPage conePage;
    CD3DSpherePropertyPage spherePage;
    CD3DSpiralPropertyPage spiralPage;
    CTorusPropertyPage torusPage;
    CD3DMeshPropertyPage meshPage;
    CD3DCirclePropertyPage circlePage;
    CD3DSquarePropertyPage squarePage;
    CD3DLinePropertyPage linePage;
    CD3DVectorArrowPropertyPage vectorArrowPage;
    CD3DTexturePropertyPage texturePage;
    CD3DMaterialPropertyPage materialPage;
    CD3DDuplicationPropertyPage duplicationPage;

private:
    // The pages every mesh-based object gets after its class page.
    void AddMeshPages(D3DMesh* mesh, bool scaling);

    D3DBasicObject* object_ = nullptr;
    D3DPlot* plot_ = nullptr;
    Model* model_ = nullptr;
    PlotManager* plots_ = nullptr;
};
