// Whether a (rebuilt, possibly broken) main document holds any text: a w:t
// element with content, found by its byte patterns.
#include "pages/DocumentText.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

namespace {

// One case: a fragment of a main document and whether HoldsText should find a text element with
// content in it.
struct TextCase {
    const char* name;
    const char* xml;
    bool holdsText;
};
// Lets gtest show a failing case by its name instead of its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class HoldsTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(HoldsTextTest, FindsATextElementWithContent) {
    EXPECT_EQ(HoldsText(GetParam().xml), GetParam().holdsText);
}

// The cases cover text cut off before its end tag (still text), empty and self-closed text
// elements, names that only begin like w:t such as w:tbl and w:tab, tags broken off before their
// end, and text that comes after empty ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, HoldsTextTest,
    ::testing::Values(
        TextCase{"Text", "<w:body><w:p><w:r><w:t>a</w:t></w:r></w:p></w:body>", true},
        TextCase{"TextWithAttributes", "<w:t xml:space=\"preserve\"> </w:t>", true},
        TextCase{"TextCutBeforeItsEndTag", "<w:p><w:r><w:t>Hello", true},
        TextCase{"EmptyElement", "<w:p><w:r><w:t></w:t></w:r></w:p>", false},
        TextCase{"SelfClosed", "<w:t/><w:t xml:space=\"preserve\"/>", false},
        TextCase{
            "OtherNamesThatStartSo",
            "<w:tbl><w:tblPr/><w:tr><w:tc><w:p><w:r><w:tab/></w:r></w:p></w:tc></w:tr></w:tbl>",
            false},
        TextCase{"TagCutShort", "<w:p><w:r><w:t", false},
        TextCase{"StartTagCutShort", "<w:p><w:r><w:t xml:space=", false},
        TextCase{"NoBody", "", false},
        TextCase{"TextAfterEmptyOnes", "<w:t></w:t><w:tab/><w:t>x</w:t>", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read, here missing.xml, which is never written, counts as holding text;
// the readable file whose paragraph has no w:t element gives false.
TEST(DocumentHoldsText, ReadsTheFileAndClaimsNothingOfOneItCannotRead) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "empty.xml", "<w:document><w:body><w:p/></w:body>");
    testutil::writeFile(dir.path() / "text.xml", "<w:document><w:body><w:p><w:r><w:t>x</w:t>");
    EXPECT_FALSE(DocumentHoldsText((dir.path() / "empty.xml").string()));
    EXPECT_TRUE(DocumentHoldsText((dir.path() / "text.xml").string()));
    EXPECT_TRUE(DocumentHoldsText((dir.path() / "missing.xml").string()));
}

} // namespace
