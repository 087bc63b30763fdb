// The X-file reader through assimp: a module of its own (korvex3dxfile),
// opened by the library on the first X file it reads. The library reads the
// file and checks it (xfilescan.h) before the importer sees its data.

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "platform/scene3d/modules/entrypoints.h"

namespace scene3d {
namespace {

// Bounds a hostile file's geometry before it is copied.
constexpr std::size_t kMaxVertices = 8000000;

// Both sides index rows first and the importer's sixteen values lie row after row, so a pointer to
// each row's first element is enough; a translation stays in the last column.
Mat4 ToMat4(const aiMatrix4x4& a)
{
    Mat4 m;
    const ai_real* row[4] = {&a.a1, &a.b1, &a.c1, &a.d1};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = row[r][c];
    return m;
}

// Gives opaque white for a material index out of range, and white also stays when the material has
// no diffuse colour. A separate opacity replaces the colour's alpha.
Argb DiffuseOf(const aiScene& scene, unsigned materialIndex)
{
    if (materialIndex >= scene.mNumMaterials) return 0xFFFFFFFF;
    const aiMaterial* material = scene.mMaterials[materialIndex];
    aiColor4D c(1, 1, 1, 1);
    material->Get(AI_MATKEY_COLOR_DIFFUSE, c);
    float opacity = 1.0f;
    if (material->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) c.a = opacity;
    // NaN and infinity become 0 and the fraction is cut off: 0.5 gives 127, and 2.0 is clamped to
    // 255.
    auto byte = [](float v) { return Argb(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Bakes a frame with its meshes and subframes into one MeshBuilder, in the coordinates outside the
// top-level frame. One object serves the whole file: the vertex total and failed carry over
// between calls of Flatten, while parts, top and vertexParts belong to a single call. It refers to
// the scene, which must outlive it.
class Flattener {
public:
    // Collects the names of the frames that have animation channels first, so that AddNode can
    // tell by name whether a frame moves.
    Flattener(const aiScene& s) : scene(s)
    {
        for (unsigned a = 0; a < scene.mNumAnimations; ++a)
            if (const aiAnimation* animation = scene.mAnimations[a])
                for (unsigned c = 0; c < animation->mNumChannels; ++c)
                    if (animation->mChannels[c]) moving.insert(animation->mChannels[c]->mNodeName.C_Str());
    }
    // Once set it stays set: the loops stop and ReadXFile throws the whole result away.
    bool failed = false;

    // Appends one mesh to the builder. uv must hold one entry for each vertex of the builder
    // throughout, since Flatten hands it over as a whole at the end.
    void AddMesh(const aiMesh& mesh, const Mat4& toTop, MeshBuilder& builder, std::vector<TexCoord>& uv)
    {
        if (mesh.mNumVertices == 0 || !mesh.mVertices) return;
        // Counted before copying and once per use, so a mesh placed by two frames counts twice.
        // Exactly 8000000 vertices still pass.
        total += mesh.mNumVertices;
        if (total > kMaxVertices) {
            failed = true;
            return;
        }
        std::vector<Vec3> vertices, normals;
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            const aiVector3D& v = mesh.mVertices[i];
            vertices.push_back(toTop.TransformPoint({v.x, v.y, v.z}));
            // A missing normal stays zero instead of being left out, because faces use the same
            // index for vertex and normal.
            Vec3 n{0, 0, 0};
            if (mesh.mNormals) {
                n = toTop.TransformDirection({mesh.mNormals[i].x, mesh.mNormals[i].y, mesh.mNormals[i].z});
                Normalize(n);
            }
            normals.push_back(n);
            TexCoord t;
            if (mesh.mTextureCoords[0]) t = {float(mesh.mTextureCoords[0][i].x), float(mesh.mTextureCoords[0][i].y)};
            uv.push_back(t);
        }
        // For each face: the corner count, then a vertex and a normal index per corner, with a 0
        // ending the list. A triangle 4, 5, 6 alone gives 3, 4, 4, 5, 5, 6, 6, 0.
        std::vector<unsigned> data;
        std::size_t faces = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices < 3) continue;
            data.push_back(face.mNumIndices);
            for (unsigned c = 0; c < face.mNumIndices; ++c) {
                data.push_back(face.mIndices[c]);
                data.push_back(face.mIndices[c]);
            }
            ++faces;
        }
        data.push_back(0);
        // Taken before the faces are added: with 10 faces there and 4 new ones, the colour goes to
        // faces 10 to 13.
        const std::size_t first = builder.GetFaceCount();
        // If the builder refuses the faces, the mesh is dropped and its texture coordinates are
        // taken back; the rest of the file goes on.
        if (!builder.AddFaces(vertices, normals, data)) {
            uv.resize(builder.GetVertexCount());
            return;
        }
        const Argb color = DiffuseOf(scene, mesh.mMaterialIndex);
        for (std::size_t i = 0; i < faces; ++i) builder.SetFaceColor(first + i, color);
    }

    // chain: the frames from below the top-level frame down to node; a
    // frame with keys starts a part of its own.
    void AddNode(const aiNode& node, const Mat4& toTop, MeshBuilder& builder, std::vector<TexCoord>& uv,
                 std::vector<const aiNode*>& chain, unsigned part)
    {
        for (unsigned i = 0; i < node.mNumMeshes && !failed; ++i)
            if (node.mMeshes[i] < scene.mNumMeshes) AddMesh(*scene.mMeshes[node.mMeshes[i]], toTop, builder, uv);
        // resize fills only the new entries, so vertices added just now get this part and earlier
        // ones keep theirs. It must run before the children add vertices: 100 of part 0 followed
        // by 20 of part 1 give entries 100 to 119 the value 1.
        vertexParts.resize(builder.GetVertexCount(), part);
        for (unsigned i = 0; i < node.mNumChildren && !failed; ++i) {
            const aiNode& child = *node.mChildren[i];
            chain.push_back(&child);
            unsigned childPart = part;
            if (parts && moving.count(child.mName.C_Str())) {
                XFileMovingPart moved;
                // Numbers start at 1 as 0 is the top-level frame's own part; frames below without
                // keys inherit the number through childPart.
                moved.part = childPart = unsigned(parts->size() + 1);
                moved.top = top;
                for (const aiNode* n : chain) {
                    moved.chain.push_back(std::string(n->mName.C_Str()).substr(0, 255));
                    moved.rests.push_back(ToMat4(n->mTransformation));
                }
                parts->push_back(std::move(moved));
            }
            // The child's own matrix is applied first, then those above it, so vertices are stored
            // in their rest pose.
            AddNode(child, toTop * ToMat4(child.mTransformation), builder, uv, chain, childPart);
            chain.pop_back();
        }
    }

    // movingParts: where the parts of nested frames with keys go (none for
    // the loose meshes).
    std::shared_ptr<MeshBuilder> Flatten(const aiNode& node, const Mat4& toTop, bool withChildren,
                                         std::vector<XFileMovingPart>* movingParts = nullptr)
    {
        auto builder = std::make_shared<MeshBuilder>();
        std::vector<TexCoord> uv;
        vertexParts.clear();
        parts = movingParts;
        top = toTop;
        // Without children only the node's own meshes are taken: below an added root the children
        // become frames of their own.
        if (withChildren) {
            std::vector<const aiNode*> chain;
            AddNode(node, toTop, *builder, uv, chain, 0);
        } else {
            for (unsigned i = 0; i < node.mNumMeshes && !failed; ++i)
                if (node.mMeshes[i] < scene.mNumMeshes) AddMesh(*scene.mMeshes[node.mMeshes[i]], toTop, *builder, uv);
        }
        builder->SetTextureCoordinates(std::move(uv));
        // Only a frame with moving parts below it gets part numbers; there is then one for each
        // vertex.
        if (parts && !parts->empty()) builder->SetVertexParts(vertexParts);
        parts = nullptr;
        return builder;
    }

private:
    const aiScene& scene;
    std::size_t total = 0;
    std::set<std::string> moving;  // frames that keys move
    std::vector<XFileMovingPart>* parts = nullptr;
    std::vector<unsigned> vertexParts;
    Mat4 top = Mat4::Identity();
};

// Searches depth first, a node before its children, so of several nodes with one name the first in
// that order is found.
const aiNode* FindNode(const aiNode& node, const aiString& name, int depth = 0)
{
    if (node.mName == name) return &node;
    if (depth > 1000) return nullptr;  // the importer's tree is finite; this only bounds the stack
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        if (const aiNode* found = FindNode(*node.mChildren[i], name, depth + 1)) return found;
    return nullptr;
}

// The keys of the top-level frames; a hostile file's key counts are bounded.
void ReadAnimations(const aiScene& scene, bool dummyRoot, XFileContents& contents)
{
    constexpr std::size_t kMaxKeys = 1000000;
    std::size_t keys = 0;
    const aiNode& root = *scene.mRootNode;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation* animation = scene.mAnimations[a];
        if (!animation) continue;
        for (unsigned c = 0; c < animation->mNumChannels; ++c) {
            const aiNodeAnim* channel = animation->mChannels[c];
            if (!channel) continue;
            const aiNode* node = nullptr;
            if (dummyRoot) {
                for (unsigned i = 0; i < root.mNumChildren && !node; ++i)
                    if (root.mChildren[i]->mName == channel->mNodeName) node = root.mChildren[i];
            } else if (root.mName == channel->mNodeName) {
                node = &root;
            }
            const bool nested = !node;
            // Found deeper in the tree, the frame counts as nested. Names that match nothing and
            // the added root itself are skipped.
            if (nested) node = FindNode(root, channel->mNodeName);
            if (!node || (nested && dummyRoot && node == &root)) continue;
            keys += std::size_t(channel->mNumPositionKeys) + channel->mNumRotationKeys + channel->mNumScalingKeys;
            // Ends the reading but keeps the animations already gathered; the count runs over all
            // channels, and 1000000 keys still pass.
            if (keys > kMaxKeys) return;
            XFileAnimation out;
            out.frame = std::string(node->mName.C_Str()).substr(0, 255);
            out.nested = nested;
            out.rest = ToMat4(node->mTransformation);
            out.above = Mat4::Identity();
            // Each step up multiplies on the left: with parent A below root R, above becomes A and
            // then R * A.
            for (const aiNode* up = node->mParent; up; up = up->mParent)
                out.above = ToMat4(up->mTransformation) * out.above;
            out.loaded = out.above * out.rest;
            auto finite = [](double v) { return std::isfinite(v); };
            auto vectorKeys = [&](const aiVectorKey* keys, unsigned count, std::vector<std::pair<double, Vec3>>& to) {
                for (unsigned k = 0; k < count; ++k) {
                    const aiVectorKey& key = keys[k];
                    // A key with a NaN or infinite value is dropped whole. Besides the values
                    // themselves, a NaN time would break the ordering that the sorts below need.
                    if (finite(key.mTime) && finite(key.mValue.x) && finite(key.mValue.y) && finite(key.mValue.z))
                        to.push_back({key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z}});
                }
            };
            vectorKeys(channel->mPositionKeys, channel->mNumPositionKeys, out.positions);
            vectorKeys(channel->mScalingKeys, channel->mNumScalingKeys, out.scales);
            for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
                const aiQuatKey& key = channel->mRotationKeys[k];
                const aiQuaternion& q = key.mValue;
                if (finite(key.mTime) && finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w))
                    out.rotations.push_back({key.mTime, Quat{q.x, q.y, q.z, q.w}});
            }
            auto byTime = [](const auto& x, const auto& y) { return x.first < y.first; };
            // Stable, so keys with equal times keep the file's order.
            std::stable_sort(out.positions.begin(), out.positions.end(), byTime);
            std::stable_sort(out.scales.begin(), out.scales.end(), byTime);
            std::stable_sort(out.rotations.begin(), out.rotations.end(), byTime);
            contents.animations.push_back(std::move(out));
        }
    }
}

// `plain` is what PrepareXFileData gave for the file.
bool ReadXFile(const std::string& plain, XFileContents& contents, std::string* error)
{
    contents = XFileContents();
    // The importer owns the scene and frees it on return, so all that contents takes is copied
    // out.
    Assimp::Importer importer;
    // The importer turns the file's left-handed data right-handed (z negated,
    // corners reversed); these steps turn it back, so the scene gets the
    // file's own coordinates.
    const aiScene* scene = importer.ReadFileFromMemory(plain.data(), plain.size(),
                                                       aiProcess_MakeLeftHanded | aiProcess_FlipWindingOrder, "x");
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        if (error) *error = "The file cannot be read as an X file: " + std::string(importer.GetErrorString());
        return false;
    }
    Flattener flattener(*scene);
    const aiNode& root = *scene->mRootNode;
    // Several top-level frames hang below a root the importer adds; a single
    // frame is the root itself.
    const bool dummyRoot = std::string(root.mName.C_Str()).rfind("$dummy_root", 0) == 0 || root.mName.length == 0;
    if (dummyRoot) {
        contents.loose = flattener.Flatten(root, ToMat4(root.mTransformation), false);
        for (unsigned i = 0; i < root.mNumChildren; ++i) {
            const aiNode& child = *root.mChildren[i];
            XFileFrame frame;
            frame.name = std::string(child.mName.C_Str()).substr(0, 255);
            // Uses the same product as loaded in ReadAnimations for this frame, so the baked
            // vertices and the recorded pose agree.
            frame.builder = flattener.Flatten(child, ToMat4(root.mTransformation) * ToMat4(child.mTransformation), true,
                                              &frame.parts);
            contents.frames.push_back(std::move(frame));
        }
    } else {
        XFileFrame frame;
        frame.name = std::string(root.mName.C_Str()).substr(0, 255);
        frame.builder = flattener.Flatten(root, ToMat4(root.mTransformation), true, &frame.parts);
        contents.frames.push_back(std::move(frame));
    }
    // Checked once after all frames, since the limit may have cut any of them short; a partial
    // scene is not handed out.
    if (flattener.failed) {
        contents = XFileContents();
        if (error) *error = "The X file holds more geometry than the scene takes.";
        return false;
    }
    // Takes the first diffuse texture of each material and lists each name once, in the order of
    // the materials.
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        aiString texture;
        if (scene->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) {
            const std::string name = texture.C_Str();
            if (std::find(contents.textureNames.begin(), contents.textureNames.end(), name) == contents.textureNames.end())
                contents.textureNames.push_back(name);
        }
    }
    contents.animationSets = int(scene->mNumAnimations);
    ReadAnimations(*scene, dummyRoot, contents);
    return true;
}

}  // namespace
}  // namespace scene3d

// Returns 1 on success and 0 on failure. plain and contents must not be null; error may be. After
// a caught exception contents is empty, as it is after a failure that ReadXFile reports.
extern "C" __attribute__((visibility("default"))) int kvx3d_read_xfile(const std::string* plain,
                                                                      scene3d::XFileContents* contents,
                                                                      std::string* error)
{
    try {
        return scene3d::ReadXFile(*plain, *contents, error) ? 1 : 0;
    } catch (const std::exception& e) {  // no exception crosses the C boundary
        *contents = scene3d::XFileContents();
        if (error) *error = std::string("The file cannot be read as an X file: ") + e.what();
        return 0;
    }
}
