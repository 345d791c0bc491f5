// libFuzzer target: the Advanced Mode stages on arbitrary bytes as the salvaged
// document: scan, table trim, package rebuild into a small skeleton folder, zipping.
// The same bytes are also salvaged as the document's relationships, the package
// relationships and the content types, so that the rebuild reads them whenever
// they happen to be well-formed. The rebuilt document must be well-formed and the
// package must be written whole. With QDR_FUZZ_WRITE_SEEDS set, writes a seed
// corpus made here into that folder and exits.

#include "app/App.h"
#include "document/DocXml.h"
#include "package/XmlCheck.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path g_folder;

constexpr std::string_view kSkeletonHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
constexpr std::string_view kSkeletonBody = "<w:body><w:p w:rsidR=\"1\"/></w:body></w:document>";
constexpr std::string_view kBodyEnd = "</w:body></w:document>";
// The skeleton's own document relationships: a package needs them, and the salvaged
// ones replace them only when they are sound.
constexpr std::string_view kSkeletonRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>";

const char* const kSeeds[] = {
    "<?xml version=\"1.0\"?>\r\n<w:document xmlns:w=\"urn:w\" xmlns:w14=\"urn:w14\" "
    "xmlns:mc=\"urn:mc\" mc:Ignorable=\"w14\"><w:body><w:p w:rsidR=\"1\" w14:paraId=\"2\"><w:r>"
    "<w:t>a</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>n</w:t></w:r>"
    "</w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
    "<w:p w:rsidR=\"3\"/><w:p><w:r><w:pict><v:textbox><w:txbxContent><w:p/></w:txbxContent>"
    "</v:textbox></w:pict></w:r></w:p></w:body></w:document>",
    ("<w:document xmlns:a='x' a:Ignorable=\"a\" xmlns=\"d\"><w:body>                  <w:tbl>"
     "<w:tr><w:tc><w:tbl><w:p><!-- </w:p> --><![CDATA[</w:tbl>]]></w:p>"),
    "<w:p w:rsidR=\"1\"/>                  <w:p><w:r a='>'></w:r></w:p></w:tbl><w:tbl>",
    // Damage inside copies: bytes that are not XML, a name cut short, a lost end tag.
    "<w:document xmlns:w=\"urn:w\"><w:body><w:tbl><w:tr><w:tc><w:p w:rsidR=\"1\"><w:r><w:t>a"
    "\x01</w:t></w:r></w:p></w:tc><w:tc><w:p w:rsidR=\"2\"><w><w:t>b</w:t></w:r></w:p></w:tc>"
    "</w:tr></w:tbl><w:p w:rsidR=\"3\"><w:r><w:t>open<w:p w:rsidR=\"4\"><w:r><w:t>c</w:t>"
    "</w:r></w:p></w:p></w:body></w:document>",
    // References: the bytes are also the relationships parts.
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
    "relationships\"><Relationship Id=\"rId1\" Type=\"x/header\" Target=\"header1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/officeDocument\" Target=\"../a/../../b\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/image\" Target=\"media/a%20b.png\"/></Relationships>"
    "<w:p w:rsidR=\"1\"><w:r><w:drawing><a:blip r:embed=\"rId2\"/></w:drawing>"
    "<w:dataBinding w:xpath=\"/0=':a[1]\"/></w:r></w:p>",
    // Cut by damage inside a table's second row and a paragraph, with bytes after it
    // that are no document.
    "<w:document xmlns:w=\"urn:w\"><w:body><w:tbl><w:tblPr/><w:tr><w:tc><w:p w:rsidR=\"1\">"
    "<w:r><w:t>a</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p>"
    "</w:tc><w:tc><w:p><w:r><w:t>c\x01\x9c<w:p w:rsidR=\"2\"><w:r><w:t>d</w:t></w:r></w:p></w:tc>",
    "<w:document xmlns:w=\"urn:w\"><w:body><w:p w:rsidR=\"1\"><w:pPr/><w:r><w:t>a</w:t></w:r>"
    "<w:sdt><w:sdtContent><w:r><w:t>b</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t>c\xff</w:p>",
    // Body-level content controls, a field whose end was lost, a cut cell and the
    // final section properties after damage that the document's end survived.
    "<w:document xmlns:w=\"urn:w\" xmlns:r=\"urn:r\"><w:body><w:sdt><w:sdtPr/><w:sdtContent>"
    "<w:sdt><w:sdtContent><w:p w:rsidR=\"1\"><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
    "<w:r><w:instrText> TOC </w:instrText></w:r></w:p></w:sdtContent></w:sdt></w:sdtContent>"
    "</w:sdt><w:tbl><w:tr><w:tc><w:tcPr/><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b\x02"
    "</w:p><w:p w:rsidR=\"2\"><w:r><w:t>c</w:t></w:r></w:p><w:sectPr><w:headerReference "
    "r:id=\"rId1\"/><w:sectPrChange><w:sectPr/></w:sectPrChange></w:sectPr></w:body></w:document>",
    // Text elements that hold elements whose tags balance, beside text that only looks
    // like tags.
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:body><w:p w:rsidR=\"1\"><w:r><w:t>a<!-- <w:b/> --><![CDATA[<w:i/>]]></w:t></w:r><w:r>"
    "<w:t>b<w:b/>c</w:t><w:instrText>x<w:pPr><w:pStyle w:val=\"H\"/></w:pPr>y</w:instrText>"
    "</w:r></w:p><w:p><w:r><w:delText>d<w:t>e</w:t></w:delText></w:r></w:p></w:body></w:document>",
    "<Types xmlns=\"urn:t\"><Default Extension=\"png\" ContentType=\"image/png\"/><Override "
    "PartName=\"/word/none.xml\" ContentType=\"x\"/></Types>",
};

void Write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("QDR_FUZZ_WRITE_SEEDS")) {
        int n = 0;
        for (const char* seed : kSeeds)
            Write(fs::path(seeds) / ("seed" + std::to_string(n++)), seed);
        std::exit(0);
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_rebuild-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    fs::create_directories(g_folder / "salvaged/word");
    fs::create_directories(g_folder / "skeleton/word");
    GetApp().m_bProcessRunning = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path salvaged = g_folder / "salvaged";
    const fs::path skeleton = g_folder / "skeleton";
    std::error_code ec;
    fs::remove_all(salvaged, ec);
    fs::remove_all(skeleton, ec);
    fs::create_directories(salvaged / "word/_rels");
    fs::create_directories(salvaged / "_rels");
    fs::create_directories(skeleton / "word/_rels");
    Write(skeleton / "word/_rels/document.xml.rels", kSkeletonRels);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* part : {"word/document.xml", "word/_rels/document.xml.rels", "_rels/.rels",
                             "[Content_Types].xml", "word/header1.xml"})
        Write(salvaged / part, bytes);
    Write(skeleton / "word/document.xml", std::string(kSkeletonHead) + std::string(kSkeletonBody));

    DocXml doc;
    if (!doc.Open(salvaged / "word/document.xml"))
        std::abort(); // a file that exists and is small always opens
    doc.ScanMarkers();
    doc.RemoveTableInnerMarkers();
    if (!doc.RebuildPackage(salvaged, skeleton) || !doc.m_markers.empty())
        std::abort();
    // The head keeps its start, the body is closed, and the document is well-formed.
    const std::string rebuilt = Read(skeleton / "word/document.xml");
    const std::string_view head = kSkeletonHead.substr(0, kSkeletonHead.size() - 1);
    if (rebuilt.compare(0, head.size(), head) != 0 || rebuilt.size() < kBodyEnd.size() ||
        rebuilt.compare(rebuilt.size() - kBodyEnd.size(), kBodyEnd.size(), kBodyEnd) != 0 ||
        !docxml::IsWellFormedXml(rebuilt))
        std::abort();
    if (DocXml::ZipFolder(g_folder / "out.dotx", skeleton) != 1)
        std::abort();
    return 0;
}
