#include "platform/scene3d/xfilescan.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include <zlib.h>

namespace scene3d {

namespace {

// Frames nest in frames, and the importer follows them recursively.
constexpr int kMaxDepth = 256;
// One inflated block of a compressed file is at most this long.
constexpr std::size_t kInflatedBlock = 32786;
// The importer copies a frame's name whole into a field of 1024 bytes that
// ends with a zero.
constexpr std::size_t kMaxFrameName = 1023;

// Bytes the importer and the scene spend on one face corner whatever the
// mesh has, and on one face (measured on meshes of positions only: the
// parsed and built faces, the corner's vertex and indices, the scene's copy
// with its normal, texture point and face entry, and the growth of arrays).
constexpr std::uint64_t kCornerBytes = 160;
constexpr std::uint64_t kFaceBytes = 240;

std::uint64_t Times(std::uint64_t a, std::uint64_t b)
{
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}
std::uint64_t Plus(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

struct ScanError {
    std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw ScanError{text}; }

// Walks the data objects as the importer reads them. Every number is read
// from the file; running out of data before a declared count is met ends
// the scan, so no count is ever larger than what the file holds.
class Scanner {
public:
    Scanner(const char* begin, const char* end, bool binary, unsigned floatSize)
        : p_(begin), end_(end), binary_(binary), floatSize_(floatSize)
    {
    }

    void File()
    {
        bool geometry = false;
        int topFrames = 0, looseMeshes = 0;
        bool topFrameHoldsMeshes = false;
        for (;;) {
            const std::string name = Token();
            if (name.empty()) break;
            if (name == "template") {
                Template();
            } else if (name == "Frame") {
                ++topFrames;
                topFrameHoldsMeshes = Frame(0).HoldsMeshes();
                geometry = true;
            } else if (name == "Mesh") {
                Mesh();
                ++looseMeshes;
                geometry = true;
            } else if (name == "AnimTicksPerSecond") {
                Head();
                Int();
                ClosingBrace();
            } else if (name == "AnimationSet") {
                AnimationSet();
            } else if (name == "Material") {
                Material();
                ++materials_;
            } else if (name != "}") {
                Unknown();
            }
        }
        // The importer refuses such a file only after it has read it all.
        if (!geometry) Fail("The X file holds no frame and no mesh.");
        // A single top-level frame is the importer's root, and the meshes
        // outside frames take the place of the root's own (which it drops,
        // and leaks their list).
        if (topFrames == 1 && topFrameHoldsMeshes && looseMeshes > 0)
            Fail("The X file has meshes both in its only frame and outside it.");
        // Every key track is looked up among all frames, every material by
        // name among those before it, and every mesh added to the list of
        // those before it.
        Work(Times(channels_, frames_));
        Work(Times(materials_, materials_));
        Work(Times(meshes_, meshes_));
    }

private:
    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
    // White space as the C locale has it, whatever locale the program runs in.
    static bool Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::uint32_t Word()
    {
        const auto* q = reinterpret_cast<const unsigned char*>(p_);
        p_ += 2;
        return q[0] | (q[1] << 8);
    }
    std::uint32_t DWord()
    {
        const auto* q = reinterpret_cast<const unsigned char*>(p_);
        p_ += 4;
        return q[0] | (q[1] << 8) | (q[2] << 16) | (std::uint32_t(q[3]) << 24);
    }
    void SkipSpace()
    {
        while (p_ < end_) {
            while (p_ < end_ && Space(*p_)) ++p_;
            if (p_ >= end_) return;
            const bool comment = *p_ == '#' || (*p_ == '/' && Left() > 1 && p_[1] == '/');
            if (!comment) return;
            while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
        }
    }

    // The next token; empty at the end of the data.
    std::string Token()
    {
        if (binary_) return BinaryToken();
        SkipSpace();
        std::string s;
        while (p_ < end_ && !Space(*p_)) {
            if (*p_ == ';' || *p_ == '}' || *p_ == '{' || *p_ == ',') {
                if (s.empty()) s.assign(p_++, 1);
                break;
            }
            s.push_back(*p_++);
        }
        return s;
    }

    // As the importer reads binary tokens: an empty text (the end) for a
    // token it does not know, and for a name longer than the data left.
    std::string BinaryToken()
    {
        if (Left() < 2) return std::string();
        const std::uint32_t token = Word();
        switch (token) {
        case 1:  // a name
        case 2: {  // a text, followed by its separator
            if (Left() < 4) return std::string();
            const std::uint32_t length = DWord();
            if (length > Left()) return std::string();
            std::string s(p_, length);
            p_ += length;
            if (token == 2) SkipAtMost(2);
            return s;
        }
        case 3: SkipAtMost(4); return "<integer>";
        case 5: SkipAtMost(16); return "<guid>";
        case 6:
        case 7: {
            if (Left() < 4) return std::string();
            const std::uint64_t size = token == 6 ? 4 : floatSize_;
            SkipAtMost(std::uint64_t(DWord()) * size);
            return "<list>";
        }
        case 0x0a: return "{";
        case 0x0b: return "}";
        case 0x13: return ",";
        case 0x14: return ";";
        case 0x1f: return "template";
        default:
            if ((token >= 0x0c && token <= 0x12) || (token >= 0x28 && token <= 0x34)) return "<token>";
            return std::string();
        }
    }
    // Past the end, the importer's next token is the end.
    void SkipAtMost(std::uint64_t bytes) { p_ += bytes < Left() ? bytes : Left(); }

    // A binary number is the next element of a list, which starts with its
    // token (listToken) and element count; the scan ends unless the
    // number's `size` bytes follow.
    void BinaryNumber(std::uint32_t listToken, std::size_t size)
    {
        if (count_ == 0) {
            if (Left() < 2) Fail("The X file ends before a number it declares.");
            if (Word() == listToken) {
                if (Left() < 4) Fail("The X file ends before a number it declares.");
                count_ = DWord();
            } else {
                count_ = 1;
            }
        }
        --count_;
        if (Left() < size) Fail("The X file ends before a number it declares.");
    }

    std::uint32_t Int()
    {
        if (binary_) {
            BinaryNumber(0x06, 4);
            return DWord();
        }
        SkipSpace();
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ >= end_ || !std::isdigit(static_cast<unsigned char>(*p_)))
            Fail("The X file holds something else where a number belongs.");
        std::uint32_t number = 0;
        while (p_ < end_ && std::isdigit(static_cast<unsigned char>(*p_))) number = number * 10 + (*p_++ - '0');
        Separator();
        // As the importer takes it: -3 is a count of 4294967293.
        return negative ? 0u - number : number;
    }

    void Float()
    {
        if (binary_) {
            BinaryNumber(0x07, floatSize_);
            p_ += floatSize_;
            return;
        }
        SkipSpace();
        if (!TextFloat()) Fail("The X file holds something else where a number belongs.");
        Separator();
    }
    // A number as the importer reads it, so that both go on at the same
    // place: the exporters' "1.#IND00" (of which the importer skips nine
    // characters, as of "-1.#IND00") and "1.#QNAN0", nan, inf, or digits with
    // a decimal point or comma (a comma followed by a digit is one) and an
    // exponent. Where the importer's reading fails (digits that overflow
    // its 64-bit number, an exponent without digits) the scan does too.
    bool TextFloat()
    {
        if (Starts("-1.#IND00") || Starts("1.#IND00")) {
            if (Left() < 9) return false;
            p_ += 9;
            return true;
        }
        if (Starts("1.#QNAN0")) {
            p_ += 8;
            return true;
        }
        if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
        if (StartsNoCase("nan")) {
            p_ += 3;
            return true;
        }
        if (StartsNoCase("inf")) {
            p_ += StartsNoCase("infinity") ? 8 : 3;
            return true;
        }
        if (!DecimalPoint() && !Digit()) return false;
        if (Digit() && !Digits64()) return false;
        if (DecimalPoint()) {
            ++p_;
            SkipDigits();
        } else if (p_ < end_ && *p_ == '.') {
            ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
            if (!Digit() || !Digits64()) return false;
        }
        return true;
    }
    bool Digit() const { return p_ < end_ && std::isdigit(static_cast<unsigned char>(*p_)); }
    bool DecimalPoint() const
    {
        return Left() > 1 && (*p_ == '.' || *p_ == ',') && std::isdigit(static_cast<unsigned char>(p_[1]));
    }
    // Digits as the importer adds them up in 64 bits: false where its
    // overflow check fires (it then stops before them and fails).
    bool Digits64()
    {
        std::uint64_t value = 0;
        for (; Digit(); ++p_) {
            const std::uint64_t next = value * 10 + std::uint64_t(*p_ - '0');
            if (next < value) return false;
            value = next;
        }
        return true;
    }
    void SkipDigits()
    {
        while (p_ < end_ && std::isdigit(static_cast<unsigned char>(*p_))) ++p_;
    }
    bool Starts(const char* text) const
    {
        const std::size_t n = std::strlen(text);
        return Left() >= n && std::memcmp(p_, text, n) == 0;
    }
    bool StartsNoCase(const char* text) const
    {
        const std::size_t n = std::strlen(text);
        if (Left() < n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(p_[i])) != text[i]) return false;
        return true;
    }
    void Floats(int n)
    {
        for (int i = 0; i < n; ++i) Float();
    }
    void Vector(int n)
    {
        Floats(n);
        TestSeparator();
    }

    // Read after every number, so it is the scan's inner loop: the token
    // it expects is a single character and needs no text of its own.
    void Separator()
    {
        if (binary_) return;
        SkipSpace();
        if (p_ >= end_ || (*p_ != ',' && *p_ != ';')) Fail("The X file lacks a separator.");
        ++p_;
    }
    void Semicolon()
    {
        if (!binary_ && Token() != ";") Fail("The X file lacks a semicolon.");
    }
    void TestSeparator()
    {
        if (binary_) return;
        SkipSpace();
        if (p_ < end_ && (*p_ == ';' || *p_ == ',')) ++p_;
    }
    void ClosingBrace()
    {
        if (Token() != "}") Fail("The X file lacks a closing brace.");
    }
    // The object's name (empty when it has none) and its opening brace.
    std::string Head()
    {
        const std::string s = Token();
        if (s == "{") return std::string();
        if (Token() != "{") Fail("The X file lacks an opening brace.");
        return s;
    }
    void String()
    {
        if (binary_) {
            Token();
            return;
        }
        SkipSpace();
        if (p_ >= end_ || *p_ != '"') Fail("The X file lacks a quoted text.");
        ++p_;
        while (p_ < end_ && *p_ != '"') ++p_;
        if (Left() < 2 || p_[1] != ';') Fail("The X file ends inside a quoted text.");
        p_ += 2;
    }
    // A token that must come before the end of the data.
    std::string Needed()
    {
        std::string s = Token();
        if (s.empty()) Fail("The X file ends inside a data object.");
        return s;
    }

    void Template()
    {
        Head();
        Token();  // the GUID
        while (Needed() != "}") {
        }
    }

    void Unknown()
    {
        while (Needed() != "{") {
        }
        for (long depth = 1; depth > 0;) {
            const std::string s = Needed();
            if (s == "{") ++depth;
            if (s == "}") --depth;
        }
    }

    // What the importer will build and do for the data seen so far; a file
    // that would cost more is refused before the importer sees it.
    void Build(std::uint64_t bytes)
    {
        build_ = Plus(build_, bytes);
        if (build_ > kMaxXFileBuildBytes) Fail("The X file holds more geometry than the scene takes.");
    }
    void Work(std::uint64_t steps)
    {
        work_ = Plus(work_, steps);
        if (work_ > kMaxXFileWork) Fail("The X file holds more geometry than the scene takes.");
    }

    // What the importer's tidying of a frame looks at.
    struct FrameShape {
        bool named = false;
        int meshes = 0;
        int children = 0;
        bool onlyChildUnnamedWithMeshes = false;
        // The meshes it ends up with: its own, or those of an only child
        // without a name, which the importer moves up into it.
        bool HoldsMeshes() const { return meshes > 0 || (children == 1 && onlyChildUnnamedWithMeshes); }
    };

    FrameShape Frame(int depth)
    {
        if (depth > kMaxDepth) Fail("The X file nests its frames deeper than a scene does.");
        ++frames_;
        FrameShape shape;
        const std::string name = Head();
        if (name.size() > kMaxFrameName) Fail("The X file names a frame longer than a scene takes.");
        shape.named = !name.empty();
        for (;;) {
            const std::string s = Needed();
            if (s == "}") return shape;
            if (s == "Frame") {
                const FrameShape child = Frame(depth + 1);
                if (++shape.children == 1) shape.onlyChildUnnamedWithMeshes = !child.named && child.meshes > 0;
            } else if (s == "FrameTransformMatrix") {
                Head();
                Floats(16);
                Semicolon();
                ClosingBrace();
            } else if (s == "Mesh") {
                Mesh();
                ++shape.meshes;
            } else {
                Unknown();
            }
        }
    }

    // Faces: a count, then per face a corner count and the corners, each an
    // index below `elements` (the importer reads its arrays at them
    // unchecked). Adds the corners to `corners`.
    std::uint32_t Faces(std::uint32_t elements, std::uint64_t& corners)
    {
        const std::uint32_t faces = Int();
        for (std::uint32_t f = 0; f < faces; ++f) {
            const std::uint32_t n = Int();
            for (std::uint32_t c = 0; c < n; ++c)
                if (Int() >= elements) Fail("The X file has a face corner beyond its elements.");
            corners += n;
            TestSeparator();
        }
        return faces;
    }

    void Mesh()
    {
        Head();
        ++meshes_;
        const std::uint32_t vertices = Int();
        for (std::uint32_t v = 0; v < vertices; ++v) Vector(3);
        std::uint64_t corners = 0, normalCorners = 0, weights = 0;
        const std::uint32_t faces = Faces(vertices, corners);
        std::uint32_t normals = 0, materials = 0;
        int textureSets = 0, colourSets = 0, materialLists = 0, bones = 0;
        for (;;) {
            const std::string s = Needed();
            if (s == "}") break;
            if (s == "MeshNormals") {
                Head();
                normals = Int();
                for (std::uint32_t n = 0; n < normals; ++n) Vector(3);
                normalCorners = 0;
                if (Faces(normals, normalCorners) != faces)
                    Fail("The X file's normals have another face count than their mesh.");
                ClosingBrace();
            } else if (s == "MeshTextureCoords") {
                Head();
                if (++textureSets > 8) Fail("The X file has too many sets of texture coordinates.");
                const std::uint32_t coordinates = Int();
                if (coordinates != vertices) Fail("The X file's texture coordinates do not match its vertices.");
                for (std::uint32_t c = 0; c < coordinates; ++c) Vector(2);
                ClosingBrace();
            } else if (s == "MeshVertexColors") {
                Head();
                if (++colourSets > 8) Fail("The X file has too many sets of vertex colours.");
                const std::uint32_t colours = Int();
                if (colours != vertices) Fail("The X file's vertex colours do not match its vertices.");
                for (std::uint32_t c = 0; c < colours; ++c) {
                    if (Int() >= vertices) Fail("The X file colours a vertex it does not have.");
                    Vector(4);
                    TestSeparator();
                }
                ClosingBrace();
            } else if (s == "MeshMaterialList") {
                // A second list would give the faces twice as many material
                // indices, which the importer takes for faces that are not there.
                if (++materialLists > 1) Fail("The X file gives a mesh more than one material list.");
                materials = MaterialList(faces);
            } else if (s == "XSkinMeshHeader") {
                Head();
                Int();
                Int();
                Int();
                ClosingBrace();
            } else if (s == "SkinWeights") {
                Head();
                String();
                const std::uint32_t count = Int();
                for (std::uint32_t w = 0; w < count; ++w)
                    if (Int() >= vertices) Fail("The X file weights a vertex it does not have.");
                for (std::uint32_t w = 0; w < count; ++w) Float();
                Floats(16);
                Semicolon();
                ClosingBrace();
                ++bones;
                weights += count;
            } else {
                Unknown();
            }
        }
        // The importer makes a vertex of every face corner, with a position,
        // a normal when the mesh has normals, every set of texture points
        // and colours, and a weight for every bone; one mesh per material,
        // each going through all faces, and per bone a table of all vertices.
        const std::uint64_t perCorner = kCornerBytes + (normals > 0 ? 12 : 0) + 12u * textureSets + 16u * colourSets;
        Build(Times(corners, perCorner));
        Build(Times(Times(corners, 8), std::uint64_t(bones)));
        Build(Times(faces, kFaceBytes));
        Build(Times(vertices, 12u + 8u * textureSets + 16u * colourSets + 4u * std::uint64_t(bones)));
        Build(Times(normals, 12) + Times(normalCorners, 4) + Times(weights, 8));
        const std::uint64_t lists = materials > 0 ? materials : 1;
        Work(Plus(corners, Times(faces, lists)));
        Work(Times(Times(bones, lists), Plus(vertices, corners)));
        materials_ = Plus(materials_, materials);
    }

    // The number of materials listed.
    std::uint32_t MaterialList(std::uint32_t faces)
    {
        Head();
        Int();
        const std::uint32_t indices = Int();
        // One index stands for every face; the importer sorts faces by as
        // many indices as it has, so there must not be more than faces.
        if (indices != faces && (indices != 1 || faces == 0))
            Fail("The X file's material indices do not match its faces.");
        for (std::uint32_t i = 0; i < indices; ++i) Int();
        if (!binary_ && p_ < end_ && *p_ == ';') ++p_;
        std::uint32_t materials = 0;
        for (;;) {
            const std::string s = Needed();
            if (s == "}") break;
            if (s == "{") {
                Token();
                ClosingBrace();
                ++materials;
            } else if (s == "Material") {
                Material();
                ++materials;
            } else if (s != ";") {
                Unknown();
            }
        }
        // The importer's conversion fails on faces of a material that is
        // not there at all.
        if (indices > 0 && materials == 0) Fail("The X file gives its faces materials it does not list.");
        return materials;
    }

    void Material()
    {
        Head();
        Vector(4);
        Float();
        Vector(3);
        Vector(3);
        for (;;) {
            const std::string s = Needed();
            if (s == "}") return;
            if (s == "TextureFilename" || s == "TextureFileName" || s == "NormalmapFilename" ||
                s == "NormalmapFileName") {
                Head();
                String();
                ClosingBrace();
            } else {
                Unknown();
            }
        }
    }

    void AnimationSet()
    {
        Head();
        for (;;) {
            const std::string s = Needed();
            if (s == "}") return;
            if (s == "Animation")
                Animation();
            else
                Unknown();
        }
    }

    void Animation()
    {
        Head();
        ++channels_;
        for (;;) {
            const std::string s = Needed();
            if (s == "}") return;
            if (s == "AnimationKey")
                AnimationKey();
            else if (s == "{") {
                Token();
                ClosingBrace();
            } else {
                Unknown();
            }
        }
    }

    void AnimationKey()
    {
        Head();
        const std::uint32_t type = Int();
        const std::uint32_t keys = Int();
        for (std::uint32_t k = 0; k < keys; ++k) {
            Int();  // the time
            const std::uint32_t values = Int();
            if (type == 0 && values == 4) {
                Floats(4);
                Semicolon();
            } else if ((type == 1 || type == 2) && values == 3) {
                Vector(3);
            } else if ((type == 3 || type == 4) && values == 16) {
                Floats(16);
                Semicolon();
            } else {
                Fail("The X file holds an animation key of an unknown kind.");
            }
            Separator();
        }
        ClosingBrace();
    }

    const char* p_;
    const char* end_;
    bool binary_;
    unsigned floatSize_;
    std::uint32_t count_ = 0;  // numbers left in the binary list being read
    std::uint64_t build_ = 0;  // bytes the importer and the scene will take
    std::uint64_t work_ = 0;   // steps the importer will take
    std::uint64_t frames_ = 0, meshes_ = 0, materials_ = 0, channels_ = 0;
};

// The blocks of a compressed file, each a raw deflate stream of at most
// kInflatedBlock bytes whose dictionary is the block before it.
void Inflate(const char* p, const char* end, bool binary, std::string& out)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Fail("The compressed X file cannot be inflated.");
    struct Closer {
        z_stream& z;
        ~Closer() { inflateEnd(&z); }
    } closer{z};
    z.data_type = binary ? Z_BINARY : Z_ASCII;
    std::string block(kInflatedBlock, '\0');
    while (end - p > 3) {
        const auto* q = reinterpret_cast<const unsigned char*>(p);
        const std::size_t length = q[0] | (q[1] << 8);
        const unsigned magic = q[2] | (q[3] << 8);
        p += 4;
        if (length >= kInflatedBlock || magic != 0x4B43) Fail("The compressed X file has a damaged block.");
        if (length > static_cast<std::size_t>(end - p)) Fail("The compressed X file ends inside a block.");
        // A block that inflates to nothing would only cost the importer a
        // whole inflated block of memory.
        if (length == 0) Fail("The compressed X file has an empty block.");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
        z.avail_in = static_cast<uInt>(length);
        z.next_out = reinterpret_cast<Bytef*>(block.data());
        z.avail_out = static_cast<uInt>(block.size());
        const int result = inflate(&z, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) Fail("The compressed X file cannot be inflated.");
        const std::size_t made = block.size() - z.avail_out;
        if (out.size() + made > kMaxXFileBytes) Fail("The compressed X file inflates beyond what a scene takes.");
        out.append(block.data(), made);
        inflateReset(&z);
        inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(made));
        p += length;
    }
}

}  // namespace

bool PrepareXFileData(const std::string& data, std::string& plain, std::string& error)
{
    plain.clear();
    error.clear();
    try {
        if (data.size() > kMaxXFileBytes) Fail("The X file is larger than a scene takes.");
        if (data.size() < 16 || data.compare(0, 4, "xof ") != 0) Fail("The file is no X file.");
        const std::string format = data.substr(8, 4);
        const bool binary = format == "bin " || format == "bzip";
        const bool compressed = format == "tzip" || format == "bzip";
        if (!binary && !compressed && format != "txt ") Fail("The X file has a format of its own.");
        const std::string size = data.substr(12, 4);
        if (size != "0032" && size != "0064") Fail("The X file has numbers of an unknown size.");
        const unsigned floatSize = size == "0064" ? 8 : 4;
        if (compressed) {
            // The plain form of the same file: its header, a line the
            // importer skips in a text file, and the inflated data.
            std::string header = data.substr(0, 16);
            header.replace(8, 4, binary ? "bin " : "txt ");
            plain = header + (binary ? "" : "\n");
            if (data.size() > 22) Inflate(data.data() + 22, data.data() + data.size(), binary, plain);
        } else {
            plain = data;
        }
        const char* begin = plain.data() + 16;
        const char* end = plain.data() + plain.size();
        if (!binary) {
            // The rest of the header line.
            while (begin < end && *begin != '\n' && *begin != '\r') ++begin;
            if (begin < end) ++begin;
        }
        Scanner(begin, end, binary, floatSize).File();
        return true;
    } catch (const ScanError& e) {
        plain.clear();
        plain.shrink_to_fit();
        error = e.text;
        return false;
    }
}

}  // namespace scene3d
