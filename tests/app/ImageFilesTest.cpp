/*
 * Tests the picture walk: FindImageFiles appends every matching file under a folder to
 * m_arrImageFiles, and CopyImageFiles copies the same matches flat into an images folder. A
 * parameterised suite fixes which file names count as pictures. A fixture then builds an unpacked
 * package tree with nested media, a folder named like an image and links leading out of the tree.
 * The remaining tests cover walk order, clashing names, links in the destination and missing or
 * empty folders. Each test works in its own TempDir, so no case sees another's files.
 */
#include "app/App.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testutil::readFile;
using testutil::writeFile;

namespace {

// One file name and whether the picture filter should accept it.
struct NameCase {
    const char* fileName;
    bool isImage;
};

// Lets gtest print the file name in failure messages instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.fileName << '"';
}

class ImageNameTest : public ::testing::TestWithParam<NameCase> {};

// One file in a folder: found by FindImageFiles and copied by CopyImageFiles
// exactly when its extension is one of the seven.
TEST_P(ImageNameTest, RecognisedByTheTextAfterTheLastDot) {
    // The file sits alone in "in", so the list can hold at most that one path, and "Images" is the
    // destination for the copy.
    testutil::TempDir dir;
    fs::create_directory(dir.path() / "in");
    fs::create_directory(dir.path() / "Images");
    writeFile(dir.path() / "in" / GetParam().fileName, "bytes");

    CQuorvelToolsMSWordRepProjApp app;
    // FindImageFiles returns true even when nothing matches, so only m_arrImageFiles shows whether
    // the name was accepted.
    EXPECT_TRUE(app.FindImageFiles(dir.folder() + "in/"));
    // A listed path is the folder string exactly as passed, trailing slash included, followed by
    // the file name.
    const std::vector<std::string> expected =
        GetParam().isImage ? std::vector<std::string>{dir.folder() + "in/" + GetParam().fileName}
                           : std::vector<std::string>{};
    EXPECT_EQ(app.m_arrImageFiles, expected);

    app.m_strImagesFolder = dir.folder() + "Images";
    // The source is passed here without a trailing slash, unlike the FindImageFiles call above.
    EXPECT_TRUE(app.CopyImageFiles(dir.folder() + "in", app.m_strImagesFolder));
    EXPECT_EQ(fs::exists(dir.path() / "Images" / GetParam().fileName), GetParam().isImage);
}

// Seven extensions are accepted in any letter case. The rejected names show that only the text
// after the last dot counts and must match exactly: "c.png.bak" ends in bak, "e.jpg." ends in
// nothing, "png" has no dot, and "f.jpgx" and "g.pn" are near misses.
INSTANTIATE_TEST_SUITE_P(Names, ImageNameTest,
                         ::testing::Values(NameCase{"image1.JPG", true}, NameCase{"x.Png", true},
                                           NameCase{"y.jpeg", true}, NameCase{"a.bmp", true},
                                           NameCase{"b.GIF", true}, NameCase{"c.emf", true},
                                           NameCase{"d.wMf", true}, NameCase{"a.tif", false},
                                           NameCase{"b.svg", false}, NameCase{"noextension", false},
                                           NameCase{"c.png.bak", false}, NameCase{"png", false},
                                           NameCase{"e.jpg.", false}, NameCase{"f.jpgx", false},
                                           NameCase{"g.pn", false}),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in parameter
                             // names, so every other character becomes '_'; for example
                             // "image1.JPG" becomes "image1_JPG".
                             std::string name;
                             for (const char c : std::string(info.param.fileName))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A package-like tree: images at several depths, a folder whose name looks like
// an image, links that must not be followed.
class ImageTreeTest : public ::testing::Test {
protected:
    ImageTreeTest() {
        const fs::path in = m_dir.path() / "In.dotx";
        fs::create_directories(in / "word" / "media" / "deep");
        // A folder whose name ends in .png must not be listed; only files are matched.
        fs::create_directories(in / "media.png");
        fs::create_directories(in / "customXml");
        fs::create_directories(m_dir.path() / "elsewhere");
        writeFile(in / "[Content_Types].xml", "t");
        writeFile(in / "word" / "document.xml", "d");
        writeFile(in / "word" / "media" / "image1.png", "first");
        writeFile(in / "word" / "media" / "image2.JPEG", "2");
        writeFile(in / "word" / "media" / "deep" / "image1.png", "second");
        writeFile(in / "word" / "media" / "deep" / "z.emf", "z");
        writeFile(in / "media.png" / "noext", "n");
        // The same name as the two files under word/media, so that copying them flat has to
        // resolve a clash.
        writeFile(in / "customXml" / "image1.png", "zeroth");
        writeFile(m_dir.path() / "elsewhere" / "secret.png", "s");
        // Both links lead to secret.png outside the tree; the expected list holds neither, so the
        // walk follows no links.
        fs::create_directory_symlink(m_dir.path() / "elsewhere", in / "word" / "linked");
        fs::create_symlink(m_dir.path() / "elsewhere" / "secret.png", in / "word" / "link.png");
    }
    // Returns the path without a trailing slash; callers add "/" where the walk expects one.
    std::string in() const { return m_dir.folder() + "In.dotx"; }

    testutil::TempDir m_dir;
    CQuorvelToolsMSWordRepProjApp m_app;
};

TEST_F(ImageTreeTest, FindsEveryImageDepthFirstInNameOrderAndAppends) {
    // The entry placed in the list first stays at its head, which shows the walk appends and does
    // not clear.
    m_app.m_arrImageFiles = {"kept"};
    EXPECT_TRUE(m_app.FindImageFiles(in() + "/"));
    // customXml sorts before word, and deep sorts before image1.png, so deep's files come before
    // media's own. The xml files and the noext file inside media.png are not matched.
    const std::vector<std::string> expected = {
        "kept",
        in() + "/customXml/image1.png",
        in() + "/word/media/deep/image1.png",
        in() + "/word/media/deep/z.emf",
        in() + "/word/media/image1.png",
        in() + "/word/media/image2.JPEG",
    };
    EXPECT_EQ(m_app.m_arrImageFiles, expected);
}

// Sorted so that the comparison does not depend on the order the directory lists its entries.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Flat copies in the walk's order; a name that is taken, by an earlier
// picture or by a file that was there, gets the next free number, so every
// picture is kept and nothing that was there is overwritten.
TEST_F(ImageTreeTest, CopiesFlatAndATakenNameGetsItsOwnNumber) {
    const fs::path images = m_dir.path() / "out" / "Images";
    fs::create_directories(images);
    // These two files already exist, so image1.png and image1 (3).png are taken before any copy
    // runs.
    writeFile(images / "image1.png", "old copy");
    writeFile(images / "image1 (3).png", "old third");
    m_app.m_strImagesFolder = images.string();

    // Starting at 99 shows the count is set rather than added to: adding would give 104, not 5.
    std::size_t copied = 99;
    EXPECT_TRUE(m_app.CopyImageFiles(in(), m_app.m_strImagesFolder, &copied));

    // The first image1.png finds its name taken and gets (2). The second finds (2) taken by the
    // copy and (3) taken by the old file, so it gets (4). The third gets (5). The number goes
    // before the extension, after a space.
    EXPECT_EQ(copied, 5u);
    EXPECT_EQ(namesIn(images),
              (std::vector<std::string>{"image1 (2).png", "image1 (3).png", "image1 (4).png",
                                        "image1 (5).png", "image1.png", "image2.JPEG", "z.emf"}));
    EXPECT_EQ(readFile(images / "image1.png"), "old copy");
    EXPECT_EQ(readFile(images / "image1 (3).png"), "old third");
    EXPECT_EQ(readFile(images / "image1 (2).png"), "zeroth"); // customXml comes first
    EXPECT_EQ(readFile(images / "image1 (4).png"), "second"); // word/media/deep
    EXPECT_EQ(readFile(images / "image1 (5).png"), "first");  // word/media
}

// Links planted in the images folder are never written through: the
// picture takes the next name and the link's target keeps its bytes. An
// images folder that is itself a link takes nothing.
TEST_F(ImageTreeTest, NeverWritesThroughALink) {
    const fs::path images = m_dir.path() / "out" / "Images";
    const fs::path target = m_dir.path() / "target";
    fs::create_directories(images);
    fs::create_directories(target);
    writeFile(target / "victim", "keep me");
    // A link that already holds the target name counts as taken, so the copy is named image2
    // (2).JPEG and the victim file is not written.
    fs::create_symlink(target / "victim", images / "image2.JPEG");
    // A dangling link also counts as taken, so nothing is created at its target.
    fs::create_symlink(target / "nothing-yet", images / "z.emf"); // dangling
    m_app.m_strImagesFolder = images.string();
    std::size_t copied = 0;
    EXPECT_TRUE(m_app.CopyImageFiles(in(), m_app.m_strImagesFolder, &copied));
    EXPECT_EQ(copied, 5u);
    EXPECT_EQ(readFile(target / "victim"), "keep me");
    EXPECT_FALSE(fs::exists(target / "nothing-yet"));
    EXPECT_EQ(readFile(images / "image2 (2).JPEG"), "2");
    EXPECT_EQ(readFile(images / "z (2).emf"), "z");

    const fs::path linkedImages = m_dir.path() / "out2" / "Images";
    fs::create_directories(linkedImages.parent_path());
    // Here the images folder is itself a link: the call still returns true, but copies nothing and
    // reports a count of 0.
    fs::create_directory_symlink(target, linkedImages);
    m_app.m_strImagesFolder = linkedImages.string();
    EXPECT_TRUE(m_app.CopyImageFiles(in(), m_app.m_strImagesFolder, &copied));
    EXPECT_EQ(copied, 0u);
    EXPECT_EQ(namesIn(target), std::vector<std::string>{"victim"});
}

// A missing source folder makes FindImageFiles return true and leave the list unchanged. A missing
// destination makes CopyImageFiles return true without creating that folder.
TEST(ImageWalks, MissingFoldersFindAndCopyNothing) {
    testutil::TempDir dir;
    writeFile(dir.path() / "a.png", "a");
    CQuorvelToolsMSWordRepProjApp app;
    app.m_arrImageFiles = {"kept"};
    EXPECT_TRUE(app.FindImageFiles(dir.folder() + "missing/"));
    EXPECT_EQ(app.m_arrImageFiles, std::vector<std::string>{"kept"});

    app.m_strImagesFolder = dir.folder() + "no-such-folder";
    EXPECT_TRUE(app.CopyImageFiles(dir.folder(), app.m_strImagesFolder));
    EXPECT_FALSE(fs::exists(dir.path() / "no-such-folder"));

    // No images folder set: nothing is copied (and nothing lands in "/").
    const std::string unusual = "qdr-no-images-folder-set.png";
    writeFile(dir.path() / unusual, "u");
    app.m_strImagesFolder.clear();
    // An empty destination string is passed as well as set.
    EXPECT_TRUE(app.CopyImageFiles(dir.folder(), ""));
    EXPECT_FALSE(fs::exists("/" + unusual));
    // Clears the stray file from "/" in case it was written; the error code absorbs the expected
    // failure.
    std::error_code ec;
    fs::remove("/" + unusual, ec);
}

} // namespace
