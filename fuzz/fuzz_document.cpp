// libFuzzer target: the document engine's Standard Mode stages on arbitrary bytes.
// With QDR_FUZZ_WRITE_SEEDS set, writes a seed corpus made here into that folder
// and exits.

#include "app/App.h"
#include "document/DocXml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path g_folder;

const char* const kSeeds[] = {
    "<w:document><w:body><w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\"><w:pPr><w:jc "
    "w:val=\"center\"/><w:numPr><w:ilvl w:val=\"0\"/></w:numPr></w:pPr><w:r><w:rPr><w:rFonts "
    "w:ascii=\"Calibri\"/><w:b/><w:i/><w:color w:val=\"FF0000\" w:themeColor=\"accent1\"/><w:sz "
    "w:val=\"24\"/><w:highlight w:val=\"yellow\"/><w:u w:val=\"single\"/> <w:lang "
    "w:val=\"en-US\"/></w:rPr><w:t xml:space=\"preserve\"> Hello &amp; "
    "</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>",
    "<w:body>                  <w:tbl><w:tr w:rsidR=\"1\"><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p>"
    "</w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc><w:tbl><w:tr><w:tc>"
    "<w:p><w:r><w:t>n</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>c</w:t></w:r></w:p>"
    "</w:tc></w:tr></w:tbl><w:p w14:paraId=\"1\"><w:r><w:t>d</w:t></w:r></w:p></w:body>",
    "<w:p>                   </w:t></w:rPr><w:numPr></w:numPr></w:p><w:tbl></w:tbl><w:tbl>",
    "<w:p w:rsidR=\"1\"><w:pPr><w:rPr><w:color w:val=\"FFFFFF\"/></w:rPr></w:pPr><w:r "
    "w:rsidRPr=\"2\"><w:rPr><w:color w:val=\"ffffff\"/><w:highlight w:val=\"darkBlue\"/><w:sz "
    "w:val=\"1\"/></w:rPr><w:t>a</w:t></w:r><w:r/><w:r><w:t>b</w:t></w:r><w:rPr><w:b/></w:rPr>"
    "<w:t>c</w:t></w:p>",
    "<w:p w:rsidR=\"1\"><w:r><w:rPr><w:rFonts w:ascii=\"A;b:url(x)\"/><w:highlight "
    "w:val=\"red;x\"/></w:rPr><w:t><!--><script>x</script>--><?p <b>?><![CDATA[<i>&]]>&amp; "
    "& < ></w:t></w:r></w:p><w:p w:rsidR=\"2\"><w:r><w:t>cut\x01<w:tbl><w:tr><w:tc><w:p><w:r>",
    // A paragraph beside its text box, in alternate content, with tabs and a text
    // that names the xml:space attribute.
    "<w:body><w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/></w:tabs></w:pPr><w:r><w:t>a</w:t><w:tab/>"
    "</w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:txbxContent><w:p><w:r>"
    "<w:t xml:space=\"preserve\" x='>'>xml:space=\"y\"</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/>"
    "</w:tc></w:tr></w:tbl></w:txbxContent></mc:Choice><mc:Fallback><w:p><w:r><w:t>f</w:t></w:r>"
    "</w:p></mc:Fallback></mc:AlternateContent><w:ptab/><w:t>b</w:t></w:r><w:p/></w:p></w:body>",
    // The same in a cell of a nested table: a paragraph beside its text box, and
    // alternate content whose Fallback holds paragraphs, then cut.
    "<w:body><w:tbl><w:tr w:rsidR=\"1\"><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p><w:tbl><w:tr>"
    "<w:tc><w:p><w:r><w:t>a</w:t></w:r><w:r><w:txbxContent><w:p><w:r><w:t>x</w:t></w:r></w:p>"
    "<w:p/></w:txbxContent></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
    "<w:txbxContent><w:p><w:r><w:t>n</w:t></w:r></w:p></w:txbxContent></mc:Choice><mc:Fallback>"
    "<w:p><w:r><w:t>f</w:t></w:r></w:p><w:p/></mc:Fallback></mc:AlternateContent><w:t>b</w:t>"
    "</w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:txbxContent><w:p><w:r><w:t>d\x01",
    // Markup inside text elements: a garbled end tag, a text box inside a text, a
    // comment without its end, and an end tag with a blank.
    "<w:body><w:p><w:r><w:t>a</w:t><w:t>F31ype=\"dxa\"/></w:tcPr><w:p00</w:t></w:r></w:p><w:p>"
    "<w:r><w:t>b<w:txbxContent><w:p><w:r><w:t>c</w:t></w:r></w:p></w:txbxContent>d</w:t></w:r>"
    "</w:p><w:p><w:r><w:t>e<!-- f</w:t></w:r></w:p><w:p><w:r><w:t></w:t><w:t>g</w:t ></w:r></w:p>"
    "</w:body>",
};

// Tables nested deep: whole, cut by garbage halfway out, and without any end.
std::vector<std::string> NestedSeeds() {
    const std::string open = "<w:tbl><w:tr w:rsidR=\"1\"><w:tc><w:p w:rsidR=\"2\"><w:r><w:t>a"
                             "</w:t></w:r></w:p>";
    const std::string close = "<w:p w:rsidR=\"3\"><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>"
                              "</w:tbl>";
    std::string whole = "<w:document><w:body>                  ";
    for (int i = 0; i < 300; ++i)
        whole += open;
    whole += "<w:p w:rsidR=\"4\"><w:r><w:t>inner</w:t></w:r></w:p>";
    const std::string cut = whole + close + close + "<w:p w:rsidR=\"5\"><w:r><w:t>c\x01\x02";
    for (int i = 0; i < 300; ++i)
        whole += close;
    whole += "</w:body></w:document>";
    std::string unended(18, ' ');
    for (int i = 0; i < 2000; ++i)
        unended += "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>";
    return {whole, cut, unended};
}

// Every tag of a page is one that the writer makes: nothing of the document
// became markup.
bool OnlyTheWritersTags(const std::string& page) {
    static const char* const tags[] = {
        "Html>",         "head>",  "/head>", "meta ",      "body>",
        "/body>",        "/html>", "p>",     "p style=\"", "/p>",
        "span style=\"", "/span>", "u>",     "/u>",        "table border=1>",
        "/table>",       "tr>",    "/tr>",   "td>",        "/td>",
        "hr>",           "i>",     "/i>",    "br>"};
    for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        bool known = false;
        for (const char* tag : tags)
            known = known || page.compare(at + 1, std::char_traits<char>::length(tag), tag) == 0;
        if (!known)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("QDR_FUZZ_WRITE_SEEDS")) {
        int n = 0;
        for (const char* seed : kSeeds)
            std::ofstream(std::filesystem::path(seeds) / ("seed" + std::to_string(n++)),
                          std::ios::binary)
                << seed;
        for (const std::string& seed : NestedSeeds())
            std::ofstream(std::filesystem::path(seeds) / ("seed" + std::to_string(n++)),
                          std::ios::binary)
                << seed;
        std::exit(0);
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_document-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    GetApp().m_bProcessRunning = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = g_folder / "document.xml";
    std::ofstream(document, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    DocXml doc;
    if (!doc.Open(document))
        std::abort(); // a file that exists and is small always opens
    doc.ScanMarkers();
    for (std::size_t i = 1; i < doc.m_markers.size(); ++i)
        if (doc.m_markers[i].m_nPos < doc.m_markers[i - 1].m_nPos ||
            std::size_t(doc.m_markers[i].m_nPos) >= size)
            std::abort();
    doc.RemoveTableInnerMarkers();
    doc.ExtractItems();
    doc.WriteHtml(g_folder / "output.html");
    {
        std::ifstream in(g_folder / "output.html", std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (!OnlyTheWritersTags(page))
            std::abort();
    }
    // A preview's bound, small enough to cut most inputs. The page's head and
    // closing always go in.
    doc.WriteHtml(g_folder / "preview.html", {size / 2, size / 64, "cut"});
    std::error_code error;
    const auto previewBytes = std::filesystem::file_size(g_folder / "preview.html", error);
    if (!error && previewBytes > std::max<std::size_t>(size / 2, 256) + 64)
        std::abort();
    doc.Clear();
    return 0;
}
