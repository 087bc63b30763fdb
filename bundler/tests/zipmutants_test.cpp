// Damaged archives: a written archive of three entries cut at and inside
// every record, with each size, count, offset and CRC changed, with a
// data byte changed, and with a record given twice. Each is refused with a
// reason that names the archive (and the entry, when one is to blame), or
// unpacks to the very files that were packed; a refusal writes nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bundler/zipinterface.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads a little-endian number, highest byte first: the bytes 16 00 (hexadecimal) give 22. The
// cast stops bytes from 0x80 up from being sign-extended into the result. The caller keeps at +
// width within the string.
std::uint32_t Le(const std::string& b, std::size_t at, int width)
{
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The inverse of Le on a copy, so the whole archive stays intact for the next mutant. Bits above
// the width are dropped.
std::string WithLe(std::string b, std::size_t at, int width, std::uint32_t v)
{
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// The files under a folder, by their relative names.
std::map<std::string, std::string> Tree(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // A folder that was never created counts as one without files.
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = Read(e.path().string());
    return files;
}

// One number in the archive that Mutants changes; `at` counts from the start of the archive, not
// of the record.
struct Field {
    std::size_t at;
    int width;
    std::string name;
};

// A stretch of the archive to cut at. An entry's data is listed a second time as a record of its
// own without fields, so that cuts and byte changes also fall into the data.
struct Record {
    std::size_t start, end;  // the whole record (a local one with its data)
    std::string name;
    std::vector<Field> fields;
};

// The records of an archive without comments or a zip64 part: local records
// from the start, then the central directory and its end record.
std::vector<Record> Records(const std::string& z)
{
    std::vector<Record> records;
    // The end record is 22 bytes long when no archive comment follows it. Its offset 10 gives the
    // number of entries and offset 16 the place of the directory.
    const std::size_t eocd = z.size() - 22;
    const std::size_t count = Le(z, eocd + 10, 2), cdAt = Le(z, eocd + 16, 4);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t nameLength = Le(z, at + 26, 2);
        const std::string name = z.substr(at + 30, nameLength);
        // A local record has 30 fixed bytes, then the name, an extra part and the data. The walk
        // needs the packed size to be filled in there and the records to follow each other without
        // gaps, since the end of one is taken as the start of the next.
        const std::size_t data = at + 30 + nameLength + Le(z, at + 28, 2);
        const std::size_t end = data + Le(z, at + 18, 4);
        records.push_back({at, end, "local record of " + name,
                           {{at + 14, 4, "CRC"}, {at + 18, 4, "packed size"}, {at + 22, 4, "size"},
                            {at + 26, 2, "name length"}, {at + 8, 2, "method"}}});
        records.push_back({data, end, "data of " + name, {}});
        at = end;
    }
    at = cdAt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t nameLength = Le(z, at + 28, 2);
        const std::string name = z.substr(at + 46, nameLength);
        // A directory record has 46 fixed bytes, followed by the name, the extra part and the
        // comment.
        const std::size_t end = at + 46 + nameLength + Le(z, at + 30, 2) + Le(z, at + 32, 2);
        records.push_back({at, end, "directory record of " + name,
                           {{at + 16, 4, "CRC"}, {at + 20, 4, "packed size"}, {at + 24, 4, "size"},
                            {at + 28, 2, "name length"}, {at + 42, 4, "local offset"}, {at + 10, 2, "method"}}});
        at = end;
    }
    records.push_back({eocd, z.size(), "end record",
                       {{eocd + 8, 2, "entries here"}, {eocd + 10, 2, "entries"}, {eocd + 12, 4, "directory size"},
                        {eocd + 16, 4, "directory offset"}}});
    return records;
}

struct Mutant {
    std::string what;
    std::string bytes;
};

// Each mutant differs from the good archive in one respect, so a failure points at a single cause.
std::vector<Mutant> Mutants(const std::string& z)
{
    std::vector<Mutant> out;
    const std::vector<Record> records = Records(z);
    for (const Record& r : records) {
        // Cuts before the record, after its first byte, in its middle and before its last byte.
        // The first record starts at 0, so one of the mutants is an empty file.
        for (std::size_t cut : {r.start, r.start + 1, (r.start + r.end) / 2, r.end - 1})
            if (cut < z.size())
                out.push_back({"cut at byte " + std::to_string(cut) + " (" + r.name + ")", z.substr(0, cut)});
        for (const Field& f : r.fields) {
            const std::uint32_t v = Le(z, f.at, f.width);
            // A size of 8 becomes 9, 7, 0 and 264. For a 2-byte field holding 0, v - 1 wraps to a
            // value above 0xFFFF and is skipped, as it would not fit; a 4-byte field takes it as
            // 0xFFFFFFFF.
            for (std::uint32_t changed : {v + 1, v - 1, 0u, v ^ 0x100u})
                if (changed != v && (f.width == 4 || changed <= 0xFFFF))
                    out.push_back({r.name + ": " + f.name + " " + std::to_string(v) + " -> " + std::to_string(changed),
                                   WithLe(z, f.at, f.width, changed)});
        }
        // An empty entry has no byte of its own to change; the one at that place would belong to
        // the next record.
        if (r.name.rfind("data of ", 0) == 0 && r.end > r.start) {
            std::string flipped = z;
            flipped[(r.start + r.end) / 2] ^= 0x20;
            out.push_back({"a byte of the " + r.name + " changed", flipped});
        }
    }
    // A directory record given twice, the end record counting it.
    const std::size_t eocd = z.size() - 22;
    for (const Record& r : records)
        if (r.name.rfind("directory record of ", 0) == 0) {
            std::string doubled = z.substr(0, r.end) + z.substr(r.start, r.end - r.start) + z.substr(r.end);
            // The copy is inserted before the end record, which therefore moves back by its
            // length. Both counts and the directory size grow to match, while the directory's
            // offset stays right, so the repeated name is the only thing wrong.
            const std::size_t end = eocd + (r.end - r.start);
            doubled = WithLe(doubled, end + 8, 2, Le(z, eocd + 8, 2) + 1);
            doubled = WithLe(doubled, end + 10, 2, Le(z, eocd + 10, 2) + 1);
            doubled = WithLe(doubled, end + 12, 4, Le(z, eocd + 12, 4) + static_cast<std::uint32_t>(r.end - r.start));
            out.push_back({r.name + " doubled", doubled});
        }
    // The archive given twice, one after the other.
    out.push_back({"the archive doubled", z + z});
    return out;
}

// Packs three files, checks that the archive unpacks unchanged, then overwrites it with each
// mutant in turn and judges the outcome by the files and the error text.
TEST(ZipMutants, AreRefusedNamingTheArchiveOrUnpackWhole)
{
    const fs::path root = fs::path(::testing::TempDir()) / ("bundler_zipmutants_" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::string model;
    for (int i = 0; i < 60; ++i) model += "parameters R" + std::to_string(i) + " = " + std::to_string(i * 0.5) + ";\r\n";
    // An octal escape takes at most three digits, so "\0002" is a NUL followed by the digit 2, and
    // the text is 10 bytes long.
    const std::map<std::string, std::string> files = {
        {"plant.kv", model}, {"data/table.n", std::string("1\0002\r\n3 4\r\n", 10)}, {"ReadMe.txt", "[Packed Files]\r\n"}};
    for (const auto& [name, bytes] : files) Write((root / "src" / name).string(), bytes);
    const std::string archive = (root / "plant.kvz").string();
    {
        ZipInterface zip;
        zip.SetZipFileName(archive.c_str());
        ASSERT_EQ(zip.OpenZipFile(0), 1);
        for (const auto& [name, bytes] : files)
            ASSERT_EQ(zip.AddToFile((root / "src" / name).c_str(), name.c_str(), ""), 1) << zip.GetLastError();
        ASSERT_EQ(zip.CloseZipFile(), 1) << zip.GetLastError();
    }
    const std::string whole = Read(archive);

    // Unpacks as the packed-archive reader does: the list, then every entry
    // as one set.
    const auto unpack = [&](const fs::path& out, std::string& error) {
        // Existing files are kept by the base ConfirmOverwrite, so leftovers of the previous
        // mutant would pass for files unpacked from this one.
        fs::remove_all(out);
        fs::create_directories(out);
        ZipInterface zip;
        zip.SetZipFileName(archive.c_str());
        ZipInterface::NameList names;
        int ok = zip.GetContentsOfFile(names);
        if (ok) {
            // Without a set, entries unpacked before a damaged one would already be in place when
            // the refusal comes. With it, files appear only at CommitExtracted, which && skips
            // after a failure.
            zip.BeginExtractedSet();
            ok = zip.ExtractAllFilesToPath(names, out.c_str(), 1) && zip.CommitExtracted();
            // Does nothing after a commit, which has already ended the set; after a failure it
            // drops the files collected so far.
            zip.DiscardExtracted();
        }
        error = zip.GetLastError();
        zip.CloseZipFile();
        ZipInterface::CleanStringArray(names);
        return ok;
    };
    std::string error;
    // The undamaged archive has to pass first, or refusals of the mutants would prove nothing.
    ASSERT_EQ(unpack(root / "out", error), 1) << error;
    ASSERT_EQ(Tree(root / "out"), files);

    int slipped = 0;
    const std::vector<Mutant> mutants = Mutants(whole);
    for (const Mutant& m : mutants) {
        Write(archive, m.bytes);
        const int ok = unpack(root / "out", error);
        const auto got = Tree(root / "out");
        bool fine;
        if (ok) {
            // Success is accepted only with all names and contents equal; some changes, such as
            // one a reader does not depend on, may leave the files whole.
            fine = got == files;
            EXPECT_TRUE(fine) << m.what << ": unpacked other files without a word";
        } else {
            // The archive named; an entry too when the damage is in one.
            bool namesEntry = error.find("entry") != std::string::npos;
            for (const auto& [name, bytes] : files) namesEntry = namesEntry || error.find(name) != std::string::npos;
            // A refusal has to show the archive's path and leave no file behind. Folders may
            // remain, since Tree counts files only.
            fine = error.find(archive) != std::string::npos && got.empty() &&
                   (namesEntry || error.find("directory") != std::string::npos ||
                    error.find("archive") != std::string::npos);
            EXPECT_TRUE(fine) << m.what << ": refused with \"" << error << "\", " << got.size() << " files written";
        }
        // The expectations do not stop the loop, so a single run reports all failing mutants and
        // then their number.
        if (!fine) ++slipped;
    }
    EXPECT_EQ(slipped, 0) << "of " << mutants.size() << " mutants";
    fs::remove_all(root);
}

}  // namespace
