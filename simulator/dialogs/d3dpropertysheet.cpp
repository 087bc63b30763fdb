/*
 * Picks the pages that fit a scene object and carries page edits back into the scene.
 * AddPagesForObject stores the object, plot and model, then switches on the object's kind; mesh
 * kinds add their own page and share AddMeshPages for the rest. Pages receive this sheet when they
 * are bound, and UpdateScene works on the stored pointers. AddPagesForObject therefore has to run
 * first, since UpdateScene does nothing while the object or model is null.
 */
#include "simulator/dialogs/d3dpropertysheet.h"

#include "platform/simulationlock.h"
#include "simulator/model/model.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"

CD3DObjectPropertySheet::CD3DObjectPropertySheet(const std::string& caption, ui::CWnd* parent, int startPage)
    : ui::CPropertySheet(caption, parent, startPage)
{
}

// Relies on model_ being stored already, because each page is given it. The mesh must not be null:
// its colour fields are addressed directly.
void CD3DObjectPropertySheet::AddMeshPages(D3DMesh* mesh, bool scaling)
{
    if (scaling) {
        scalingPage.SetObject(mesh, model_, this);
        AddPage(&scalingPage);
    }
    // The colour page is bound to four separate fields instead of an object, so the same page
    // class also serves an arrow's two parts and a light.
    colorPage.SetObject(&mesh->MeshColor, &mesh->Direct3DColorRange, &mesh->MeshColorMultipliers,
                        &mesh->MeshColorOffsets, model_, this);
    AddPage(&colorPage);
    meshPage.SetObject(mesh, model_, this);
    AddPage(&meshPage);
    texturePage.SetObject(mesh, model_, this);
    AddPage(&texturePage);
    materialPage.SetObject(mesh, model_, this);
    AddPage(&materialPage);
    duplicationPage.SetObject(mesh, model_, this);
    AddPage(&duplicationPage);
}

// The result is 1 even for a null object or a kind without pages, so it does not tell whether a
// page was added. Nothing here removes the pages of an earlier call.
int CD3DObjectPropertySheet::AddPagesForObject(D3DBasicObject* object, D3DPlot* plot, Model* model)
{
    object_ = object;
    plot_ = plot;
    model_ = model;
    plots_ = model ? model->GetBoundPlotManager() : nullptr;
    if (!object) return 1;
    // The class page first; the rest of the mesh pages follow.
    auto withClassPage = [&](auto* page, auto* typed, bool scaling) {
        // The lambda is generic because each page takes its own concrete class. A cube, for
        // example, gets the pages cube, scaling, colour, mesh, texture, material and duplication,
        // in that order.
        page->SetObject(typed, model_, this);
        AddPage(page);
        AddMeshPages(typed, scaling);
    };
    // Each case casts without a runtime check, so the kind must agree with the object's real
    // class.
    switch (object->GetKind()) {
    case D3DBasicObject::kFrame:
        // A frame that cannot scale gets no page at all.
        if (object->CanScale()) {
            scalingPage.SetObject(static_cast<D3DFrame*>(object), model_, this);
            AddPage(&scalingPage);
            duplicationPage.SetObject(object, model_, this);
            AddPage(&duplicationPage);
        }
        break;
    case D3DBasicObject::kXFile: withClassPage(&xFilePage, static_cast<D3DXFile*>(object), true); break;
    case D3DBasicObject::kXFileChild:
        withClassPage(&xFileChildPage, static_cast<D3DXFileChildObject*>(object), true);
        break;
    case D3DBasicObject::kCube: withClassPage(&cubePage, static_cast<D3DCube*>(object), true); break;
    case D3DBasicObject::kCylinder: withClassPage(&cylinderPage, static_cast<D3DCilinder*>(object), true); break;
    case D3DBasicObject::kCone: withClassPage(&conePage, static_cast<D3DCone*>(object), true); break;
    case D3DBasicObject::kSquare: withClassPage(&squarePage, static_cast<D3DSquare*>(object), true); break;
    case D3DBasicObject::kCircle: withClassPage(&circlePage, static_cast<D3DCircle*>(object), true); break;
    case D3DBasicObject::kSphere: withClassPage(&spherePage, static_cast<D3DSphere*>(object), true); break;
    case D3DBasicObject::kTorus: withClassPage(&torusPage, static_cast<D3DTorus*>(object), true); break;
    case D3DBasicObject::kSpiral: withClassPage(&spiralPage, static_cast<D3DSpiral*>(object), true); break;
    // Passing false leaves out the scaling page; the other mesh pages still follow.
    case D3DBasicObject::kLine: withClassPage(&linePage, static_cast<D3DLine*>(object), false); break;
    case D3DBasicObject::kVectorArrow: {
        auto* arrow = static_cast<D3DVectorArrow*>(object);
        vectorArrowPage.SetObject(arrow, model_, this);
        AddPage(&vectorArrowPage);
        // Shaft and head are separate meshes with their own colours. One page member can be bound
        // to only one of them, hence secondColorPage and the two captions.
        D3DMesh* shaft = arrow->GetShaft();
        D3DMesh* head = arrow->GetHead();
        colorPage.SetObject(&shaft->MeshColor, &shaft->Direct3DColorRange, &shaft->MeshColorMultipliers,
                            &shaft->MeshColorOffsets, model_, this);
        colorPage.SetPageCaption("Cylinder Color");
        AddPage(&colorPage);
        secondColorPage.SetObject(&head->MeshColor, &head->Direct3DColorRange, &head->MeshColorMultipliers,
                                  &head->MeshColorOffsets, model_, this);
        secondColorPage.SetPageCaption("Cone Color");
        AddPage(&secondColorPage);
        duplicationPage.SetObject(object, model_, this);
        AddPage(&duplicationPage);
        break;
    }
    case D3DBasicObject::kCamera: {
        auto* camera = static_cast<D3DCamera*>(object);
        cameraPage.SetObject(camera, model_, this);
        AddPage(&cameraPage);
        lookAtPage.SetObject(camera, model_, this);
        AddPage(&lookAtPage);
        break;
    }
    case D3DBasicObject::kLight: {
        auto* light = static_cast<D3DLight*>(object);
        colorPage.SetObject(&light->LightColor, &light->LightColorRange, &light->LightColorMultipliers,
                            &light->LightColorOffsets, model_, this);
        AddPage(&colorPage);
        lightPage.SetObject(light, model_, this);
        AddPage(&lightPage);
        duplicationPage.SetObject(object, model_, this);
        AddPage(&duplicationPage);
        break;
    }
    default: break;
    }
    return 1;
}

void CD3DObjectPropertySheet::UpdateScene()
{
    if (!model_ || !object_) return;
    // Without the lock nothing is applied or redrawn, and the call is not repeated later.
    platform::SingleLock* lock = model_->LockIfIdle();
    if (!lock) return;
    // The object applies its values before the plot rebinds and redraws, so the picture shows the
    // new state. Without a plot the object is still updated.
    object_->ApplyValues(1);
    if (plot_) {
        plot_->RebuildBindings();
        plot_->Redraw();
    }
    // The lock is a raw pointer released by hand, so a return added above this line would have to
    // release it too.
    UnlockSimulation(lock);
}
