/*
 * Decodes little-endian fields from an enhanced metafile held in memory and steps through its
 * records. The walker has the header validated first, cuts the buffer to the length stated there,
 * then hands the visitor one view per record, limited to that record's bytes. Views only refer to
 * the file's buffer, so it must outlive them. A failed read stays recorded in its view, so a
 * caller can read several fields and ask once afterwards.
 */
#include "metafile/emfreader.h"

#include <cstring>

namespace metafile {

namespace {

constexpr std::uint32_t kHeaderType = 1;
constexpr std::uint32_t kEofType = 14;
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"

std::string Where(std::size_t index, std::size_t offset)
{
    return "record " + std::to_string(index) + " at byte " + std::to_string(offset);
}

}  // namespace

bool RecordView::Check(std::size_t at, std::size_t length) const
{
    // Comparing with the remaining length avoids at + length, which could wrap round and pass. The
    // first test keeps the subtraction from going below zero.
    if (at > bytes_.size() || length > bytes_.size() - at) {
        failed_ = true;
        return false;
    }
    return true;
}

bool RecordView::Has(std::size_t at, std::uint64_t count, std::size_t unit) const
{
    if (at > bytes_.size()) return false;
    // Dividing avoids overflow in count * unit; unit must not be 0. With 100 bytes, at 60 and unit
    // 2, up to 20 items fit. Unlike Check, a false result leaves the view unfailed.
    return count <= (bytes_.size() - at) / unit;
}

std::uint32_t RecordView::U32(std::size_t at) const
{
    if (!Check(at, 4)) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at);
    // Each byte is widened to unsigned before shifting, as a top byte of 0x80 or more shifted by
    // 24 would overflow int. Bytes 20 45 4D 46 give 0x464D4520.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t RecordView::I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }

std::uint16_t RecordView::U16(std::size_t at) const
{
    if (!Check(at, 2)) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int16_t RecordView::I16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }

std::uint8_t RecordView::U8(std::size_t at) const
{
    if (!Check(at, 1)) return 0;
    return static_cast<std::uint8_t>(bytes_[at]);
}

float RecordView::F32(std::size_t at) const
{
    const std::uint32_t bits = U32(at);
    float value;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool ReadEmfHeader(std::string_view file, EmfHeader& header, std::string& error)
{
    if (file.size() < 88) {
        error = "the file is too short for a metafile header";
        return false;
    }
    const RecordView first(file.substr(0, 8), 0);
    const std::uint32_t size = first.U32(4);
    if (first.Type() != kHeaderType || size < 88 || size % 4 != 0 || size > file.size()) {
        error = "the file does not start with a metafile header";
        return false;
    }
    // The view ends with the header record, so the description check below also refuses text lying
    // in later records.
    const RecordView r(file.substr(0, size), 0);
    if (r.U32(40) != kSignature) {
        error = "the header has no metafile signature";
        return false;
    }
    header.boundsLeft = r.I32(8);
    header.boundsTop = r.I32(12);
    header.boundsRight = r.I32(16);
    header.boundsBottom = r.I32(20);
    header.frameLeft = r.I32(24);
    header.frameTop = r.I32(28);
    header.frameRight = r.I32(32);
    header.frameBottom = r.I32(36);
    header.bytes = r.U32(48);
    header.records = r.U32(52);
    header.handles = r.U16(56);
    const std::uint32_t descriptionChars = r.U32(60);
    const std::uint32_t descriptionOffset = r.U32(64);
    header.deviceWidth = r.I32(72);
    header.deviceHeight = r.I32(76);
    header.deviceWidthMm = r.I32(80);
    header.deviceHeightMm = r.I32(84);
    // The stated length must cover the header itself; WalkEmfRecords relies on this when it
    // subtracts its offset from that length. The fields above are already overwritten if this
    // fails.
    if (header.bytes < size || header.bytes > file.size()) {
        error = "the header states " + std::to_string(header.bytes) + " bytes but the file has " +
                std::to_string(file.size());
        return false;
    }
    header.description.clear();
    if (descriptionChars > 0) {
        if (descriptionOffset < 88 || !r.Has(descriptionOffset, descriptionChars, 2)) {
            error = "the header's description lies outside the header";
            return false;
        }
        for (std::uint32_t i = 0; i < descriptionChars; ++i)
            header.description.push_back(static_cast<char16_t>(r.U16(descriptionOffset + 2 * i)));
    }
    return !r.Failed();
}

bool WalkEmfRecords(std::string_view file, const std::function<bool(const RecordView&)>& visit, std::string& error)
{
    EmfHeader header;
    if (!ReadEmfHeader(file, header, error)) return false;
    const std::string_view body = file.substr(0, header.bytes);
    // The walk starts just past the header, which counts as record 0 in messages. From here offset
    // never exceeds body.size(), so the subtractions below cannot wrap.
    std::size_t offset = RecordView(body.substr(0, 8), 0).U32(4);
    for (std::size_t index = 1;; ++index) {
        if (body.size() - offset < 8) {
            error = "the metafile ends without its end record (" + Where(index, offset) + ")";
            return false;
        }
        const RecordView head(body.substr(offset, 8), offset);
        const std::uint32_t size = head.U32(4);
        // The minimum of 8 also guarantees progress: a size of 0 would loop for ever.
        if (size < 8 || size % 4 != 0 || size > body.size() - offset) {
            error = Where(index, offset) + " has a size of " + std::to_string(size) +
                    " bytes, which does not fit the file";
            return false;
        }
        const RecordView record(body.substr(offset, size), offset);
        // A visitor that stops early still yields success, so it must keep its own note of any
        // failure.
        if (!visit(record)) return true;
        if (record.Type() == kEofType) return true;
        offset += size;
    }
}

}  // namespace metafile
