// Reading and composing model files with icon and information blocks.

#include "shellkit/modelfileformat.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace shellkit {

namespace {

// Reads a little-endian word, highest byte first, so that each shift makes room for the next lower
// one. The bytes are taken as unsigned to avoid sign extension; FF FF FF FF gives -1. A word that
// is not wholly there reads as 0.
std::int32_t WordAt(const std::string& bytes, std::size_t offset)
{
    if (bytes.size() < offset + 4) return 0;
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return static_cast<std::int32_t>(word);
}

void AppendWord(std::string& bytes, std::int32_t value)
{
    // Unsigned, so that a negative value is also split into its four plain bytes, in the order
    // WordAt expects.
    const auto word = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
}

}  // namespace

// Has three outcomes: a header marked present, one not marked present for an older file that is
// all text, and nullopt for a negative block size. Text at the start of an older file is read as a
// number: "ABCD" gives 0x44434241, which counts as text if it is above the newest version.
std::optional<ModelFileHeader> DecodeModelFileHeader(const std::string& firstBytes)
{
    ModelFileHeader header;
    // An older file: too short for a version word, or one above the newest.
    if (firstBytes.size() < 4 || WordAt(firstBytes, 0) > kModelFileVersion) return header;
    header.present = true;
    header.version = WordAt(firstBytes, 0);
    header.iconSize = WordAt(firstBytes, 4);
    header.infoSize = WordAt(firstBytes, 8);
    header.modelSize = WordAt(firstBytes, 12);
    if (header.iconSize < 0 || header.infoSize < 0 || header.modelSize < 0) return std::nullopt;
    return header;
}

// The sizes come from the blocks themselves, so header and contents agree; each must fit a signed
// 32-bit word. A 4-byte icon block, no information and 10 bytes of model give the words version,
// 4, 0, 10 and a file of 16 + 14 = 30 bytes.
std::string ComposeModelFile(std::int32_t version, const std::string& icon, const std::string& info,
                             const std::string& model)
{
    std::string bytes;
    bytes.reserve(kModelFileHeaderSize + icon.size() + info.size() + model.size());
    AppendWord(bytes, version);
    AppendWord(bytes, static_cast<std::int32_t>(icon.size()));
    AppendWord(bytes, static_cast<std::int32_t>(info.size()));
    AppendWord(bytes, static_cast<std::int32_t>(model.size()));
    bytes += icon;
    bytes += info;
    bytes += model;
    return bytes;
}

ModelFileReader::ModelFileReader(const std::string& path) : path_(path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return;
    // Devices and pipes have no length to trust and may never end.
    if (!S_ISREG(info.st_mode)) {
        status_ = Status::NotRegular;
        return;
    }
    if (info.st_size > kModelFileSizeLimit) {
        status_ = Status::TooLarge;
        return;
    }
    // Must be set before the header is read, because ReadAt clips its reads to this size.
    size_ = info.st_size;
    // Tells an unreadable file from an empty one. ReadAt gives an empty string for both, and that
    // would decode as an older file with status Ok.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) return;
    const std::string first = ReadAt(0, kModelFileHeaderSize);
    const auto header = DecodeModelFileHeader(first);
    if (!header) {
        status_ = Status::BadHeader;
        const char* names[] = {"icon block", "information text", "model text"};
        for (int i = 0; i < 3 && refusal_.empty(); ++i)
            if (WordAt(first, 4 + 4 * i) < 0)
                refusal_ = "The model file \"" + path_ + "\" is damaged: its header gives the " + names[i] +
                           " a negative length (" + std::to_string(WordAt(first, 4 + 4 * i)) + ", at byte " +
                           std::to_string(4 + 4 * i) + ")";
        return;
    }
    header_ = *header;
    // Ok is set before the layout is checked, and CheckLayout reports through refusal_ and
    // warning_ only. The status alone therefore does not show that the blocks fit the file.
    status_ = Status::Ok;
    if (header_.present) CheckLayout();
}

void ModelFileReader::CheckLayout()
{
    const std::string file = "The model file \"" + path_ + "\"";
    if (size_ < kModelFileHeaderSize) {
        refusal_ = file + " is damaged: its header ends at byte " + std::to_string(size_) + ", where " +
                   std::to_string(kModelFileHeaderSize) + " bytes were expected";
        return;
    }
    const std::int64_t sizes[] = {header_.iconSize, header_.infoSize, header_.modelSize};
    const char* names[] = {"icon block", "information text", "model text"};
    std::int64_t at = kModelFileHeaderSize;
    for (int i = 0; i < 3; ++i) {
        // The sum is 64-bit, so three large sizes cannot overflow it. In a file of 100 bytes with
        // no icon and 20 bytes of information, the model starts at 36; a declared 80 bytes would
        // end at 116, and the file is refused.
        if (at + sizes[i] > size_) {
            refusal_ = file + " is damaged: its " + names[i] + " (bytes " + std::to_string(at) + " to " +
                       std::to_string(at + sizes[i]) + ") runs past the file's end at byte " + std::to_string(size_);
            return;
        }
        at += sizes[i];
    }
    if (header_.iconSize > 0) {
        const std::string bitsWord = ReadAt(kModelFileHeaderSize, 4);
        const std::int64_t bits = bitsWord.size() == 4 ? (WordAt(bitsWord, 0) & 0x3FFFFF) : -1;
        // A 32 x 32 picture takes 128 bytes for each bit of depth, after the 4-byte bit-count
        // word: 24 bits need 4 + 3072 = 3076. Another length only warns, since the block's bounds
        // are already known to lie inside the file.
        if (bits < 0 || header_.iconSize != 4 + bits * 128)
            warning_ = file + ": its icon block at byte " + std::to_string(kModelFileHeaderSize) + " is " +
                       std::to_string(header_.iconSize) + " bytes long, where " +
                       (bits < 0 ? std::string("a bit-count word takes 4")
                                 : std::to_string(bits) + " bits per pixel take " + std::to_string(4 + bits * 128));
    }
    // Appends, so an icon warning found above is kept and this one follows it after a semicolon.
    if (at < size_)
        warning_ += (warning_.empty() ? file + ": " : "; ") + std::to_string(size_ - at) +
                    " bytes follow its blocks, which end at byte " + std::to_string(at) +
                    " (the model reader takes them as model text)";
}

bool IsPlainText(const std::string& text, std::size_t& badByte)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, or bytes from 0x80 up could compare as negative and be refused as control
        // characters. badByte is written only when the result is false.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A) {
            badByte = i;
            return false;
        }
    }
    return true;
}

std::string ModelFileReader::ReadAt(std::int64_t offset, std::int64_t count)
{
    if (offset >= size_ || count <= 0) return {};
    // A request past the end is shortened, not refused: 16 bytes at offset 90 of a 100-byte file
    // give 10. Callers that need a full count must check the length of the result.
    count = std::min(count, size_ - offset);
    std::ifstream in(path_, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    in.seekg(offset);
    in.read(bytes.data(), count);
    // The file may have shrunk since it was measured.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

std::string ModelFileReader::IconBlock()
{
    if (!header_.present) return {};
    return ReadAt(kModelFileHeaderSize, header_.iconSize);
}

std::string ModelFileReader::IconPictureBytes()
{
    if (!header_.present) return {};
    // Capped, unlike IconBlock, so that a huge declared icon block is not loaded just to draw a
    // picture; a writer that keeps the block needs it whole.
    return ReadAt(kModelFileHeaderSize, std::min<std::int64_t>(header_.iconSize, 4 + kModelIconPixelLimit));
}

std::string ModelFileReader::InfoText()
{
    if (!header_.present) return {};
    return ReadAt(kModelFileHeaderSize + std::int64_t(header_.iconSize), header_.infoSize);
}

std::string ModelFileReader::ModelText()
{
    if (!header_.present) return ReadAt(0, size_);
    // With 100 bytes in the file, a start of 30 and 50 declared, the larger count, 70, is read. A
    // caller that wants the declared text alone must cut the result to modelSize.
    const std::int64_t start = kModelFileHeaderSize + std::int64_t(header_.iconSize) + header_.infoSize;
    // Bytes after the declared model text belong to it.
    return ReadAt(start, std::max<std::int64_t>(header_.modelSize, size_ - start));
}

}  // namespace shellkit
