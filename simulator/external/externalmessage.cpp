/*
 * Turns messages of the external link into little-endian bytes and back. The encoder measures and
 * checks the whole message before it appends anything. The reader keeps fed bytes across calls and
 * parses from the first byte not yet taken; a parse that runs short only notes how many bytes it
 * needs and starts again from the frame's head later. Both directions pick the layout with the
 * same tests on the kind, so a change to one side must be made to the other. Frames carry no
 * length, so after a malformed one the next cannot be found and the reader stays failed.
 */
#include "simulator/external/externalmessage.h"

#include <cstring>

namespace {

void PutInt(std::vector<std::uint8_t>& out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void PutDouble(std::vector<std::uint8_t>& out, double v)
{
    std::uint64_t u;
    // memcpy takes the bit pattern without breaking the aliasing rules, and the shifts fix the
    // byte order whatever the host's is.
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// Kind 9 is in both lists and sends the single value before the counted ones: with two values it
// takes 4 + 4 + 8 + 4 + 16 = 36 bytes. A kind in neither list is its kind and code alone, 8 bytes.
// Kinds 1 and 3 take the extension layout before these are asked.
bool CarriesValue(std::int32_t kind) { return kind == 5 || kind == 7 || kind == 9; }
bool CarriesValues(std::int32_t kind) { return kind == 4 || kind == 6 || kind == 8 || kind == 9 || kind == 10; }

// Reads fields from a byte range; running out records how many bytes the
// frame needs at least.
class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool Has(std::size_t n)
    {
        // pos never passes size, so the subtraction cannot wrap. The need is counted from the
        // frame's first byte: at pos 16 of 18 bytes, asking for 4 records 20.
        if (size - pos >= n) return true;
        need = pos + n;
        return false;
    }
    bool Int(std::int32_t& v)
    {
        if (!Has(4)) return false;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= std::uint32_t(data[pos + i]) << (8 * i);
        v = static_cast<std::int32_t>(u);
        pos += 4;
        return true;
    }
    bool Double(double& v)
    {
        if (!Has(8)) return false;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= std::uint64_t(data[pos + i]) << (8 * i);
        std::memcpy(&v, &u, sizeof v);
        pos += 8;
        return true;
    }
    bool Bytes(std::string& s, std::size_t n)
    {
        if (!Has(n)) return false;
        s.assign(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return true;
    }
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::size_t need = 0;
};

}  // namespace

bool ExternalKindHasExtension(std::int32_t kind) { return kind == ExternalCommandKind || kind == ExternalTextKind; }

bool EncodeExternalMessage(const ExternalMessage& m, std::vector<std::uint8_t>& out)
{
    const bool extension = ExternalKindHasExtension(m.kind);
    if (m.values.size() > std::size_t(kExternalMaxValues)) return false;
    // The full 28-byte head is counted for every kind, so the shorter layouts are measured
    // slightly too large. Even the most values then stay under the bound, and only texts can pass
    // it.
    std::size_t size = kExternalHeadBytes + 8 * m.values.size();
    if (extension) {
        if (m.texts.size() > std::size_t(kExternalMaxTexts)) return false;
        for (const std::string& t : m.texts) {
            if (t.size() > std::size_t(kExternalMaxTextBytes) || t.find('\0') != std::string::npos) return false;
            // Each text's four-byte length counts towards the frame bound too, so many empty texts
            // also use up room.
            size += 4 + t.size();
        }
    }
    if (size > kExternalMaxFrameBytes) return false;
    PutInt(out, m.kind);
    PutInt(out, m.code);
    if (extension) {
        PutDouble(out, m.value);
        PutInt(out, m.status);
        PutInt(out, static_cast<std::int32_t>(m.values.size()));
        for (double v : m.values) PutDouble(out, v);
        PutInt(out, static_cast<std::int32_t>(m.texts.size()));
        for (const std::string& t : m.texts) {
            PutInt(out, static_cast<std::int32_t>(t.size()));
            out.insert(out.end(), t.begin(), t.end());
        }
        return true;
    }
    if (CarriesValue(m.kind)) PutDouble(out, m.value);
    if (CarriesValues(m.kind)) {
        PutInt(out, static_cast<std::int32_t>(m.values.size()));
        for (double v : m.values) PutDouble(out, v);
    }
    return true;
}

void ExternalFrameReader::Feed(const void* data, std::size_t size)
{
    if (failed || size == 0) return;
    // Taken bytes go, so a peer that always leaves part of a message
    // waiting cannot make the buffer grow.
    if (start > 0) {
        buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(start));
        start = 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    buffer.insert(buffer.end(), bytes, bytes + size);
}

ExternalFrameReader::Result ExternalFrameReader::Next(ExternalMessage& message, std::string& error)
{
    if (failed) {
        error = failure;
        return Malformed;
    }
    // Waiting for the wanted size keeps a large frame that arrives in small pieces from being
    // parsed again at every piece. After a whole message wanted is 0, so the empty buffer needs
    // its own test.
    if (Buffered() == 0 || Buffered() < wanted) {
        if (Buffered() > kExternalMaxFrameBytes) {
            failed = true;
            failure = error = "message larger than the bound";
            return Malformed;
        }
        return NeedMore;
    }
    std::size_t used = 0;
    ExternalMessage parsed;
    const Result result = Parse(parsed, used, error);
    if (result == Malformed) {
        failed = true;
        failure = error;
        return Malformed;
    }
    if (result == NeedMore) return NeedMore;
    start += used;
    wanted = 0;
    if (start == buffer.size()) {
        buffer.clear();
        start = 0;
    }
    // The caller's message is replaced only here; NeedMore and Malformed leave it as it was.
    message = std::move(parsed);
    return Complete;
}

ExternalFrameReader::Result ExternalFrameReader::Parse(ExternalMessage& m, std::size_t& used, std::string& error)
{
    Cursor c(buffer.data() + start, buffer.size() - start);
    // The need is relative to start, so it still holds after Feed drops the taken bytes. A frame
    // that already needs more than the bound fails now instead of being waited for.
    auto more = [&]() {
        wanted = c.need;
        if (wanted > kExternalMaxFrameBytes) {
            error = "message larger than the bound";
            return Malformed;
        }
        return NeedMore;
    };
    auto count = [&](std::int32_t n, std::int32_t bound, const char* what) {
        // A negative count must stop here, since cast to size_t it would become a huge length.
        if (n >= 0 && n <= bound) return true;
        error = std::string("count of ") + what + " out of range: " + std::to_string(n);
        return false;
    };
    if (!c.Int(m.kind) || !c.Int(m.code)) return more();
    std::int32_t n = 0;
    if (ExternalKindHasExtension(m.kind)) {
        if (!c.Double(m.value) || !c.Int(m.status) || !c.Int(n)) return more();
        if (!count(n, kExternalMaxValues, "values")) return Malformed;
        // One check covers the whole block, so the vector is sized only when its bytes are present
        // and the reads below cannot fail. With n = 3 the head ends at byte 24 and the need is 48.
        if (!c.Has(std::size_t(n) * 8)) return more();
        m.values.resize(std::size_t(n));
        for (double& v : m.values) c.Double(v);
        std::int32_t texts = 0;
        if (!c.Int(texts)) return more();
        if (!count(texts, kExternalMaxTexts, "texts")) return Malformed;
        m.texts.clear();
        for (std::int32_t i = 0; i < texts; ++i) {
            std::int32_t length = 0;
            if (!c.Int(length)) return more();
            if (!count(length, kExternalMaxTextBytes, "text bytes")) return Malformed;
            std::string text;
            if (!c.Bytes(text, std::size_t(length))) return more();
            if (text.find('\0') != std::string::npos) {
                error = "text holding a NUL byte";
                return Malformed;
            }
            m.texts.push_back(std::move(text));
        }
    } else {
        if (CarriesValue(m.kind) && !c.Double(m.value)) return more();
        if (CarriesValues(m.kind)) {
            if (!c.Int(n)) return more();
            if (!count(n, kExternalMaxValues, "values")) return Malformed;
            if (!c.Has(std::size_t(n) * 8)) return more();
            m.values.resize(std::size_t(n));
            for (double& v : m.values) c.Double(v);
        }
    }
    // A frame that one Feed delivered whole never goes through more(), so the bound is tested
    // again on the bytes actually used.
    if (c.pos > kExternalMaxFrameBytes) {
        error = "message larger than the bound";
        return Malformed;
    }
    used = c.pos;
    return Complete;
}
