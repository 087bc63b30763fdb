#pragma once
// A reader of enhanced metafiles that treats every file as untrusted: the
// header, every record's size and every count, offset and length inside the
// records it interprets are checked against the record and the file before
// anything is read. Values are read field by field, little-endian.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "metafile/export.h"

namespace metafile {

// Bounds-checked access to one record's bytes; a read past the end marks
// the view as failed and gives 0.
class KVX_METAFILE_API RecordView {
public:
    RecordView(std::string_view bytes, std::size_t offset) : bytes_(bytes), offset_(offset) {}
    std::uint32_t Type() const { return U32(0); }
    std::size_t Size() const { return bytes_.size(); }
    // Where the record starts in the file (for messages).
    std::size_t Offset() const { return offset_; }
    std::uint32_t U32(std::size_t at) const;
    std::int32_t I32(std::size_t at) const;
    std::int16_t I16(std::size_t at) const;
    std::uint16_t U16(std::size_t at) const;
    std::uint8_t U8(std::size_t at) const;
    float F32(std::size_t at) const;
    // True when [at, at + count * unit) lies inside the record.
    bool Has(std::size_t at, std::uint64_t count, std::size_t unit) const;
    bool Failed() const { return failed_; }

private:
    bool Check(std::size_t at, std::size_t length) const;
    std::string_view bytes_;
    std::size_t offset_;
    mutable bool failed_ = false;
};

struct EmfHeader {
    std::int32_t boundsLeft = 0, boundsTop = 0, boundsRight = 0, boundsBottom = 0;  // device units
    std::int32_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;      // 0.01 mm
    std::uint32_t bytes = 0;    // the file's length as the header states it
    std::uint32_t records = 0;
    std::uint16_t handles = 0;
    std::u16string description;
    std::int32_t deviceWidth = 0, deviceHeight = 0;  // reference device, pixels
    std::int32_t deviceWidthMm = 0, deviceHeightMm = 0;
};

// Reads the header record (88, 100 or 108 bytes or longer); false with a
// reason when the bytes are not an enhanced metafile.
KVX_METAFILE_API bool ReadEmfHeader(std::string_view file, EmfHeader& header, std::string& error);

// Calls the visitor for every record after the header, up to and with the
// end-of-file record; stops early when the visitor returns false. Fails
// with a reason when a record's size is not a multiple of 4, is below 8 or
// reaches past the file's stated or actual end, or when the end-of-file
// record is missing.
KVX_METAFILE_API bool WalkEmfRecords(std::string_view file, const std::function<bool(const RecordView&)>& visit,
                                     std::string& error);

}  // namespace metafile
