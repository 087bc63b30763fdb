#pragma once
// One object of every shape class below a parent, for the scenery tests:
// bound values, a texture, a material, duplicates, nested children, a
// vector arrow and a spot light. Each test adds what its file holds
// besides (lights, a geometry file, a camera, frames) and makes the scene
// visible.

#include <memory>

#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dscene.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/scene3d/d3dvectorarrow.h"

namespace scene3dtest {

struct EveryShape {
    D3DCube* cube;
    D3DSpiral* spiral;
};

inline EveryShape AddEveryShape(D3DScene& scene, D3DBasicObject* parent)
{
    auto* cube = new D3DCube(&scene, parent);
    cube->CubeCenter = 2;
    cube->RibLength = 0.75f;
    cube->HasDuplicates = 1;
    cube->DuplicatePositionOffset[0] = 1.5f;
    cube->ApplyTexture = 1;
    cube->TextureFileName = "wood.bmp";
    cube->TextureWrapStyle = 2;
    cube->TextureHasTransparentColor = 1;
    cube->ApplyMaterial = 1;
    cube->MeshColor.SetX(std::make_unique<D3DVariable>(nullptr, "red"));
    auto* cylinder = new D3DCilinder(&scene, cube);
    cylinder->CenterInOrigin = 1;
    new D3DCone(&scene, cylinder);
    new D3DSquare(&scene, parent);
    new D3DCircle(&scene, parent);
    auto* sphere = new D3DSphere(&scene, parent);
    sphere->ShowSides = 2;
    sphere->position.SetY(std::make_unique<D3DVariable>(nullptr, "y"));
    auto* spiral = new D3DSpiral(&scene, parent);
    spiral->NrTurns = 2.25;
    new D3DTorus(&scene, parent);
    auto* line = new D3DLine(&scene, parent);
    auto length = std::make_unique<D3DVariable>(nullptr, "len");
    length->SetValue(2);
    line->EndPosition.SetZ(std::move(length));
    auto* arrow = new D3DVectorArrow(&scene, parent);
    arrow->VectorValue = std::make_unique<D3DVariable>(nullptr, "force");
    arrow->VectorScale = 0.5f;
    auto* spot = new D3DLight(&scene, parent);
    spot->SetType(2);
    spot->LightUmbra = std::make_unique<D3DVariable>(nullptr, "umbra");
    return {cube, spiral};
}

}  // namespace scene3dtest
