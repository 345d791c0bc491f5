/*
 * Tests DocXml::ZipFolder, which packs the files of a folder into a ZIP archive at the given path,
 * returns 1 when the archive is a whole package and 0 otherwise, and can report the name of a
 * lacking needed part through a string pointer. A fixture writes the fixed files of kFiles and two
 * empty folders into a temporary folder; each test packs it and reads the archive back through the
 * ziptest helpers, comparing entries in walk order with kFiles and checking local and central
 * headers. Parameterised suites cover needed parts that are missing or in a form that cannot be
 * packed, and how the archive's name sets the main part's content type, which ZipFolder also
 * writes back into the folder's [Content_Types].xml.
 */
#include "document/DocXml.h"
#include "tests/common/TempDir.h"
#include "tests/platform/ZipInspect.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The main part's content type for a template; ZipFolder writes this or kDocumentType according to
// the archive's name.
const std::string kTemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
const std::string kDocumentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// A minimal content-types part with one Override, for /word/document.xml, of the given type.
std::string ContentTypes(const std::string& mainType) {
    return "<Types><Override PartName=\"/word/document.xml\" ContentType=\"" + mainType +
           "\"/></Types>";
}

// The folder's files in walk order: names sorted byte-wise within each folder, a
// subfolder's files where the walk meets the subfolder.
const Entries kFiles = {
    {".hidden", "hidden"},
    {"[Content_Types].xml", ContentTypes(kTemplateType)},
    {"_rels/.rels", "<Relationships/>"},
    {"word/_rels/document.xml.rels", "<Relationships/>"},
    {"word/document.xml", "<w:document/>"},
    {"word/media/image.PNG", std::string(5000, 'p')},
    {"word/theme/theme1.xml", "<a:theme/>"},
    {"word/zz.xml", "last"},
};

class ZipFolderTest : public ::testing::Test {
protected:
    // Parent folders are created for each file; the two empty folders, one nested, check that
    // folders give no entries.
    void SetUp() override {
        for (const auto& [name, bytes] : kFiles) {
            fs::create_directories((folder / name).parent_path());
            writeFile(folder / name, bytes);
        }
        fs::create_directories(folder / "word/empty");
        fs::create_directories(folder / "word/emptier/still");
    }

    // A failed read gives an empty list, so a missing or broken archive compares unequal to kFiles
    // instead of stopping the test.
    static Entries Read(const fs::path& archive) {
        Entries entries;
        if (const auto read = ziptest::readEntries(archive))
            for (const auto& e : *read)
                entries.emplace_back(e.name, e.bytes);
        return entries;
    }

    TempDir dir;
    // The folder name holds a space and the archive a mixed-case ".Dotx" ending, so neither may be
    // taken apart or matched by case.
    fs::path folder = dir.path() / "Sample Dotx";
    fs::path archive = dir.path() / "RepFile.Dotx";
};

TEST_F(ZipFolderTest, OneEntryPerFileUnderItsRelativeName) {
    EXPECT_EQ(DocXml::ZipFolder(archive, folder), 1);
    EXPECT_EQ(Read(archive), kFiles); // no entries for folders, empty ones included
    // infoZipTests gives nullopt when it cannot run the check, so only an outright false fails
    // here.
    EXPECT_NE(ziptest::infoZipTests(archive), std::optional<bool>(false));
    const auto layout = ziptest::parseLayout(readFile(archive));
    ASSERT_TRUE(layout.has_value());
    ASSERT_EQ(layout->locals.size(), kFiles.size());
    for (const auto& local : layout->locals)
        EXPECT_EQ(local.flags & 8, 0) << local.name; // sizes in the local header
    // The seventh file of kFiles: the theme subfolder's file comes before "word/zz.xml", as the
    // walk meets it.
    EXPECT_EQ(layout->locals[6].name, "word/theme/theme1.xml");
}

TEST_F(ZipFolderTest, ExistingArchiveIsReplaced) {
    TempDir other;
    writeFile(other.path() / "old.txt", std::string(100000, 'o'));
    // A folder without package parts is still packed, with one entry, though the result is 0.
    ASSERT_EQ(DocXml::ZipFolder(archive, other.path()), 0); // packed, though no package
    ASSERT_EQ(Read(archive).size(), 1u);

    EXPECT_EQ(DocXml::ZipFolder(archive, folder), 1);
    EXPECT_EQ(Read(archive), kFiles);
    // The old 100000-byte entry would keep the file above 50000 bytes, so the archive must have
    // been replaced, not added to.
    EXPECT_LT(fs::file_size(archive), 50000u);
    EXPECT_NE(ziptest::infoZipTests(archive), std::optional<bool>(false));
}

TEST_F(ZipFolderTest, MissingFolderWritesNoArchiveAndFails) {
    EXPECT_EQ(DocXml::ZipFolder(archive, dir.path() / "absent"), 0);
    EXPECT_FALSE(fs::exists(archive));
}

TEST_F(ZipFolderTest, ArchiveThatCannotBeCreatedFails) {
    const fs::path unreachable = dir.path() / "no such folder" / "RepFile.Dotx";
    // The parent folder does not exist, so the archive cannot be opened and nothing is left
    // behind.
    EXPECT_EQ(DocXml::ZipFolder(unreachable, folder), 0);
    EXPECT_FALSE(fs::exists(unreachable));
}

// A file that cannot be packed (a name the writer refuses: not UTF-8, or longer than
// an entry name may be) is left out of the package, which is still whole.
TEST_F(ZipFolderTest, AFileThatCannotBePackedIsLeftOut) {
    // 5 + 200 + 1 + 200 + 1 + 200 + 4 makes the name 611 bytes long.
    const std::string longName = "word/" + std::string(200, 'a') + "/" + std::string(200, 'b') +
                                 "/" + std::string(200, 'c') + ".xml"; // 600 bytes and more
    // Each bad file is added alone and removed after its pass, so every pass compares with the
    // unchanged kFiles.
    for (const fs::path& bad :
         {folder / "bad\xC3(name.xml", folder / "word/bad\xFF.png", folder / longName}) {
        SCOPED_TRACE(bad.string());
        fs::create_directories(bad.parent_path());
        writeFile(bad, "refused");
        EXPECT_EQ(DocXml::ZipFolder(archive, folder), 1);
        EXPECT_EQ(Read(archive), kFiles);
        EXPECT_NE(ziptest::infoZipTests(archive), std::optional<bool>(false));
        fs::remove(bad);
    }
}

// A name that is not ASCII carries the UTF-8 name flag (bit 11) in its local header
// and central record; ASCII names do not. ZIP tools then show the name as it is.
TEST_F(ZipFolderTest, NonAsciiNamesCarryTheUtf8Flag) {
    const std::string name = "word/m\xC3\xA9"
                             "dia/\xE5\x9B\xBE.png"; // "word/média/図.png"
    fs::create_directories((folder / name).parent_path());
    writeFile(folder / name, "picture");
    ASSERT_EQ(DocXml::ZipFolder(archive, folder), 1);
    const auto layout = ziptest::parseLayout(readFile(archive));
    ASSERT_TRUE(layout.has_value());
    bool found = false;
    for (const auto& local : layout->locals) {
        // The flag is expected exactly when a name holds a byte of 0x80 or above; every other
        // entry is ASCII and must have it clear.
        const bool ascii = std::all_of(local.name.begin(), local.name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        EXPECT_EQ((local.flags >> 11) & 1, ascii ? 0 : 1) << local.name;
        found = found || local.name == name;
    }
    EXPECT_TRUE(found);
    for (const auto& record : layout->centrals) {
        const bool ascii = std::all_of(record.name.begin(), record.name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        EXPECT_EQ((record.flags >> 11) & 1, ascii ? 0 : 1) << record.name;
    }
    // Info-ZIP's listing reads the name back as UTF-8.
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        const fs::path listing = dir.path() / "listing.txt";
        const std::string command = "LC_ALL=C.UTF-8 unzip -Z -1 '" + archive.string() + "' > '" +
                                    listing.string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_NE(readFile(listing).find(name), std::string::npos) << readFile(listing);
    }
}

// An empty folder is packed into an empty archive, which is no package.
TEST_F(ZipFolderTest, EmptyFolderGivesAnEmptyArchive) {
    const fs::path empty = dir.path() / "empty";
    fs::create_directories(empty);
    std::string lacking;
    // All four needed parts are absent here, and lacking names "[Content_Types].xml".
    EXPECT_EQ(DocXml::ZipFolder(archive, empty, &lacking), 0);
    EXPECT_EQ(lacking, "[Content_Types].xml");
    ASSERT_TRUE(fs::exists(archive));
    const auto layout = ziptest::parseLayout(readFile(archive));
    ASSERT_TRUE(layout.has_value());
    // The archive is still written, with zero entries.
    EXPECT_EQ(layout->entries, 0);
}

// A link to a file outside the folder, a link to a folder that leads back into the folder, and a
// named pipe: none may appear in the archive, and the result is still 1.
TEST_F(ZipFolderTest, LinksAndSpecialFilesArePassedOver) {
    writeFile(dir.path() / "secret.txt", "secret");
    fs::create_symlink(dir.path() / "secret.txt", folder / "word/link.txt");
    fs::create_directory_symlink(folder, folder / "word/loop");   // would never end
    ASSERT_EQ(::mkfifo((folder / "word/pipe").c_str(), 0600), 0); // would block a read
    EXPECT_EQ(DocXml::ZipFolder(archive, folder), 1);
    EXPECT_EQ(Read(archive), kFiles);
}

// A part that a package needs, missing or in a form that cannot be packed as a
// file: the rest is packed, but the package is not whole, and the part is named.
struct NeededCase {
    const char* name;
    std::string part;
    enum class Form { Missing, Link, Folder, Unreadable } form;
};
void PrintTo(const NeededCase& c, std::ostream* os) {
    *os << c.name;
}

class ZipFolderNeeded : public ZipFolderTest, public ::testing::WithParamInterface<NeededCase> {};

TEST_P(ZipFolderNeeded, FailsNamingThePart) {
    const NeededCase& c = GetParam();
    const fs::path part = folder / c.part;
    // The bytes are read before removal so the Link and Unreadable forms can hold the part's own
    // content.
    const std::string bytes = readFile(part);
    fs::remove(part);
    switch (c.form) {
    case NeededCase::Form::Missing:
        break;
    case NeededCase::Form::Link:
        writeFile(dir.path() / "elsewhere.xml", bytes);
        fs::create_symlink(dir.path() / "elsewhere.xml", part);
        break;
    case NeededCase::Form::Folder:
        fs::create_directories(part);
        writeFile(part / "a.xml", "<a/>");
        break;
    case NeededCase::Form::Unreadable:
        writeFile(part, bytes);
        ::chmod(part.c_str(), 0);
        // After chmod to 0 a process that can still read the file cannot show this case, so the
        // test is skipped.
        if (::access(part.c_str(), R_OK) == 0) // root reads anything
            GTEST_SKIP() << "a file that cannot be read cannot be made here";
        break;
    }
    std::string lacking;
    // Packing goes on for the other files, but the result is 0, lacking names the part, and the
    // part has no entry.
    EXPECT_EQ(DocXml::ZipFolder(archive, folder, &lacking), 0);
    EXPECT_EQ(lacking, c.part);
    for (const auto& [name, content] : Read(archive))
        EXPECT_NE(name, c.part);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipFolderNeeded,
    ::testing::Values(
        NeededCase{"ContentTypesMissing", "[Content_Types].xml", NeededCase::Form::Missing},
        NeededCase{"PackageRelationshipsMissing", "_rels/.rels", NeededCase::Form::Missing},
        NeededCase{"DocumentMissing", "word/document.xml", NeededCase::Form::Missing},
        NeededCase{"DocumentRelationshipsMissing", "word/_rels/document.xml.rels",
                   NeededCase::Form::Missing},
        NeededCase{"DocumentIsALink", "word/document.xml", NeededCase::Form::Link},
        NeededCase{"ContentTypesIsALink", "[Content_Types].xml", NeededCase::Form::Link},
        NeededCase{"PackageRelationshipsIsAFolder", "_rels/.rels", NeededCase::Form::Folder},
        NeededCase{"DocumentRelationshipsIsAFolder", "word/_rels/document.xml.rels",
                   NeededCase::Form::Folder},
        NeededCase{"DocumentUnreadable", "word/document.xml", NeededCase::Form::Unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

// The package's name decides its main part's type: a ".docx" declares a document,
// any other name a template, whatever the folder's content types said.
struct MainTypeCase {
    const char* name;
    std::string packageName;
    std::string typeBefore;
    std::string typeAfter;
};
void PrintTo(const MainTypeCase& c, std::ostream* os) {
    *os << c.name;
}

class ZipFolderMainType : public ZipFolderTest,
                          public ::testing::WithParamInterface<MainTypeCase> {};

TEST_P(ZipFolderMainType, FollowsThePackagesName) {
    const MainTypeCase& c = GetParam();
    // The folder's content types are set to typeBefore; typeAfter is what the packed
    // [Content_Types].xml must hold.
    writeFile(folder / "[Content_Types].xml", ContentTypes(c.typeBefore));
    const fs::path package = dir.path() / c.packageName;
    EXPECT_EQ(DocXml::ZipFolder(package, folder), 1);
    std::string types;
    for (const auto& [name, content] : Read(package))
        if (name == "[Content_Types].xml")
            types = content;
    EXPECT_EQ(types, ContentTypes(c.typeAfter));
}

// The ".docx" ending is matched without regard to case, and "Report.docx.bak" ends otherwise, so
// it is packed as a template.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipFolderMainType,
    ::testing::Values(MainTypeCase{"DocxFromTemplate", "Report.docx", kTemplateType, kDocumentType},
                      MainTypeCase{"DocxInCapitals", "REPORT.DOCX", kTemplateType, kDocumentType},
                      MainTypeCase{"DocxStays", "Report.docx", kDocumentType, kDocumentType},
                      MainTypeCase{"DotxFromDocument", "Report.dotx", kDocumentType, kTemplateType},
                      MainTypeCase{"DotxStays", "RepFile.Dotx", kTemplateType, kTemplateType},
                      MainTypeCase{"OtherNameIsATemplate", "Report.docx.bak", kDocumentType,
                                   kTemplateType}),
    [](const auto& info) { return std::string(info.param.name); });

// The Override for "/WORD/document.xml" with type "x/y" is dropped and one Override with the
// lower-case part name and the document type is added after the Default.
TEST_F(ZipFolderTest, MainTypeIsDeclaredOnceWhereTheContentTypesHadNone) {
    writeFile(folder / "[Content_Types].xml",
              "<Types><Override PartName=\"/WORD/document.xml\" ContentType=\"x/y\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    EXPECT_EQ(DocXml::ZipFolder(dir.path() / "Report.docx", folder), 1);
    // The folder's own content-types file is read here, so ZipFolder rewrites it in place as well
    // as packing it.
    EXPECT_EQ(readFile(folder / "[Content_Types].xml"),
              "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/word/document.xml\" ContentType=\"" +
                  kDocumentType + "\"/></Types>");
}

} // namespace
