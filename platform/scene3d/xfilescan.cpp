#include "platform/scene3d/xfilescan.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "platform/numberfield.h"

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
    long long offset = -1;  // in the plain data, where the scan stood
    bool inFile = false;    // the offset is the file's (a compressed file's block)
    long long reached = -1; // in the plain data, how far the scan read
    bool braces = false;    // a fault of the braces, whose cause may stand far before
};

[[noreturn]] void Fail(const std::string& text) { throw ScanError{text}; }

// A word of the file as a message shows it.
std::string Shown(const char* p, const char* end)
{
    if (p >= end) return "the end of the file";
    std::string word;
    for (; p < end && word.size() < 32; ++p) {
        const char c = *p;
        if (c == ' ' || (c >= '\t' && c <= '\r')) break;
        word.push_back(static_cast<unsigned char>(c) < 32 ? '?' : c);
        if (c == ';' || c == ',' || c == '{' || c == '}') break;
    }
    return "\"" + word + "\"";
}

// Where a list stands while its elements are read, for the message when
// its separators do not match its count.
struct ListPlace {
    const char* what;  // "vertices", "face corners" ...
    std::uint32_t index, count;
};

// Walks the data objects as the importer reads them. Every number is read
// from the file; running out of data before a declared count is met ends
// the scan, so no count is ever larger than what the file holds.
class Scanner {
public:
    Scanner(const char* start, const char* begin, const char* end, bool binary, unsigned floatSize)
        : start_(start), p_(begin), end_(end), binary_(binary), floatSize_(floatSize)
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
                Int(';');
                ClosingBrace();
            } else if (name == "Header") {
                Head();
                Int(';');
                Int(';');
                Int(';');
                ClosingBrace();
            } else if (name == "AnimationSet") {
                AnimationSet();
            } else if (name == "Material") {
                Material();
                ++materials_;
            } else if (name == "}" && !binary_) {
                FailBraces(last_, "The X file closes a brace it never opened.");
            } else if (name != "}") {
                Unknown(name);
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
        meshAt_ = nullptr;
        Work(Times(channels_, frames_));
        Work(Times(materials_, materials_));
        Work(Times(meshes_, meshes_));
    }

private:
    // Refused at `at` (the plain data's offset is told as a line or byte).
    [[noreturn]] void FailAt(const char* at, const std::string& text, bool braces = false)
    {
        throw ScanError{text, static_cast<long long>(at - start_), false, static_cast<long long>(p_ - start_), braces};
    }
    [[noreturn]] void FailBraces(const char* at, const std::string& text) { FailAt(at, text, true); }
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
        if (binary_) {
            last_ = p_;
            return BinaryToken();
        }
        SkipSpace();
        last_ = p_;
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
            if (Left() < 2) FailAt(p_, "The X file ends before a number it declares.");
            if (Word() == listToken) {
                if (Left() < 4) FailAt(p_, "The X file ends before a number it declares.");
                count_ = DWord();
            } else {
                count_ = 1;
            }
        }
        --count_;
        if (Left() < size) FailAt(p_, "The X file ends before a number it declares.");
    }

    // A whole number followed by its separator `after` (';' or ','):
    // decimal digits alone, at most 4294967295.
    std::uint32_t Int(char after, const ListPlace* place = nullptr)
    {
        if (binary_) {
            BinaryNumber(0x06, 4);
            return DWord();
        }
        const char* at = Field();
        std::uint64_t number = 0;
        for (const char* q = at; q < p_; ++q) {
            if (!std::isdigit(static_cast<unsigned char>(*q)))
                FailAt(at, "The X file holds " + Shown(at, end_) + " where a whole number belongs.");
            number = number * 10 + std::uint64_t(*q - '0');
            if (number > UINT32_MAX) FailAt(at, "The X file holds a whole number beyond 4294967295.");
        }
        if (at == p_) FailAt(at, "The X file holds " + Shown(at, end_) + " where a whole number belongs.");
        Separator(after, place);
        return static_cast<std::uint32_t>(number);
    }

    // A number (decimal, finite, within a float's range) followed by its
    // separator `after`.
    void Float(char after, const ListPlace* place = nullptr)
    {
        if (binary_) {
            BinaryNumber(0x07, floatSize_);
            p_ += floatSize_;
            return;
        }
        const char* at = Field();
        double value = 0;
        const platform::FieldResult read =
            platform::ReadDoubleField(std::string_view(at, static_cast<std::size_t>(p_ - at)), value);
        if (read == platform::FieldResult::NotANumber || at == p_)
            FailAt(at, "The X file holds " + Shown(at, end_) + " where a number belongs.");
        if (read != platform::FieldResult::FieldRead || std::fabs(value) > FLT_MAX || !Digits64(at, p_))
            FailAt(at, "The X file holds the number " + Shown(at, end_) + ", which is beyond a number's range.");
        // The importer takes a ',' followed by a digit after whole digits
        // for a decimal point: "1,2" is one number 1.2 to it.
        if (std::find_if(at, p_, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == p_ && p_ + 1 < end_ &&
            *p_ == ',' && std::isdigit(static_cast<unsigned char>(p_[1])))
            FailAt(at, "The X file holds the whole number " + Shown(at, end_) +
                           " before a ',' and a digit, which the importer reads as one number with a decimal comma "
                           "(write it with a point: 1.0,2.0).");
        Separator(after, place);
    }

    // Whether the importer can add up the digits before the point and
    // those of the exponent in 64 bits (where it cannot, its reading fails).
    static bool Digits64(const char* p, const char* end)
    {
        bool fraction = false;
        std::uint64_t value = 0;
        for (; p < end; ++p) {
            if (*p == '.') fraction = true;
            if (*p == 'e' || *p == 'E') {
                fraction = false;
                value = 0;
            }
            if (fraction || !std::isdigit(static_cast<unsigned char>(*p))) continue;
            const std::uint64_t next = value * 10 + std::uint64_t(*p - '0');
            if (next / 10 != value) return false;
            value = next;
        }
        return true;
    }

    // The characters of a number: up to a separator, a brace or a blank.
    const char* Field()
    {
        SkipSpace();
        const char* at = p_;
        last_ = at;
        while (p_ < end_ && !Space(*p_) && *p_ != ';' && *p_ != ',' && *p_ != '{' && *p_ != '}') ++p_;
        return at;
    }

    // n numbers each ended by ';' (the members of a structure), then the
    // separator `after` of the list the structure stands in.
    void Members(int n, char after, const ListPlace* place = nullptr)
    {
        for (int i = 0; i < n; ++i) Float(';');
        Separator(after, place);
    }
    // A list of n numbers: ',' between them, ';' after the last.
    void FloatList(std::uint32_t n, const char* what)
    {
        for (std::uint32_t i = 0; i < n; ++i) {
            const ListPlace place{what, i, n};
            Float(i + 1 < n ? ',' : ';', &place);
        }
        EmptyList(n);
    }
    void IntList(std::uint32_t n, const char* what, std::uint32_t below = UINT32_MAX, const char* beyond = nullptr)
    {
        for (std::uint32_t i = 0; i < n; ++i) {
            const ListPlace place{what, i, n};
            const char* at = p_;
            if (Int(i + 1 < n ? ',' : ';', &place) >= below && beyond) FailAt(binary_ ? at : last_, beyond);
        }
        EmptyList(n);
    }
    // An empty list may still be ended by its ';'.
    void EmptyList(std::uint32_t n)
    {
        if (n != 0 || binary_) return;
        SkipSpace();
        if (p_ < end_ && *p_ == ';') ++p_;
    }

    // The separator after a number or a structure: exactly `expected`. In
    // a list, ',' where ';' belongs means more elements than its count,
    // ';' where ',' belongs fewer.
    void Separator(char expected, const ListPlace* place = nullptr)
    {
        if (binary_) return;
        const char* after = p_;
        SkipSpace();
        if (p_ < end_ && *p_ == expected) {
            ++p_;
            return;
        }
        if (place && p_ < end_ && (*p_ == ';' || *p_ == ','))
            FailAt(after, expected == ';' ? "The X file lists more " + std::string(place->what) + " than the " +
                                                std::to_string(place->count) + " its count gives (';' expected)."
                                          : "The X file lists " + std::to_string(place->index + 1) + " " +
                                                place->what + " where its count gives " +
                                                std::to_string(place->count) + " (',' expected).");
        FailAt(after, std::string("The X file lacks a separator: '") + expected + "' expected, found " +
                          Shown(p_, end_) + ".");
    }
    void Semicolon() { Separator(';'); }
    long long LineOf(const char* at) const { return 1 + std::count(start_, at, '\n'); }

    // The '}' that closes the object (or, for a reference, the name).
    void ClosingBrace(bool object = true)
    {
        const char* after = p_;
        const std::string s = Token();
        if (s != "}")
            FailBraces(binary_ ? last_ : after,
                       "The X file lacks a closing brace: '}' expected, found " + Shown(last_, end_) + ".");
        if (object) Closes(s);
    }
    // The object's name (empty when it has none) and its opening brace,
    // after its kind (the word read last). The format lets a name stand on
    // any line; of a kind the scene does not use, it must stand on the
    // kind's line, where a word run on from the line before (a value's
    // text left there) would otherwise open a block of its own.
    std::string Head(bool nameOnKindLine = false)
    {
        const char* kind = last_;
        const char* kindEnd = p_;
        const std::string s = Token();
        if (s == "{") {
            open_.push_back(kind);
            return std::string();
        }
        if (!binary_) {
            if ((nameOnKindLine && std::find(kindEnd, last_, '\n') != last_) || !Identifier(s))
                FailBraces(kindEnd, "The X file lacks an opening brace: '{' or a name expected after " +
                                        Shown(kind, end_) + ", found " + Shown(last_, end_) + ".");
        }
        const char* nameEnd = p_;
        if (Token() != "{")
            FailBraces(nameEnd, "The X file lacks an opening brace: '{' expected after " + Shown(kind, end_) + " " + s +
                                ", found " + Shown(last_, end_) + ".");
        open_.push_back(kind);
        return s;
    }
    // A '}' read: the innermost object open is closed.
    bool Closes(const std::string& s)
    {
        if (s != "}") return false;
        if (!open_.empty()) open_.pop_back();
        return true;
    }
    // A name begins with a letter, '_' or a character beyond ASCII (not
    // with a digit, a sign, a point, a quote or a separator).
    static bool Identifier(const std::string& s)
    {
        if (s.empty()) return false;
        const unsigned char c = static_cast<unsigned char>(s[0]);
        return std::isalpha(c) || c == '_' || c >= 0x80;
    }
    void String(bool separated = true)
    {
        if (binary_) {
            Token();
            return;
        }
        SkipSpace();
        last_ = p_;
        if (p_ >= end_ || *p_ != '"')
            FailAt(p_, "The X file lacks a quoted text: '\"' expected, found " + Shown(p_, end_) + ".");
        ++p_;
        while (p_ < end_ && *p_ != '"' && *p_ != '\n') ++p_;
        if (p_ >= end_ || *p_ != '"') FailAt(last_, "The X file leaves a quoted text open on its line.");
        ++p_;
        if (separated) Separator(';');
    }
    // A token that must come before the end of the data.
    std::string Needed()
    {
        std::string s = Token();
        if (s.empty())
            FailBraces(open_.empty() ? p_ : open_.back(),
                   "The X file ends (after line " + std::to_string(LineOf(end_) - (end_ > start_ && end_[-1] == '\n')) +
                       ") inside the data object begun here (its '}' is missing).");
        return s;
    }

    // A template: its name, '{', its GUID, its members and '}'; a brace
    // inside one means that its own '}' is missing.
    void Template()
    {
        Head();
        const std::string guid = Needed();
        if (!binary_ && (guid.size() < 2 || guid.front() != '<' || guid.back() != '>'))
            FailAt(last_, "The X file's template lacks its GUID: <...> expected, found " + Shown(last_, end_) + ".");
        for (std::string s = Needed(); !Closes(s); s = Needed())
            if (s == "{" && !binary_)
                FailBraces(last_, "The X file's template lacks its closing brace before this '{'.");
    }

    // A reference to a data object: '{', its name and '}'.
    void Reference()
    {
        const std::string name = Needed();
        if (!binary_ && !Identifier(name))
            FailAt(last_, "The X file holds " + Shown(last_, end_) + " where a name belongs.");
        ClosingBrace(false);
    }

    // A data object of a kind the scene does not use, whose first word
    // has been read: its name, '{' and all up to its own '}'. In a text
    // file its body holds values (numbers, quoted texts, separators),
    // references and data objects only, and a kind the scene reads
    // elsewhere stands only there (where it stands in another, a brace is
    // missing or misplaced).
    // `nested`: inside an unknown object, whose braces the importer counts;
    // elsewhere it reads the first word of each data object as its kind.
    void Unknown(const std::string& first, bool nested = false)
    {
        if (binary_) {
            while (Needed() != "{") {
            }
            open_.push_back(last_);
            for (long depth = 1; depth > 0;) {
                const std::string s = Needed();
                if (s == "{") {
                    open_.push_back(last_);
                    ++depth;
                }
                if (Closes(s)) --depth;
            }
            return;
        }
        if (first == "{") {
            // Where the importer reads data objects (the file, a frame, a
            // mesh, a material, an animation set) it takes a reference's
            // '{' for the kind of an unknown object and skips to the next
            // '{': it swallows the objects that follow, or fails at the
            // file's end.
            if (!nested)
                FailAt(last_, "The X file holds a reference ({Name}) where a data object belongs; the importer reads "
                              "references only in material lists, animations and unknown data objects.");
            Reference();
            return;
        }
        if (!Identifier(first))
            FailBraces(last_, "The X file holds " + Shown(last_, end_) + " where a data object belongs.");
        static const char* const kPlaced[] = {
            "template", "Header", "Frame", "FrameTransformMatrix", "Mesh", "MeshNormals", "MeshTextureCoords",
            "MeshVertexColors", "MeshMaterialList", "Material", "TextureFilename", "TextureFileName",
            "NormalmapFilename", "NormalmapFileName", "XSkinMeshHeader", "SkinWeights", "AnimTicksPerSecond",
            "AnimationSet", "Animation", "AnimationKey"};
        for (const char* kind : kPlaced)
            if (first == kind)
                FailBraces(last_, "The X file holds a " + first +
                                      " where none belongs (a '}' before it is missing or misplaced).");
        if (open_.size() > std::size_t(kMaxDepth))
            FailAt(last_, "The X file nests its data objects deeper than a scene does.");
        Head(true);
        for (;;) {
            SkipSpace();
            if (p_ < end_ && *p_ == '"') {
                String(false);
                continue;
            }
            const std::string s = Needed();
            if (Closes(s)) return;
            if (s == ";" || s == "," || (s.front() == '<' && s.back() == '>')) continue;
            const unsigned char c = static_cast<unsigned char>(s.front());
            if (std::isdigit(c) || c == '-' || c == '+' || c == '.') continue;
            if (s == "{" || Identifier(s)) {
                Unknown(s, true);
                continue;
            }
            FailBraces(last_, "The X file holds " + Shown(last_, end_) + " where a value belongs.");
        }
    }

    // What the importer will build and do for the data seen so far; a file
    // that would cost more is refused before the importer sees it.
    void Build(std::uint64_t bytes)
    {
        build_ = Plus(build_, bytes);
        if (build_ > kMaxXFileBuildBytes) FailAt(meshAt_, "The X file holds more geometry than the scene takes.");
    }
    void Work(std::uint64_t steps)
    {
        work_ = Plus(work_, steps);
        if (work_ > kMaxXFileWork) {
            if (meshAt_) FailAt(meshAt_, "The X file holds more geometry than the scene takes.");
            Fail("The X file holds more geometry than the scene takes.");
        }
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
        if (depth > kMaxDepth) FailAt(last_, "The X file nests its frames deeper than a scene does.");
        ++frames_;
        FrameShape shape;
        const std::string name = Head();
        if (name.size() > kMaxFrameName) FailAt(last_, "The X file names a frame longer than a scene takes.");
        shape.named = !name.empty();
        for (;;) {
            const std::string s = Needed();
            if (Closes(s)) return shape;
            if (s == "Frame") {
                const FrameShape child = Frame(depth + 1);
                if (++shape.children == 1) shape.onlyChildUnnamedWithMeshes = !child.named && child.meshes > 0;
            } else if (s == "FrameTransformMatrix") {
                Head();
                FloatList(16, "matrix entries");
                Semicolon();
                ClosingBrace();
            } else if (s == "Mesh") {
                Mesh();
                ++shape.meshes;
            } else {
                Unknown(s);
            }
        }
    }

    // Faces: a count, then per face a corner count and the corners, each an
    // index below `elements` (the importer reads its arrays at them
    // unchecked). Adds the corners to `corners`.
    std::uint32_t Faces(std::uint32_t elements, std::uint64_t& corners, const char* what)
    {
        const std::uint32_t faces = Int(';');
        for (std::uint32_t f = 0; f < faces; ++f) {
            const std::uint32_t n = Int(';');
            IntList(n, "corners of a face", elements, "The X file has a face corner beyond its elements.");
            corners += n;
            const ListPlace place{what, f, faces};
            Separator(f + 1 < faces ? ',' : ';', &place);
        }
        EmptyList(faces);
        return faces;
    }

    void Mesh()
    {
        meshAt_ = last_;
        Head();
        ++meshes_;
        const std::uint32_t vertices = Int(';');
        for (std::uint32_t v = 0; v < vertices; ++v) {
            const ListPlace place{"vertices", v, vertices};
            Members(3, v + 1 < vertices ? ',' : ';', &place);
        }
        EmptyList(vertices);
        std::uint64_t corners = 0, normalCorners = 0, weights = 0;
        const std::uint32_t faces = Faces(vertices, corners, "faces");
        std::uint32_t normals = 0, materials = 0;
        int textureSets = 0, colourSets = 0, materialLists = 0, bones = 0;
        for (;;) {
            const std::string s = Needed();
            if (Closes(s)) break;
            if (s == "MeshNormals") {
                Head();
                normals = Int(';');
                for (std::uint32_t n = 0; n < normals; ++n) {
                    const ListPlace place{"normals", n, normals};
                    Members(3, n + 1 < normals ? ',' : ';', &place);
                }
                EmptyList(normals);
                normalCorners = 0;
                const char* at = p_;
                if (Faces(normals, normalCorners, "faces of normals") != faces)
                    FailAt(binary_ ? at : last_, "The X file's normals have another face count than their mesh.");
                ClosingBrace();
            } else if (s == "MeshTextureCoords") {
                Head();
                if (++textureSets > 8) FailAt(last_, "The X file has too many sets of texture coordinates.");
                const std::uint32_t coordinates = Int(';');
                if (coordinates != vertices)
                    FailAt(last_, "The X file's texture coordinates do not match its vertices.");
                for (std::uint32_t c = 0; c < coordinates; ++c) {
                    const ListPlace place{"texture coordinates", c, coordinates};
                    Members(2, c + 1 < coordinates ? ',' : ';', &place);
                }
                EmptyList(coordinates);
                ClosingBrace();
            } else if (s == "MeshVertexColors") {
                Head();
                if (++colourSets > 8) FailAt(last_, "The X file has too many sets of vertex colours.");
                const std::uint32_t colours = Int(';');
                if (colours != vertices) FailAt(last_, "The X file's vertex colours do not match its vertices.");
                // Exporters end a colour with ';', ',' or nothing more: the
                // list's end is told by its closing brace.
                for (std::uint32_t c = 0; c < colours; ++c) {
                    if (Int(';') >= vertices) FailAt(last_, "The X file colours a vertex it does not have.");
                    Members(4, ';');
                    if (!binary_) {
                        SkipSpace();
                        if (p_ < end_ && (*p_ == ';' || *p_ == ',')) ++p_;
                    }
                }
                ClosingBrace();
            } else if (s == "MeshMaterialList") {
                // A second list would give the faces twice as many material
                // indices, which the importer takes for faces that are not there.
                if (++materialLists > 1) FailAt(last_, "The X file gives a mesh more than one material list.");
                materials = MaterialList(faces);
            } else if (s == "XSkinMeshHeader") {
                Head();
                Int(';');
                Int(';');
                Int(';');
                ClosingBrace();
            } else if (s == "SkinWeights") {
                Head();
                String();
                const std::uint32_t count = Int(';');
                IntList(count, "weighted vertices", vertices, "The X file weights a vertex it does not have.");
                FloatList(count, "weights");
                FloatList(16, "matrix entries");
                Semicolon();
                ClosingBrace();
                ++bones;
                weights += count;
            } else {
                Unknown(s);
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
        const char* at = last_;
        Head();
        const std::uint32_t declared = Int(';');
        const std::uint32_t indices = Int(';');
        // One index stands for every face; the importer sorts faces by as
        // many indices as it has, so there must not be more than faces.
        if (indices != faces && (indices != 1 || faces == 0))
            FailAt(last_, "The X file's material indices do not match its faces.");
        IntList(indices, "material indices", declared, "The X file gives a face a material beyond its list.");
        // Exporters end the list with a second ';'.
        if (!binary_) {
            SkipSpace();
            if (p_ < end_ && *p_ == ';') ++p_;
        }
        std::uint32_t materials = 0;
        for (;;) {
            const std::string s = Needed();
            if (Closes(s)) break;
            if (s == "{") {
                Reference();
                ++materials;
            } else if (s == "Material") {
                Material();
                ++materials;
            } else {
                Unknown(s);
            }
        }
        // The importer's conversion fails on faces of a material that is
        // not there at all.
        if (indices > 0 && materials == 0) FailAt(last_, "The X file gives its faces materials it does not list.");
        if (materials != declared && !binary_)
            FailAt(at, "The X file's material list at lines " + std::to_string(LineOf(at)) + " to " +
                           std::to_string(LineOf(last_)) + " counts " + std::to_string(declared) +
                           " materials and lists " + std::to_string(materials) + ".");
        return materials;
    }

    void Material()
    {
        Head();
        Members(4, ';');
        Float(';');
        Members(3, ';');
        Members(3, ';');
        for (;;) {
            const std::string s = Needed();
            if (Closes(s)) return;
            if (s == "TextureFilename" || s == "TextureFileName" || s == "NormalmapFilename" ||
                s == "NormalmapFileName") {
                Head();
                String();
                ClosingBrace();
            } else {
                Unknown(s);
            }
        }
    }

    void AnimationSet()
    {
        Head();
        for (;;) {
            const std::string s = Needed();
            if (Closes(s)) return;
            if (s == "Animation")
                Animation();
            else
                Unknown(s);
        }
    }

    // An animation names the frame it moves by a reference.
    void Animation()
    {
        const char* at = last_;
        Head();
        ++channels_;
        int frames = 0;
        for (;;) {
            const std::string s = Needed();
            if (Closes(s)) break;
            if (s == "AnimationKey") {
                AnimationKey();
            } else if (s == "{") {
                Reference();
                ++frames;
            } else {
                Unknown(s);
            }
        }
        if (frames != 1 && !binary_)
            FailAt(at, "The X file's animation begun here names " +
                           std::string(frames ? "more than one frame" : "no frame") + " ({Name} expected once).");
    }

    void AnimationKey()
    {
        Head();
        const std::uint32_t type = Int(';');
        const std::uint32_t keys = Int(';');
        for (std::uint32_t k = 0; k < keys; ++k) {
            Int(';');  // the time
            const char* at = p_;
            const std::uint32_t values = Int(';');
            if (!(type == 0 && values == 4) && !((type == 1 || type == 2) && values == 3) &&
                !((type == 3 || type == 4) && values == 16))
                FailAt(binary_ ? at : last_, "The X file holds an animation key of an unknown kind.");
            FloatList(values, "key values");
            const ListPlace place{"keys", k, keys};
            Separator(';');
            Separator(k + 1 < keys ? ',' : ';', &place);
        }
        EmptyList(keys);
        ClosingBrace();
    }

    const char* start_;  // the plain data, header included
    const char* last_ = nullptr;  // where the last word read began
    const char* meshAt_ = nullptr;  // the mesh being read
    std::vector<const char*> open_;  // where the objects open began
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
void Inflate(const char* begin, const char* end, bool binary, std::string& out)
{
    const char* p = begin;
    // A damaged block is told by its place in the file (after the header).
    auto Fail = [&](const char* text) { throw ScanError{text, 22 + (p - begin), true}; };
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

// The first line before `stop` where a text file's indentation stops
// following its braces (a line one unit in per open brace, the unit being
// that of the first line inside a brace), or 0 when it follows them or
// the file is not indented. Where a brace is missing or doubled, this is
// where a person sees it, however far on the braces stop matching.
long long IndentationPart(const char* begin, const char* stop, long long firstLine)
{
    long depth = 0, unit = 0;
    long long line = firstLine;
    for (const char* p = begin; p < stop; ++line) {
        const char* end = std::find(p, stop, '\n');
        const char* text = p;
        while (text < end && (*text == ' ' || *text == '\t')) ++text;
        const bool blank =
            text == end || *text == '\r' || *text == '#' || (*text == '/' && text + 1 < end && text[1] == '/');
        if (!blank && end < stop) {
            const long indent = static_cast<long>(text - p);
            const long open = depth - (*text == '}' ? 1 : 0);
            if (unit == 0 && open > 0 && indent > 0 && indent % open == 0) unit = indent / open;
            if (unit > 0 && indent != open * unit) return line;
            if (unit == 0 && open == 0 && indent > 0) return 0;
        }
        bool quoted = false;
        for (const char* q = text; q < end; ++q) {
            if (*q == '"') quoted = !quoted;
            if (quoted) continue;
            if (*q == '#' || (*q == '/' && q + 1 < end && q[1] == '/')) break;
            if (*q == '{') ++depth;
            if (*q == '}') --depth;
        }
        p = end < stop ? end + 1 : stop;
    }
    return 0;
}

}  // namespace

bool PrepareXFileData(const std::string& data, std::string& plain, std::string& error, std::string* place)
{
    bool binary = false, compressed = false;
    plain.clear();
    error.clear();
    try {
        // The header's faults are told at its start.
        auto Fail = [](const char* text) { throw ScanError{text, 0, true}; };
        if (data.size() > kMaxXFileBytes) Fail("The X file is larger than a scene takes.");
        if (data.size() < 16 || data.compare(0, 4, "xof ") != 0) Fail("The file is no X file.");
        const std::string format = data.substr(8, 4);
        binary = format == "bin " || format == "bzip";
        compressed = format == "tzip" || format == "bzip";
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
        Scanner(plain.data(), begin, end, binary, floatSize).File();
        return true;
    } catch (const ScanError& e) {
        error = e.text;
        if (place) {
            place->clear();
            if (e.offset == 0 && e.inFile)
                *place = binary ? "byte 0" : "line 1";
            else if (e.inFile)
                *place = "byte " + std::to_string(e.offset);
            else if (e.offset >= 0 && !binary) {
                const char* data = plain.data();
                const char* at = data + e.offset;
                const long long line = 1 + std::count(data, at, '\n');
                *place = "line " + std::to_string(line);
                // The data after the header line, whose lines count from 2.
                const char* stop = data + std::max(e.offset, e.reached);
                const char* body = std::find(data, stop, '\n');
                const long long part = body < stop ? IndentationPart(body + 1, stop, 2) : 0;
                if (e.braces && part > 0 && part != line)
                    *place += "; its indentation stops following its braces at line " + std::to_string(part);
            }
            else if (e.offset >= 0)
                *place = std::string(compressed ? "byte " + std::to_string(e.offset) + " of the inflated data"
                                                : "byte " + std::to_string(e.offset));
        }
        plain.clear();
        plain.shrink_to_fit();
        return false;
    }
}

}  // namespace scene3d
