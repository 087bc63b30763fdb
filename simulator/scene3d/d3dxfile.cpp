#include "simulator/scene3d/d3dxfile.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/messagebox.h"
#include "platform/scene3d/dxfreader.h"
#include "platform/scene3d/messages.h"
#include "platform/scene3d/stlreader.h"
#include "platform/scene3d/texture.h"
#include "platform/scene3d/xfile.h"
#include "simulator/scene3d/d3dscene.h"

using scene3d::Vec3;

// The animation sets of a loaded .x file and their clock. Each animated
// top-level frame moves the inner frame of its sub-object; the fitting of
// the geometry (centre, unit size) is applied around the motion, which is
// given in the file's coordinates. Animated frames below the top level move
// their part of the sub-object's geometry, relative to the top-level frame
// (whose own motion then carries them along). Melted into one object, each
// moving piece of the file is a part of the object's one builder, moved by
// its top-level frame's keys and those of the frames of its chain.
struct XFileAnimationState {
    struct Track {
        scene3d::XFileAnimation keys;
        std::string subName;
    };
    struct PartTrack {
        std::shared_ptr<scene3d::MeshBuilder> builder;
        scene3d::XFileMovingPart part;
        std::vector<int> keys;  // per frame of the chain: its index in nestedKeys, or -1
    };
    std::vector<Track> tracks;
    std::vector<scene3d::XFileAnimation> nestedKeys;  // the file's keys, as it lists them
    std::vector<PartTrack> partTracks;
    struct MeltedPart {
        unsigned part = 0;  // in the melted builder
        int top = -1;       // the top-level frame's keys in nestedKeys, or -1
        bool nested = false;
        scene3d::XFileMovingPart moving;  // with nested: the frames below the top level
        std::vector<int> keys;            // per frame of that chain, as in PartTrack
    };
    std::shared_ptr<scene3d::MeshBuilder> melted;
    std::vector<MeltedPart> meltedParts;
    scene3d::Mat4 fit = scene3d::Mat4::Identity(), unfit = scene3d::Mat4::Identity();
    double time = 0.0;

    std::vector<const scene3d::XFileAnimation*> Keys(const std::vector<int>& indices) const
    {
        std::vector<const scene3d::XFileAnimation*> keys;
        for (int k : indices) keys.push_back(k >= 0 ? &nestedKeys[std::size_t(k)] : nullptr);
        return keys;
    }

    // Shows the time, then advances it by the move's delta.
    void Move(scene3d::Frame& objectFrame, double delta)
    {
        for (const Track& track : tracks)
            for (const auto& child : objectFrame.Children()) {
                if (child->name != track.subName) continue;
                for (const auto& inner : child->Children())
                    if (inner->name == "visual") inner->SetLocal(fit * track.keys.MotionAt(time) * unfit);
                break;
            }
        for (const PartTrack& track : partTracks)
            track.builder->SetPartMotion(track.part.part, scene3d::PartMotionAt(track.part, Keys(track.keys), time));
        for (const MeltedPart& piece : meltedParts) {
            scene3d::Mat4 motion = piece.top >= 0 ? nestedKeys[std::size_t(piece.top)].MotionAt(time)
                                                  : scene3d::Mat4::Identity();
            if (piece.nested) motion = motion * scene3d::PartMotionAt(piece.moving, Keys(piece.keys), time);
            melted->SetPartMotion(piece.part, motion);
        }
        time += delta;
    }
};

namespace {

constexpr long long kMaxSubObjects = 100000;

bool AddReaderFaces(scene3d::MeshBuilder& builder, const std::vector<scene3d::Vector3f>& vertices,
                    const std::vector<scene3d::Vector3f>& normals, const std::vector<unsigned>& faceData)
{
    std::vector<Vec3> v, n;
    v.reserve(vertices.size());
    n.reserve(normals.size());
    for (const auto& p : vertices) v.push_back({p.x, p.y, p.z});
    for (const auto& p : normals) n.push_back({p.x, p.y, p.z});
    return builder.AddFaces(v, n, faceData);
}

// A drawing's faces into the builder. Reading a large drawing and handing
// its lists over can run out of memory; that is told and ends the load.
bool LoadDxfFaces(scene3d::MeshBuilder& builder, const std::string& file)
{
    try {
        scene3d::DxfReader reader;
        if (!reader.Read(file)) return false;
        std::vector<scene3d::Vector3f> vertices, normals;
        std::vector<unsigned> faces;
        std::vector<int> colors;
        reader.CopyVertices(vertices);
        reader.BuildFaces(faces, normals, colors);
        faces.push_back(0);
        return AddReaderFaces(builder, vertices, normals, faces);
    } catch (...) {
        platform::MessageBox("Unhandled Exception, probably not enough memory", "Error", platform::MB_OK);
        return false;
    }
}

// Per frame of a moving part's chain: the index of its keys among the
// file's, -1 without; a frame with keys in several sets takes the last's.
std::vector<int> ChainKeys(const scene3d::XFileMovingPart& part, const std::vector<scene3d::XFileAnimation>& animations)
{
    std::vector<int> keys;
    for (const std::string& link : part.chain) {
        int found = -1;
        for (std::size_t k = 0; k < animations.size(); ++k)
            if (animations[k].nested && animations[k].frame == link) found = int(k);
        keys.push_back(found);
    }
    return keys;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

D3DXFile::D3DXFile(D3DScene* s, D3DBasicObject* p, const std::string& fileName) :
    D3DMesh(kXFile, s, p), XFileName(fileName)
{
    name = "XFile";
    OverrideColor = 0;
}

D3DXFile::~D3DXFile() { DetachSubObjects(); }

void D3DXFile::SetFileName(const std::string& fileName)
{
    XFileName = fileName;
    if (builder) CreateVisual();
}

void D3DXFile::DetachSubObjects()
{
    for (D3DXFileChildObject* sub : subObjects) sub->AttachVisual(nullptr, nullptr, nullptr);
}

int D3DXFile::CreateVisual()
{
    loading = 1;
    DetachSubObjects();
    if (!D3DMesh::CreateVisual()) return 0;
    const int ok = LoadGeometry();
    if (ok) loading = 0;
    return ok;
}

D3DXFileChildObject* D3DXFile::SubObject(const std::string& subName)
{
    for (D3DXFileChildObject* sub : subObjects)
        if (sub->GetName() == subName) return sub;
    auto* sub = new D3DXFileChildObject(scene, this, subName);
    subObjects.push_back(sub);
    return sub;
}

bool D3DXFile::LoadXGeometry(const std::string& file)
{
    scene3d::XFileContents contents;
    animation.reset();
    std::string why;
    if (!FromDisk || !scene3d::LoadXFile(file, contents, &why)) {
        // The reader's reason (with the file and the place) after the message.
        const std::string text = "Failed to load file '" + XFileName + "'\n" + (why.empty() ? "" : why + "\n");
        scene3d::D3DPlotErrorMessage(text.c_str());
        return false;
    }
    // Textures are looked for as named, then beside the file.
    const std::size_t slash = file.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    std::shared_ptr<scene3d::Texture> texture;
    for (const std::string& textureName : contents.textureNames) {
        auto t = std::make_shared<scene3d::Texture>();
        std::string beside = textureName;
        std::replace(beside.begin(), beside.end(), '\\', '/');
        if (scene3d::LoadTexture(textureName, *t) || scene3d::LoadTexture(folder + beside, *t)) {
            if (!texture) texture = t;
        } else {
            const std::string text = "D3DPlot Warning : Texture \"" + textureName + "\" not found while loading X-File";
            scene3d::D3DPlotMessage(text.c_str());
        }
    }
    if (contents.loose) builder->AddMeshBuilder(*contents.loose);
    if (AsOneObject) {
        MeltFrames(contents);
        if (texture) builder->SetTexture(texture);
        return true;
    }
    // Frames of the same name (or several without one) get distinct names,
    // so that no frame's geometry is lost.
    std::vector<std::string> used;
    for (const auto& f : contents.frames) {
        std::string subName = f.name;
        for (int k = 2; std::find(used.begin(), used.end(), subName) != used.end(); ++k)
            subName = f.name + " (" + std::to_string(k) + ")";
        used.push_back(subName);
        D3DXFileChildObject* sub = SubObject(subName);
        scene3d::Frame* own = frame->CreateChild(subName);
        scene3d::Frame* inner = own->CreateChild("visual");
        if (texture) f.builder->SetTexture(texture);
        inner->AddVisual(f.builder);
        sub->AttachVisual(own, inner, f.builder);
        for (const auto& keys : contents.animations)
            if (!keys.nested && keys.frame == f.name && subName == f.name) {
                if (!animation) animation = std::make_shared<XFileAnimationState>();
                animation->tracks.push_back({keys, subName});
            }
        for (const auto& part : f.parts) {
            // A frame with keys in several sets takes those of the last.
            XFileAnimationState::PartTrack track{f.builder, part, ChainKeys(part, contents.animations)};
            if (!animation) animation = std::make_shared<XFileAnimationState>();
            animation->partTracks.push_back(std::move(track));
        }
    }
    if (animation && !animation->partTracks.empty()) animation->nestedKeys = contents.animations;
    if (animation) {
        std::weak_ptr<XFileAnimationState> state = animation;
        frame->AddMoveCallback([state](scene3d::Frame& f, double delta) {
            if (auto s = state.lock()) s->Move(f, delta);
        });
    }
    if (texture) builder->SetTexture(texture);
    return true;
}

void D3DXFile::MeltFrames(const scene3d::XFileContents& contents)
{
    // Every frame's vertices go into the one builder; the pieces that keys
    // move are marked there as parts of their own.
    std::vector<unsigned> marks(builder->GetVertexCount(), 0);
    std::vector<XFileAnimationState::MeltedPart> pieces;
    for (const auto& f : contents.frames) {
        builder->AddMeshBuilder(*f.builder);
        int top = -1;
        for (std::size_t k = 0; k < contents.animations.size(); ++k)
            if (!contents.animations[k].nested && contents.animations[k].frame == f.name) top = int(k);
        const std::vector<unsigned>& own = f.builder->VertexParts();
        std::map<unsigned, const scene3d::XFileMovingPart*> moving;
        for (const auto& p : f.parts) moving[p.part] = &p;
        // The frame's own part numbers (0: moved only by the top-level
        // frame) become the melted builder's.
        std::map<unsigned, unsigned> renamed;
        for (std::size_t i = 0; i < f.builder->GetVertexCount(); ++i) {
            const unsigned part = i < own.size() ? own[i] : 0;
            const auto nested = moving.find(part);
            if (top < 0 && nested == moving.end()) {
                marks.push_back(0);
                continue;
            }
            auto found = renamed.find(part);
            if (found == renamed.end()) {
                XFileAnimationState::MeltedPart piece;
                piece.part = unsigned(pieces.size() + 1);
                piece.top = top;
                if (nested != moving.end()) {
                    piece.nested = true;
                    piece.moving = *nested->second;
                    piece.keys = ChainKeys(piece.moving, contents.animations);
                }
                pieces.push_back(std::move(piece));
                found = renamed.emplace(part, pieces.back().part).first;
            }
            marks.push_back(found->second);
        }
    }
    if (pieces.empty()) return;
    builder->SetVertexParts(std::move(marks));
    animation = std::make_shared<XFileAnimationState>();
    animation->nestedKeys = contents.animations;
    animation->melted = builder;
    animation->meltedParts = std::move(pieces);
    std::weak_ptr<XFileAnimationState> state = animation;
    frame->AddMoveCallback([state](scene3d::Frame& f, double delta) {
        if (auto s = state.lock()) s->Move(f, delta);
    });
}

int D3DXFile::LoadGeometry()
{
    if (sharedGeometry) {
        for (D3DXFileChildObject* sub : subObjects) sub->ApplyValues(1);
        return ApplyAppearance(1);
    }
    if (!builder || !scene) return 0;
    const std::string lower = Lower(XFileName);
    std::string file = XFileName;
    scene->FindFile(file, D3DScene::XFiles);
    if (lower.find(".dxf") != std::string::npos) {
        if (!LoadDxfFaces(*builder, file)) return 0;
    } else if (lower.find(".stl") != std::string::npos) {
        scene3d::StlReader reader;
        if (!reader.Read(file)) return 0;
        std::vector<scene3d::Vector3f> vertices, normals;
        std::vector<unsigned> faces;
        reader.CopyVertices(vertices);
        reader.BuildFaces(faces, normals);
        if (!AddReaderFaces(*builder, vertices, normals, faces)) return 0;
    } else if (!LoadXGeometry(file)) {
        return 0;
    }
    for (std::size_t i = subObjects.size(); i-- > 0;) {
        D3DXFileChildObject* sub = subObjects[i];
        if (sub->GetMeshBuilder()) continue;
        subObjects.erase(subObjects.begin() + std::ptrdiff_t(i));
        RemoveChild(sub);
    }
    FitGeometry();
    for (D3DXFileChildObject* sub : subObjects) {
        sub->ApplyAppearance(0);
        sub->ApplyValues(1);
    }
    return ApplyAppearance(1);
}

void D3DXFile::FitGeometry()
{
    scene3d::Box box;
    if (builder->GetVertexCount() > 0) box = builder->GetBox();
    for (D3DXFileChildObject* sub : subObjects) {
        const auto& b = sub->GetMeshBuilder();
        if (!b || b->GetVertexCount() == 0) continue;
        const scene3d::Box s = b->GetBox();
        box.Extend(s.min);
        box.Extend(s.max);
    }
    if (box.empty) return;
    const Vec3 size = box.max - box.min;
    auto apply = [&](auto&& change) {
        change(*builder);
        for (D3DXFileChildObject* sub : subObjects)
            if (sub->GetMeshBuilder()) change(*sub->GetMeshBuilder());
    };
    scene3d::Mat4 fit = scene3d::Mat4::Identity();
    if (ToCenter) {
        Vec3 t;
        for (int i = 0; i < 3; ++i) t[i] = size[i] == 0 ? 0.0 : -(box.min[i] + size[i] / 2);
        apply([&](scene3d::MeshBuilder& b) { b.Translate(t); });
        fit = scene3d::Mat4::Translation(t);
    }
    const double largest = std::max({size.x, size.y, size.z});
    if (NormalizeSize && largest > 0) {
        const double s = 1 / largest;
        apply([&](scene3d::MeshBuilder& b) { b.Scale({s, s, s}); });
        fit = scene3d::Mat4::Scale({s, s, s}) * fit;
    }
    if (animation) {
        animation->fit = fit;
        if (!fit.InverseAffine(animation->unfit)) animation.reset();
    }
}

int D3DXFile::ApplyValues(int force)
{
    D3DMesh::ApplyValues(force);
    for (D3DXFileChildObject* sub : subObjects) sub->ApplyValues(force);
    return 1;
}

void D3DXFile::AppendDescription(std::string& text)
{
    text += "X-File: " + XFileName + "\r\n";
    D3DMesh::AppendDescription(text);
}

void D3DXFile::CollectFileNames(std::vector<std::string>& files)
{
    if (FromDisk && !XFileName.empty()) files.push_back(XFileName);
    D3DMesh::CollectFileNames(files);
}

int D3DXFile::WriteScenery(SceneryWriter& out)
{
    if (scene) scene->ShortenFileName(XFileName, D3DScene::XFiles);
    out.Line("D3DXFile");
    out.Quoted("XFileName", XFileName);
    out.Int("FromDisk", FromDisk);
    out.Int("NormalizeSize", NormalizeSize);
    out.Int("ToCenter", ToCenter);
    out.Int("AsOneObject", AsOneObject);
    out.Int("XFileChildObjectNumber", static_cast<long long>(subObjects.size()));
    for (D3DXFileChildObject* sub : subObjects)
        if (!sub->WriteScenery(out)) return 0;
    out.Line("XFileEnd");
    // The sub-objects are written above only, not among the children.
    for (D3DXFileChildObject* sub : subObjects) DetachChild(sub);
    const int ok = D3DMesh::WriteScenery(out);
    for (D3DXFileChildObject* sub : subObjects) AppendChild(sub);
    return ok;
}

int D3DXFile::ReadScenery(SceneryReader& in)
{
    const int keys = ReadKeys(in, "XFileEnd", [&](const std::string& line) {
        const std::string word = FirstWord(line);
        if (word == "XFileName") return QuotedText(line, XFileName) ? 1 : 0;
        struct {
            const char* key;
            int* value;
        } ints[] = {{"FromDisk", &FromDisk},
                    {"NormalizeSize", &NormalizeSize},
                    {"ToCenter", &ToCenter},
                    {"AsOneObject", &AsOneObject}};
        for (const auto& k : ints)
            if (word == k.key) return KeyInt(line, *k.value) ? 1 : 0;
        if (word == "XFileChildObjectNumber") {
            int n = 0;
            if (!KeyInt(line, n) || n < 0 || n > kMaxSubObjects) return 0;
            for (int i = 0; i < n; ++i) {
                auto* sub = new D3DXFileChildObject(scene, this, "");
                subObjects.push_back(sub);
                // A strict reader ends with the first block that fails.
                if (!sub->ReadScenery(in) && in.strict) return 0;
            }
            return 1;
        }
        return 0;
    }, {"XFileName", "FromDisk", "NormalizeSize", "ToCenter", "AsOneObject", "XFileChildObjectNumber"});
    return keys && D3DMesh::ReadScenery(in);
}

D3DXFileChildObject::D3DXFileChildObject(D3DScene* s, D3DXFile* o, const std::string& n) :
    D3DMesh(kXFileChild, s, o), owner(o)
{
    name = n;
    OverrideColor = 0;
}

int D3DXFileChildObject::CreateVisual()
{
    if (!owner) return 0;
    if (owner->IsLoading()) return 1;
    return owner->CreateVisual();
}

void D3DXFileChildObject::AppendDescription(std::string& text)
{
    text += "X-File SubObject: " + name + "\r\n";
    D3DMesh::AppendDescription(text);
}

int D3DXFileChildObject::WriteScenery(SceneryWriter& out)
{
    D3DMesh::WriteScenery(out);
    return 1;
}

int D3DXFileChildObject::ReadScenery(SceneryReader& in)
{
    // Other texts keep a sub-object with what it read.
    return D3DMesh::ReadScenery(in) || !in.strict ? 1 : 0;
}
