/*
 * Holds a mesh object's geometry in a builder shown through an inner frame, and applies scale,
 * colour, texture, material and render quality to it. CreateVisual sets up the frames and the
 * builder, ApplyAppearance then dresses the geometry and attaches it, and ApplyValues repeats the
 * parts that may change during a run. The flag sharedGeometry marks a builder taken from the
 * scene's shared meshes, which this object shows but does not alter. Two further pieces of state
 * must match the builder: appliedScale, the scale already worked into it, and faceAlphaPending,
 * set while its faces still lack the object's alpha.
 */
#include "simulator/scene3d/d3dmesh.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/scene3d/texture.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dscene.h"

using scene3d::Argb;
using scene3d::Vec3;

D3DMesh::D3DMesh(int k, D3DScene* s, D3DBasicObject* p) : D3DBasicObject(k, s, p)
{
    if (scene) RenderQuality = scene->GetStoredRenderQuality();
}

D3DMesh::~D3DMesh() { ReleaseVisual(); }

// Only the inner frame pointer is dropped; the builder stays with the object.
void D3DMesh::ForgetFrames()
{
    visualFrame = nullptr;
    D3DBasicObject::ForgetFrames();
}

// Replaces an earlier inner frame, so the object does not gather several. Returns 0 when the
// object has no frame to hang it in.
int D3DMesh::CreateVisualFrame()
{
    if (visualFrame && frame) frame->DeleteChild(visualFrame);
    visualFrame = nullptr;
    if (!frame) return 0;
    visualFrame = frame->CreateChild("visual");
    return 1;
}

// The order matters: the visual is taken out of the frame while the builder still exists, and
// sharedGeometry is consulted before it is cleared.
void D3DMesh::ReleaseVisual()
{
    wrap.reset();
    if (visualFrame && builder) visualFrame->DeleteVisual(builder.get());
    // Only the object that owns the geometry withdraws it from the scene's shared list; one that
    // merely borrowed it leaves the entry for others.
    if (builder && !sharedGeometry && scene) scene->RemoveSharedMesh(builder.get());
    builder.reset();
    sharedGeometry = false;
    if (visualFrame && frame) frame->DeleteChild(visualFrame);
    visualFrame = nullptr;
    generatedMesh.reset();
    // The next builder starts unscaled, so the record of applied scale goes back to 1.
    appliedScale = {1, 1, 1};
}

// Takes over frames and geometry made elsewhere. The old visual is released before the old frame
// because ReleaseVisual deletes the inner frame through it. Afterwards the mesh counts as the
// object's own and as unscaled.
void D3DMesh::AttachVisual(scene3d::Frame* ownFrame, scene3d::Frame* innerFrame,
                           std::shared_ptr<scene3d::MeshBuilder> meshBuilder)
{
    HideSelectionBox();
    ReleaseVisual();
    ReleaseFrame();
    frame = ownFrame;
    visualFrame = innerFrame;
    builder = std::move(meshBuilder);
}

int D3DMesh::CreateVisual()
{
    if (builder && sharedGeometry) {
        // Keeps a reference to the borrowed geometry across the base call; builder and flag are
        // then set again, whatever that call did to them.
        auto shared = builder;
        if (!D3DBasicObject::CreateVisual()) {
            ReleaseVisual();
            return 0;
        }
        builder = shared;
        sharedGeometry = true;
        return CreateVisualFrame();
    }
    if (builder) ReleaseVisual();
    // The faces of the new builder will not carry the object's alpha yet.
    faceAlphaPending = 1;
    if (!D3DBasicObject::CreateVisual()) {
        ReleaseVisual();
        return 0;
    }
    builder = std::make_shared<scene3d::MeshBuilder>();
    // The object's own quality wins, then the scene's; with no scene it is 137, which
    // AppendDescription lists as Gouraud. No geometry is put in here, so the builder must be
    // filled before ApplyAppearance.
    builder->SetQuality(OverrideRenderQuality ? RenderQuality : (scene ? scene->GetStoredRenderQuality() : 137u));
    return CreateVisualFrame();
}

void D3DMesh::ApplyWrap()
{
    if (!wrap || !builder || !visualFrame) return;
    scene3d::Mat4 toReference = scene3d::Mat4::Identity();
    // A chrome wrap depends on how the object stands to the viewer, so its coordinates are
    // computed in the current camera's frame. Other wraps, or chrome without a camera, use the
    // mesh's own coordinates.
    if (wrap->type == scene3d::WrapType::Chrome) {
        const D3DCamera* camera = scene ? scene->GetCurrentCamera() : nullptr;
        if (camera && camera->GetFrame()) toReference = visualFrame->GetTransform(camera->GetFrame());
    }
    wrap->Apply(*builder, toReference);
}

// Call it once the builder holds its geometry: the flat wrap measures the box, and a builder
// without vertices is not attached.
int D3DMesh::ApplyAppearance(int addVisual)
{
    if (!scene || !builder || !visualFrame) return 0;
    // Borrowed geometry already has its owner's look, so it is only attached and no texture or
    // material is set.
    if (sharedGeometry) {
        if (addVisual) visualFrame->AddVisual(builder);
        ApplyMeshValues(1);
        return 1;
    }
    faceAlphaPending = 1;
    wrap.reset();
    if (ApplyTexture) {
        // The search works on a copy, so TextureFileName keeps the name as it was given.
        std::string file = TextureFileName;
        scene->FindFile(file, D3DScene::Textures);
        auto texture = std::make_shared<scene3d::Texture>();
        // If no file loads, the mesh goes on without a texture or wrap, and material and colour
        // are still applied.
        if (!file.empty() && scene3d::LoadTexture(file, *texture)) {
            if (TextureHasTransparentColor) {
                const Vec3 c = TextureTransparentColor.Get();
                auto byte = [](double v) { return v > 0 ? Argb(std::min(v, 1.0) * 255.0) : Argb(0); };  // NaN: 0
                texture->decalTransparency = true;
                // The colour (1, 0.5, 0) packs to 0xFFFF7F00, as 0.5 * 255 is cut down to 127.
                texture->transparentColor = 0xFF000000u | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
            }
            builder->SetTexture(texture);
            const bool right = scene->IsRightHanded() != 0;
            const int style = TextureWrapStyle >= 1 && TextureWrapStyle <= 3 ? TextureWrapStyle : 0;
            wrap = std::make_unique<scene3d::Wrap>();
            wrap->type = static_cast<scene3d::WrapType>(style);
            wrap->origin = TextureWrapOrigin.Get();
            const Vec3 z = TextureZAxisWrap.Get(), y = TextureYAxisWrap.Get();
            const double xo = TextureXOrigin->Get(), yo = TextureYOrigin->Get();
            // In both conventions chrome takes the opposite sign for its up vector from the other
            // wraps, while the direction is the same.
            if (style == 3) {
                wrap->direction = right ? -z : z;
                wrap->up = right ? y : -y;
            } else {
                wrap->direction = right ? -z : z;
                wrap->up = right ? -y : y;
            }
            // Right-handed scenes mirror the texture origin: 0.25 becomes 0.75.
            wrap->ou = right ? 1 - xo : xo;
            wrap->ov = right ? 1 - yo : yo;
            // Scales the flat wrap to the mesh's box: a width of 4 gives su = 0.25. A flat side of
            // no extent uses 1 to avoid dividing by zero.
            if (style == 0) {
                const scene3d::Box box = builder->GetBox();
                const double w = box.max.x - box.min.x, h = box.max.y - box.min.y;
                wrap->su = w > 0 ? 1 / w : 1;
                wrap->sv = h > 0 ? 1 / h : 1;
            }
            ApplyWrap();
        }
    }
    if (ApplyMaterial) {
        auto material = std::make_shared<scene3d::Material>();
        material->specular = MaterialSpecularColor.Get();
        material->power = MaterialPower->Get();
        material->emissive = MaterialEmissiveColor.Get();
        builder->SetMaterial(material);
    }
    if (OverrideRenderQuality) builder->SetQuality(RenderQuality);
    if (addVisual && builder->GetVertexCount() > 0) visualFrame->AddVisual(builder);
    // Forced, so scale and colour reach the builder even when nothing is bound. It comes after the
    // wrap, which is therefore measured before any new scale is applied.
    ApplyMeshValues(1);
    return 1;
}

// Packs alpha, red, green and blue from the top byte down. In range 1, colour (1, 0.5, 0) with
// factors 1, offsets 0 and alpha 1 grows from 0xFF through 0xFF7F to 0xFF7F00 and ends as
// 0xFFFF7F00. In the other range the channels are taken as 0 to 255, so 300 becomes 255.
Argb D3DMesh::ComputedColor() const
{
    const Vec3 c = MeshColor.Get(), m = MeshColorMultipliers.Get(), o = MeshColorOffsets.Get();
    Argb rgb = 0;
    for (int i = 0; i < 3; ++i) {
        double v = std::max(0.0, m[i] * c[i] + o[i]);
        const unsigned byte = Direct3DColorRange == 1 ? unsigned(std::min(v, 1.0) * 255.0) : unsigned(std::min(v, 255.0));
        rgb = (rgb << 8) | (byte & 0xFF);
    }
    const double alpha = std::clamp(double(Alpha->Get()), 0.0, 1.0);
    return (Argb(alpha * 255.0) << 24) | rgb;
}

// The builder's vertices are scaled in place, so each call passes only the ratio to the scale
// already there: going from 2 to 3 scales by 1.5.
void D3DMesh::ApplyScale()
{
    Vec3 s = ScaleValue.Get();
    for (int i = 0; i < 3; ++i)
        if (s[i] == 0) {
            // A scale of 0 would flatten the mesh for good and make the next ratio divide by zero,
            // so a tiny value is written into ScaleValue itself.
            ScaleValue[i].SetValue(1e-10f);
            s[i] = ScaleValue[i].Get();
        }
    builder->Scale({s.x / appliedScale.x, s.y / appliedScale.y, s.z / appliedScale.z});
    appliedScale = s;
}

int D3DMesh::ApplyMeshValues(int force)
{
    if (!builder || !frame) return 0;
    // Scale and colour of borrowed geometry are left to its owner; a change here would show in
    // every object using it.
    if (sharedGeometry) return 1;
    // Must be asked before ApplyScale, which makes appliedScale equal to the current scale and so
    // hides the change.
    const int scaleChanged = HasSelectionBox() ? ScaleChanged() : 0;
    if (force || ScaleValue.AnyVariable()) ApplyScale();
    const bool colourChanged = force || (OverrideColor && MeshColor.AnyVariable());
    if (OverrideColor && colourChanged) {
        builder->SetColor(ComputedColor());
        // The uniform colour already contains the alpha, so no pass over the faces is needed.
        faceAlphaPending = 0;
    }
    // Without a colour override the faces keep their own red, green and blue and only the top byte
    // changes: alpha 0.5 turns 0xFF102030 into 0x7F102030. The flag limits this pass to once per
    // builder or reading.
    if (!OverrideColor && faceAlphaPending) {
        const Argb alpha = Argb(std::clamp(double(Alpha->Get()), 0.0, 1.0) * 255.0) << 24;
        for (std::size_t i = 0; i < builder->GetFaceCount(); ++i)
            builder->SetFaceColor(i, (builder->GetFace(i).color & 0x00FFFFFF) | alpha);
        faceAlphaPending = 0;
    }
    // Camera and object may have moved since the last call, so chrome coordinates are computed
    // again even when nothing is forced.
    if (ApplyTexture && TextureWrapStyle == 3) ApplyWrap();
    // A selection box that is showing has to be rebuilt to fit the new size.
    if (colourChanged && scaleChanged) return ShowSelectionBox(1);
    return colourChanged ? 1 : 0;
}

int D3DMesh::ApplyValues(int force)
{
    D3DBasicObject::ApplyValues(force);
    ApplyMeshValues(force);
    return 1;
}

void D3DMesh::ApplyColor(int flag)
{
    ApplyMeshValues(1);
    D3DBasicObject::ApplyColor(flag);
}

int D3DMesh::SetRenderQuality(unsigned quality)
{
    D3DBasicObject::SetRenderQuality(quality);
    // An object with its own quality ignores the one passed in, and borrowed geometry is left as
    // its owner set it.
    if (builder && !sharedGeometry) builder->SetQuality(OverrideRenderQuality ? RenderQuality : quality);
    return 0;
}

int D3DMesh::CollectVariables(D3DValueList& values, D3DObjectList& objects)
{
    int animated = D3DBasicObject::CollectVariables(values, objects);
    animated |= ScaleValue.CollectVariables(values);
    // A bound colour matters only with the override on; ApplyMeshValues ignores it otherwise.
    if (OverrideColor) animated |= MeshColor.CollectVariables(values);
    // Chrome counts as animated even with nothing bound, because its look follows the camera.
    if (ApplyTexture && TextureWrapStyle == 3) {
        CreateVisual();
        return 1;
    }
    return animated;
}

// Size and corner are in the builder's coordinates and include the applied scale, which is part of
// the vertices. Without a builder the outputs stay untouched.
int D3DMesh::GetBoxAndColor(Vec3& size, Vec3& corner, Argb& color)
{
    if (!builder) return 0;
    const scene3d::Box b = builder->GetBox();
    size = b.max - b.min;
    corner = b.min;
    color = ComputedColor();
    return 1;
}

int D3DMesh::ExtendBoundingBox(scene3d::Box& box, Argb& color, int& first, const scene3d::Frame* reference)
{
    if (!builder || !frame) return 0;
    const scene3d::Box b = builder->GetBox();
    // An empty box would add a meaningless point, so it is skipped, yet the base object still gets
    // its turn. The mesh's box is first carried into the reference frame so that boxes of
    // different objects can be united.
    if (!b.empty) {
        UniteBox(box, first, TransformBox(frame->GetTransform(reference), b));
        color = ComputedColor();
    }
    return D3DBasicObject::ExtendBoundingBox(box, color, first, reference);
}

D3DBasicObject* D3DMesh::FindByFrame(const scene3d::Frame* f)
{
    if (f && (f == frame || f == visualFrame)) return this;
    return D3DBasicObject::FindByFrame(f);
}

int D3DMesh::ScaleChanged()
{
    const Vec3 s = ScaleValue.Get();
    // Exact comparison works here because appliedScale is a copy of what ScaleValue returned,
    // including the tiny value put in for 0.
    return s.x != appliedScale.x || s.y != appliedScale.y || s.z != appliedScale.z;
}

void D3DMesh::CollectFileNames(std::vector<std::string>& files)
{
    if (ApplyTexture && !TextureFileName.empty()) files.push_back(TextureFileName);
    D3DBasicObject::CollectFileNames(files);
}

void D3DMesh::AppendDescription(std::string& text)
{
    text += "Object Name: " + name + "\r\n\r\n";
    text += "\r\nColor :";
    AppendValueLine(text, "\r\n\tRed : %s\t%g", MeshColor.X());
    AppendValueLine(text, "\r\n\tGreen : %s\t%g", MeshColor.Y());
    AppendValueLine(text, "\r\n\tBlue : %s\t%g", MeshColor.Z());
    text += "\r\nScale Values :\r\n";
    AppendValueLine(text, "\tx: %s\t%g\r\n", ScaleValue.X());
    AppendValueLine(text, "\ty: %s\t%g\r\n", ScaleValue.Y());
    AppendValueLine(text, "\tz: %s\t%g\r\n", ScaleValue.Z());
    if (ApplyTexture) {
        static const char* const kWraps[4] = {"Flat", "Cylinder", "Sphere", "Chrome"};
        text += "\r\nTexture Settings :\r\n\tTexture filename : " + TextureFileName + "\r\n\tWrap type :";
        text += TextureWrapStyle >= 0 && TextureWrapStyle <= 3 ? kWraps[TextureWrapStyle] : "Unknown";
        text += "\r\n";
        if (TextureHasTransparentColor) {
            text += "\tTransparent Color :\r\n";
            AppendValueLine(text, "\t\tRead : %s%g\r\n", TextureTransparentColor.X());
            AppendValueLine(text, "\t\tGreen : %s%g\r\n", TextureTransparentColor.Y());
            AppendValueLine(text, "\t\tBlue : %s%g\r\n", TextureTransparentColor.Z());
        }
    }
    if (OverrideRenderQuality) {
        text += "\r\nObject Render Quality :\r\n";
        switch (RenderQuality) {
        case 64: text += "\tWireFrame\r\n"; break;
        case 128: text += "\tUnlit Flat\r\n"; break;
        case 136: text += "\tFlat\r\n"; break;
        case 137: text += "\tGouraud\n"; break;
        case 138: text += "\tPhong\r\n"; break;
        default: text += "\tUnknown\r\n"; break;
        }
    }
}

int D3DMesh::WriteMeshPart(SceneryWriter& out)
{
    // A duplicate refers to the same geometry by its index in the scene's shared meshes instead of
    // repeating the properties; ReadMeshPart picks it up under MeshbuilderIndex. An object without
    // a builder writes -1.
    if (out.duplicating && scene) {
        out.Int("MeshbuilderIndex", builder ? scene->AddSharedMesh(builder) : -1);
        out.Line("MeshEnd");
        return 1;
    }
    auto vector = [&](const char* key, const D3DVector& v) {
        out.Line(key);
        v.WriteScenery(out);
    };
    auto value = [&](const char* key, const D3DValue& v) {
        out.Line(key);
        v.WriteScenery(out);
    };
    vector("ScaleValue", ScaleValue);
    out.Int("OverrideColor", OverrideColor);
    vector("MeshColor", MeshColor);
    vector("MeshColorMultipliers", MeshColorMultipliers);
    vector("MeshColorOffsets", MeshColorOffsets);
    out.Number("Alpha", Alpha->Get());
    out.Int("Direct3DColorRange", Direct3DColorRange);
    out.Int("ApplyTexture", ApplyTexture);
    // With the texture switched off, its keys are still written if they were present when the part
    // was read, so loading and saving does not lose them.
    if (ApplyTexture || textureKept) {
        std::string file = TextureFileName;
        // Only the local copy is shortened; the object keeps the full name.
        if (scene) scene->ShortenFileName(file, D3DScene::Textures);
        out.Quoted("TextureFileName", file);
        out.Int("TextureWrapStyle", TextureWrapStyle);
        vector("TextureWrapOrigin", TextureWrapOrigin);
        vector("TextureYAxisWrap", TextureYAxisWrap);
        vector("TextureZAxisWrap", TextureZAxisWrap);
        value("TextureXOrigin", *TextureXOrigin);
        value("TextureYOrigin", *TextureYOrigin);
        out.Int("TextureHasTransparentColor", TextureHasTransparentColor);
        if (TextureHasTransparentColor || transparentColorKept)
            vector("TextureTransparentColor", TextureTransparentColor);
    }
    out.Int("ApplyMaterial", ApplyMaterial);
    if (ApplyMaterial || materialKept) {
        vector("MaterialSpecularColor", MaterialSpecularColor);
        value("MaterialPower", *MaterialPower);
        vector("MaterialEmissiveColor", MaterialEmissiveColor);
    }
    out.Int("OverrideRenderQuality", OverrideRenderQuality);
    out.Int("RenderQuality", RenderQuality);
    out.Line("MeshEnd");
    return 1;
}

int D3DMesh::ReadMeshPart(SceneryReader& in)
{
    // The flags describe the part being read now, so traces of an earlier reading are cleared
    // first.
    textureKept = transparentColorKept = materialKept = false;
    const int ok = ReadKeys(in, "MeshEnd", [&](const std::string& line) {
        const std::string word = FirstWord(line);
        // The keys of a part are written back whether its switch is on or
        // not (the transparent colour only within the texture's keys).
        if (word == "TextureTransparentColor") transparentColorKept = textureKept = true;
        // This tests for a prefix, so MaterialPower counts while ApplyMaterial does not.
        if (word.rfind("Material", 0) == 0) materialKept = true;
        if (word.rfind("Texture", 0) == 0 || word == "TextrueHasTransparentColor") textureKept = true;
        struct IntKey {
            const char* key;
            int* value;
        } ints[] = {{"OverrideColor", &OverrideColor},
                    {"Direct3DColorRange", &Direct3DColorRange},
                    {"ApplyTexture", &ApplyTexture},
                    {"TextureHasTransparentColor", &TextureHasTransparentColor},
                    {"TextrueHasTransparentColor", &TextureHasTransparentColor},
                    {"ApplyMaterial", &ApplyMaterial},
                    {"OverrideRenderQuality", &OverrideRenderQuality}};
        // Integer keys share their line with the value and are matched by first word; the vector
        // keys below must fill the whole line, their values following it.
        for (const auto& k : ints)
            if (word == k.key) return KeyInt(line, *k.value) ? 1 : 0;
        struct VectorKey {
            const char* key;
            D3DVector* value;
        } vectors[] = {{"ScaleValue", &ScaleValue},
                       {"MeshColor", &MeshColor},
                       {"MeshColorMultipliers", &MeshColorMultipliers},
                       {"MeshColorOffsets", &MeshColorOffsets},
                       {"TextureWrapOrigin", &TextureWrapOrigin},
                       {"TextureYAxisWrap", &TextureYAxisWrap},
                       {"TextureZAxisWrap", &TextureZAxisWrap},
                       {"TextureTransparentColor", &TextureTransparentColor},
                       {"MaterialSpecularColor", &MaterialSpecularColor},
                       {"MaterialEmissiveColor", &MaterialEmissiveColor}};
        for (const auto& k : vectors)
            if (line == k.key) return k.value->ReadScenery(in);
        std::unique_ptr<D3DValue>* value = line == "TextureXOrigin"  ? &TextureXOrigin
                                           : line == "TextureYOrigin" ? &TextureYOrigin
                                           : line == "MaterialPower"  ? &MaterialPower
                                                                      : nullptr;
        if (value) {
            *value = ReadSceneryValue(in);
            return 1;
        }
        if (word == "Alpha") {
            float a = 1;
            if (!KeyFloat(line, a)) return 0;
            Alpha->SetValue(a);
            return 1;
        }
        if (word == "TextureWrapStyle") {
            int s = 0;
            if (!KeyInt(line, s)) return 0;
            // A style outside 1 to 3 falls back to 0, the flat wrap.
            TextureWrapStyle = s >= 1 && s <= 3 ? s : 0;
            return 1;
        }
        if (word == "RenderQuality") {
            int q = 0;
            if (!KeyInt(line, q)) return 0;
            RenderQuality = unsigned(q);
            return 1;
        }
        if (word == "TextureFileName") return QuotedText(line, TextureFileName) ? 1 : 0;
        if (word == "MeshbuilderIndex") {
            int index = -1;
            if (!KeyInt(line, index)) return 0;
            auto shared = scene ? scene->GetSharedMesh(index) : nullptr;
            // An index the scene does not know leaves the builder as it was, but the key still
            // counts as read. A found mesh sets the flag that makes CreateVisual keep this builder
            // instead of making a new one.
            if (shared) {
                builder = shared;
                sharedGeometry = true;
            }
            return 1;
        }
        return 0;
    }, {}, [&] {
        // Every key the mesh part's writer writes for the values read.
        std::ostringstream text;
        SceneryWriter out(text);
        // The expected keys come from the writer itself and depend on the switches and kept flags
        // set while reading.
        WriteMeshPart(out);
        // The mesh part has no keyword line of its own, unlike the text D3DLight writes, so the
        // added line break puts an empty first line in its place.
        return KeysWritten("\n" + text.str(), "MeshEnd");
    });
    // Alpha may have changed with the reading, so it has to be put on the faces again.
    faceAlphaPending = 1;
    return ok;
}

// The mesh part comes before the base object's part, and ReadScenery relies on that order; if the
// first part fails, the second is not tried.
int D3DMesh::WriteScenery(SceneryWriter& out) { return WriteMeshPart(out) && D3DBasicObject::WriteScenery(out); }

int D3DMesh::ReadScenery(SceneryReader& in) { return ReadMeshPart(in) && D3DBasicObject::ReadScenery(in); }
