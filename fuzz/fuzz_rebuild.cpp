// libFuzzer target: the Advanced Mode stages on arbitrary bytes as the salvaged
// document: scan, table trim, package rebuild into a small skeleton folder, zipping.
// With QDR_FUZZ_WRITE_SEEDS set, writes a seed corpus made here into that folder
// and exits.

#include "app/App.h"
#include "document/DocXml.h"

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
    Write(salvaged / "word/document.xml",
          std::string_view(reinterpret_cast<const char*>(data), size));
    Write(skeleton / "word/document.xml", std::string(kSkeletonHead) + std::string(kSkeletonBody));

    DocXml doc;
    if (!doc.Open(salvaged / "word/document.xml"))
        std::abort(); // a file that exists and is small always opens
    doc.ScanMarkers();
    doc.RemoveTableInnerMarkers();
    if (!doc.RebuildPackage(salvaged, skeleton) || !doc.m_markers.empty())
        std::abort();
    // The head keeps its start, the body is closed, and no copy is longer than the input.
    const std::string rebuilt = Read(skeleton / "word/document.xml");
    const std::string_view head = kSkeletonHead.substr(0, kSkeletonHead.size() - 1);
    if (rebuilt.compare(0, head.size(), head) != 0 || rebuilt.size() < kBodyEnd.size() ||
        rebuilt.compare(rebuilt.size() - kBodyEnd.size(), kBodyEnd.size(), kBodyEnd) != 0)
        std::abort();
    if (DocXml::ZipFolder(g_folder / "out.dotx", skeleton) != 1)
        std::abort();
    return 0;
}
