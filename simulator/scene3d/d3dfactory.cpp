// The scenery keywords and the classes they make.
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"

// The whole line must equal a keyword, so other text on it or a different case gives nullptr. A
// match returns a new object made with this object's scene and with this object as its parent;
// what to do about nullptr is left to the caller.
D3DBasicObject* D3DBasicObject::CreateChildByKeyword(const std::string& line)
{
    if (line == "D3DFrame") return new D3DFrame(scene, this);
    if (line == "D3DCamera") return new D3DCamera(scene, this);
    if (line == "D3DLight") return new D3DLight(scene, this);
    if (line == "D3DXFile") return new D3DXFile(scene, this, "");
    if (line == "D3DCube") return new D3DCube(scene, this);
    // Both spellings make the same class, so scenery text using either one loads.
    if (line == "D3DCylinder" || line == "D3DCilinder") return new D3DCilinder(scene, this);
    if (line == "D3DCone") return new D3DCone(scene, this);
    if (line == "D3DSquare") return new D3DSquare(scene, this);
    if (line == "D3DCircle") return new D3DCircle(scene, this);
    if (line == "D3DSphere") return new D3DSphere(scene, this);
    if (line == "D3DTorus") return new D3DTorus(scene, this);
    if (line == "D3DSpiral") return new D3DSpiral(scene, this);
    if (line == "D3DLine") return new D3DLine(scene, this);
    if (line == "D3DVectorArrow") return new D3DVectorArrow(scene, this);
    return nullptr;
}
