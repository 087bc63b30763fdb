// Damaged icon files: a file of two images (16 x 16 of 8 bits with a
// palette, 32 x 32 of 24 bits) cut at and inside every record, with each
// count, size, offset and bitmap-header field changed, and with a
// directory entry or an image given twice. Each is refused with one of the
// reader's messages followed by the place (an image, a byte), gives the
// same pictures, or is reported in the log with its place.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/scriptedui.h"
#include "simulator/codegen/iconfilereader.h"
#include "simulator/tests/codegentest.h"
#include "simulator/tests/simulatortest.h"

namespace {

using codegentest::ScratchFolder;
using codegentest::WriteFile;

// Appends the low width bytes of v, lowest byte first, as icon files store numbers: 40 in four
// bytes becomes 28 00 00 00 in hexadecimal. Higher bytes are dropped.
void Put(std::string& b, std::uint32_t v, int width)
{
    for (int i = 0; i < width; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The reverse of Put. It starts at the highest byte and shifts each lower one in; the cast to
// unsigned char keeps a byte of 0x80 or more from being extended with its sign. The caller must
// pass a field that lies inside b and is at most four bytes wide.
std::uint32_t Get(const std::string& b, std::size_t at, int width)
{
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Works on its own copy and overwrites bytes in place, so the length and all other positions stay
// as they were. The field must lie inside b.
std::string WithValue(std::string b, std::size_t at, int width, std::uint32_t v)
{
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// A bitmap of size x size pixels of the given depth: header, palette (up to
// 8 bits: four colours), colour rows with a pattern, and a mask that
// leaves the first row out.
std::string Image(int size, int bits)
{
    std::string b;
    Put(b, 40, 4);
    Put(b, static_cast<std::uint32_t>(size), 4);
    // The height in an icon's bitmap header covers the colour rows and the mask rows together,
    // hence twice the size.
    Put(b, static_cast<std::uint32_t>(2 * size), 4);
    Put(b, 1, 2);
    Put(b, static_cast<std::uint32_t>(bits), 2);
    Put(b, 0, 4);
    // Rows are padded to whole groups of four bytes. The 16-pixel image of 8 bits has colour rows
    // of 16 bytes, the 32-pixel image of 24 bits rows of 96; a mask row takes 4 bytes in both.
    const std::size_t stride = (static_cast<std::size_t>(size) * bits + 31) / 32 * 4;
    const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    Put(b, static_cast<std::uint32_t>((stride + maskStride) * size), 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, bits <= 8 ? 4 : 0, 4);
    Put(b, 0, 4);
    // A palette entry is blue, green, red and a spare byte. Written lowest byte first, 0xFF0000
    // therefore gives red.
    if (bits <= 8)
        for (std::uint32_t c : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) Put(b, c, 4);
    // With a palette the bytes stay within 0 to 3, the four colours that exist. At 24 bits
    // neighbouring rows and bytes differ, so reading from a shifted place changes the picture.
    for (int y = 0; y < size; ++y)
        for (std::size_t i = 0; i < stride; ++i) b.push_back(static_cast<char>(bits <= 8 ? (y + i) % 4 : 7 * y + i));
    // Bitmap rows are stored from the bottom up, so the last one written is the picture's first
    // row; its set mask bits make it transparent.
    for (int y = 0; y < size; ++y)
        for (std::size_t i = 0; i < maskStride; ++i) b.push_back(static_cast<char>(y == size - 1 ? 0xFF : 0));
    return b;
}

// The bytes of a file with the places the mutants need: the start of each directory entry, the
// start of each image, and the position just past its last byte. The same index means the same
// image in all three.
struct Layout {
    std::string bytes;
    std::vector<std::size_t> entries, images, imageEnds;
};

// Builds the undamaged file: a header of 6 bytes, two directory entries of 16 bytes each, then
// both images without a gap. Mutants relies on this order when it inserts bytes and corrects
// offsets.
Layout TwoImageFile()
{
    const std::string images[] = {Image(16, 8), Image(32, 24)};
    Layout l;
    Put(l.bytes, 0, 2);
    Put(l.bytes, 1, 2);
    Put(l.bytes, 2, 2);
    // The first image follows the directory at byte 38. It is 40 + 16 + 20 * 16 = 376 bytes long,
    // so the second starts at 414; that one has 40 + 100 * 32 = 3240 bytes and ends at 3654.
    std::size_t offset = 6 + 2 * 16;
    const int sizes[] = {16, 32}, depths[] = {8, 24};
    for (int i = 0; i < 2; ++i) {
        l.entries.push_back(l.bytes.size());
        // Width, height, number of colours and a reserved byte, added as a list of characters
        // because a string literal would end at the first zero.
        l.bytes += {char(sizes[i]), char(sizes[i]), char(depths[i] == 8 ? 4 : 0), 0};
        Put(l.bytes, 1, 2);
        Put(l.bytes, static_cast<std::uint32_t>(depths[i]), 2);
        Put(l.bytes, static_cast<std::uint32_t>(images[i].size()), 4);
        Put(l.bytes, static_cast<std::uint32_t>(offset), 4);
        l.images.push_back(offset);
        offset += images[i].size();
        l.imageEnds.push_back(offset);
    }
    l.bytes += images[0] + images[1];
    return l;
}

struct Mutant {
    std::string what;
    std::string bytes;
};

// Makes the damaged copies in three groups: files cut short, files with one field changed, and
// files with an entry or an image repeated. Each starts from the undamaged bytes, so a mutant
// carries a single kind of damage.
std::vector<Mutant> Mutants(const Layout& l)
{
    const std::string& z = l.bytes;
    std::vector<Mutant> out;
    // Cuts in the file header (1, 4), at its end (6), inside the first entry (7, 21), between the
    // entries (22), one byte before the directory ends (37), at its end (38) and one byte into the
    // first image (39).
    std::vector<std::size_t> cuts = {1, 4, 6, 7, 21, 22, 37, 38, 39};
    // For each image: inside the bitmap header, just after its 40 bytes, one byte further, halfway
    // through the image, and one byte before its end.
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t at : {l.images[i] + 1, l.images[i] + 20, l.images[i] + 40, l.images[i] + 41,
                               (l.images[i] + l.imageEnds[i]) / 2, l.imageEnds[i] - 1})
            cuts.push_back(at);
    for (std::size_t at : cuts) out.push_back({"cut at byte " + std::to_string(at), z.substr(0, at)});
    struct Field {
        std::size_t at;
        int width;
        std::string name;
    };
    std::vector<Field> fields = {{0, 2, "reserved"}, {2, 2, "type"}, {4, 2, "count"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string e = "entry " + std::to_string(i + 1) + " ";
        const std::size_t at = l.entries[i];
        for (const Field& f : {Field{at, 1, e + "width"}, Field{at + 1, 1, e + "height"}, Field{at + 2, 1, e + "colours"},
                               Field{at + 3, 1, e + "reserved"}, Field{at + 4, 2, e + "planes"},
                               Field{at + 6, 2, e + "bits"}, Field{at + 8, 4, e + "size"},
                               Field{at + 12, 4, e + "offset"}})
            fields.push_back(f);
        const std::string m = "image " + std::to_string(i + 1) + " ";
        const std::size_t im = l.images[i];
        for (const Field& f : {Field{im, 4, m + "header size"}, Field{im + 4, 4, m + "width"},
                               Field{im + 8, 4, m + "height"}, Field{im + 12, 2, m + "planes"},
                               Field{im + 14, 2, m + "bits"}, Field{im + 16, 4, m + "compression"},
                               Field{im + 32, 4, m + "colours used"}})
            fields.push_back(f);
    }
    for (const Field& f : fields) {
        const std::uint32_t v = Get(z, f.at, f.width);
        // Four bytes need their own case, because shifting a 32-bit number by 32 is undefined.
        const std::uint32_t mask = f.width == 4 ? 0xFFFFFFFFu : (1u << (8 * f.width)) - 1;
        // One more, one less, zero, double and all bits set, each reduced to the field's width;
        // results equal to the old value are skipped. A one-byte field of 0 gives 1, 255 and 255
        // again, so the same mutant can occur twice.
        for (std::uint32_t changed : {v + 1, v - 1, 0u, v * 2, mask})
            if ((changed & mask) != v)
                out.push_back({f.name + " " + std::to_string(v) + " -> " + std::to_string(changed & mask),
                               WithValue(z, f.at, f.width, changed & mask)});
    }
    // A directory entry given twice (the count and the offsets following).
    for (std::size_t i = 0; i < 2; ++i) {
        std::string d = z.substr(0, l.entries[i] + 16) + z.substr(l.entries[i], 16) + z.substr(l.entries[i] + 16);
        d = WithValue(d, 4, 2, 3);
        // The inserted entry pushes both images 16 bytes back, so all three offsets grow by 16.
        // The two equal entries then point to the same image.
        for (int k = 0; k < 3; ++k) d = WithValue(d, 6 + 16 * k + 12, 4, Get(d, 6 + 16 * k + 12, 4) + 16);
        out.push_back({"entry " + std::to_string(i + 1) + " doubled", d});
    }
    // An image given twice, the directory unchanged but for the offsets
    // after it.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t length = l.imageEnds[i] - l.images[i];
        std::string d = z.substr(0, l.imageEnds[i]) + z.substr(l.images[i], length) + z.substr(l.imageEnds[i]);
        // Doubling the first image moves the second from 414 to 414 + 376 = 790, and its entry
        // must follow. The copy of the second image lies at the end of the file, where no entry
        // points.
        if (i == 0) d = WithValue(d, l.entries[1] + 12, 4, static_cast<std::uint32_t>(l.images[1] + length));
        out.push_back({"image " + std::to_string(i + 1) + " doubled", d});
    }
    return out;
}

// The pictures a file gives, or nothing.
struct Pictures {
    bool read = false;
    std::vector<std::vector<ui::COLORREF>> pixels;
    std::vector<std::array<int, 3>> sizes;
    bool operator==(const Pictures&) const = default;
};

// A null file gives the default Pictures, with read false, which differs from a file that was read
// but held no images. An image that gives no icon adds an empty list of pixels, so pixels and
// sizes keep the same index.
Pictures PicturesOf(const IconFile* file)
{
    Pictures p;
    if (!file) return p;
    p.read = true;
    for (const IconFileImage& image : file->images) {
        const auto icon = CreateIconFromImage(&image);
        p.pixels.push_back(icon ? icon->pixels : std::vector<ui::COLORREF>());
        p.sizes.push_back({image.width, image.height, image.colourBits});
    }
    return p;
}

// A place counts only when a digit follows the word: "image 2" does, "image header" does not. For
// each word only its first occurrence in the text is looked at.
bool NamesPlace(const std::string& text)
{
    for (const char* place : {"image ", "byte ", "bytes ", "entry "}) {
        const std::size_t at = text.find(place);
        if (at != std::string::npos && at + std::strlen(place) < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[at + std::strlen(place)])))
            return true;
    }
    return false;
}

class IconFileMutants : public simtest::TablesTest {};

TEST_F(IconFileMutants, AreRefusedWithTheirPlaceOrGiveTheSamePictures)
{
    ScratchFolder dir("iconmutants");
    const std::string path = dir / "target.ico";
    const Layout layout = TwoImageFile();
    WriteFile(path, layout.bytes);
    Pictures original;
    {
        // Each reading gets its own ScriptedUi, so the messages found belong to that reading
        // alone.
        ui::ScriptedUi person;
        const auto file = IconFileReader(path);
        original = PicturesOf(file.get());
        ASSERT_TRUE(person.Messages().empty());
    }
    ASSERT_EQ(original.pixels.size(), 2u);
    // One pixel value for each point: 16 * 16 = 256 and 32 * 32 = 1024.
    ASSERT_EQ(original.pixels[0].size(), 256u);
    ASSERT_EQ(original.pixels[1].size(), 1024u);

    const char* messages[] = {"Error Opening File for Reading", "Error Allocating Memory",
                              "Error Reading File Header", "Error Reading File", "Error Seeking in File",
                              "Error Converting to Internal Format"};
    int slipped = 0;
    const std::vector<Mutant> mutants = Mutants(layout);
    for (const Mutant& m : mutants) {
        WriteFile(path, m.bytes);
        ui::ScriptedUi person;
        // Taken before the reading, so that a line left by an earlier mutant is not mistaken for a
        // warning about this one.
        const std::string logBefore = simtest::LastLogLine();
        const auto file = IconFileReader(path);
        const Pictures got = PicturesOf(file.get());
        bool fine;
        if (!file) {
            bool known = false;
            const std::string text = person.Messages().empty() ? "" : person.Messages()[0].text;
            // rfind from position 0 asks whether the text begins with the message; the place comes
            // after it.
            for (const char* message : messages) known = known || text.rfind(message, 0) == 0;
            // A proper refusal is exactly one message box, with the file's path as its caption, a
            // known beginning and a place in its text.
            fine = person.Messages().size() == 1 && person.Messages()[0].caption == path && known &&
                   NamesPlace(text);
            EXPECT_TRUE(fine) << m.what << ": refused with \"" << text << "\"";
        } else {
            const std::string log = simtest::LastLogLine();
            const bool warned = log != logBefore && log.find(path) != std::string::npos && NamesPlace(log);
            // A file that was read may give other pictures only if a new log line names both the
            // path and a place.
            fine = got == original || warned;
            EXPECT_TRUE(fine) << m.what << ": read other pictures without a word";
        }
        if (!fine) ++slipped;
    }
    // The checks in the loop do not stop the test, so each failing mutant is reported by name
    // before this total.
    EXPECT_EQ(slipped, 0) << "of " << mutants.size() << " mutants";
}

}  // namespace
