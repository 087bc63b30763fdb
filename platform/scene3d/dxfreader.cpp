/*
 * Reads the faces of a DXF text file into blocks of layer meshes and turns one block into vertex,
 * face, normal and colour lists. NextGroup reads a code line and a value line into group_, and the
 * section and entity readers examine that one shared group, handing over the group that ended
 * them. block_ and layerMesh_ say where new faces go, and failed_ ends all reading once set. Faces
 * added before a failure stay. CopyVertices and BuildFaces must be used together after Read, since
 * the indices of one count on the layer order of the other.
 */
#include "platform/scene3d/dxfreader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/inputfile.h"

namespace scene3d {

namespace {

constexpr std::size_t kMaxLine = 254;
// All layer meshes of one file together; a file asking for more is cut off
// there rather than exhausting memory.
constexpr std::size_t kMaxVertices = 8000000;
// These are smallest growth steps: a list of 3000 vertices grows to 6000, one of 9000 to 13500.
constexpr std::size_t kVertexGrowStep = 3000, kFaceGrowStep = 1000;

// Room for more: at least the step, and at least half again what is there.
// Fixed steps alone would copy a list of millions of vertices once per step,
// and a few hundred bytes of polygon meshes ask for millions.
std::size_t Grown(std::size_t size, std::size_t step) { return size + (size / 2 > step ? size / 2 : step); }

// One line without its end (LF or CRLF); false at the end of the data or
// when the line is too long.
bool ReadLine(std::istream& in, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = in.get()) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() > kMaxLine) return false;  // room for a '\r' before the '\n'
        line.push_back(char(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A last line without a line end still counts; only a read that got no character at all is the
    // end of the data.
    return any && line.size() <= kMaxLine;
}

const char* SkipBlanks(const std::string& s)
{
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// The integer at the start of the text, leading blanks skipped.
bool LeadingInt(const std::string& s, long& value)
{
    // Text after the number is ignored, so "70 x" gives 70. The '+' is stepped over because
    // from_chars does not accept it.
    const char* p = SkipBlanks(s);
    if (*p == '+') ++p;
    const auto r = std::from_chars(p, s.c_str() + s.size(), value);
    return r.ec == std::errc();
}

// Exact comparison, with no tolerance: corners that differ in the last bit are different.
bool SameCorner(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

DxfLayerMesh* DxfBlock::FindOrCreateLayer(const std::string& layer)
{
    for (auto& l : layers)
        if (l->layer == layer) return l.get();
    // The meshes are held by unique_ptr, so layerMesh_ stays valid when this vector grows.
    layers.push_back(std::make_unique<DxfLayerMesh>());
    layers.back()->layer = layer;
    return layers.back().get();
}

DxfReader::DxfReader() = default;
DxfReader::~DxfReader() = default;

bool DxfReader::Read(const std::string& fileName)
{
    // Emptied before the file is opened, so an unreadable file leaves no faces of an earlier one.
    blocks_.clear();
    block_ = nullptr;
    layerMesh_ = nullptr;
    // Only a regular file is read: a pipe without a writer would block and a
    // device could give data without end.
    std::string text, error;
    if (!platform::ReadRegularFile(fileName, kMaxDxfFileBytes, text, error)) return false;
    std::istringstream in(std::move(text));
    Read(in);
    return true;
}

void DxfReader::Read(std::istream& in)
{
    // The stream is only borrowed for the length of this call.
    in_ = &in;
    failed_ = false;
    vertexTotal_ = 0;
    blocks_.clear();
    block_ = nullptr;
    layerMesh_ = nullptr;
    while (NextGroup()) {
        if (Is(2, "BLOCKS"))
            ReadBlocksSection();
        else if (Is(2, "ENTITIES"))
            ReadEntitiesSection();
        // A section reader that met EOF leaves it in group_, so this test sees it too.
        if (failed_ || Is(0, "EOF")) break;
    }
    in_ = nullptr;
}

bool DxfReader::NextGroup()
{
    // Failure is sticky, which lets callers unwind by testing the result alone. The end of the
    // data counts as failure as well, so a file without an EOF group ends this way and keeps its
    // earlier faces.
    if (failed_) return false;
    std::string codeLine;
    long code = 0;
    if (!ReadLine(*in_, codeLine) || !LeadingInt(codeLine, code) || code < 0 || code > 1071 ||
        !ReadLine(*in_, group_.value)) {
        failed_ = true;
        group_ = {};
        return false;
    }
    group_.code = int(code);
    return true;
}

bool DxfReader::Is(int code, const char* text) const { return group_.code == code && group_.value == text; }

DxfBlock* DxfReader::FindOrCreateBlock(const std::string& name)
{
    for (auto& b : blocks_)
        if (b->name == name) return b.get();
    blocks_.push_back(std::make_unique<DxfBlock>());
    blocks_.back()->name = name;
    return blocks_.back().get();
}

void DxfReader::ReadBlocksSection()
{
    while (NextGroup()) {
        if (Is(0, "EOF") || Is(0, "ENDSEC")) return;
        if (Is(0, "BLOCK")) {
            ReadBlockDefinition();
            // The definition may have stopped at the end of the section; reading on would run into
            // the next one.
            if (failed_ || Is(0, "ENDSEC") || Is(0, "EOF")) return;
        }
    }
}

void DxfReader::ReadBlockDefinition()
{
    bool have = NextGroup();
    while (have) {
        if (Is(0, "3DFACE") || Is(0, "POLYLINE") || Is(0, "INSERT")) {
            have = ReadEntity();  // the group that ended it is examined next
            continue;
        }
        if (Is(0, "ENDSEC") || Is(0, "ENDBLK")) return;
        if (group_.code == 2) {
            block_ = FindOrCreateBlock(group_.value);
        } else if (group_.code == 0) {
            // Skipping the whole entity keeps its own group 2 from being taken for a block name.
            have = SkipEntity();
            continue;
        }
        have = NextGroup();
    }
}

void DxfReader::ReadEntitiesSection()
{
    // Faces outside block definitions are gathered under this name.
    block_ = FindOrCreateBlock("Entities");
    bool have = NextGroup();
    while (have) {
        if (Is(0, "EOF") || Is(0, "ENDSEC")) return;
        if (Is(0, "INSERT") || Is(0, "3DFACE") || Is(0, "POLYLINE")) {
            have = ReadEntity();
            continue;
        }
        have = NextGroup();
    }
}

// A true result means group_ holds a group the caller must still examine before reading another;
// false means reading has failed.
bool DxfReader::ReadEntity()
{
    if (Is(0, "3DFACE")) return Read3dFace();
    if (Is(0, "POLYLINE")) return ReadPolyline();
    return ReadInsert();
}

bool DxfReader::SkipEntity()
{
    // Moves on at least one group, so the callers' loops cannot stay on the same entity.
    while (NextGroup())
        if (group_.code == 0) return true;
    return false;
}

void DxfReader::SelectLayer(const std::string& layer)
{
    layerMesh_ = block_ ? block_->FindOrCreateLayer(layer) : nullptr;
}

// Stricter than LeadingInt: apart from blanks and a leading '+', the whole value must be the
// number, so "1.5x" fails the entire read. from_chars accepts "inf" and "nan", hence the finite
// test.
bool DxfReader::ParseFloat(float& value)
{
    const char* p = SkipBlanks(group_.value);
    if (*p == '+') ++p;
    const char* end = group_.value.c_str() + group_.value.size();
    while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
    const auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) {
        failed_ = true;
        return false;
    }
    return true;
}

void DxfReader::AddFace(const Vector3f* corners, int color)
{
    if (!layerMesh_) return;  // no layer named yet: nowhere to go
    auto& v = layerMesh_->vertices;
    // Room for four is asked even for a triangle, before anything is changed.
    if (vertexTotal_ + 4 > kMaxVertices) {
        failed_ = true;
        return;
    }
    DxfFace f;
    f.color = color;
    // A triangle comes with its third corner repeated as the fourth; the repeat is not stored.
    f.corners = SameCorner(corners[3], corners[2]) ? 3 : 4;
    if (v.capacity() - v.size() < 4) v.reserve(Grown(v.size(), kVertexGrowStep));
    auto& faces = layerMesh_->faces;
    if (faces.size() == faces.capacity()) faces.reserve(Grown(faces.size(), kFaceGrowStep));
    for (int c = 0; c < f.corners; ++c) {
        // Indices count within this layer only; BuildFaces adds the offset of the layers before
        // it.
        f.vertices[c] = unsigned(v.size());
        v.push_back(corners[c]);
    }
    vertexTotal_ += std::size_t(f.corners);
    faces.push_back(f);
}

bool DxfReader::Read3dFace()
{
    Vector3f corners[4];
    int color = 7;
    while (NextGroup()) {
        const int code = group_.code;
        // The face is complete only when the next entity starts, and that group is left for the
        // caller.
        if (code == 0) {
            AddFace(corners, color);
            return !failed_;
        }
        float value = 0.0f;
        if (code == 8) {
            // An entity without a group 8 goes to the layer selected last.
            SelectLayer(group_.value);
        } else if (code >= 10 && code <= 33 && code % 10 <= 3) {
            if (!ParseFloat(value)) return false;
            // The last digit picks the corner and the tens the axis: 21 is y of the second corner,
            // 32 is z of the third.
            Vector3f& c = corners[code % 10];
            (code < 20 ? c.x : code < 30 ? c.y : c.z) = value;
        } else if (code == 62) {
            long n = 0;
            if (!LeadingInt(group_.value, n)) {
                failed_ = true;
                return false;
            }
            color = int(n);
        }
    }
    return false;  // cut off: the face is dropped
}

bool DxfReader::ReadPolyline()
{
    long m = 0, n = 0;
    int flags = 0, color = 7;
    // Stays -1 until the first VERTEX, which tells the polyline's own groups from those of its
    // vertices.
    long point = -1;  // index of the current VERTEX
    std::vector<Vector3f> grid;
    while (NextGroup()) {
        const int code = group_.code;
        if (Is(0, "SEQEND")) break;
        if (Is(0, "VERTEX")) {
            ++point;
            continue;
        }
        long number = 0;
        switch (code) {
        case 8: SelectLayer(group_.value); break;
        case 10:
        case 20:
        case 30:
            // Drops the polyline's own 10, 20 and 30 groups, and vertices beyond the m by n grid.
            if (point >= 0 && m > 0 && n > 0 && std::size_t(point) < grid.size()) {
                float value = 0.0f;
                if (!ParseFloat(value)) return false;
                Vector3f& p = grid[std::size_t(point)];
                (code == 10 ? p.x : code == 20 ? p.y : p.z) = value;
            }
            break;
        case 62:
        case 70:
        case 71:
        case 72:
            if (!LeadingInt(group_.value, number)) {
                failed_ = true;
                return false;
            }
            if (code == 62) {
                color = int(number);
            } else if (code == 70) {
                if (point >= 0) break;  // a vertex's flags
                flags = int(number);
                // The vertices are left unread; the caller's loop passes over them.
                if (!(flags & 16)) return true;  // no polygon mesh: adds nothing
            } else if (code == 71) {
                m = number;
                if (m < 0) return true;
            } else {
                n = number;
                if (n < 0) return true;
                // Each count is bounded before the two are multiplied, and the grid is allocated
                // only after the product is bounded too.
                if (m > kMaxMeshPoints || n > kMaxMeshPoints || m * n > kMaxMeshPoints) return true;
                // The grid is sized when group 72 arrives, from the m read so far. Vertices
                // without coordinates stay at the default point.
                grid.assign(std::size_t(m * n), Vector3f{});
            }
            break;
        default: break;
        }
    }
    if (failed_) return false;  // cut off before SEQEND: nothing is added
    // With group 72 ahead of 71 the grid was sized with m still 0, so the sizes differ and nothing
    // is added.
    if (m <= 0 || n <= 0 || grid.size() != std::size_t(m * n)) return true;
    // Row by row: with n = 4, P(2, 1) is grid[9].
    auto P = [&](long r, long c) { return grid[std::size_t(r * n + c)]; };
    auto quad = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d) {
        const Vector3f corners[4] = {a, b, c, d};
        AddFace(corners, color);
    };
    for (long r = 0; r + 1 < m; ++r)
        for (long c = 0; c + 1 < n; ++c) quad(P(r, c), P(r + 1, c), P(r + 1, c + 1), P(r, c + 1));
    // Bit 1 joins the last row to the first and bit 32 the last column to the first; the corner
    // quad needs both. A 3 by 4 mesh has 6 quads open, 3 more with bit 1, 2 more with bit 32, and
    // 12 with both.
    if (flags & 1)
        for (long c = 0; c + 1 < n; ++c) quad(P(m - 1, c), P(0, c), P(0, c + 1), P(m - 1, c + 1));
    if (flags & 32)
        for (long r = 0; r + 1 < m; ++r) quad(P(r, n - 1), P(r + 1, n - 1), P(r + 1, 0), P(r, 0));
    if ((flags & 1) && (flags & 32)) quad(P(m - 1, n - 1), P(0, n - 1), P(0, 0), P(m - 1, 0));
    return !failed_;
}

bool DxfReader::ReadInsert()
{
    // The inserted block is not copied or placed; the entity is only read past. When attributes
    // follow, they are passed over up to their SEQEND.
    if (!SkipEntity()) return false;
    if (!Is(0, "ATTRIB")) return true;
    while (NextGroup())
        if (Is(0, "SEQEND")) return true;
    return false;
}

// Goes by the layer selected last, not by block_, which may have moved on to a block without
// faces. Null when no layer was ever selected.
const DxfBlock* DxfReader::CurrentBlock() const
{
    for (const auto& b : blocks_)
        for (const auto& l : b->layers)
            if (l.get() == layerMesh_) return b.get();
    return nullptr;
}

void DxfReader::CopyVertices(std::vector<Vector3f>& vertices) const
{
    vertices.clear();
    // Layers are joined in list order, the order BuildFaces numbers them in.
    if (const DxfBlock* b = CurrentBlock())
        for (const auto& l : b->layers) vertices.insert(vertices.end(), l->vertices.begin(), l->vertices.end());
}

void DxfReader::BuildFaces(std::vector<unsigned>& faceData, std::vector<Vector3f>& normals,
                           std::vector<int>& colors) const
{
    faceData.clear();
    normals.clear();
    colors.clear();
    const DxfBlock* b = CurrentBlock();
    if (!b) return;
    // Number of vertices in the layers already done: after a first layer of 8, index 3 of the
    // second becomes 11.
    unsigned base = 0;
    for (const auto& layer : b->layers) {
        const auto& v = layer->vertices;
        for (const DxfFace& f : layer->faces) {
            const Vector3f& c1 = v[f.vertices[0]];
            const Vector3f& c2 = v[f.vertices[1]];
            const Vector3f& c3 = v[f.vertices[2]];
            Vector3f normal;
            // Only the first three corners count, so a bent quad gets the normal of its first
            // triangle.
            D3DVectorCross(normal, {c2.x - c1.x, c2.y - c1.y, c2.z - c1.z},
                           {c3.x - c1.x, c3.y - c1.y, c3.z - c1.z});
            // Each face is its corner count, then a vertex index and a normal index per corner. A
            // first triangle gives 3, 0, 0, 1, 1, 2, 2.
            faceData.push_back(unsigned(f.corners));
            for (int c = 0; c < f.corners; ++c) {
                faceData.push_back(base + f.vertices[c]);
                faceData.push_back(unsigned(normals.size()));
                // Repeated for each corner rather than shared, so normals has one entry per corner
                // while colors has one per face.
                normals.push_back(normal);
            }
            colors.push_back(f.color);
        }
        base += unsigned(v.size());
    }
}

}  // namespace scene3d
