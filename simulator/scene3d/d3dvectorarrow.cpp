/*
 * Draws one number as an arrow by driving a cylinder and a cone from it. CreateVisual hands the
 * fixed sizes to the two parts, and ApplyValues then sets what depends on Length: the shaft's
 * length, the direction of both parts and the place of the head. Bounds, picking and render
 * quality treat the parts as one object. In a scenery block the parts sit between the arrow's own
 * keys and its end line, followed by the mesh's data.
 */
#include "simulator/scene3d/d3dvectorarrow.h"

#include <algorithm>
#include <cmath>

using scene3d::Vec3;

D3DVectorArrow::D3DVectorArrow(D3DScene* s, D3DBasicObject* p) :
    D3DMesh(kVectorArrow, s, p), shaft(new D3DCilinder(s, this)), head(new D3DCone(s, this))
{
    name = "Vector";
    for (D3DMesh* part : {static_cast<D3DMesh*>(shaft), static_cast<D3DMesh*>(head)}) {
        part->stored = 0;
        // ApplyValues turns the parts by writing the z of their direction, which the matrix
        // follows under this type; the default Bryant type would build it from the angles instead.
        part->orientation.SetOrientationType(D3DOrientation::DirectX);
    }
}

int D3DVectorArrow::CreateVisual()
{
    // The shaft's z scale is left out because ApplyValues derives it from the value.
    if (!sharedGeometry) {
        shaft->CircleElements = CircleElements;
        head->CircleElements = CircleElements;
        head->ScaleValue.Set(ConeDiameter, ConeDiameter, ConeHeight);
        shaft->ScaleValue.X().SetValue(CylinderDiameter);
        shaft->ScaleValue.Y().SetValue(CylinderDiameter);
    }
    if (!D3DMesh::CreateVisual()) return 0;
    return ApplyAppearance(1);
}

int D3DVectorArrow::ApplyValues(int force)
{
    D3DMesh::ApplyValues(force);
    const float x = Length();
    // The scale takes the size and the direction takes the sign. With value 2, offset 1 and scale
    // -0.5 the length is -1.5: the shaft is scaled to 1.5, both parts point to -z and the head
    // sits at z = -1.5. A zero length points to +z.
    shaft->ScaleValue.Z().SetValue(std::fabs(x));
    const float s = x < 0 ? -1.0f : 1.0f;
    shaft->orientation.Direction().Z().SetValue(s);
    head->orientation.Direction().Z().SetValue(s);
    head->position.Z().SetValue(x);
    // SetValue does not turn a component into a variable, so an unforced pass could take the parts
    // as unchanged. They are therefore forced whenever the arrow's value can move.
    const int partForce = force || VectorValue->IsVariable() ? 1 : 0;
    shaft->ApplyValues(partForce);
    head->ApplyValues(partForce);
    return 1;
}

int D3DVectorArrow::CollectVariables(D3DValueList& values, D3DObjectList& objects)
{
    int animated = D3DMesh::CollectVariables(values, objects);
    animated |= VectorValue->CollectVariables(values);
    return animated;
}

int D3DVectorArrow::ScaleChanged()
{
    // A variable value counts as a scale change because the shaft's z scale follows it.
    return head->ScaleChanged() || shaft->ScaleChanged() || VectorValue->IsVariable();
}

int D3DVectorArrow::GetBoxAndColor(Vec3& size, Vec3& corner, scene3d::Argb& color)
{
    // Only the colour is kept from the head; size and corner are replaced below by those of the
    // whole arrow.
    head->GetBoxAndColor(size, corner, color);
    const double w = std::max(CylinderDiameter, ConeDiameter), x = Length();
    size = {w, w, std::fabs(x) + ConeHeight};
    // The box runs from the arrow's origin to the cone's tip. With cone height 0.5, length 2 spans
    // z from 0 to 2.5, and length -2 spans -2.5 to 0.
    corner = {-w / 2, -w / 2, x >= 0 ? 0.0 : x - ConeHeight};
    return 1;
}

int D3DVectorArrow::ExtendBoundingBox(scene3d::Box& box, scene3d::Argb& color, int& first,
                                      const scene3d::Frame* reference)
{
    if (!builder || !frame) return 0;
    // The head is asked into a throwaway box with its own first flag, so the caller's box stays
    // untouched if it fails.
    scene3d::Box ignored;
    int headFirst = 1;
    if (!head->ExtendBoundingBox(ignored, color, headFirst, reference)) return 0;
    Vec3 size, corner;
    GetBoxAndColor(size, corner, color);
    scene3d::Box own;
    own.Extend(corner);
    own.Extend(corner + size);
    // The box is in the arrow's own coordinates until this transform brings it into those of the
    // reference frame.
    UniteBox(box, first, TransformBox(frame->GetTransform(reference), own));
    color = ComputedColor();
    return D3DBasicObject::ExtendBoundingBox(box, color, first, reference);
}

D3DBasicObject* D3DVectorArrow::FindByFrame(const scene3d::Frame* f)
{
    // A hit on either part is reported as the arrow, so callers never get hold of the shaft or
    // head alone.
    if (head->FindByFrame(f) || shaft->FindByFrame(f)) return this;
    return nullptr;
}

int D3DVectorArrow::SetRenderQuality(unsigned quality)
{
    const int r = D3DMesh::SetRenderQuality(quality);
    head->SetRenderQuality(quality);
    shaft->SetRenderQuality(quality);
    return r;
}

void D3DVectorArrow::AppendDescription(std::string& text)
{
    text = "Vector:\r\n";
    D3DMesh::AppendDescription(text);
}

int D3DVectorArrow::WriteScenery(SceneryWriter& out)
{
    out.Line("D3DVectorArrow");
    out.Int("CircleElements", CircleElements);
    out.Number("CylinderDiameter", CylinderDiameter);
    out.Number("ConeDiameter", ConeDiameter);
    out.Number("ConeHeight", ConeHeight);
    out.Number("VectorOffset", VectorOffset);
    out.Number("VectorScale", VectorScale);
    // This bare line announces the value line after it; ReadScenery relies on the two being
    // adjacent.
    out.Line("VectorValue");
    VectorValue->WriteScenery(out);
    if (!shaft->WriteScenery(out) || !head->WriteScenery(out)) return 0;
    out.Line("VectorArrowEnd");
    return D3DMesh::WriteScenery(out);
}

int D3DVectorArrow::ReadScenery(SceneryReader& in)
{
    // Blocks without these two keys must read as an unshifted, unscaled value, so leftovers from
    // earlier use are cleared. The other fields keep their present values when their key is
    // absent.
    VectorOffset = 0.0f;
    VectorScale = 1.0f;
    const int keys = ReadKeys(in, "VectorArrowEnd", [&](const std::string& line) {
        const std::string word = FirstWord(line);
        if (line == "VectorValue") {
            // Consumes the following line and replaces the value object, so a variable read here
            // starts unbound.
            VectorValue = ReadSceneryValue(in);
            return 1;
        }
        // Both spellings lead to the shaft, which reads the rest of its block itself.
        if (line == "D3DCylinder" || line == "D3DCilinder") return shaft->ReadScenery(in);
        if (line == "D3DCone") return head->ReadScenery(in);
        if (word == "CircleElements") return KeyInt(line, CircleElements) ? 1 : 0;
        struct {
            const char* key;
            float* value;
        } floats[] = {{"CylinderDiameter", &CylinderDiameter}, {"ConeDiameter", &ConeDiameter},
                      {"ConeHeight", &ConeHeight},             {"VectorOffset", &VectorOffset},
                      {"VectorScale", &VectorScale}};
        for (const auto& f : floats)
            if (word == f.key) return KeyFloat(line, *f.value) ? 1 : 0;
        return 0;
    }, {"CircleElements", "CylinderDiameter", "ConeDiameter", "ConeHeight", "VectorOffset", "VectorScale",
        "VectorValue", "D3DCylinder", "D3DCone"});
    // The mesh's data follows the end line, so it is read only when the arrow's own keys
    // succeeded.
    return keys && D3DMesh::ReadScenery(in);
}
