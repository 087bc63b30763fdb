/*
 * Carries the scene tree: objects own their child objects, while each object's frame hangs below
 * its parent's frame in a second, visual tree that can be thrown away and rebuilt. CreateVisual
 * builds the frames from the top down, ApplyValues and ApplyTransform then push position,
 * orientation and scale into them, and the Manipulate methods turn mouse movement into new values
 * before applying them. Scenery text is written and read recursively, a derived class's block
 * coming before the common one. The same text serves to make copies: MakeDuplicates writes an
 * object to memory and reads it back as extra children. RemoveDuplicates deletes such copies
 * before a rebuild and marks the path to the root so that they are made again.
 */
#include "simulator/scene3d/d3dobject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/scene3d/meshgenerators.h"
#include "platform/scene3d/messages.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dscene.h"

using scene3d::Frame;
using scene3d::Mat4;
using scene3d::Vec3;

namespace {

// Upper limit for NrDuplicates when scenery is read; larger numbers are cut to it, whereas a child
// count above kMaxChildren fails the read.
constexpr int kMaxDuplicates = 1000;
constexpr long long kMaxChildren = 100000;

// Scales before it shifts, so the shift is in final units and is not multiplied by the scale. A
// null mesh gives a builder without geometry.
std::shared_ptr<scene3d::MeshBuilder> BuilderOf(std::unique_ptr<scene3d::Mesh> mesh, const Vec3& scale,
                                                const Vec3& shift)
{
    auto b = std::make_shared<scene3d::MeshBuilder>();
    if (mesh) b->AddMesh(*mesh);
    b->Scale(scale);
    b->Translate(shift);
    return b;
}

}  // namespace

// Transforms all eight corners, the bits of i choosing min or max per axis: i = 5 takes max.x,
// min.y and max.z. The result is again aligned to the axes, so for a rotated box it can be larger
// than the geometry needs.
scene3d::Box TransformBox(const Mat4& t, const scene3d::Box& b)
{
    scene3d::Box out;
    for (int i = 0; i < 8; ++i)
        out.Extend(t.TransformPoint({(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                                     (i & 4) ? b.max.z : b.min.z}));
    return out;
}

// While first is set, the box is replaced instead of extended, so its earlier content does not
// matter. Clearing first tells later callers that the box now holds something.
void UniteBox(scene3d::Box& box, int& first, const scene3d::Box& local)
{
    if (first) {
        box = local;
        first = 0;
        return;
    }
    box.Extend(local.min);
    box.Extend(local.max);
}

// The scale is combined with the matrix the frame already has, so the caller must have reset the
// frame's transform beforehand. The first scale of the list goes before that matrix, later ones
// after it.
void D3DScaleTransformation::Apply(int first, Frame& frame)
{
    frame.AddScale(first ? scene3d::Combine::Before : scene3d::Combine::After, scale.Get());
}

// The format must take a string and then a double, in this order. The variable name is cut to 1000
// characters so that the number still fits into the buffer behind it.
void AppendValueLine(std::string& text, const char* format, const D3DValue& v)
{
    std::string variable;
    v.AppendVariableName(variable);
    char buffer[1200];
    std::snprintf(buffer, sizeof buffer, format, variable.substr(0, 1000).c_str(), double(v.Get()));
    text += buffer;
}

// The parent takes ownership: it deletes its children in its destructor, so an object with a
// parent must come from new.
D3DBasicObject::D3DBasicObject(int k, D3DScene* s, D3DBasicObject* p) : scene(s), parent(p), kind(k)
{
    if (parent) parent->AppendChild(this);
}

// Does not take the object off its parent's list. Whoever deletes a child must detach it first, as
// RemoveChild does, or the parent would delete it a second time.
D3DBasicObject::~D3DBasicObject()
{
    HideReferenceFrame(0);
    HideSelectionBox();
    if (scene && scene->GetSelectedObject() == this) scene->SetSelectedObject(nullptr);
    // The child leaves the list before it is deleted, so the list never holds a pointer to a dead
    // object while destructors run.
    while (!children.empty()) {
        D3DBasicObject* c = children.back();
        children.pop_back();
        delete c;
    }
    transformations.clear();
    ReleaseFrame();
}

// Clears pointers and deletes nothing: the frames belong to the frame tree. It goes down the whole
// subtree because the children's frames hang below this one and vanish with it.
void D3DBasicObject::ForgetFrames()
{
    frame = nullptr;
    axisFrames.clear();
    boxFrames.clear();
    for (D3DBasicObject* c : children) c->ForgetFrames();
}

void D3DBasicObject::ReleaseFrame()
{
    // The pointer is saved because ForgetFrames nulls it. Forgetting comes before deleting, so
    // that no object of the subtree is left pointing at a deleted frame.
    Frame* f = frame;
    ForgetFrames();
    if (f && f->GetParent()) f->GetParent()->DeleteChild(f);
}

// Takes the child off the list without deleting it; the caller is then responsible for it.
void D3DBasicObject::DetachChild(D3DBasicObject* child)
{
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

// Accepts direct children alone: for any other pointer it returns false and deletes nothing.
bool D3DBasicObject::RemoveChild(D3DBasicObject* child)
{
    if (std::find(children.begin(), children.end(), child) == children.end()) return false;
    DetachChild(child);
    delete child;
    return true;
}

int D3DBasicObject::GetBoxAndColor(Vec3& size, Vec3& corner, scene3d::Argb& color)
{
    size = {0.5, 0.5, 0.5};
    corner = {-0.25, -0.25, -0.25};
    color = 0xFFFFFF80;
    return 1;
}

// Grows box by the subtree, measured in the coordinates of reference. A childless object adds its
// small cube just when nothing has been collected yet, so that a selection has something to
// enclose; once first is 0 it adds nothing. A child that returns 0 ends the walk.
int D3DBasicObject::ExtendBoundingBox(scene3d::Box& box, scene3d::Argb& color, int& first, const Frame* reference)
{
    if (children.empty() && first) {
        scene3d::Box cube;
        cube.min = {-0.25, -0.25, -0.25};
        cube.max = {0.25, 0.25, 0.25};
        UniteBox(box, first, TransformBox(frame ? frame->GetTransform(reference) : Mat4::Identity(), cube));
        color = 0xFFFFFF80;
        return 1;
    }
    for (D3DBasicObject* c : children)
        if (!c->ExtendBoundingBox(box, color, first, reference)) return 0;
    return 1;
}

void D3DBasicObject::ApplyColor(int flag)
{
    if (!frame) return;
    for (D3DBasicObject* c : children) c->ApplyColor(flag);
}

// Leads from a frame back to the object it belongs to, searching depth first. The frames of the
// axes and of the selection box count as the object itself.
D3DBasicObject* D3DBasicObject::FindByFrame(const Frame* f)
{
    // Objects without a visual have a null frame, so without this test a null argument would match
    // the first of them.
    if (!f) return nullptr;
    if (f == frame || std::find(axisFrames.begin(), axisFrames.end(), f) != axisFrames.end() ||
        std::find(boxFrames.begin(), boxFrames.end(), f) != boxFrames.end())
        return this;
    for (D3DBasicObject* c : children)
        if (D3DBasicObject* o = c->FindByFrame(f)) return o;
    return nullptr;
}

int D3DBasicObject::CreateVisual()
{
    // Copies go first, otherwise they would be rebuilt as ordinary children below. MakeDuplicates
    // creates them anew later.
    RemoveDuplicates();
    const bool hadBox = HasSelectionBox();
    HideSelectionBox();
    ReleaseFrame();
    // The parent must already have its frame, which is why visuals are built from the top down; a
    // root object hangs below the world frame.
    Frame* pf = parent ? parent->frame : (scene ? scene->WorldFrame() : nullptr);
    if (!pf) {
        scene3d::D3DPlotErrorMessage("Failed to Create a frame");
        return 0;
    }
    frame = pf->CreateChild(name);
    if (showReferenceFrame) ShowReferenceFrame();
    // The new frame has no placement yet, so everything is applied, constant values included.
    ApplyTransform(1);
    // Counts by index because a child's CreateVisual calls RemoveDuplicates, which goes up through
    // the parents and can erase from their child lists; an iterator would not survive that.
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->CreateVisual();
    if (hadBox) ShowSelectionBox(1);
    return 1;
}

void D3DBasicObject::AppendDescription(std::string& text) { text += "Object Name: " + name + "\r\n\r\n"; }

// Returns whether the object itself depends on variables. It does not add itself to objects: the
// parent does that from the return value, so the caller must handle the root. Deeper objects land
// in the list before the ones that contain them.
int D3DBasicObject::CollectVariables(D3DValueList& values, D3DObjectList& objects)
{
    int animated = position.CollectVariables(values);
    // The bitwise form calls every part even after one has reported a variable; a short-circuiting
    // "or" would leave later variables out of values.
    animated |= orientation.CollectVariables(values);
    animated |= rotationAxis.CollectVariables(values);
    animated |= rotationAngle.CollectVariables(values);
    for (auto& t : transformations) animated |= t->CollectVariables(values);
    for (D3DBasicObject* c : children)
        if (c->CollectVariables(values, objects)) objects.push_back(c);
    return animated;
}

int D3DBasicObject::ApplyValues(int force)
{
    // The box frames hang below the object's frame and move along with it, so they are rebuilt
    // just when the scale has changed.
    const int scaleChanged = HasSelectionBox() ? ScaleChanged() : 0;
    ApplyTransform(force);
    if (scaleChanged) ShowSelectionBox(1);
    return 1;
}

void D3DBasicObject::OrientFrame()
{
    if (frame) frame->SetOrientation(frame->GetParent(), orientation.Direction().Get(), orientation.Up().Get());
}

// Without force, writes to the frame what depends on variables. The order counts: position and
// orientation first, scales last.
int D3DBasicObject::ApplyTransform(int force)
{
    if (!frame) return 0;
    // Scales multiply onto the matrix in the frame, so the placement has to be written afresh
    // before them. Otherwise a constant scale of 2 would have become 4 after the second call.
    if (!transformations.empty()) force = 1;
    if (force || position.AnyVariable()) frame->SetPosition(frame->GetParent(), position.Get());
    if (orientation.Update(force) == 1) OrientFrame();
    if (force || rotationAxis.AnyVariable() || rotationAngle.IsVariable())
        frame->SetRotation(rotationAxis.Get(), rotationAngle.Get());
    for (std::size_t i = 0; i < transformations.size(); ++i) transformations[i]->Apply(i == 0, *frame);
    return 1;
}

void D3DBasicObject::ShowReferenceFrame()
{
    if (!axisFrames.empty()) HideReferenceFrame(0);
    // Set after the call above, because HideReferenceFrame clears the flag. Without a frame the
    // flag alone is kept, and CreateVisual calls this method again once there is one.
    showReferenceFrame = 1;
    if (!frame) return;
    static const scene3d::Argb kColors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // The up vector must not be parallel to the direction, so the y axis takes x as its up.
    static const Vec3 kDir[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, kUp[3] = {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int a = 0; a < 3; ++a) {
        Frame* f = frame->CreateChild("axis");
        f->AddVisual(BuilderOf(scene3d::CreateClosedCylinderMesh(10, false, false, kColors[a]), {0.04, 0.04, 1.5}, {}));
        f->AddVisual(BuilderOf(scene3d::CreateClosedConeMesh(10, kColors[a]), {0.1, 0.1, 0.2}, {0, 0, 1.5}));
        // The meshes are built along z, so the third axis needs no turning.
        if (a < 2) f->SetOrientation(frame, kDir[a], kUp[a]);
        axisFrames.push_back(f);
    }
}

void D3DBasicObject::HideReferenceFrame(int recursive)
{
    showReferenceFrame = 0;
    // Without a frame the axis frames are already gone, and the list is merely cleared.
    for (Frame* f : axisFrames)
        if (frame) frame->DeleteChild(f);
    axisFrames.clear();
    if (recursive)
        for (D3DBasicObject* c : children) c->HideReferenceFrame(1);
}

// Selects the object and draws its box. For cameras and lights, flag 0 selects without drawing,
// and the current camera gets no box in either case; other kinds ignore the flag. Returns 0
// without a scene or a frame.
int D3DBasicObject::ShowSelectionBox(int flag)
{
    if (!scene || !frame) return 0;
    HideSelectionBox();
    if (kind == kCamera || kind == kLight) {
        scene->SetSelectedObject(this);
        if (!flag || (kind == kCamera && scene->GetCurrentCamera() == this)) return 1;
    }
    scene3d::Box box;
    scene3d::Argb color = 0;
    int first = 1;
    // Measured in the object's own frame, since the box is drawn below that frame.
    if (!ExtendBoundingBox(box, color, first, frame)) return 0;
    const D3DCamera* camera = scene->GetCurrentCamera();
    // Edge thickness follows the depth of the view: a BackPlane of 200 gives 0.05, the same as
    // without a camera.
    const double t = camera ? 0.00025 * camera->BackPlane : 0.05;
    const Vec3 size = box.max - box.min;
    // One frame per edge direction: its z axis along the edges, the edges
    // at the four corners of the box's cross-section.
    static const Vec3 kAxis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        Frame* f = frame->CreateChild("selection");
        f->SetPosition(frame, box.min);
        // For the edges along y the up vector is x, because y would be parallel to the direction.
        const Vec3 up = a == 1 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        if (a != 2) f->SetOrientation(frame, kAxis[a], up);
        const Mat4 toLocal = [&] {
            Mat4 inv = Mat4::Identity();
            f->GetTransform(frame).InverseAffine(inv);
            return inv;
        }();
        // The two axes across the edges. For a = 0 they are y and z, and k = 3 gives the offset
        // (0, size.y, size.z), the edge opposite the one through box.min.
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        for (int k = 0; k < 4; ++k) {
            Vec3 offset;
            offset[b] = (k & 1) ? size[b] : 0.0;
            offset[c] = (k & 2) ? size[c] : 0.0;
            // The offset is in the object's axes, but the cylinder is placed in the turned frame
            // f. It lies across the edge, so its local z is zero apart from rounding and is
            // replaced by 0 below.
            const Vec3 local = toLocal.TransformDirection(offset);
            f->AddVisual(BuilderOf(scene3d::CreateClosedCylinderMesh(8, false, false, 0xFFFFFF00),
                                   {t, t, std::max(size[a], 1e-10)}, {local.x, local.y, 0.0}));
        }
        boxFrames.push_back(f);
    }
    scene->SetSelectedObject(this);
    return 1;
}

// Works on the whole subtree, so a selection held by a descendant is cleared as well.
void D3DBasicObject::HideSelectionBox()
{
    for (D3DBasicObject* c : children) c->HideSelectionBox();
    if (scene && scene->GetSelectedObject() == this) scene->SetSelectedObject(nullptr);
    for (Frame* f : boxFrames)
        if (frame) frame->DeleteChild(f);
    boxFrames.clear();
}

// With any lock set, camera-relative movement falls through to the object's own axes, because a
// turn or shift in camera space spreads over several components and could not respect a lock on
// one of them.
void D3DBasicObject::Manipulate(int dx, int dy, int mode, int rotate)
{
    if (!scene) return;
    const int movement = scene->GetObjectMovement();
    const bool locked = positionLocks[0] || positionLocks[1] || positionLocks[2] || orientationLocks[0] ||
                        orientationLocks[1] || orientationLocks[2];
    if (movement == D3DScene::RelativeToCamera && !locked) {
        ManipulateInCameraSpace(dx, dy, mode, rotate);
        return;
    }
    if (movement < 0 || movement > 2) return;
    if (rotate == 1) {
        if (!CanRotate()) return;
        // The locks are per angle, so the orientation must be held as angles before they can be
        // honoured.
        if (orientation.GetOrientationType() != D3DOrientation::Bryant)
            orientation.SetOrientationType(D3DOrientation::Bryant);
        D3DVector& a = orientation.Angles();
        if (mode == 1) {
            if (!orientationLocks[2]) a.Z().SetValue(a.Z().Get() + float(dx + dy) * kAngleStep);
        } else {
            if (!orientationLocks[0]) a.X().SetValue(a.X().Get() + float(dy) * kAngleStep);
            if (!orientationLocks[1]) a.Y().SetValue(a.Y().Get() + float(dx) * kAngleStep);
        }
        orientation.Update(1);
        ApplyValues(1);
        return;
    }
    const D3DCamera* camera = scene->GetCurrentCamera();
    if (!CanMove() || !camera || !camera->GetFrame() || !frame) return;
    const double z = frame->GetPosition(camera->GetFrame()).z;
    // Movement per mouse unit grows with the distance from the camera, so near and far objects
    // follow the mouse alike. With z = 20, PlaneField = 0.5 and FrontPlane = 1 it is 20 * 0.5 *
    // 0.01 / 1 = 0.1.
    double t = std::fabs(z) * camera->PlaneField * 0.01;
    if (camera->FrontPlane > 0) t /= camera->FrontPlane;
    const Vec3 dir = orientation.Direction().Get(), up = orientation.Up().Get();
    Vec3 step;
    if (mode == 1)
        step = dir * (double(dx + dy) * t);
    else
        step = scene3d::Cross(up, dir) * (dx * t) - up * (dy * t);
    // The step runs along the object's axes, but the locks apply to the x, y and z components of
    // the position, so a locked component drops out and the others still move.
    for (int i = 0; i < 3; ++i)
        if (!positionLocks[i]) position[i].SetValue(float(position[i].Get() + step[i]));
    ApplyValues(1);
}

void D3DBasicObject::ManipulateInCameraSpace(int dx, int dy, int mode, int rotate)
{
    const D3DCamera* camera = scene ? scene->GetCurrentCamera() : nullptr;
    if (!camera || !camera->GetFrame() || !frame) return;
    const Frame* cf = camera->GetFrame();
    if (rotate == 1) {
        if (!CanRotate()) return;
        if (orientation.GetOrientationType() != D3DOrientation::DirectX)
            orientation.SetOrientationType(D3DOrientation::DirectX);
        Mat4 r;
        if (mode == 1)
            r = Mat4::Rotation({0, 0, 1}, -double(dx + dy) * kAngleStep);
        else
            r = Mat4::Rotation({0, 1, 0}, dx * kAngleStep) * Mat4::Rotation({1, 0, 0}, dy * kAngleStep);
        // The turn is multiplied from the left, so it acts about the camera's axes and not the
        // object's. Columns 2 and 1 are the turned z and y axes, which serve as direction and up;
        // the position part is not used.
        const Mat4 turned = r * frame->GetTransform(cf);
        frame->SetOrientation(cf, turned.Column(2), turned.Column(1));
        Vec3 d, u;
        // The result is read back relative to the parent and stored, because ApplyValues rewrites
        // the frame from the stored orientation and would undo the turn otherwise.
        frame->GetOrientation(frame->GetParent(), d, u);
        orientation.Direction().Set(d);
        orientation.Up().Set(u);
        ApplyValues(1);
        return;
    }
    if (!CanMove()) return;
    Vec3 p = frame->GetPosition(cf);
    if (mode == 1) {
        // Depth movement is left out without perspective, where distance does not change the
        // apparent size.
        if (!camera->Perspective) return;
        // One percent of the distance per mouse unit, with the distance held between the two
        // planes. With planes at 1 and 100, z = 20 gives 0.2, z = 0.3 gives 0.01 and z = 500 gives
        // 1.
        double step = std::fabs(p.z) * 0.01;
        if (std::fabs(p.z) < camera->FrontPlane) step = camera->FrontPlane * 0.01;
        if (std::fabs(p.z) > camera->BackPlane) step = camera->BackPlane * 0.01;
        p.z -= dy * step;
    } else {
        double t = p.z * camera->PlaneField * 0.01;
        if (camera->FrontPlane > 0) t /= camera->FrontPlane;
        t = std::fabs(t);
        p.x -= dx * t;
        p.y -= dy * t;
    }
    frame->SetPosition(cf, p);
    // Stored in the parent's coordinates, as ApplyTransform sets the position relative to the
    // parent.
    position.Set(frame->GetPosition(frame->GetParent()));
    ApplyValues(1);
}

int D3DBasicObject::SetRenderQuality(unsigned quality)
{
    for (D3DBasicObject* c : children) c->SetRenderQuality(quality);
    return 1;
}

int D3DBasicObject::WriteChildren(SceneryWriter& out)
{
    // Collected first because the count stands before the children in the text and must match the
    // blocks that follow. Copies are marked as not stored and appear just in the text used for
    // duplicating, so that an object's copies contain its nested copies.
    std::vector<D3DBasicObject*> written;
    for (D3DBasicObject* c : children)
        if (c->stored || (out.duplicating && c->isDuplicate)) written.push_back(c);
    out.Int("NumberOfChilds", static_cast<long long>(written.size()));
    for (D3DBasicObject* c : written)
        if (!c->WriteScenery(out)) return 0;
    return 1;
}

int D3DBasicObject::WriteScenery(SceneryWriter& out)
{
    out.Quoted("ObjectName", name);
    if (showReferenceFrame) out.Int("ShowReferenceFrame", 1);
    // The object being duplicated writes no placement, because each copy gets its own from the
    // offsets; objects inside it still write theirs.
    if (out.duplicating != this) {
        out.Line("Position");
        position.WriteScenery(out);
        out.Line("Orientation");
        orientation.WriteScenery(out);
    }
    out.Int("HasDuplicates", HasDuplicates);
    out.Int("NrDuplicates", NrDuplicates);
    auto triple = [&](const char* key, const float* v) {
        out.Line(std::string(key) + '\t' + out.FormatFloat(v[0]) + '\t' + out.FormatFloat(v[1]) + '\t' +
                 out.FormatFloat(v[2]));
    };
    triple("DuplicatePositionOffset", DuplicatePositionOffset);
    triple("DuplicateOrientationOffset", DuplicateOrientationOffset);
    triple("DuplicateScaleOffset", DuplicateScaleOffset);
    out.Line("Rotation");
    if (!WriteChildren(out)) return 0;
    out.Line("BasicObjectEnd");
    return out.Good() ? 1 : 0;
}

int D3DBasicObject::ReadScenery(SceneryReader& in)
{
    // The key is written only when the axes are shown, and D3DFrame starts with them on, so a
    // missing key has to mean off.
    showReferenceFrame = 0;
    // Objects nested in a copy pass through here too, so the mark reaches the whole copied
    // subtree.
    if (in.duplicating) isDuplicate = 1;
    return ReadKeys(in, "BasicObjectEnd", [&](const std::string& line) { return ParseSceneryKey(in, line); },
                    {"ObjectName", "HasDuplicates", "NrDuplicates", "DuplicatePositionOffset",
                     "DuplicateOrientationOffset", "DuplicateScaleOffset", "Rotation", "NumberOfChilds"},
                    [&] {
                        // The object being duplicated has no place of its own.
                        return in.duplicating ? std::vector<std::string>()
                                              : std::vector<std::string>{"Position", "Orientation"};
                    });
}

// Lists the key words of a written block up to its end marker. The first line, which names the
// kind of object, and the lines holding values are skipped; "NrDuplicates", a tab and "3" gives
// "NrDuplicates".
std::vector<std::string> D3DBasicObject::KeysWritten(const std::string& text, const char* endMarker)
{
    std::vector<std::string> keys;
    std::istringstream lines(text);
    std::string line;
    for (bool first = true; std::getline(lines, line) && line != endMarker; first = false) {
        const std::string word = line.substr(0, line.find('\t'));
        if (first || word == "value" || word == "variable") continue;
        keys.push_back(word);
    }
    return keys;
}

// Handles one key of the common block, reading further lines where the key needs them. Returns 0
// for an unknown key or a bad value.
int D3DBasicObject::ParseSceneryKey(SceneryReader& in, const std::string& line)
{
    std::string rest;
    const std::string word = FirstWord(line, &rest);
    int n = 0;
    if (word == "ObjectName") {
        if (!QuotedText(line, name)) {
            if (in.strict) return 0;
            name = "No Name";
        }
        return 1;
    }
    if (word == "ShowReferenceFrame") return KeyInt(line, showReferenceFrame) ? 1 : 0;
    if (word == "HasDuplicates") return KeyInt(line, HasDuplicates) ? 1 : 0;
    if (word == "NrDuplicates") {
        if (!KeyInt(line, n)) return 0;
        // Out-of-range numbers are adjusted, not refused: 5000 becomes 1000 and -2 becomes 0.
        NrDuplicates = std::clamp(n, 0, kMaxDuplicates);
        return 1;
    }
    if (word == "Position") return position.ReadScenery(in);
    if (word == "Orientation") return orientation.ReadScenery(in);
    if (word == "Rotation") return 1;
    float* offsets = word == "DuplicatePositionOffset"      ? DuplicatePositionOffset
                     : word == "DuplicateOrientationOffset" ? DuplicateOrientationOffset
                     : word == "DuplicateScaleOffset"       ? DuplicateScaleOffset
                                                            : nullptr;
    if (offsets) {
        // Parsed into a local array first, so that a bad line leaves the object's offsets
        // unchanged.
        float v[3];
        std::size_t at = 0, end = 0;
        for (float& x : v) {
            if (!ParseFloat(rest.substr(at), x, &end)) return 0;
            at += end;
        }
        // Three numbers and nothing after them.
        if (rest.find_first_not_of(" \t\r\v\f", at) != std::string::npos) return 0;
        std::copy(v, v + 3, offsets);
        return 1;
    }
    if (word == "NumberOfChilds") {
        long long count = 0;
        int whole = 0;
        if (!KeyInt(line, whole)) return 0;
        count = whole;
        if (count < 0 || count > kMaxChildren) return 0;
        for (long long i = 0; i < count; ++i) {
            std::string keyword;
            if (!in.ReadLine(keyword)) return 0;
            // Counts as one of the announced children, but no object is created for it here.
            if (keyword == "D3DXFileChildObject") continue;
            // Children read their own children through this same code, so the limit bounds the
            // recursion.
            if (in.depth >= SceneryReader::kMaxDepth) {
                if (in.strict)
                    in.Refuse("the objects nest deeper than " + std::to_string(SceneryReader::kMaxDepth) + " levels");
                return 0;
            }
            // An unknown keyword fails the read even when not strict, because there is then no
            // reader that knows where its block ends.
            D3DBasicObject* child = CreateChildByKeyword(keyword);
            if (!child) {
                if (in.strict) in.Refuse("\"" + keyword.substr(0, 64) + "\" is no kind of 3-D object");
                return 0;
            }
            ++in.depth;
            const int read = child->ReadScenery(in);
            --in.depth;
            // When not strict, a child that fails stays in the tree and reading goes on with the
            // next one.
            if (!read && in.strict) return 0;
        }
        return 1;
    }
    return 0;
}

D3DBasicObject* D3DBasicObject::ReadChild(SceneryReader& in) { return ReadChildBlock(in, false); }

// Reads one object, keyword line included, and returns it as a child of this one, or null. With
// wholeText, nothing but empty lines may follow the block.
D3DBasicObject* D3DBasicObject::ReadChildBlock(SceneryReader& in, bool wholeText)
{
    std::string line;
    if (in.depth >= SceneryReader::kMaxDepth) return nullptr;
    if (!in.ReadLine(line)) {
        if (in.strict) in.Refuse("the text ends where an object's keyword line (D3DFrame, D3DCube ...) belongs");
        return nullptr;
    }
    D3DBasicObject* child = CreateChildByKeyword(line);
    if (!child) {
        if (in.strict) in.Refuse("\"" + ShownText(line.substr(0, 64)) + "\" is no kind of 3-D object");
        return nullptr;
    }
    ++in.depth;
    int ok = child->ReadScenery(in);
    --in.depth;
    // A value bound to a name the model lacks fails the block in every read
    // that checks the names.
    if (ok && (in.strict || in.knows) && !in.Refused().empty()) ok = 0;
    if (!ok && in.strict && in.Refused().empty()) {
        // No reason has been given yet, so the stream state supplies one: a bad stream, or one
        // that stopped before its end, means an overlong line; a plain end of text means a missing
        // end marker.
        const std::istream::iostate state = in.Stream().rdstate();
        in.Refuse((state & std::ios::badbit) || !(state & std::ios::eofbit)
                      ? "a line is longer than a scenery line can be"
                      : "the text ends inside the block of \"" + ShownText(line) + "\" (its end marker is missing)");
    }
    while (ok && wholeText && in.ReadLine(line))
        if (!line.empty()) {
            in.Refuse("\"" + ShownText(line.substr(0, 64)) + "\" follows the object's block, which ends the file");
            ok = 0;
        }
    if (!ok) {
        // The child joined the list when it was constructed, so a failed read has to remove it
        // again.
        RemoveChild(child);
        return nullptr;
    }
    // Without a frame here the child waits until this object's own CreateVisual builds it.
    if (frame) child->CreateVisual();
    return child;
}

D3DBasicObject* D3DBasicObject::ReadFileChild(std::istream& text, std::string& refusal,
                                              std::function<bool(const std::string&)> knows)
{
    SceneryReader in(text, 3.3);
    in.strict = true;
    in.knows = std::move(knows);
    D3DBasicObject* child = ReadChildBlock(in, true);
    refusal = child ? std::string() : in.Refused();
    if (!child && refusal.empty()) refusal = "line 1: the objects nest deeper than a scene does";
    return child;
}

void D3DBasicObject::CollectFileNames(std::vector<std::string>& files)
{
    for (D3DBasicObject* c : children) c->CollectFileNames(files);
}

// NrDuplicates includes the original, so 3 makes two copies. They become children of the object
// itself, so their offsets are relative to it. Does nothing unless RemoveDuplicates or a new state
// has set duplicatesPending.
int D3DBasicObject::MakeDuplicates()
{
    if (!duplicatesPending) return 1;
    duplicatesPending = 0;
    // Nested objects come first, so that their copies are already part of the text written below.
    for (std::size_t i = children.size(); i-- > 0;) children[i]->MakeDuplicates();
    if (!HasDuplicates || NrDuplicates == 0 || !scene) return 1;
    // The copy's text is kept in memory rather than in a temporary file.
    std::stringstream text;
    const int wasDuplicating = scene->duplicating;
    D3DBasicObject* wasDuplicated = scene->duplicatedObject;
    // While this is set RemoveDuplicates returns at once, so building the visual of one copy does
    // not delete those made before it.
    scene->duplicating = 1;
    scene->duplicatedObject = this;
    SceneryWriter out(text, 6, 3.2);
    out.duplicating = this;
    // Written once, before the first copy exists, so no copy contains its siblings.
    const int written = WriteScenery(out);
    if (written) {
        for (int i = 1; i < NrDuplicates; ++i) {
            // The previous read may have left the end-of-file state set, and seeking alone need
            // not restore a usable stream.
            text.clear();
            text.seekg(0);
            SceneryReader in(text, 3.2);
            in.duplicating = true;
            D3DBasicObject* copy = ReadChild(in);
            if (!copy) break;
            copy->isDuplicate = 1;
            copy->sourceObject = this;
            copy->stored = 0;
            // Offsets grow linearly from the original: an x offset of 2 puts the copies at 2 and
            // 4.
            copy->position.Set(i * DuplicatePositionOffset[0], i * DuplicatePositionOffset[1],
                               i * DuplicatePositionOffset[2]);
            copy->orientation.SetOrientationType(D3DOrientation::Bryant);
            copy->orientation.Angles().Set(i * DuplicateOrientationOffset[0], i * DuplicateOrientationOffset[1],
                                           i * DuplicateOrientationOffset[2]);
            if (DuplicateScaleOffset[0] != 1 || DuplicateScaleOffset[1] != 1 || DuplicateScaleOffset[2] != 1)
                copy->transformations.push_back(std::make_unique<D3DScaleTransformation>(
                    1 + i * (DuplicateScaleOffset[0] - 1), 1 + i * (DuplicateScaleOffset[1] - 1),
                    1 + i * (DuplicateScaleOffset[2] - 1)));
            // ReadChild may have built the visual already, before these values were set, so they
            // are applied now.
            copy->ApplyTransform(1);
        }
    }
    scene->duplicating = wasDuplicating;
    scene->duplicatedObject = wasDuplicated;
    return written ? 1 : 0;
}

void D3DBasicObject::RemoveDuplicates()
{
    if (!scene || scene->duplicating || isDuplicate) return;
    // The ancestors' copies contain this object as well and are outdated with it. Marking the
    // whole path matters too, because MakeDuplicates stops at an object that is not pending and
    // would not reach this one.
    for (D3DBasicObject* o = this; o; o = o->parent) {
        if (o->isDuplicate) continue;
        // Gathered first because RemoveChild alters the list being walked.
        std::vector<D3DBasicObject*> copies;
        for (D3DBasicObject* c : o->children)
            if (c->isDuplicate && c->sourceObject == o) copies.push_back(c);
        for (D3DBasicObject* c : copies) o->RemoveChild(c);
        o->duplicatesPending = 1;
        if (!o->parent) scene->SetDuplicatesPending();
    }
}

// The scale is owned by the transformations list, and the member merely points into it. It must
// stay in the list as long as the object lives, and being first it is combined before the frame's
// matrix.
D3DFrame::D3DFrame(D3DScene* s, D3DBasicObject* p) : D3DBasicObject(kFrame, s, p)
{
    auto owned = std::make_unique<D3DScaleTransformation>();
    scale = owned.get();
    transformations.push_back(std::move(owned));
    showReferenceFrame = 1;
    name = "Reference Frame";
}

// Removes every transformation except the frame's own scale, whose pointer must remain valid.
void D3DFrame::ResetTransformations()
{
    transformations.erase(std::remove_if(transformations.begin(), transformations.end(),
                                         [&](const auto& t) { return t.get() != scale; }),
                          transformations.end());
}

int D3DFrame::CreateVisual()
{
    // Drops scales added from outside before the rebuild. MakeDuplicates therefore adds a copy's
    // scale after ReadChild has built the visual.
    ResetTransformations();
    return D3DBasicObject::CreateVisual();
}

void D3DFrame::AppendDescription(std::string& text)
{
    text += "Reference Frame\r\nObject Name: " + name + "\r\n\r\n";
    text += "Scale Values :\r\n";
    AppendValueLine(text, "\tx: %s\t%g\r\n", scale->scale.X());
    AppendValueLine(text, "\ty: %s\t%g\r\n", scale->scale.Y());
    AppendValueLine(text, "\tz: %s\t%g\r\n", scale->scale.Z());
}

int D3DFrame::WriteScenery(SceneryWriter& out)
{
    out.Line("D3DFrame");
    out.Line("ScaleValue");
    scale->scale.WriteScenery(out);
    out.Line("FrameEnd");
    return D3DBasicObject::WriteScenery(out);
}

// The keyword line has already been consumed by the caller that created the object. The frame's
// block up to FrameEnd is read first, then the common one, in the order WriteScenery uses; if the
// first fails, the second is not tried.
int D3DFrame::ReadScenery(SceneryReader& in)
{
    const int keys = ReadKeys(in, "FrameEnd", [&](const std::string& line) {
        if (line != "ScaleValue") return 0;
        return scale->scale.ReadScenery(in);
    }, {"ScaleValue"});
    return keys && D3DBasicObject::ReadScenery(in);
}
