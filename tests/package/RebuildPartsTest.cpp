// The salvaged parts that reach the rebuilt package, and the relationships and
// content types that tie them together. Every rebuilt package here is checked with
// packageProblems: it must hold together whatever was salvaged.

#include "app/App.h"
#include "document/DocXml.h"
#include "tests/common/TempDir.h"
#include "tests/package/PackageFiles.h"
#include "tests/platform/ZipInspect.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace {

// Tests that rebuild a Word template package from a folder of salvaged parts into an unpacked
// skeleton package. They check which salvaged parts replace or join the skeleton's, how
// relationships and content types are rewritten, and how malformed or hostile input is kept out.
// The fixture unpacks the skeleton and writes a one-paragraph salvaged document. Its Rebuild
// helper opens, scans and rebuilds, then asserts that packageProblems reports nothing.
// Parameterised suites carry their cases in small structs, and the builders below assemble the XML
// each case salvages, every part starting with this declaration and CRLF.
constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// The WordprocessingML main namespace, bound to w: by kNamespaces and written directly into roots
// that declare only w:.
const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// kR also prefixes every relationship Type, so Relationship takes only the last segment, such as
// styles or header.
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Root namespace for Relationships; kTypesNs below is the root namespace for hand-built
// [Content_Types].xml parts.
const std::string kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string kTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
// Content-type prefix: callers append a suffix such as styles+xml or header+xml to get the full
// type.
const std::string kWml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Declares every prefix the test bodies use (w, r, wp, a, pic, v, o), so parts holding drawings,
// VML or relationship ids parse; each builder puts it on its root element.
const std::string kNamespaces =
    "xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR +
    "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// Ends the body with an empty w:sectPr as its last child; RebuildLinks later finds that exact text
// and swaps in a full section.
std::string Document(const std::string& body) {
    return std::string(kDeclaration) + "<w:document " + kNamespaces + "><w:body>" + body +
           "<w:sectPr/></w:body></w:document>";
}

// Builds a one-paragraph part under w:<root>; for example Part("hdr", "head") gives a w:hdr whose
// single run reads head. Tests cut its output with substr to make truncated XML.
std::string Part(const std::string& root, const std::string& text) {
    return std::string(kDeclaration) + "<w:" + root + " " + kNamespaces + "><w:p w:rsidR=\"1\">" +
           "<w:r><w:t>" + text + "</w:t></w:r></w:p></w:" + root + ">";
}

// Wraps the items in a Relationships root in the package relationships namespace.
std::string Relationships(const std::string& items) {
    return std::string(kDeclaration) + "<Relationships xmlns=\"" + kRelsNs + "\">" + items +
           "</Relationships>";
}

// For example Relationship("rId1", "styles", "styles.xml") gives Type kR + "/styles"; external
// adds TargetMode="External", used for the hyperlink.
std::string Relationship(const std::string& id, const std::string& type, const std::string& target,
                         bool external = false) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kR + "/" + type + "\" Target=\"" + target +
           "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// The only paragraph of the fixture's salvaged document; tests search the rebuilt document for its
// text.
const std::string P1 = "<w:p w:rsidR=\"00A10001\"><w:r><w:t>First paragraph</w:t></w:r></w:p>";

// The body of a document that uses every kind of reference.
const std::string PSection =
    "<w:p w:rsidR=\"00B10001\"><w:pPr><w:sectPr><w:headerReference w:type=\"default\" "
    "r:id=\"rIdH\"/><w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr></w:pPr>"
    "<w:r><w:t>Section text</w:t></w:r></w:p>";
// A hyperlink by rIdL, which RebuildLinks maps to an external hyperlink relationship.
const std::string PLink = "<w:p w:rsidR=\"00B10002\"><w:hyperlink r:id=\"rIdL\" w:history=\"1\">"
                          "<w:r><w:t>Linked text</w:t></w:r></w:hyperlink></w:p>";
// A DrawingML picture embedding rIdI by r:embed; it is also the header's whole body, so the header
// carries its own rIdI reference.
const std::string PPicture =
    "<w:p w:rsidR=\"00B10003\"><w:r><w:t>Picture here</w:t></w:r><w:r><w:drawing><wp:inline>"
    "<wp:docPr id=\"1\" name=\"p\"/><a:graphic><a:graphicData uri=\"pic\"><pic:pic><pic:blipFill>"
    "<a:blip r:embed=\"rIdI\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
    "</w:drawing></w:r></w:p>";
// A legacy VML image naming the same rIdI by r:id, so losing the image must remove both picture
// forms.
const std::string PVml =
    "<w:p w:rsidR=\"00B10004\"><w:r><w:t>Old picture</w:t></w:r><w:r><w:pict>"
    "<v:shape><v:imagedata r:id=\"rIdI\" o:title=\"\"/></v:shape></w:pict></w:r>"
    "</w:p>";
// Comment range, comment reference and footnote reference by number (w:id 0 for the comment, 1 for
// the footnote), not by relationship id; they match the ids NoteParts writes.
const std::string PNotes =
    "<w:p w:rsidR=\"00B10005\"><w:commentRangeStart w:id=\"0\"/><w:r><w:t>Noted</w:t></w:r>"
    "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r><w:r>"
    "<w:footnoteReference w:id=\"1\"/></w:r></w:p>";

// Builds a notes part with one item whose w:id matches PNotes: 0 when item is comment, 1
// otherwise. For example NoteParts("footnotes", "footnote") gives one w:footnote with w:id 1 and
// the text footnote text.
std::string NoteParts(const std::string& root, const std::string& item) {
    return std::string(kDeclaration) + "<w:" + root + " " + kNamespaces + "><w:" + item +
           " w:id=\"" + (item == "comment" ? "0" : "1") + "\"><w:p w:rsidR=\"1\"><w:r><w:t>" +
           item + " text</w:t></w:r></w:p></w:" + item + "></w:" + root + ">";
}

class RebuildParts : public ::testing::Test {
protected:
    // Sets the application's m_bProcessRunning to 1 before anything else, then prepares a fresh
    // skeleton and a salvaged folder for each test.
    void SetUp() override {
        GetApp().m_bProcessRunning = 1;
        // ASSERT in SetUp stops the test when the skeleton cannot be unpacked, so no test runs
        // against a missing package.
        ASSERT_TRUE(rebuildtest::unpackSkeleton(skeleton));
        fs::create_directories(salvaged / "word");
        // Every test starts from this one-paragraph salvaged document unless it rewrites or
        // removes it.
        writeFile(salvaged / "word/document.xml", Document(P1));
    }
    // Rebuilds and checks that the package holds together.
    bool Rebuild() {
        DocXml doc;
        // A missing salvaged document is not an error: Open is skipped and the rebuild goes ahead.
        // Only a document that exists but fails to open makes Rebuild return false, before
        // RebuildPackage touches anything.
        if (fs::exists(salvaged / "word/document.xml") && !doc.Open(salvaged / "word/document.xml"))
            return false;
        // Markers are scanned first and table-inner ones removed, so RebuildPackage sees only the
        // markers left after that removal.
        doc.ScanMarkers();
        doc.RemoveTableInnerMarkers();
        const bool result = doc.RebuildPackage(salvaged, skeleton);
        // EXPECT rather than ASSERT: a package with problems fails the test, but Rebuild still
        // returns RebuildPackage's result so callers' own checks run. An empty vector means no
        // problems were found.
        EXPECT_EQ(rebuildtest::packageProblems(skeleton), std::vector<std::string>());
        return result;
    }
    // Reads a part of the rebuilt skeleton by its path relative to the package root.
    std::string Skeleton(const char* part) { return readFile(skeleton / part); }
    // Creates the parent folders first, so deep names such as customXml/_rels/item1.xml.rels work.
    // The bytes are written as given, empty ones included.
    void Salvaged(const std::string& part, std::string_view bytes) {
        fs::create_directories((salvaged / part).parent_path());
        writeFile(salvaged / part, bytes);
    }

    // Owns the temporary folder; it is declared before skeleton and salvaged so their initialisers
    // can use dir.path().
    TempDir dir;
    // The package rebuilt in place. Both paths are folders despite their extensions: salvaged is
    // the folder the rebuild reads from.
    fs::path skeleton = dir.path() / "Sample Dotx";
    fs::path salvaged = dir.path() / "input.dotx";
};

// ---- which parts arrive ----

struct PartCase {
    // Used as the test's name, so it must be unique and a valid identifier.
    const char* name;
    std::string part;  // relative to the package
    std::string bytes; // as salvaged
    // When false, the skeleton's part must be unchanged afterwards, or still absent if the
    // skeleton had none.
    bool arrives;      // the salvaged part is in the package afterwards
};
// Prints only the name, so gtest never dumps bytes such as the 1.4 MB nested cases.
void PrintTo(const PartCase& c, std::ostream* os) {
    *os << c.name;
}

// A well-formed styles part; it is also reused as sound XML for a second theme.
const std::string kStyles = Part("styles", "styles");

// Package relationships that a reader expanding entities or following nesting would
// suffer from: they never reach the package, whatever their name's extension says.
std::string HostileRootRelationships(const std::string& subset, const std::string& inner) {
    // Puts subset between the declaration and the root, so any DOCTYPE precedes Relationships.
    // With an empty subset this gives plain relationships plus inner.
    return std::string(kDeclaration) + subset + "<Relationships xmlns=\"" + kRelsNs + "\">" +
           inner + "</Relationships>";
}
// Opens depth elements and then closes them all; for example depth 2 gives <n><n></n></n>. At
// depth 200000 that is 7 bytes per level, 1,400,000 in all.
std::string DeeplyNested(std::size_t depth) {
    std::string bytes;
    for (std::size_t i = 0; i < depth; ++i)
        bytes += "<n>";
    for (std::size_t i = 0; i < depth; ++i)
        bytes += "</n>";
    return bytes;
}

std::vector<PartCase> PartCases() {
    // The first half of kStyles, whose root element is never closed.
    const std::string cut = kStyles.substr(0, kStyles.size() / 2);
    // A sound main-document relationship, so each hostile .rels case is rejected for its subset or
    // nesting alone.
    const std::string mainDocument = Relationship("rId1", "officeDocument", "word/document.xml");
    // In the entity tree, a has 10 characters and each later entity repeats the one before 8
    // times, so d would expand to 10 × 8 × 8 × 8 = 5120 characters. The cut header keeps 90
    // characters, which ends partway through the root's first namespace URI.
    return {
        {"RootRelationshipsWithADocumentTypeDoNot", "_rels/.rels",
         HostileRootRelationships("<!DOCTYPE Relationships>", mainDocument), false},
        {"RootRelationshipsWithAnExternalEntityDoNot", "_rels/.rels",
         HostileRootRelationships(
             "<!DOCTYPE Relationships [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>",
             "<Relationship Id=\"&x;\" Type=\"" + kR +
                 "/officeDocument\" Target=\"word/document.xml\"/>"),
         false},
        {"RootRelationshipsWithAnEntityTreeDoNot", "_rels/.rels",
         HostileRootRelationships(
             "<!DOCTYPE Relationships [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;"
             "&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;"
             "&c;\">]>",
             mainDocument + "<x>&d;</x>"),
         false},
        {"DeeplyNestedRootRelationshipsDoNot", "_rels/.rels",
         HostileRootRelationships("", mainDocument + DeeplyNested(200000)), false},
        {"DeeplyNestedDocumentRelationshipsDoNot", "word/_rels/document.xml.rels",
         Relationships(DeeplyNested(200000)), false},
        {"SoundStylesReplaceTheSkeletons", "word/styles.xml", kStyles, true},
        {"EmptyStylesDoNot", "word/styles.xml", "", false},
        {"CutStylesDoNot", "word/styles.xml", cut, false},
        {"StylesWithBytesThatAreNotXmlDoNot", "word/styles.xml",
         Part("styles", "bad \x01\xC3( text"), false},
        {"StylesWithADocumentTypeDoNot", "word/styles.xml",
         std::string(kDeclaration) +
             "<!DOCTYPE w:styles [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
             "<w:styles xmlns:w=\"" +
             kW + "\"><w:t>&b;</w:t></w:styles>",
         false},
        {"ContentTypesWithAnotherRootDoNot", "[Content_Types].xml",
         std::string(kDeclaration) + "<Other/>", false},
        {"CutThemeDoesNot", "word/theme/theme1.xml", "<a:theme xmlns:a=\"urn:a\"><a:themeElements>",
         false},
        {"EmptyGlossaryStaysOut", "word/glossary/document.xml", "", false},
        {"CutHeaderStaysOut", "word/header1.xml", Part("hdr", "head").substr(0, 90), false},
        {"HeaderWithAnUndeclaredPrefixStaysOut", "word/header1.xml",
         "<w:hdr xmlns:w=\"" + kW + "\"><x:p/></w:hdr>", false},
        {"SoundHeaderJoins", "word/header1.xml", Part("hdr", "head"), true},
        {"EmptyImageStaysOut", "word/media/image2.png", "", false},
        {"ImageJoins", "word/media/image3.png", "\x89PNG bytes", true},
    };
}

// Combines the fixture with one PartCase per test.
class SalvagedPart : public RebuildParts, public ::testing::WithParamInterface<PartCase> {};

TEST_P(SalvagedPart, ArrivesOnlyWhenSound) {
    const PartCase& c = GetParam();
    // The skeleton's bytes are recorded before the rebuild (empty if it has no such part), so an
    // unchanged part can be told from a replaced one.
    const bool skeletonHasIt = fs::exists(skeleton / c.part);
    const std::string skeletons = skeletonHasIt ? readFile(skeleton / c.part) : std::string();
    // Salvaged parts are written after SetUp, so each case adds exactly one part beside the
    // one-paragraph document.
    Salvaged(c.part, c.bytes);
    EXPECT_TRUE(Rebuild());
    // Three outcomes: the salvaged bytes arrive exactly, the skeleton's part stays byte for byte,
    // or no part appears where the skeleton had none.
    if (c.arrives) {
        EXPECT_EQ(readFile(skeleton / c.part), c.bytes);
    } else if (skeletonHasIt) {
        EXPECT_EQ(readFile(skeleton / c.part), skeletons);
    } else {
        EXPECT_FALSE(fs::exists(skeleton / c.part));
    }
}

// The name generator returns PartCase::name, so the cases list must keep names unique.
INSTANTIATE_TEST_SUITE_P(Cases, SalvagedPart, ::testing::ValuesIn(PartCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The docProps folder merges file by file: a new custom.xml joins while app.xml and core.xml stay
// the skeleton's.
TEST_F(RebuildParts, FolderPartsMergeFileByFile) {
    // Read before the rebuild to prove the skeleton's app.xml survives untouched.
    const std::string app = Skeleton("docProps/app.xml");
    // The salvaged package relationships name only the main document and custom properties, not
    // app.xml or core.xml.
    const std::string packageRels =
        Relationships(Relationship("rId1", "officeDocument", "word/document.xml") +
                      "<Relationship Id=\"rId2\" Type=\"" + kR +
                      "/custom-properties\" Target=\"docProps/custom.xml\"/>");
    Salvaged("_rels/.rels", packageRels);
    const std::string custom = std::string(kDeclaration) + "<Properties xmlns=\"urn:custom\"/>";
    Salvaged("docProps/custom.xml", custom);
    Salvaged("docProps/core.xml", "");          // empty: the skeleton's stays
    Salvaged("word/theme/theme2.xml", kStyles); // joins the skeleton's theme1.xml

    EXPECT_TRUE(Rebuild());
    // The salvaged relationships, and the skeleton's document properties that stay
    // named again.
    const std::string rels = Skeleton("_rels/.rels");
    // Compares all but the last 16 characters, the closing </Relationships> tag. The rebuilt file
    // must therefore begin with the salvaged relationships, and anything added comes after them.
    EXPECT_EQ(rels.compare(0, packageRels.size() - 16, packageRels, 0, packageRels.size() - 16), 0)
        << rels;
    // app.xml was not named by the salvaged relationships, so the rebuild must add a relationship
    // to it.
    EXPECT_NE(rels.find("Target=\"docProps/app.xml\""), std::string::npos) << rels;
    EXPECT_EQ(Skeleton("docProps/custom.xml"), custom);
    EXPECT_EQ(Skeleton("docProps/app.xml"), app);
    // The empty salvaged core.xml did not replace the skeleton's, which is not empty.
    EXPECT_GT(fs::file_size(skeleton / "docProps/core.xml"), 0u);
    EXPECT_TRUE(fs::exists(skeleton / "word/theme/theme1.xml"));
    EXPECT_EQ(Skeleton("word/theme/theme2.xml"), kStyles);
    // The salvaged relationships part no longer sits in the salvaged folder after arriving.
    EXPECT_FALSE(fs::exists(salvaged / "_rels/.rels"));
}

TEST_F(RebuildParts, MediaWithoutDocumentRelationships) {
    // Recorded before the rebuild: salvaged media alone must not change the document
    // relationships.
    const std::string rels = Skeleton("word/_rels/document.xml.rels");
    Salvaged("word/media/image1.png", "png bytes");

    EXPECT_TRUE(Rebuild());
    EXPECT_EQ(Skeleton("word/_rels/document.xml.rels"), rels);
    EXPECT_EQ(Skeleton("word/media/image1.png"), "png bytes");
    EXPECT_FALSE(fs::exists(salvaged / "word/media/image1.png"));
    // The png gets its content type from an extension default rather than a per-part override.
    EXPECT_NE(Skeleton("[Content_Types].xml").find("Extension=\"png\" ContentType=\"image/png\""),
              std::string::npos);
}

TEST_F(RebuildParts, OtherSalvagedPartsJoinWhereTheSkeletonHasNone) {
    // Recorded before the rebuild to show the salvaged document is left where it was.
    const std::string salvagedDocument = readFile(salvaged / "word/document.xml");
    const std::string header = Part("hdr", "header");
    Salvaged("word/header1.xml", header);
    Salvaged("word/fonts/font1.odttf", "font");
    const std::string itemRels = Relationships("<Relationship Id=\"rId1\" Type=\"" + kR +
                                               "/customXmlProps\" Target=\"itemProps1.xml\"/>");
    Salvaged("customXml/_rels/item1.xml.rels", itemRels);
    const std::string item = std::string(kDeclaration) + "<b:Sources xmlns:b=\"urn:b\"/>";
    Salvaged("customXml/item1.xml", item);
    const std::string itemProps =
        std::string(kDeclaration) + "<ds:datastoreItem xmlns:ds=\"urn:ds\"/>";
    Salvaged("customXml/itemProps1.xml", itemProps);
    // An empty salvaged folder must neither fail the rebuild nor leave problems in the package.
    fs::create_directories(salvaged / "word/empty");

    EXPECT_TRUE(Rebuild());
    EXPECT_EQ(Skeleton("word/header1.xml"), header);
    EXPECT_EQ(Skeleton("word/fonts/font1.odttf"), "font");
    EXPECT_EQ(Skeleton("customXml/_rels/item1.xml.rels"), itemRels);
    EXPECT_FALSE(fs::exists(salvaged / "word/header1.xml"));
    // The rebuilt document is not replaced by the salvaged one.
    EXPECT_NE(Skeleton("word/document.xml"), salvagedDocument);
    // Unlike parts that arrive, the salvaged main document stays in the salvaged folder,
    // unchanged.
    EXPECT_EQ(readFile(salvaged / "word/document.xml"), salvagedDocument);
    // Every part has its content type: odttf by its extension, itemProps1.xml by the
    // relationship that names it.
    const std::string types = Skeleton("[Content_Types].xml");
    // No salvaged content types exist here, so the rebuild itself must supply these entries.
    EXPECT_NE(types.find("Extension=\"odttf\""), std::string::npos) << types;
    EXPECT_NE(types.find("PartName=\"/customXml/itemProps1.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument."
                         "customXmlProperties+xml\""),
              std::string::npos)
        << types;
}

// ---- entries of the wrong kind: the skeleton's part stays ----

struct KindCase {
    const char* name;
    // Salvaged creates every folder above the entry, so a name like _rels/.rels/a.xml turns .rels
    // into a folder, while _rels alone writes a file where the skeleton has a folder.
    std::string entry; // a salvaged file whose folders stand where a part or folder belongs
    std::string part;  // the skeleton's part (a file, or a folder) that stays
};
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class WrongKind : public RebuildParts, public ::testing::WithParamInterface<KindCase> {};

TEST_P(WrongKind, NeverReplacesTheSkeletonsPart) {
    const KindCase& c = GetParam();
    // Whether the skeleton's part is a folder picks the check, and before stays empty for folders.
    const bool folder = fs::is_directory(skeleton / c.part);
    const std::string before = folder ? std::string() : Skeleton(c.part.c_str());
    // The junk is a sound header part, so only its place, not its content, keeps it out.
    Salvaged(c.entry, Part("hdr", "junk"));
    EXPECT_TRUE(Rebuild()); // the package holds together: every needed part is there
    if (folder) {
        EXPECT_TRUE(fs::is_directory(skeleton / c.part));
    } else {
        // The skeleton's part must still be a regular file, with the same bytes as before.
        EXPECT_TRUE(fs::is_regular_file(skeleton / c.part));
        EXPECT_EQ(Skeleton(c.part.c_str()), before);
    }
}

// Four cases put a folder where a part belongs and four put a file where a folder belongs.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongKind,
    ::testing::Values(
        // A folder where a part belongs: a junk entry named below the part.
        KindCase{"BelowTheContentTypes", "[Content_Types].xml/a.xml", "[Content_Types].xml"},
        KindCase{"BelowThePackageRelationships", "_rels/.rels/a.xml", "_rels/.rels"},
        KindCase{"BelowTheDocumentRelationships", "word/_rels/document.xml.rels/a.xml",
                 "word/_rels/document.xml.rels"},
        KindCase{"BelowTheStyles", "word/styles.xml/a.xml", "word/styles.xml"},
        // A file where a folder belongs.
        KindCase{"FileForThePackageRelationshipsFolder", "_rels", "_rels"},
        KindCase{"FileForTheDocumentRelationshipsFolder", "word/_rels", "word/_rels"},
        KindCase{"FileForTheTheme", "word/theme", "word/theme"},
        KindCase{"FileForTheProperties", "docProps", "docProps"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- part names that differ only in letter case are one part ----

TEST_F(RebuildParts, APartNamedInOtherLetterCaseReplacesTheSkeletons) {
    // Differs from the skeleton's word/styles.xml only in letter case.
    Salvaged("word/Styles.xml", kStyles);
    // A lower-case content types part whose overrides name parts in other letter case, including
    // /Word/Header1.xml.
    Salvaged("[content_types].xml",
             std::string(kDeclaration) + "<Types xmlns=\"" + kTypesNs +
                 "\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Override PartName=\"/word/Styles.xml\" ContentType=\"" +
                 kWml + "styles+xml\"/><Override PartName=\"/Word/Header1.xml\" ContentType=\"" +
                 kWml + "header+xml\"/></Types>");
    // Targets in other case and a percent-encoded image path reached through ../word/. The rebuild
    // must rewrite them to the files' names, such as media/image%201.png.
    Salvaged("word/_rels/document.xml.rels",
             Relationships(Relationship("rId1", "styles", "Styles.xml") +
                           Relationship("rId2", "header", "Header1.XML") +
                           Relationship("rId3", "image", "../word/Media/Image%201.png")));
    // A capitalised Word folder, which must merge into the skeleton's word folder rather than
    // appear beside it.
    Salvaged("Word/header1.xml", Part("hdr", "Header"));
    // The file name holds a space that the %20 in the image target stands for.
    Salvaged("word/media/image 1.png", "png bytes");

    EXPECT_TRUE(Rebuild()); // no two names equal ignoring case, every name as its file's
    // The salvaged parts under the skeleton's names, or their own where the
    // skeleton has none.
    EXPECT_EQ(Skeleton("word/styles.xml"), kStyles);
    EXPECT_FALSE(fs::exists(skeleton / "word/Styles.xml"));
    EXPECT_FALSE(fs::exists(skeleton / "[content_types].xml"));
    EXPECT_EQ(Skeleton("word/header1.xml"), Part("hdr", "Header"));
    EXPECT_FALSE(fs::exists(skeleton / "Word"));
    const std::string types = Skeleton("[Content_Types].xml");
    // Content types must name the parts under their files' actual lower-case names.
    EXPECT_NE(types.find("PartName=\"/word/styles.xml\""), std::string::npos) << types;
    EXPECT_NE(types.find("PartName=\"/word/header1.xml\""), std::string::npos) << types;
    const std::string rels = Skeleton("word/_rels/document.xml.rels");
    EXPECT_NE(rels.find("Id=\"rId1\" Type=\"" + kR + "/styles\" Target=\"styles.xml\""),
              std::string::npos)
        << rels;
    EXPECT_NE(rels.find("Target=\"header1.xml\""), std::string::npos) << rels;
    EXPECT_NE(rels.find("Target=\"media/image%201.png\""), std::string::npos) << rels;
}

// A salvaged document in other letter case is no main document: the rebuilt one
// stands, alone.
TEST_F(RebuildParts, ADocumentNamedInOtherLetterCaseStaysBehind) {
    // Not the main document, because the name differs from word/document.xml in case.
    Salvaged("word/Document.xml", Document(P1));
    EXPECT_TRUE(Rebuild());
    EXPECT_FALSE(fs::exists(skeleton / "word/Document.xml"));
    // The rebuilt document from P1 stands as the only main document.
    EXPECT_NE(Skeleton("word/document.xml").find("First paragraph"), std::string::npos);
}

// ---- relationships go with their parts ----

TEST_F(RebuildParts, RelationshipsOfAPartThatDidNotArriveGo) {
    const std::string header = Part("hdr", "header");
    // Half the header's bytes: a cut part that stays out.
    Salvaged("word/header1.xml", header.substr(0, header.size() / 2)); // cut: stays out
    // This part's relationships must go with it, though the image they name arrives.
    Salvaged("word/_rels/header1.xml.rels",
             Relationships(Relationship("rId1", "image", "media/image1.png")));
    Salvaged("word/footer1.xml", Part("ftr", "footer"));
    Salvaged("word/_rels/footer1.xml.rels",
             Relationships(Relationship("rId1", "image", "media/image1.png")));
    Salvaged("word/media/image1.png", "png bytes");
    // Relationships of a part that was never salvaged at all.
    Salvaged("word/_rels/gone.xml.rels", Relationships(""));
    EXPECT_TRUE(Rebuild());
    EXPECT_FALSE(fs::exists(skeleton / "word/header1.xml"));
    EXPECT_FALSE(fs::exists(skeleton / "word/_rels/header1.xml.rels"));
    EXPECT_FALSE(fs::exists(skeleton / "word/_rels/gone.xml.rels"));
    EXPECT_TRUE(fs::exists(skeleton / "word/_rels/footer1.xml.rels"));
    const std::string types = Skeleton("[Content_Types].xml");
    // No content type may name the header that did not arrive.
    EXPECT_EQ(types.find("header1"), std::string::npos) << types;
}

// ---- hostile parts: each ends with its outcome (the time they take is measured in
// the rebuild benchmark) ----

TEST_F(RebuildParts, RepeatedRelationshipIdsKeepTheirFirst) {
    std::string items;
    // 3000 relationships that all use Id rId1. Even i targets styles.xml and odd i targets
    // missing1, missing3 and so on, so the first (i = 0) is the sound one.
    for (int i = 0; i < 3000; ++i)
        items +=
            Relationship("rId1", "styles", i % 2 ? "missing" + std::to_string(i) : "styles.xml");
    Salvaged("word/_rels/document.xml.rels", Relationships(items));
    Salvaged("word/styles.xml", kStyles);

    EXPECT_TRUE(Rebuild());
    const std::string rels = Skeleton("word/_rels/document.xml.rels");
    std::size_t count = 0;
    for (std::size_t at = rels.find("Id=\"rId1\""); at != std::string::npos;
         at = rels.find("Id=\"rId1\"", at + 1))
        ++count;
    // Exactly one rId1 must remain; failure output is cut to 2000 characters.
    EXPECT_EQ(count, 1u) << rels.substr(0, 2000);
}

TEST_F(RebuildParts, ManyNamespaceDeclarationsAndOneThatBindsTheXmlNamespace) {
    std::string declarations;
    // Declares prefixes p0 to p7999; the run below uses p7999, the last one, so its declaration
    // must survive the rebuild.
    for (int i = 0; i < 8000; ++i)
        declarations += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
    // Namespaces in XML lets only the prefix xml bind to this URI; the rebuilt document must drop
    // the bad binding.
    declarations += " xmlns:bad=\"http://www.w3.org/XML/1998/namespace\"";
    writeFile(salvaged / "word/document.xml",
              std::string(kDeclaration) + "<w:document " + kNamespaces + declarations +
                  "><w:body><w:p w:rsidR=\"00A10001\"><w:r p7999:x=\"1\"><w:t>Declared</w:t></w:r>"
                  "</w:p><w:sectPr/></w:body></w:document>");

    EXPECT_TRUE(Rebuild());
    const std::string rebuilt = Skeleton("word/document.xml");
    EXPECT_NE(rebuilt.find("xmlns:p7999=\"urn:p7999\""), std::string::npos);
    EXPECT_EQ(rebuilt.find("xmlns:bad="), std::string::npos);
    // The run's text survives while the bad declaration is dropped.
    EXPECT_NE(rebuilt.find("<w:t>Declared</w:t>"), std::string::npos);
}

// A salvaged entry whose name is too long for an archive entry is left out of the
// package, which is still written whole.
TEST_F(RebuildParts, EntryWithAVeryLongNameIsLeftOut) {
    // 5 + 200 + 1 + 200 + 1 + 200 + 4 = 611 characters, over the 600 that every archive entry must
    // stay under.
    const std::string longName = "word/" + std::string(200, 'a') + "/" + std::string(200, 'b') +
                                 "/" + std::string(200, 'c') + ".xml";
    ASSERT_GT(longName.size(), 600u);
    Salvaged(longName, Part("hdr", "junk"));
    EXPECT_TRUE(Rebuild());
    // Outside the skeleton folder, so the archive does not include itself.
    const fs::path archive = dir.path() / "RepFile.Dotx";
    // ZipFolder is expected to return 1 here, after the long entry has been left out.
    EXPECT_EQ(DocXml::ZipFolder(archive, skeleton), 1);
    const auto entries = ziptest::readEntries(archive);
    ASSERT_TRUE(entries.has_value());
    bool document = false;
    for (const auto& entry : *entries) {
        // Every entry stays under 600 characters, and the main document is among them, so the
        // archive was written whole.
        EXPECT_LT(entry.name.size(), 600u);
        document = document || entry.name == "word/document.xml";
    }
    EXPECT_TRUE(document);
}

TEST_F(RebuildParts, MissingSalvagedDocumentKeepsTheSkeletonsOwn) {
    const std::string original = Skeleton("word/document.xml");
    fs::remove(salvaged / "word/document.xml");
    Salvaged("word/styles.xml", kStyles);
    DocXml doc;
    // Markers set by hand with no document to scan; RebuildPackage is called directly, so nothing
    // runs between setting them and the rebuild.
    doc.m_markers = {{"ParaStart", 0}, {"ParaEnd", 10}};
    EXPECT_TRUE(doc.RebuildPackage(salvaged, skeleton));
    // The markers are cleared even though no salvaged document was rebuilt.
    EXPECT_TRUE(doc.m_markers.empty());
    EXPECT_EQ(Skeleton("word/document.xml"), original);
    EXPECT_EQ(Skeleton("word/styles.xml"), kStyles);
    EXPECT_EQ(rebuildtest::packageProblems(skeleton), std::vector<std::string>());
}

TEST_F(RebuildParts, SkeletonWithoutBodyChangesNothing) {
    // A skeleton document with no w:body, where the rebuilt body cannot go.
    writeFile(skeleton / "word/document.xml", "<w:document></w:document>");
    Salvaged("word/styles.xml", kStyles);
    DocXml doc;
    ASSERT_TRUE(doc.Open(salvaged / "word/document.xml"));
    // The rebuild fails outright: no part moves and the skeleton's document stays as it was.
    EXPECT_FALSE(doc.RebuildPackage(salvaged, skeleton));
    EXPECT_EQ(Skeleton("word/document.xml"), "<w:document></w:document>");
    EXPECT_NE(Skeleton("word/styles.xml"), kStyles);
    // The salvaged styles were neither copied nor moved.
    EXPECT_TRUE(fs::exists(salvaged / "word/styles.xml"));
}

TEST_F(RebuildParts, LinkAtTheTargetIsReplacedNotFollowed) {
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    writeFile(outside / "keep.png", "keep");
    // The skeleton's media folder becomes a link to a folder outside the package.
    fs::create_directory_symlink(outside, skeleton / "word/media");
    Salvaged("word/media/image1.png", "png bytes");

    EXPECT_TRUE(Rebuild());
    // The rebuild replaces the link with a real folder instead of writing through it.
    EXPECT_FALSE(fs::is_symlink(skeleton / "word/media"));
    EXPECT_EQ(Skeleton("word/media/image1.png"), "png bytes");
    // The file in the outside folder is left untouched.
    EXPECT_EQ(readFile(outside / "keep.png"), "keep");
}

TEST_F(RebuildParts, SelfClosingParagraphCopiedThroughTheNextEnd) {
    // Markers as a scan that misses the second paragraph's start would leave them:
    // the copy runs from the self-closing paragraph through the second one.
    const std::string body = "<w:p w:rsidR=\"00E10001\"/><w:p><w:r><w:t>x</w:t></w:r></w:p>";
    const std::string bytes = Document(body);
    writeFile(salvaged / "word/document.xml", bytes);
    DocXml doc;
    ASSERT_TRUE(doc.Open(salvaged / "word/document.xml"));
    // The first "<w:p " is the self-closing paragraph; the second paragraph starts with "<w:p>"
    // and has no space.
    const int start = static_cast<int>(bytes.find("<w:p "));
    // The first closing tag in the document closes the second paragraph.
    const int end = static_cast<int>(bytes.find("</w:p>"));
    // 12 bytes before that end is the "</w:t></w:r>" inside the second paragraph, a ParaEnd that
    // falls short of its paragraph's close.
    doc.m_markers = {{"ParaStart", start}, {"ParaEnd", end - 12}};
    EXPECT_TRUE(doc.RebuildPackage(salvaged, skeleton));
    const std::string rebuilt = Skeleton("word/document.xml");
    // Both paragraphs must arrive whole, the final close written as " </w:p>" after the copied
    // bytes.
    EXPECT_NE(
        rebuilt.find("<w:body>" + body.substr(0, body.size() - 6) + " </w:p><w:sectPr/></w:body>"),
        std::string::npos)
        << rebuilt;
}

// ---- relationships that hold together ----

struct LinksCase {
    const char* name;
    // Damages the salvaged folder after SetUp has written the complete document and its parts.
    std::function<void(const fs::path& salvaged)> damage;
    // Each text must be found in the rebuilt document; each removed text must not be.
    std::vector<std::string> kept;    // in the rebuilt document
    std::vector<std::string> removed; // not in it
};
void PrintTo(const LinksCase& c, std::ostream* os) {
    *os << c.name;
}

// The document's final section properties: page set-up and the header and footer.
const std::string kPageSize = "<w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"portrait\"/>";
// Has its own rsid, 00B10009, so the test can find it; it refers to the header by rIdH and to the
// first-page footer by rIdF.
const std::string kFinalSection = "<w:sectPr w:rsidR=\"00B10009\"><w:headerReference "
                                  "w:type=\"default\" r:id=\"rIdH\"/><w:footerReference "
                                  "w:type=\"first\" r:id=\"rIdF\"/>" +
                                  kPageSize + "<w:cols w:space=\"708\"/></w:sectPr>";

// Kept in every case, including the page size, so the final section survives even when its
// references go.
const std::vector<std::string> kEveryText = {"First paragraph", "Section text", "Linked text",
                                             "Picture here",    "Old picture",  "Noted",
                                             kPageSize};

// Takes list by value and returns it with more appended, leaving the callers' vectors unchanged.
std::vector<std::string> With(std::vector<std::string> list, std::vector<std::string> more) {
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

std::vector<LinksCase> LinksCases() {
    // Returns a damage function that removes the given parts; parts is captured by value, so the
    // returned function outlives the call.
    const auto lose = [](std::vector<std::string> parts) {
        return [parts](const fs::path& salvaged) {
            for (const std::string& part : parts)
                fs::remove(salvaged / part);
        };
    };
    // With nothing damaged, every reference by id and every note marker stays.
    const std::vector<std::string> allReferences = {
        "r:id=\"rIdH\"", "r:id=\"rIdF\"",        "r:id=\"rIdL\"",       "r:embed=\"rIdI\"",
        "r:id=\"rIdI\"", "<w:footnoteReference", "<w:commentReference", "<w:commentRangeStart"};
    // References by number, not by relationship id, so they survive losing the relationships part.
    const std::vector<std::string> byNumber = {"<w:footnoteReference", "<w:commentReference",
                                               "<w:commentRangeStart", "<w:commentRangeEnd"};
    // Without the document's relationships no id means anything: every reference by
    // id goes, the notes and comments are named again under their usual names.
    const std::vector<std::string> byId = {
        "<w:headerReference", "<w:footerReference", "<w:drawing", "<w:pict", "r:id=", "r:embed="};
    // When the header and image are lost, rIdH and both picture forms go, while the footer, link
    // and footnote stay. When notes and comments are lost, all four note markers go.
    return {
        {"AllThere", [](const fs::path&) {}, With(kEveryText, allReferences), {}},
        {"DocumentRelationshipsLost", lose({"word/_rels/document.xml.rels"}),
         With(kEveryText, byNumber), byId},
        {"DocumentRelationshipsCut",
         [](const fs::path& salvaged) {
             // Cutting the relationships part in half counts the same as losing it.
             const fs::path rels = salvaged / "word/_rels/document.xml.rels";
             const std::string bytes = readFile(rels);
             writeFile(rels, bytes.substr(0, bytes.size() / 2));
         },
         With(kEveryText, byNumber), byId},
        {"HeaderAndImageLost",
         lose({"word/header1.xml", "word/media/image1.png"}),
         With(kEveryText, {"r:id=\"rIdF\"", "r:id=\"rIdL\"", "<w:footnoteReference"}),
         {"r:id=\"rIdH\"", "<w:drawing", "<w:pict", "rIdI"}},
        {"NotesAndCommentsLost",
         [](const fs::path& salvaged) {
             fs::remove(salvaged / "word/footnotes.xml");
             // An emptied comments part counts as lost, just like the removed footnotes.
             writeFile(salvaged / "word/comments.xml", "");
         },
         With(kEveryText, {"r:id=\"rIdH\"", "r:embed=\"rIdI\""}), byNumber},
    };
}

class RebuildLinks : public RebuildParts, public ::testing::WithParamInterface<LinksCase> {
protected:
    void SetUp() override {
        // Base SetUp first, so the skeleton and the salvaged word folder exist before these parts
        // are written.
        RebuildParts::SetUp();
        std::string document = Document(P1 + PSection + PLink + PPicture + PVml + PNotes);
        // The first "<w:sectPr/>" is the body's final one, since PSection's w:sectPr has content.
        // Its 11 characters are swapped for kFinalSection.
        document.replace(document.find("<w:sectPr/>"), 11, kFinalSection);
        writeFile(salvaged / "word/document.xml", document);
        Salvaged("word/_rels/document.xml.rels",
                 Relationships(
                     Relationship("rIdS", "styles", "styles.xml") +
                     Relationship("rIdH", "header", "header1.xml") +
                     Relationship("rIdF", "footer", "footer1.xml") +
                     Relationship("rIdI", "image", "media/image1.png") +
                     Relationship("rIdL", "hyperlink", "https://example.org/?a=1&amp;b=2", true) +
                     Relationship("rIdN", "footnotes", "footnotes.xml") +
                     Relationship("rIdC", "comments", "comments.xml")));
        // The header shows the same picture, through its own relationships.
        Salvaged("word/_rels/header1.xml.rels",
                 Relationships(Relationship("rIdI", "image", "media/image1.png")));
        // Every relationship target above is salvaged here, so the undamaged case keeps every
        // reference.
        Salvaged("word/styles.xml", kStyles);
        Salvaged("word/header1.xml",
                 std::string(kDeclaration) + "<w:hdr " + kNamespaces + ">" + PPicture + "</w:hdr>");
        Salvaged("word/footer1.xml", Part("ftr", "Footer"));
        Salvaged("word/media/image1.png", "png bytes");
        Salvaged("word/footnotes.xml", NoteParts("footnotes", "footnote"));
        Salvaged("word/comments.xml", NoteParts("comments", "comment"));
    }
};

TEST_P(RebuildLinks, EveryReferenceOfTheDocumentIsDefined) {
    const LinksCase& c = GetParam();
    // Damage before the rebuild, so the rebuild sees only what survives.
    c.damage(salvaged);
    EXPECT_TRUE(Rebuild()); // checks every relationship and content type
    const std::string document = Skeleton("word/document.xml");
    for (const std::string& text : c.kept)
        EXPECT_NE(document.find(text), std::string::npos) << text;
    for (const std::string& text : c.removed)
        EXPECT_EQ(document.find(text), std::string::npos) << text;
    // The final section properties stay the body's last child, with the references
    // whose parts arrived.
    const std::size_t section = document.rfind("<w:sectPr w:rsidR=\"00B10009\">");
    ASSERT_NE(section, std::string::npos) << document;
    // The final section must come after the last paragraph end.
    EXPECT_GT(section, document.rfind("</w:p>"));
    // The last 33 characters are the sectPr, body and document closing tags (11 + 9 + 13), so
    // nothing trails the final section.
    EXPECT_EQ(document.substr(document.size() - 33), "</w:sectPr></w:body></w:document>");
}

INSTANTIATE_TEST_SUITE_P(Cases, RebuildLinks, ::testing::ValuesIn(LinksCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The package names word/document.xml as its main document, once, whatever the
// salvaged package relationships said.
class MainDocument : public RebuildParts, public ::testing::WithParamInterface<std::string> {};

TEST_P(MainDocument, IsTheRebuiltDocument) {
    // The salvaged package relationships hold only the case's items.
    Salvaged("_rels/.rels", Relationships(GetParam()));
    EXPECT_TRUE(Rebuild());
    const std::string rels = Skeleton("_rels/.rels");
    // Counts non-overlapping regex matches across the rebuilt package relationships.
    const auto count = [&](const std::string& pattern) {
        const std::regex regex(pattern);
        return std::distance(std::sregex_iterator(rels.begin(), rels.end(), regex),
                             std::sregex_iterator());
    };
    EXPECT_EQ(count("/officeDocument\""), 1) << rels;
    // The single main-document relationship targets word/document.xml, with or without a leading
    // slash.
    EXPECT_EQ(count("/officeDocument\" Target=\"/?word/document.xml\""), 1) << rels;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainDocument,
    ::testing::Values(
        // Another main part (it is not in the package): retargeted.
        Relationship("rId1", "officeDocument", "word/document2.xml"),
        // None: one is added.
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>",
        // Two: the one that names word/document.xml stays.
        Relationship("rId1", "officeDocument", "/word/glossary.xml") +
            Relationship("rId2", "officeDocument", "/word/document.xml")));

TEST_F(RebuildParts, ContentTypesNameOnlyPartsThatAreThere) {
    // Names a glossary document that is never salvaged, so its override must go.
    Salvaged("[Content_Types].xml",
             std::string(kDeclaration) + "<Types xmlns=\"" + kTypesNs +
                 "\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Override PartName=\"/word/document.xml\" ContentType=\"" +
                 kWml +
                 "document.main+xml\"/><Override PartName=\"/word/glossary/document.xml\" "
                 "ContentType=\"" +
                 kWml + "document.glossary+xml\"/></Types>");
    // The header gets a per-part override; the jpeg needs an extension default.
    Salvaged("word/_rels/document.xml.rels",
             Relationships(Relationship("rId1", "header", "header1.xml") +
                           Relationship("rId2", "image", "media/image1.jpeg")));
    Salvaged("word/header1.xml", Part("hdr", "Header"));
    Salvaged("word/media/image1.jpeg", "jpeg bytes");
    EXPECT_TRUE(Rebuild());
    const std::string types = Skeleton("[Content_Types].xml");
    // No content-type entry may name the glossary that is not in the package.
    EXPECT_EQ(types.find("glossary"), std::string::npos) << types;
    EXPECT_NE(types.find("document.main+xml"), std::string::npos) << types;
    EXPECT_NE(types.find("<Override PartName=\"/word/header1.xml\" ContentType=\"" + kWml +
                         "header+xml\"/>"),
              std::string::npos)
        << types;
    EXPECT_NE(types.find("<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"),
              std::string::npos)
        << types;
}

} // namespace
