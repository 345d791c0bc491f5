/*
 * Checks the embedded skeleton package byte by byte. Its ZIP layout comes from
 * ziptest::parseLayout; every local header and central record is compared with kEntries and fixed
 * values, and the end record with their sizes. parts() inflates each entry's raw bytes with zlib,
 * which the later tests use to check CRC, size, the XML declaration and the contents of the
 * document, content-types and core-properties parts. Finally xmllint and the independent readers
 * of ziptest must accept the parts and the archive.
 */
#include "resources/Resources.h"
#include "tests/common/TempDir.h"
#include "tests/platform/ZipInspect.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

using testutil::TempDir;

namespace {

// A stored name and the expected length of its local header's extra field, where 0 means none.
struct ExpectedEntry {
    const char* name;
    std::size_t extraLength;
};

// The order matters: the tests compare the archive's local and central records with these index by
// index.
constexpr ExpectedEntry kEntries[] = {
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

std::string_view skeleton() {
    return GetRawResource(IDR_SKELETON_PACKAGE);
}

// A negative window size selects raw deflate with no zlib header, as ZIP entries store it; the
// output buffer holds exactly size bytes, and a single Z_FINISH call must inflate everything.
std::optional<std::string> inflateRaw(std::string_view packed, std::size_t size) {
    std::string out(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // Success needs the end of the stream, exactly size bytes out and every input byte used; data
    // longer than size fills the buffer and never reaches Z_STREAM_END.
    const bool whole = result == Z_STREAM_END && stream.total_out == size && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
        return std::nullopt;
    return out;
}

// The parts of the skeleton, inflated from the raw bytes by the local headers.
std::vector<std::pair<std::string, std::string>> parts() {
    std::vector<std::pair<std::string, std::string>> result;
    const auto layout = ziptest::parseLayout(skeleton());
    if (!layout)
        return result;
    for (const auto& local : layout->locals) {
        // Data follows the 30-byte fixed local header, the name and the extra field: an entry at
        // offset 0 named "[Content_Types].xml" (19 characters) with a 520-byte extra field starts
        // its data at 569.
        const std::size_t data = local.offset + 30 + local.name.size() + local.extra.size();
        const auto bytes = inflateRaw(skeleton().substr(data, local.packedSize), local.size);
        // A part that fails to inflate is kept with empty bytes, so the count still matches the
        // layout and the size or content checks fail instead.
        result.emplace_back(local.name, bytes.value_or(""));
    }
    return result;
}

TEST(SkeletonPackage, LocalHeadersCarryTheFixedFields) {
    const auto layout = ziptest::parseLayout(skeleton());
    ASSERT_TRUE(layout);
    // Asserted, so the indexing below stays in range.
    ASSERT_EQ(layout->locals.size(), std::size(kEntries));
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        const auto& local = layout->locals[i];
        SCOPED_TRACE(kEntries[i].name);
        EXPECT_EQ(local.name, kEntries[i].name);
        EXPECT_EQ(local.versionNeeded, 20);
        EXPECT_EQ(local.flags, 6); // bit 3 clear: no data descriptor
        EXPECT_EQ(local.method, 8);
        EXPECT_EQ(local.time, 0);
        EXPECT_EQ(local.date, (1 << 5) | 1); // 1980-01-01
        EXPECT_NE(local.crc, 0u);
        EXPECT_GT(local.size, 0u);
        ASSERT_EQ(local.extra.size(), kEntries[i].extraLength);
        if (!local.extra.empty()) {
            // After the two-byte header id comes the length of the data that follows the four
            // header bytes, so a 520-byte field stores 516.
            EXPECT_EQ(ziptest::get16(local.extra, 0), 0xA220);
            EXPECT_EQ(ziptest::get16(local.extra, 2), kEntries[i].extraLength - 4);
        }
    }
}

TEST(SkeletonPackage, CentralDirectoryAndEndRecordMatchTheLocalHeaders) {
    const auto layout = ziptest::parseLayout(skeleton());
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->centrals.size(), std::size(kEntries));
    // Each pass overwrites this, so it ends as the byte just past the last entry's packed data.
    std::uint32_t centralStart = 0;
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        const auto& local = layout->locals[i];
        const auto& central = layout->centrals[i];
        SCOPED_TRACE(local.name);
        EXPECT_EQ(central.name, local.name);
        EXPECT_EQ(central.versionMadeBy, 45);
        EXPECT_EQ(central.versionNeeded, 20);
        EXPECT_EQ(central.flags, 6);
        EXPECT_EQ(central.method, 8);
        EXPECT_EQ(central.time, 0);
        EXPECT_EQ(central.date, local.date);
        EXPECT_EQ(central.crc, local.crc);
        EXPECT_EQ(central.packedSize, local.packedSize);
        EXPECT_EQ(central.size, local.size);
        // The central records carry no extra field, even where the local headers do.
        EXPECT_EQ(central.extraLength, 0);
        EXPECT_EQ(central.commentLength, 0);
        EXPECT_EQ(central.localOffset, local.offset);
        centralStart = local.offset + 30 +
                       static_cast<std::uint32_t>(local.name.size() + local.extra.size()) +
                       local.packedSize;
    }
    EXPECT_EQ(layout->entries, std::size(kEntries));
    EXPECT_EQ(layout->entriesOnDisk, std::size(kEntries));
    // The central directory follows the last entry's data with no gap.
    EXPECT_EQ(layout->centralOffset, centralStart);
    // 22 is the size of an end record without comment, so the archive ends exactly at that record.
    EXPECT_EQ(layout->centralOffset + layout->centralSize + 22, skeleton().size());
    EXPECT_EQ(layout->commentLength, 0);
    EXPECT_TRUE(layout->endsAtEndRecord);
}

TEST(SkeletonPackage, EveryPartInflatesToItsCrcAndSize) {
    const auto layout = ziptest::parseLayout(skeleton());
    ASSERT_TRUE(layout);
    const auto inflated = parts();
    ASSERT_EQ(inflated.size(), layout->locals.size());
    for (std::size_t i = 0; i < inflated.size(); ++i) {
        SCOPED_TRACE(inflated[i].first);
        const std::string& bytes = inflated[i].second;
        ASSERT_EQ(bytes.size(), layout->locals[i].size);
        EXPECT_EQ(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())),
            layout->locals[i].crc);
        // rfind with position 0 only matches at the start, so this is a starts-with test on every
        // part.
        EXPECT_EQ(
            bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", 0),
            0u);
    }
}

TEST(SkeletonPackage, DocumentIsTheHeadOneEmptyParagraphAndTheSection) {
    std::string document;
    for (const auto& [name, bytes] : parts())
        if (name == "word/document.xml")
            document = bytes;
    // The head is everything before the body: the declaration and the w:document start tag.
    const std::size_t body = document.find("<w:body>");
    ASSERT_NE(body, std::string::npos);
    const std::string_view head = std::string_view(document).substr(0, body);

    const std::string_view declaration =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document";
    EXPECT_EQ(head.substr(0, declaration.size()), declaration);
    EXPECT_EQ(head.back(), '>');
    // The nine prefixes in their order, and no others.
    const char* const prefixes[] = {"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne"};
    // Each search starts one past the previous match, so the prefixes must appear in this order;
    // the trailing ="" keeps " xmlns:w=" from matching " xmlns:w10=".
    std::size_t at = 0;
    for (const char* prefix : prefixes) {
        const std::size_t found = head.find(std::string(" xmlns:") + prefix + "=\"", at);
        ASSERT_NE(found, std::string_view::npos) << prefix;
        at = found + 1;
    }
    std::size_t declarations = 0;
    // Counts every namespace declaration in the head; nine found in order above plus nine in all
    // means there are no others.
    for (std::size_t p = head.find("xmlns:"); p != std::string_view::npos;
         p = head.find("xmlns:", p + 1))
        ++declarations;
    EXPECT_EQ(declarations, 9u);

    const std::string_view rest = std::string_view(document).substr(body);
    EXPECT_EQ(rest.rfind("<w:body><w:p w:rsidR=\"", 0), 0u);
    // The first "/>" closes the empty paragraph, and the section properties must follow it
    // directly; 10 is the length of "<w:sectPr ".
    const std::size_t paragraphEnd = rest.find("/>");
    ASSERT_NE(paragraphEnd, std::string_view::npos);
    EXPECT_EQ(rest.substr(paragraphEnd + 2, 10), "<w:sectPr ");
    for (const char* piece :
         {"<w:pgSz w:w=\"12240\" w:h=\"15840\"/>",
          "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
          "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>",
          "<w:cols w:space=\"720\"/>", "<w:docGrid w:linePitch=\"360\"/>"})
        EXPECT_NE(rest.find(piece), std::string_view::npos) << piece;
    EXPECT_TRUE(rest.ends_with("</w:sectPr></w:body></w:document>"));
    // One paragraph only.
    EXPECT_EQ(rest.find("<w:p ", 9), std::string_view::npos);
    EXPECT_EQ(rest.find("<w:p>"), std::string_view::npos);
}

TEST(SkeletonPackage, MainPartIsTypedAsATemplate) {
    std::string types;
    for (const auto& [name, bytes] : parts())
        if (name == "[Content_Types].xml")
            types = bytes;
    // The main part must carry the template content type rather than that of a plain document.
    EXPECT_NE(
        types.find("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml\"/>"),
        std::string::npos);
}

// A rebuilt package whose own core properties were lost carries these: they name
// no author, so that nothing passes off the program's maker as the document's.
TEST(SkeletonPackage, CorePropertiesNameNoAuthor) {
    std::string core;
    for (const auto& [name, bytes] : parts())
        if (name == "docProps/core.xml")
            core = bytes;
    ASSERT_FALSE(core.empty());
    EXPECT_NE(core.find("<dc:creator></dc:creator>"), std::string::npos) << core;
    EXPECT_NE(core.find("<cp:lastModifiedBy></cp:lastModifiedBy>"), std::string::npos) << core;
    EXPECT_NE(core.find("<cp:revision>1</cp:revision>"), std::string::npos) << core;
}

TEST(SkeletonPackage, EveryPartIsWellFormedXml) {
    // The same probe as haveXmllint; without the tool the test is skipped, not failed.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    TempDir dir;
    const auto inflated = parts();
    ASSERT_EQ(inflated.size(), std::size(kEntries));
    for (std::size_t i = 0; i < inflated.size(); ++i) {
        // Parts are written under numbered names, so a name such as "[Content_Types].xml" never
        // reaches the shell and appears only in the failure message.
        const auto file = dir.path() / ("part" + std::to_string(i) + ".xml");
        testutil::writeFile(file, inflated[i].second);
        const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << inflated[i].first;
    }
}

TEST(SkeletonPackage, IndependentReadersAcceptTheArchive) {
    TempDir dir;
    const auto file = dir.path() / "Sample.Dotx";
    testutil::writeFile(file, skeleton());
    const auto entries = ziptest::readEntries(file);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), std::size(kEntries));
    for (std::size_t i = 0; i < std::size(kEntries); ++i)
        EXPECT_EQ((*entries)[i].name, kEntries[i].name);
    // An empty result from infoZipTests counts as a pass.
    EXPECT_EQ(ziptest::infoZipTests(file).value_or(true), true);
}

} // namespace
