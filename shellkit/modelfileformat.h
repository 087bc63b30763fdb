#pragma once
// The model file: an optional 16-byte header of four little-endian int32
// words (version, icon size, information size, model size) followed by the
// icon block, the information text and the model text. Files of the older
// generation are model text from their first byte. Reading never trusts the
// header: sizes are clamped to the file, negative ones make the file
// unreadable, and nothing larger than the file is ever allocated.

#include <cstdint>
#include <optional>
#include <string>

#include "shellkit/export.h"

namespace shellkit {

constexpr std::int32_t kModelFileVersion = 3;
constexpr std::int64_t kModelFileHeaderSize = 16;
// Files beyond this size are refused: no model text comes near it, and a
// reader must not be made to swallow a disk.
constexpr std::int64_t kModelFileSizeLimit = std::int64_t(256) << 20;
// The readers take at most this many pixel bytes of an icon block (32 x 32
// pixels of 24 bits each, with a little slack).
constexpr std::int64_t kModelIconPixelLimit = 3080;

struct ModelFileHeader {
    bool present = false;  // false: an older file, all model text
    std::int32_t version = kModelFileVersion;
    std::int32_t iconSize = 0;
    std::int32_t infoSize = 0;
    std::int32_t modelSize = 0;
};

// An open model file: a regular file (a link is followed) of at most the
// size limit, with its header decoded.
class KVX_SHELLKIT_API ModelFileReader {
public:
    enum class Status { Ok, Missing, NotRegular, TooLarge, BadHeader };

    explicit ModelFileReader(const std::string& path);
    Status GetStatus() const { return status_; }
    bool Ok() const { return status_ == Status::Ok; }
    const ModelFileHeader& Header() const { return header_; }
    // What is wrong with the file's blocks, naming the file, the block and
    // its byte: a refusal when the header is cut or gives a negative size,
    // or a block it declares runs past the file's end (every reader then
    // refuses the file: its blocks cannot be told apart); a warning when
    // bytes follow the declared blocks (read as the format says: the model
    // reader takes them as model text) or the icon block's length is not
    // the one its bit count gives. Empty when all is well.
    const std::string& Refusal() const { return refusal_; }
    const std::string& Warning() const { return warning_; }
    std::int64_t FileSize() const { return size_; }

    // The blocks as the format places them, each cut off at the end of the
    // file. The model text runs to the end of the file when more follows it.
    std::string IconBlock();
    // The part of the icon block a picture is made from: the bit-count word
    // and at most kModelIconPixelLimit pixel bytes, however large the block
    // says it is.
    std::string IconPictureBytes();
    std::string InfoText();
    std::string ModelText();

private:
    std::string ReadAt(std::int64_t offset, std::int64_t count);

    void CheckLayout();

    std::string path_;
    std::string refusal_, warning_;
    Status status_ = Status::Missing;
    std::int64_t size_ = 0;
    ModelFileHeader header_;
};

// False, with the byte, when a text block holds a byte no text has (a zero
// byte or a control character other than tab, line and page ends and the
// end-of-text mark): such a text is a piece of another block.
bool IsPlainText(const std::string& text, std::size_t& badByte);

// Decodes a header from the first bytes of a file (fewer than 16 bytes give
// zero for the words that are missing); nullopt for negative sizes.
KVX_SHELLKIT_API std::optional<ModelFileHeader> DecodeModelFileHeader(const std::string& firstBytes);

// The whole file for the given blocks, header first (the version as given:
// a rewritten file keeps the one it had); empty blocks take no bytes.
KVX_SHELLKIT_API std::string ComposeModelFile(std::int32_t version, const std::string& icon, const std::string& info,
                                              const std::string& model);

}  // namespace shellkit
