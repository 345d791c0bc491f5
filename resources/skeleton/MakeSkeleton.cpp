// Build-time tool: packs the skeleton template's parts into the ZIP archive that the
// program carries as IDR_SKELETON_PACKAGE.
//
//   make_skeleton <folder of the parts> <archive to write>
//
// The layout is fixed so that the archive comes out byte for byte the same on every
// build: eleven deflated entries in a set order, CRC and sizes in each local header
// (no data descriptors), flags 6, version needed 20, made by 45, every time stamp
// 1980-01-01 00:00, padding extra fields (id 0xA220) on five local headers, central
// records without extra fields and an end record without comment.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Part {
    const char* name;
    std::uint16_t extraLength; // total length of the local header's extra field
};

constexpr Part kParts[] = {
    {"[Content_Types].xml", 520},
    {"_rels/.rels", 520},
    {"word/_rels/document.xml.rels", 264},
    {"word/document.xml", 0},
    {"word/theme/theme1.xml", 0},
    {"word/settings.xml", 0},
    {"word/fontTable.xml", 0},
    {"word/webSettings.xml", 0},
    {"docProps/app.xml", 264},
    {"docProps/core.xml", 264},
    {"word/styles.xml", 0},
};

constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionMadeBy = 45;
constexpr std::uint16_t kFlags = 6;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kDosTime = 0;                       // 00:00:00
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01
constexpr std::uint16_t kPaddingHeaderId = 0xA220;
constexpr std::uint16_t kPaddingSignature = 0xA028;

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

bool readWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Raw deflate (no zlib header) of the whole input at the best compression.
bool deflateRaw(std::string_view input, std::string& output) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    output.resize(deflateBound(&stream, static_cast<uLong>(input.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

// A padding extra field of `length` bytes in all: id, data size, signature, padding value
// and zero padding.
std::string paddingField(std::uint16_t length) {
    std::string field;
    if (length == 0)
        return field;
    put16(field, kPaddingHeaderId);
    put16(field, length - 4u);
    put16(field, kPaddingSignature);
    put16(field, 0);
    field.resize(length, '\0');
    return field;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <parts folder> <archive>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::string archive;
    std::string central;

    for (const Part& part : kParts) {
        std::string data;
        if (!readWhole(folder + "/" + part.name, data)) {
            std::fprintf(stderr, "cannot read %s\n", part.name);
            return 1;
        }
        std::string packed;
        if (!deflateRaw(data, packed)) {
            std::fprintf(stderr, "cannot deflate %s\n", part.name);
            return 1;
        }
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const std::string_view name = part.name;
        const auto offset = static_cast<std::uint32_t>(archive.size());

        put32(archive, 0x04034b50);
        put16(archive, kVersionNeeded);
        put16(archive, kFlags);
        put16(archive, kMethodDeflate);
        put16(archive, kDosTime);
        put16(archive, kDosDate);
        put32(archive, crc);
        put32(archive, static_cast<std::uint32_t>(packed.size()));
        put32(archive, static_cast<std::uint32_t>(data.size()));
        put16(archive, static_cast<std::uint32_t>(name.size()));
        put16(archive, part.extraLength);
        archive += name;
        archive += paddingField(part.extraLength);
        archive += packed;

        put32(central, 0x02014b50);
        put16(central, kVersionMadeBy);
        put16(central, kVersionNeeded);
        put16(central, kFlags);
        put16(central, kMethodDeflate);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(packed.size()));
        put32(central, static_cast<std::uint32_t>(data.size()));
        put16(central, static_cast<std::uint32_t>(name.size()));
        put16(central, 0); // extra field
        put16(central, 0); // comment
        put16(central, 0); // disk number
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += name;
    }

    const auto centralOffset = static_cast<std::uint32_t>(archive.size());
    archive += central;
    constexpr auto kEntries = static_cast<std::uint16_t>(std::size(kParts));
    put32(archive, 0x06054b50);
    put16(archive, 0); // this disk
    put16(archive, 0); // disk of the central directory
    put16(archive, kEntries);
    put16(archive, kEntries);
    put32(archive, static_cast<std::uint32_t>(central.size()));
    put32(archive, centralOffset);
    put16(archive, 0); // comment length

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
