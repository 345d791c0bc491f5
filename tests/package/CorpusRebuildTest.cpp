// Every real document of the corpus through the Advanced path: unpacked (with
// minizip, in place of the salvage), scanned, trimmed, rebuilt into the skeleton and
// zipped. The package must read back and hold together, its main document must be
// well-formed, and it must hold every top-level paragraph of the document and end
// with the document's own final section properties; damaged
// parts must not change the first two.

#include "app/App.h"
#include "document/DocXml.h"
#include "tests/common/TempDir.h"
#include "tests/package/PackageFiles.h"
#include "tests/platform/ZipInspect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> CorpusDocuments() {
    std::vector<fs::path> files;
    if (const auto dir = testutil::corpusDir()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(*dir, ec)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".docx" || ext == ".dotx")
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// True when the start tag at `at` ends in "/>".
bool SelfClosing(std::string_view bytes, std::size_t at) {
    char quote = 0;
    for (std::size_t j = at; j < bytes.size(); ++j) {
        if (quote) {
            quote = bytes[j] == quote ? 0 : quote;
        } else if (bytes[j] == '"' || bytes[j] == '\'') {
            quote = bytes[j];
        } else if (bytes[j] == '>') {
            return bytes[j - 1] == '/';
        }
    }
    return false;
}

// One corpus document unpacked (with minizip, in place of the salvage) beside the
// skeleton, its parts damaged when asked, its document opened, scanned and trimmed.
// `ready` is false when the file is no readable package.
struct Unpacked {
    explicit Unpacked(const fs::path& file, void (*damage)(const fs::path&) = nullptr)
        : salvaged(dir.path() / file.filename()), skeleton(dir.path() / "Sample Dotx") {
        if (!rebuildtest::unpackArchive(file, salvaged) ||
            !fs::exists(salvaged / "word/document.xml"))
            return; // not a readable package: nothing to rebuild from
        if (damage)
            damage(salvaged);
        const bool skeletonUnpacked = rebuildtest::unpackSkeleton(skeleton);
        const bool opened = doc.Open(salvaged / "word/document.xml");
        EXPECT_TRUE(skeletonUnpacked);
        EXPECT_TRUE(opened);
        doc.ScanMarkers();
        doc.RemoveTableInnerMarkers();
        ready = skeletonUnpacked && opened;
    }
    // Rebuilds and zips the package; the archive.
    fs::path Rebuild() {
        EXPECT_TRUE(doc.RebuildPackage(salvaged, skeleton));
        const fs::path archive = dir.path() / "RepFile.Dotx";
        EXPECT_EQ(DocXml::ZipFolder(archive, skeleton), 1);
        return archive;
    }

    testutil::TempDir dir;
    fs::path salvaged;
    fs::path skeleton;
    DocXml doc;
    bool ready = false;
};

TEST(CorpusRebuild, EveryDocumentRebuildsIntoAWellFormedPackage) {
    const std::vector<fs::path> files = CorpusDocuments();
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    const bool xmllint = rebuildtest::haveXmllint();
    GetApp().m_bProcessRunning = 1;
    int rebuilt = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Unpacked unpacked(file);
        if (!unpacked.ready)
            continue;
        const DocXml& doc = unpacked.doc;
        // The top-level paragraphs: a paragraph start directly followed by its end.
        // (A self-closing paragraph followed by an end is no paragraph of its own.)
        std::vector<std::string> paragraphs;
        const std::string_view bytes = doc.Bytes();
        for (std::size_t i = 0; i + 1 < doc.m_markers.size(); ++i)
            if (doc.m_markers[i].m_strName == "ParaStart" &&
                doc.m_markers[i + 1].m_strName == "ParaEnd" &&
                !SelfClosing(bytes, static_cast<std::size_t>(doc.m_markers[i].m_nPos))) {
                const auto from = static_cast<std::size_t>(doc.m_markers[i].m_nPos);
                const auto to = static_cast<std::size_t>(doc.m_markers[i + 1].m_nPos) + 12;
                paragraphs.emplace_back(bytes.substr(from, to - from));
            }
        // The body's final section properties (page set-up, headers and footers):
        // after its last paragraph, table or content control.
        std::string sections;
        {
            std::size_t last = 0;
            for (const char* end : {"</w:p>", "</w:tbl>", "</w:sdt>"}) {
                const std::size_t at = bytes.rfind(end);
                if (at != std::string_view::npos)
                    last = std::max(last, at);
            }
            const std::size_t start = bytes.find("<w:sectPr", last);
            const std::size_t bodyEnd = bytes.rfind("</w:body>");
            if (start != std::string_view::npos && bodyEnd != std::string_view::npos &&
                start < bodyEnd)
                sections = bytes.substr(start, bodyEnd - start);
            while (!sections.empty() && std::isspace(static_cast<unsigned char>(sections.back())))
                sections.pop_back();
        }
        const fs::path archive = unpacked.Rebuild();
        const auto entries = ziptest::readEntries(archive);
        ASSERT_TRUE(entries.has_value());
        EXPECT_NE(ziptest::infoZipTests(archive), std::optional<bool>(false));
        const std::string* document = nullptr;
        for (const auto& entry : *entries)
            if (entry.name == "word/document.xml")
                document = &entry.bytes;
        ASSERT_NE(document, nullptr);
        for (const std::string& paragraph : paragraphs)
            EXPECT_NE(document->find(paragraph), std::string::npos) << paragraph.substr(0, 200);
        if (!sections.empty()) {
            const std::string end = sections + "</w:body></w:document>";
            EXPECT_TRUE(document->size() >= end.size() &&
                        document->compare(document->size() - end.size(), end.size(), end) == 0)
                << sections.substr(0, 300);
        }
        if (xmllint) {
            testutil::writeFile(unpacked.dir.path() / "document.xml", *document);
            EXPECT_TRUE(rebuildtest::wellFormed(unpacked.dir.path() / "document.xml"));
        }
        const fs::path rebuiltFolder = unpacked.dir.path() / "rebuilt";
        ASSERT_TRUE(rebuildtest::unpackArchive(archive, rebuiltFolder));
        EXPECT_EQ(rebuildtest::packageProblems(rebuiltFolder), std::vector<std::string>());
        ++rebuilt;
    }
    EXPECT_GT(rebuilt, 0);
}

// Damage done to the unpacked parts of every corpus document, as a damaged archive
// leaves them: whatever is lost or broken, the rebuilt package holds together.
struct Damage {
    const char* name;
    void (*apply)(const fs::path& salvaged);
};
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// Keeps the first half of a part, as a cut archive does.
void Cut(const fs::path& part) {
    std::error_code ec;
    if (fs::exists(part, ec))
        testutil::writeFile(part, testutil::readFile(part).substr(0, fs::file_size(part) / 2));
}

const Damage kDamages[] = {
    {"DocumentRelationshipsLost",
     [](const fs::path& salvaged) { fs::remove(salvaged / "word/_rels/document.xml.rels"); }},
    {"PartsCut",
     [](const fs::path& salvaged) {
         for (const char* part : {"word/styles.xml", "word/numbering.xml", "word/footnotes.xml",
                                  "word/_rels/document.xml.rels", "[Content_Types].xml"})
             Cut(salvaged / part);
     }},
    {"GarbageInTheDocument",
     [](const fs::path& salvaged) {
         // Bytes that are not XML, as a damaged deflate block leaves them, at
         // three places of the document.
         const fs::path document = salvaged / "word/document.xml";
         std::string bytes = testutil::readFile(document);
         for (std::size_t at : {bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4})
             for (std::size_t i = at; i < std::min(bytes.size(), at + 48); ++i)
                 bytes[i] = static_cast<char>(0xF0 + i % 16);
         testutil::writeFile(document, bytes);
     }},
};

class CorpusDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(CorpusDamage, RebuiltPackagesHoldTogether) {
    const std::vector<fs::path> files = CorpusDocuments();
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    GetApp().m_bProcessRunning = 1;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Unpacked unpacked(file, GetParam().apply);
        if (!unpacked.ready)
            continue;
        const fs::path rebuiltFolder = unpacked.dir.path() / "rebuilt";
        ASSERT_TRUE(rebuildtest::unpackArchive(unpacked.Rebuild(), rebuiltFolder));
        EXPECT_EQ(rebuildtest::packageProblems(rebuiltFolder), std::vector<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CorpusDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
