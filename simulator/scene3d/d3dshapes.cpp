/*
 * Builds the meshes of the primitive shapes and reads and writes their parameters as scenery text.
 * D3DShape holds the common sequences and calls hooks of the concrete shape: BuildGeometry while
 * the visual is made, WriteClassKeys and ParseClassKey for the scenery block. Shapes made by a
 * generator hand their mesh to UseGeneratedMesh, whereas the cube and the sphere add faces to the
 * builder directly. In a scenery block the shape's own keys come first and the part of D3DMesh
 * follows, in writing as in reading. D3DLine adds a step: PlaceLine derives its scale and
 * orientation from its two ends, when the visual is made and again when values are applied.
 */
#include "simulator/scene3d/d3dshapes.h"

#include <cmath>
#include <sstream>

#include "platform/scene3d/meshgenerators.h"
#include "platform/scene3d/shapes.h"
#include "simulator/scene3d/d3dscene.h"

using scene3d::Vec3;

namespace {

// Integer and number keys of the class parts: a line whose first word is
// one of the keys is read into its field.
struct IntField {
    const char* key;
    // Points into the shape that is being read, so a successful parse changes the shape at once.
    int* value;
};
// T must be double or float, matching the declared type of the field, because ParseFields reads
// the two through different functions.
template <typename T>
struct NumberField {
    const char* key;
    T* value;
};

// Returns 1 when the key was found and its value read, and 0 both for an unknown key and for a
// value that cannot be read. The first match decides. For a cube line starting with RibLength, the
// integer list has no match, the empty double list is passed over, and the float list stores the
// number.
int ParseFields(const std::string& line, std::initializer_list<IntField> ints,
                std::initializer_list<NumberField<double>> doubles = {},
                std::initializer_list<NumberField<float>> floats = {})
{
    const std::string word = FirstWord(line);
    for (const auto& f : ints)
        if (word == f.key) return KeyInt(line, *f.value) ? 1 : 0;
    for (const auto& f : doubles)
        if (word == f.key) return KeyDouble(line, *f.value) ? 1 : 0;
    for (const auto& f : floats)
        if (word == f.key) return KeyFloat(line, *f.value) ? 1 : 0;
    return 0;
}

}  // namespace

// Takes ownership of the mesh and destroys the one kept from an earlier build. A null mesh
// therefore clears generatedMesh and leaves the builder as it was.
void D3DShape::UseGeneratedMesh(std::unique_ptr<scene3d::Mesh> mesh)
{
    generatedMesh = std::move(mesh);
    if (generatedMesh && builder) builder->AddMesh(*generatedMesh);
}

// The base class must run first, since the cube and the sphere dereference the builder in
// BuildGeometry. The appearance comes last, when the geometry exists.
int D3DShape::CreateVisual()
{
    if (!D3DMesh::CreateVisual()) return 0;
    // An object with shared geometry adds none of its own; it only gets its appearance below.
    if (!sharedGeometry && !BuildGeometry()) return 0;
    return ApplyAppearance(1);
}

void D3DShape::AppendDescription(std::string& text)
{
    // Assigns rather than appends, so the header comes first and text passed in by the caller is
    // dropped.
    text = Header();
    D3DMesh::AppendDescription(text);
}

// ReadScenery expects this order: the class keys up to the end marker, then the base class's part.
// A change here needs the same change there.
int D3DShape::WriteScenery(SceneryWriter& out)
{
    out.Line(Keyword());
    WriteClassKeys(out);
    out.Line(EndMarker());
    return D3DMesh::WriteScenery(out);
}

int D3DShape::ReadScenery(SceneryReader& in)
{
    // Has to come before the first key, or it would overwrite values already read.
    BeforeReadingKeys();
    const int keys = ReadKeys(in, EndMarker(), [&](const std::string& line) { return ParseClassKey(in, line); }, {},
                              [&] {
                                  // Every key the class's writer writes.
                                  std::ostringstream text;
                                  // The expected keys are found by writing this object to a
                                  // string, so a key added to WriteClassKeys is expected here
                                  // without a second list to maintain.
                                  SceneryWriter out(text);
                                  WriteClassKeys(out);
                                  return KeysWritten("\n" + text.str(), EndMarker());
                              },
                              LegacyEndMarker());
    // When the class part fails, the base class does not read at all and the result is 0.
    return keys && D3DMesh::ReadScenery(in);
}

D3DCilinder::D3DCilinder(D3DScene* s, D3DBasicObject* p) : D3DShape(kCylinder, s, p) { name = "Cylinder"; }

bool D3DCilinder::BuildGeometry()
{
    // Only the value 1 closes the cylinder; any other, 2 for example, gives the open tube. The
    // other two flags count as set when they are not 0.
    UseGeneratedMesh(ClosedCircle == 1 ? scene3d::CreateClosedCylinderMesh(CircleElements, ShowInnerSide != 0,
                                                                            CenterInOrigin != 0, kInitialColor)
                                       : scene3d::CreateTubeMesh(CircleElements, ShowInnerSide != 0,
                                                                 CenterInOrigin != 0, kInitialColor));
    return true;
}

void D3DCilinder::WriteClassKeys(SceneryWriter& out)
{
    out.Int("CircleElements", CircleElements);
    out.Int("ClosedCircle", ClosedCircle);
    out.Int("ShowInnerSide", ShowInnerSide);
    out.Int("CenterInOrigin", CenterInOrigin);
}

int D3DCilinder::ParseClassKey(SceneryReader&, const std::string& line)
{
    return ParseFields(line, {{"CircleElements", &CircleElements},
                              {"ClosedCircle", &ClosedCircle},
                              {"ShowInnerSide", &ShowInnerSide},
                              {"CenterInOrigin", &CenterInOrigin}});
}

D3DCone::D3DCone(D3DScene* s, D3DBasicObject* p) : D3DShape(kCone, s, p) { name = "Cone"; }

bool D3DCone::BuildGeometry()
{
    // As with the cylinder, just the value 1 selects the closed form.
    UseGeneratedMesh(ClosedCone == 1 ? scene3d::CreateClosedConeMesh(CircleElements, kInitialColor)
                                     : scene3d::CreateOpenConeMesh(CircleElements, true, kInitialColor));
    return true;
}

void D3DCone::WriteClassKeys(SceneryWriter& out)
{
    out.Int("CircleElements", CircleElements);
    out.Int("ClosedCone", ClosedCone);
}

int D3DCone::ParseClassKey(SceneryReader&, const std::string& line)
{
    return ParseFields(line, {{"CircleElements", &CircleElements}, {"ClosedCone", &ClosedCone}});
}

D3DCube::D3DCube(D3DScene* s, D3DBasicObject* p) : D3DShape(kCube, s, p) { name = "Cube"; }

bool D3DCube::BuildGeometry()
{
    // A failure returns before the reset and makes CreateVisual return 0.
    if (!scene3d::AddCubeFaces(*builder, CubeCenter, RibLength, ShowInnerSide != 0)) return false;
    // The faces are in the builder already, so no separate mesh is kept, not even one from before.
    generatedMesh.reset();
    return true;
}

void D3DCube::WriteClassKeys(SceneryWriter& out)
{
    // A CubeCenter set from code may be out of range; it is written as 0, the value ParseClassKey
    // would also turn it into. A 3 is thus written as 0.
    out.Int("CubeCenter", CubeCenter >= 0 && CubeCenter <= 2 ? CubeCenter : 0);
    out.Number("RibLength", RibLength);
    out.Int("ShowInnerSide", ShowInnerSide);
}

// Values the block does not set keep these. ShowInnerSide starts at 1 here although a newly made
// cube has 0.
void D3DCube::BeforeReadingKeys()
{
    CubeCenter = 0;
    RibLength = 1.0f;
    ShowInnerSide = 1;
}

int D3DCube::ParseClassKey(SceneryReader&, const std::string& line)
{
    const int ok = ParseFields(line, {{"CubeCenter", &CubeCenter}, {"ShowInnerSide", &ShowInnerSide}}, {},
                               {{"RibLength", &RibLength}});
    // An out-of-range number is replaced, not refused: a CubeCenter of 5 becomes 0 and the line
    // still counts as read.
    if (CubeCenter < 0 || CubeCenter > 2) CubeCenter = 0;
    return ok;
}

D3DSpiral::D3DSpiral(D3DScene* s, D3DBasicObject* p) : D3DShape(kSpiral, s, p) { name = "Spiral"; }

bool D3DSpiral::BuildGeometry()
{
    UseGeneratedMesh(scene3d::CreateHelixTubeMesh(NrTurns, SpiralRadius, TubeRadius, SpiralHeight, SpiralSegments,
                                                  PointsPerSegment, CenterInOrigin != 0, kInitialColor));
    return true;
}

void D3DSpiral::WriteClassKeys(SceneryWriter& out)
{
    out.Number("NrTurns", NrTurns);
    out.Number("SpiralRadius", SpiralRadius);
    out.Number("TubeRadius", TubeRadius);
    out.Number("SpiralHeight", SpiralHeight);
    out.Int("SpiralSegments", SpiralSegments);
    out.Int("PointsPerSegment", PointsPerSegment);
    out.Int("CenterInOrigin", CenterInOrigin);
}

int D3DSpiral::ParseClassKey(SceneryReader&, const std::string& line)
{
    return ParseFields(line,
                       {{"SpiralSegments", &SpiralSegments},
                        {"PointsPerSegment", &PointsPerSegment},
                        {"CenterInOrigin", &CenterInOrigin}},
                       {{"NrTurns", &NrTurns},
                        {"SpiralRadius", &SpiralRadius},
                        {"TubeRadius", &TubeRadius},
                        {"SpiralHeight", &SpiralHeight}});
}

D3DTorus::D3DTorus(D3DScene* s, D3DBasicObject* p) : D3DShape(kTorus, s, p) { name = "Torus"; }

bool D3DTorus::BuildGeometry()
{
    // A torus is a helix of one turn and height 0, whose end meets its start. It is centred in the
    // origin without a setting for it.
    UseGeneratedMesh(scene3d::CreateHelixTubeMesh(1.0, TorusRadius, TubeRadius, 0.0, TorusSegments, PointsPerSegment,
                                                  true, kInitialColor));
    return true;
}

void D3DTorus::WriteClassKeys(SceneryWriter& out)
{
    out.Number("TorusRadius", TorusRadius);
    out.Number("TubeRadius", TubeRadius);
    out.Int("TorusSegments", TorusSegments);
    out.Int("PointsPerSegment", PointsPerSegment);
}

int D3DTorus::ParseClassKey(SceneryReader&, const std::string& line)
{
    return ParseFields(line, {{"TorusSegments", &TorusSegments}, {"PointsPerSegment", &PointsPerSegment}},
                       {{"TorusRadius", &TorusRadius}, {"TubeRadius", &TubeRadius}});
}

D3DLine::D3DLine(D3DScene* s, D3DBasicObject* p) : D3DShape(kLine, s, p)
{
    name = "Line";
    // Matches the default LineThickness of 0.1 across the line; PlaceLine replaces all three
    // numbers once there is a frame.
    ScaleValue.Set(0.1f, 0.1f, 1.0f);
    orientation.SetOrientationType(D3DOrientation::DirectX);
}

bool D3DLine::BuildGeometry()
{
    // The inner side is drawn just for the open tube, where one can look in at the ends. The mesh
    // is not centred in the origin, so that it can run from Position towards EndPosition.
    UseGeneratedMesh(ClosedCircle == 1 ? scene3d::CreateClosedCylinderMesh(CircleElements, false, false, kInitialColor)
                                       : scene3d::CreateTubeMesh(CircleElements, true, false, kInitialColor));
    return true;
}

int D3DLine::CreateVisual()
{
    // Calls D3DMesh directly, passing over D3DShape, because the line has to be placed between
    // building the geometry and applying the appearance.
    if (!D3DMesh::CreateVisual()) return 0;
    if (!sharedGeometry) {
        BuildGeometry();
        // Forced, since a line with two constant ends would otherwise be skipped and never get its
        // length and direction.
        PlaceLine(1);
    }
    return ApplyAppearance(1);
}

int D3DLine::CollectVariables(D3DValueList& values, D3DObjectList& objects)
{
    int animated = D3DMesh::CollectVariables(values, objects);
    // The end point is unknown to the base class, so its variables are added here; either part can
    // make the line animated.
    animated |= EndPosition.CollectVariables(values);
    return animated;
}

int D3DLine::ApplyValues(int force)
{
    D3DMesh::ApplyValues(force);
    // Runs after the base class, so that the scale and orientation derived from the ends are the
    // ones that remain.
    PlaceLine(force);
    return 1;
}

int D3DLine::PlaceLine(int force)
{
    if (sharedGeometry || !frame) return 0;
    // With constant ends the placement cannot change through animation, so the work is saved
    // unless forced.
    if (!force && !position.AnyVariable() && !EndPosition.AnyVariable()) return 0;
    const Vec3 d = EndPosition.Get() - position.Get();
    // The mesh has length 1 along z, so the distance between the ends is the z scale. For d = (0,
    // 3, 4) and thickness 0.1 the scale is (0.1, 0.1, 5).
    ScaleValue.Set(LineThickness, LineThickness, float(scene3d::Length(d)));
    if (builder) ApplyScale();
    Vec3 up{0, 0, 1};
    // Chooses an up vector at right angles to d without dividing by 0. For d = (0, 3, 4) it is (0,
    // 1, -0.75), and 3 * 1 + 4 * -0.75 = 0. With z at 0 the z axis serves, or the y axis when d
    // lies along x.
    if (d.z != 0)
        up = {0, 1, -d.y / d.z};
    else if (d.y != 0)
        up = {0, 0, 1};
    else if (d.x != 0)
        up = {0, 1, 0};
    // Stored as unit vectors (the frame's orientation is the same), so a
    // written line reads back unchanged.
    orientation.SetFromDirectionAndUp(d, up);
    frame->SetOrientation(frame->GetParent(), d, up);
    return 1;
}

void D3DLine::WriteClassKeys(SceneryWriter& out)
{
    out.Int("CircleElements", CircleElements);
    out.Int("ClosedCircle", ClosedCircle);
    out.Number("LineThickness", LineThickness);
    // A line of its own, followed by the position's own block, which ParseClassKey hands back to
    // the position to read.
    out.Line("EndPosition");
    EndPosition.WriteScenery(out);
}

int D3DLine::ParseClassKey(SceneryReader& in, const std::string& line)
{
    // Must match the whole line and comes before the one-line keys, because the position reads its
    // further lines from the reader itself.
    if (line == "EndPosition") return EndPosition.ReadScenery(in);
    return ParseFields(line, {{"CircleElements", &CircleElements}, {"ClosedCircle", &ClosedCircle}}, {},
                       {{"LineThickness", &LineThickness}});
}

D3DSquare::D3DSquare(D3DScene* s, D3DBasicObject* p) : D3DShape(kSquare, s, p) { name = "Square"; }

bool D3DSquare::BuildGeometry()
{
    UseGeneratedMesh(scene3d::CreateSquareMesh(CornerInOrigin != 0, kInitialColor));
    return true;
}

void D3DSquare::WriteClassKeys(SceneryWriter& out) { out.Int("CornerInOrigin", CornerInOrigin); }

int D3DSquare::ParseClassKey(SceneryReader&, const std::string& line)
{
    return ParseFields(line, {{"CornerInOrigin", &CornerInOrigin}});
}

D3DCircle::D3DCircle(D3DScene* s, D3DBasicObject* p) : D3DShape(kCircle, s, p) { name = "Circle"; }

bool D3DCircle::BuildGeometry()
{
    UseGeneratedMesh(scene3d::CreateDiscMesh(CircleElements, kInitialColor));
    return true;
}

void D3DCircle::WriteClassKeys(SceneryWriter& out) { out.Int("CircleElements", CircleElements); }

int D3DCircle::ParseClassKey(SceneryReader&, const std::string& line)
{
    return ParseFields(line, {{"CircleElements", &CircleElements}});
}

D3DSphere::D3DSphere(D3DScene* s, D3DBasicObject* p) : D3DShape(kSphere, s, p) { name = "Sphere"; }

bool D3DSphere::BuildGeometry()
{
    // ShowSides is passed on as a number, not reduced to true or false like the inner-side flags
    // of other shapes.
    scene3d::AddSphereFaces(*builder, ShowSides);
    generatedMesh.reset();
    return true;
}

void D3DSphere::WriteClassKeys(SceneryWriter& out) { out.Int("ShowSides", ShowSides); }

int D3DSphere::ParseClassKey(SceneryReader&, const std::string& line)
{
    return ParseFields(line, {{"ShowSides", &ShowSides}});
}
