#pragma once
// Messages of the external link and their wire form (little-endian, no
// tag or length in front). Kinds 4 to 10 keep their fixed layout; kinds 1
// (commands and replies) and 3 (text) carry an extension after the code
// that holds the value, a status, the values and the texts (see README.md).
// Every count read from the peer is bounded before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ExternalMessage {
    std::int32_t kind = 0;
    std::int32_t code = 0;
    double value = 0.0;
    std::int32_t status = 0;  // run state of reply 13 (extension kinds only)
    std::vector<double> values;
    std::vector<std::string> texts;
};

enum ExternalKind : std::int32_t { ExternalCommandKind = 1, ExternalTextKind = 3 };

// Bounds on what one message may carry. A message may hold the most values
// together with 64 KiB of texts, and no message is larger: the writer
// refuses to send what the reader would refuse to take.
inline constexpr std::int32_t kExternalMaxValues = 1 << 19;
inline constexpr std::int32_t kExternalMaxTexts = 1 << 16;
inline constexpr std::int32_t kExternalMaxTextBytes = 1 << 16;
// Kind, code, value, status and the two counts of an extension message.
inline constexpr std::size_t kExternalHeadBytes = 4 + 4 + 8 + 4 + 4 + 4;
inline constexpr std::size_t kExternalMaxFrameBytes =
    kExternalHeadBytes + 8 * std::size_t(kExternalMaxValues) + std::size_t(kExternalMaxTextBytes);

// True for the kinds that carry the extension (1 and 3).
bool ExternalKindHasExtension(std::int32_t kind);

// Appends the wire form of the message. Texts and values beyond the bounds,
// or a message larger than kExternalMaxFrameBytes, are not written: false,
// and nothing is appended.
bool EncodeExternalMessage(const ExternalMessage& message, std::vector<std::uint8_t>& out);

// Splits a byte stream into messages without blocking: bytes are fed as
// they arrive, whole messages are taken out. A malformed frame (negative or
// oversized count, a text holding a NUL byte, a frame over the bound) makes
// the reader fail for good, with the reason.
class ExternalFrameReader {
public:
    enum Result { NeedMore, Complete, Malformed };

    void Feed(const void* data, std::size_t size);
    // The next whole message into `message`; Malformed sets `error`.
    Result Next(ExternalMessage& message, std::string& error);
    std::size_t Buffered() const { return buffer.size() - start; }
    bool Failed() const { return failed; }

private:
    Result Parse(ExternalMessage& message, std::size_t& used, std::string& error);

    std::vector<std::uint8_t> buffer;
    std::size_t start = 0;   // first byte not yet taken
    std::size_t wanted = 0;  // no parse is tried before this many bytes are buffered
    bool failed = false;
    std::string failure;
};
