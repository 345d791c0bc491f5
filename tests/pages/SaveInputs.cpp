/*
 * Builds small Word packages for the save tests from XML strings made in code, packs them with the
 * ZIP builder and writes them into a folder, returning each file's path. documentXml and
 * manyParagraphsXml make main documents, and textAfterEmptyParagraphsXml reuses the tail of
 * manyParagraphsXml after its own empty paragraphs. writeCutInput and writeCutPictureInput
 * truncate the built bytes at the builder's per-entry data offsets, so the copy ends inside a
 * chosen entry's data.
 */
#include "tests/pages/SaveInputs.h"

#include "tests/common/TempDir.h"
#include "tests/salvage/ZipBuilder.h"

#include <cstdint>
#include <cstdio>

namespace savetest {

std::string documentXml(const std::vector<std::string>& paragraphs) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>";
    for (const std::string& text : paragraphs)
        xml += "<w:p><w:r><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t>" + text +
               "</w:t></w:r></w:p>";
    xml += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
    for (int row = 1; row <= 2; ++row) {
        xml += "<w:tr>";
        // Cells read "cell row.column", so row 2, column 1 gives "cell 2.1".
        for (int cell = 1; cell <= 2; ++cell)
            xml += "<w:tc><w:p><w:r><w:t>cell " + std::to_string(row) + "." + std::to_string(cell) +
                   "</w:t></w:r></w:p></w:tc>";
        xml += "</w:tr>";
    }
    xml += "</w:tbl><w:p><w:r><w:t>end</w:t></w:r></w:p><w:sectPr/></w:body></w:document>";
    return xml;
}

std::string manyParagraphsXml(int count) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>";
    for (int i = 1; i <= count; ++i)
        xml +=
            "<w:p w:rsidR=\"00A1\"><w:r><w:t>Paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
    return xml + "<w:sectPr/></w:body></w:document>";
}

std::string writeInput(const std::filesystem::path& folder, const InputFile& input) {
    // Both entries hold only empty root elements.
    std::vector<ziptest::Entry> entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"},
    };
    // An empty marker leaves out word/document.xml; otherwise the document holds the marker, then
    // "second paragraph".
    if (!input.marker.empty())
        entries.push_back({"word/document.xml", documentXml({input.marker, "second paragraph"})});
    if (!input.image.empty()) {
        // The top-level picture gets a "first:" prefix, so it differs from the stored copy of the
        // same file name in a nested folder; the upper-case extension makes a third file.
        entries.push_back({"word/media/image1.png", "first:" + input.image});
        entries.push_back({"word/media/nested/image1.png", input.image, ziptest::Storage::Stored});
        entries.push_back({"word/media/picture.JPEG", "jpeg"});
    }
    const std::filesystem::path path = folder / input.name;
    testutil::writeFile(path, ziptest::buildPackage(entries).bytes);
    return path.string();
}

std::string writeDocumentInput(const std::filesystem::path& folder, const std::string& name,
                               const std::string& xml,
                               const std::vector<std::pair<std::string, std::string>>& more) {
    // Only the main document and the entries of more go in; no content types or relationships are
    // added.
    std::vector<ziptest::Entry> entries = {{"word/document.xml", xml}};
    for (const auto& [entryName, bytes] : more)
        entries.push_back({entryName, bytes});
    const std::filesystem::path path = folder / name;
    testutil::writeFile(path, ziptest::buildPackage(entries).bytes);
    return path.string();
}

std::string textAfterEmptyParagraphsXml(int count, int texts) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>";
    std::uint32_t id = 12345;
    for (int i = 0; i < count; ++i) {
        // A multiply-and-add step on 32 bits gives each paragraph a new eight-digit hex id.
        id = id * 1103515245u + 12345u;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(id));
        xml += std::string("<w:p w:rsidR=\"") + hex + "\"/>";
    }
    const std::string rest = manyParagraphsXml(texts);
    // Adding 8, the length of "<w:body>", keeps what follows that tag in manyParagraphsXml(texts):
    // its paragraphs, the sectPr and the closing tags. With count 2 and texts 1, the body is two
    // empty paragraphs, then "Paragraph 1".
    return xml + rest.substr(rest.find("<w:body>") + 8);
}

std::string writeCutInput(const std::filesystem::path& folder, const std::string& name,
                          const std::string& xml, double keptShare) {
    const std::vector<ziptest::Entry> entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"word/document.xml", xml},
        {"word/styles.xml", "<?xml version=\"1.0\"?><w:styles/>"},
    };
    const ziptest::Package package = ziptest::buildPackage(entries);
    // Index 1 is word/document.xml; the cut is its data start plus the kept share of its deflated
    // size, truncated. With 1000 bytes of data and keptShare 0.5, the file ends 500 bytes into it,
    // without the styles entry after it.
    const std::size_t cut =
        package.dataOffsets[1] + static_cast<std::size_t>(package.dataSizes[1] * keptShare);
    const std::filesystem::path path = folder / name;
    testutil::writeFile(path, package.bytes.substr(0, cut));
    return path.string();
}

std::string writeCutPictureInput(const std::filesystem::path& folder, const std::string& name,
                                 const std::string& text) {
    std::string picture(40000, '\0');
    std::uint32_t state = 5;
    // The top byte of each step's state fills the picture, the same bytes on every run from seed
    // 5.
    for (char& c : picture) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const ziptest::Package package =
        ziptest::buildPackage({{"word/document.xml", documentXml({text})},
                               {"word/media/image1.png", picture, ziptest::Storage::Stored}});
    const std::filesystem::path path = folder / name;
    testutil::writeFile(
        path,
        std::string_view(package.bytes).substr(0, package.dataOffsets.back() + picture.size() / 2));
    return path.string();
}

} // namespace savetest
