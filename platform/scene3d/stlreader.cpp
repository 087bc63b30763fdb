#include "platform/scene3d/stlreader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/inputfile.h"

namespace scene3d {

namespace {

// Longer words are malformed: the reader's word buffer is bounded.
constexpr std::size_t kMaxWord = 1023;
// Lists grow by this many entries at a time.
constexpr std::size_t kGrowStep = 1024;
constexpr std::uint64_t kHeaderSize = 84, kRecordSize = 50;

// The next white-space separated word; false at the end or when too long.
bool NextWord(std::istream& in, std::string& word)
{
    word.clear();
    int c;
    while ((c = in.get()) != EOF && std::isspace(static_cast<unsigned char>(c))) {
    }
    if (c == EOF) return false;
    do {
        if (word.size() == kMaxWord) return false;
        word.push_back(char(c));
    } while ((c = in.get()) != EOF && !std::isspace(static_cast<unsigned char>(c)));
    return true;
}

bool EqualsNoCase(const std::string& word, const char* keyword)
{
    if (word.size() != std::strlen(keyword)) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != keyword[i]) return false;
    return true;
}

bool Expect(std::istream& in, std::string& word, const char* keyword)
{
    return NextWord(in, word) && EqualsNoCase(word, keyword);
}

// A finite float in the C locale's form, the whole word.
bool NextFloat(std::istream& in, std::string& word, float& value)
{
    if (!NextWord(in, word)) return false;
    const char* first = word.data();
    if (*first == '+') ++first;
    const auto r = std::from_chars(first, word.data() + word.size(), value);
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && std::isfinite(value);
}

bool NextVector(std::istream& in, std::string& word, Vector3f& v)
{
    return NextFloat(in, word, v.x) && NextFloat(in, word, v.y) && NextFloat(in, word, v.z);
}

void Append(std::vector<Vector3f>& list, const Vector3f& v)
{
    if (list.size() == list.capacity()) list.reserve(list.size() + kGrowStep);
    list.push_back(v);
}

float LittleEndianFloat(const unsigned char* p)
{
    const std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                               std::uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

bool StlReader::Read(const std::string& fileName)
{
    normals_.clear();
    vertices_.clear();
    // Only a regular file is read: a pipe without a writer would block and a
    // device could give data without end.
    std::string text, error;
    if (!platform::ReadRegularFile(fileName, kMaxStlFileBytes, text, error)) return false;
    const std::uint64_t size = text.size();
    std::istringstream in(std::move(text));
    return Read(in, size);
}

bool StlReader::Read(std::istream& in, std::uint64_t size)
{
    normals_.clear();
    vertices_.clear();
    std::string word;
    const bool solid = NextWord(in, word) && EqualsNoCase(word, "solid");
    // A binary file may start its header with "solid" too; its size then
    // matches the triangle count of its header exactly.
    bool binary = !solid;
    if (solid && size >= kHeaderSize) {
        in.clear();
        in.seekg(80);
        unsigned char count[4];
        if (in.read(reinterpret_cast<char*>(count), 4)) {
            const std::uint64_t n = std::uint64_t(count[0]) | std::uint64_t(count[1]) << 8 |
                                    std::uint64_t(count[2]) << 16 | std::uint64_t(count[3]) << 24;
            binary = size == kHeaderSize + kRecordSize * n;
        }
    }
    in.clear();
    in.seekg(0);
    if (binary) return ReadBinary(in);
    NextWord(in, word);
    return ReadText(in);
}

bool StlReader::ReadText(std::istream& in)
{
    // The rest of the "solid" line is the name.
    int c;
    while ((c = in.get()) != EOF && c != '\n' && c != '\r') {
    }
    if (c == EOF) return false;
    std::string word;
    while (true) {
        if (!NextWord(in, word) || !EqualsNoCase(word, "facet")) break;
        Vector3f v;
        if (!Expect(in, word, "normal") || !NextVector(in, word, v)) break;
        Append(normals_, v);
        if (!Expect(in, word, "outer") || !Expect(in, word, "loop")) break;
        bool whole = true;
        for (int k = 0; k < 3 && whole; ++k) {
            whole = Expect(in, word, "vertex") && NextVector(in, word, v);
            if (whole) Append(vertices_, v);
        }
        if (!whole || !Expect(in, word, "endloop") || !Expect(in, word, "endfacet")) break;
    }
    return true;
}

bool StlReader::ReadBinary(std::istream& in)
{
    unsigned char header[kHeaderSize];
    if (!in.read(reinterpret_cast<char*>(header), 80)) return false;
    if (!in.read(reinterpret_cast<char*>(header + 80), 4)) return true;  // no count: no triangles
    const std::uint32_t n = std::uint32_t(header[80]) | std::uint32_t(header[81]) << 8 |
                            std::uint32_t(header[82]) << 16 | std::uint32_t(header[83]) << 24;
    unsigned char record[kRecordSize];
    // The count is not trusted for allocation: records are read until it or
    // the end of the file is reached.
    for (std::uint32_t k = 0; k < n; ++k) {
        if (!in.read(reinterpret_cast<char*>(record), kRecordSize)) break;
        Vector3f v[4];
        bool finite = true;
        for (int i = 0; i < 4; ++i) {
            v[i] = {LittleEndianFloat(record + 12 * i), LittleEndianFloat(record + 12 * i + 4),
                    LittleEndianFloat(record + 12 * i + 8)};
            finite = finite && std::isfinite(v[i].x) && std::isfinite(v[i].y) && std::isfinite(v[i].z);
        }
        if (!finite) break;
        Append(normals_, v[0]);
        for (int i = 1; i < 4; ++i) Append(vertices_, v[i]);
    }
    return true;
}

void StlReader::BuildFaces(std::vector<unsigned>& faceData, std::vector<Vector3f>& normals) const
{
    normals = normals_;
    const std::size_t t = vertices_.size() / 3;
    faceData.clear();
    faceData.reserve(7 * t + 1);
    for (std::size_t j = 0; j < t; ++j) {
        const unsigned jj = unsigned(j);
        const unsigned face[7] = {3, 3 * jj, jj, 3 * jj + 1, jj, 3 * jj + 2, jj};
        faceData.insert(faceData.end(), face, face + 7);
    }
    faceData.push_back(0);
}

}  // namespace scene3d
