// The byte-level pieces of the rebuild: the well-formedness check, the resolution
// of relationship targets and the removal of references to undefined relationships.

#include "package/XmlCheck.h"
#include "package/ByteSearch.h"
#include "package/PackageRels.h"
#include "package/RebuildRefs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// One well-formedness sample: name becomes the generated test name and the printed label, bytes is
// passed to the check as it stands and may hold zero bytes, and wellFormed is the verdict expected
// for it.
struct XmlCase {
    const char* name;
    std::string bytes;
    bool wellFormed;
};
// Googletest finds this overload by argument-dependent lookup when it prints a failing parameter,
// so only the name is printed and raw zero or control bytes in the sample stay out of the message.
void PrintTo(const XmlCase& c, std::ostream* os) {
    *os << c.name;
}

// An XML declaration naming UTF-8, put in front of some samples so that they are also checked with
// a declaration present.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class WellFormedXml : public ::testing::TestWithParam<XmlCase> {};

// The "ExternalEntity" sample must give false, so a declared SYSTEM entity makes the check fail
// instead of loading the named file.
TEST_P(WellFormedXml, AsLibxml2SaysWithoutReachingOutside) {
    EXPECT_EQ(docxml::IsWellFormedXml(GetParam().bytes), GetParam().wellFormed);
}

// "Utf16" is built with an explicit length of 10 because its bytes (FF FE, then each ASCII
// character followed by a zero byte) would be cut at the first zero as a C string; "ZeroByte" has
// length 8 for the same reason. "UndeclaredPrefix" expecting false shows that the check includes
// namespace rules, not only XML syntax. The last lambda turns each name into the test name, so
// names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, WellFormedXml,
    ::testing::Values(
        XmlCase{"Sound", kDecl + "<a xmlns:p=\"urn:p\"><p:b c=\"&amp;&#x263A;\"/>text</a>", true},
        XmlCase{"Utf16", std::string("\xFF\xFE<\0a\0/\0>\0", 10), true},
        XmlCase{"Empty", "", false}, XmlCase{"Cut", kDecl + "<a><b>", false},
        XmlCase{"Mismatched", "<a><b></a></b>", false},
        XmlCase{"NotUtf8", kDecl + "<a>caf\xC3(</a>", false},
        XmlCase{"ControlCharacter", "<a>\x01</a>", false},
        XmlCase{"ZeroByte", std::string("<a>\0</a>", 8), false},
        XmlCase{"UndeclaredPrefix", "<a><p:b/></a>", false},
        XmlCase{"UndeclaredAttributePrefix", "<a p:c=\"1\"/>", false},
        XmlCase{"DuplicateAttribute", "<a b=\"1\" b=\"2\"/>", false},
        XmlCase{"UndefinedEntity", "<a>&nbsp;</a>", false}, XmlCase{"TwoRoots", "<a/><b/>", false},
        XmlCase{"ExternalEntity",
                "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", false},
        XmlCase{"DocumentTypeAlone", "<!DOCTYPE a><a/>", false}),
    [](const auto& info) { return std::string(info.param.name); });

// e0 holds 30 bytes and each of e1 to e11 holds ten references to the one before, so &e11; would
// expand to 30 × 10^11 bytes; the check must say false, and the five-second bound shows it does so
// without performing that expansion.
TEST(WellFormedXmlLimits, AnEntityBombEndsAtOnce) {
    std::string bomb = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
    for (int i = 1; i < 12; ++i) {
        const std::string previous = "&e" + std::to_string(i - 1) + ";";
        std::string value;
        for (int k = 0; k < 10; ++k)
            value += previous;
        bomb += "<!ENTITY e" + std::to_string(i) + " \"" + value + "\">";
    }
    bomb += "]><a>&e11;</a>";
    // steady_clock is monotonic, so a change of the wall clock during the call cannot distort the
    // measured time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(docxml::IsWellFormedXml(bomb));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The 100000 levels of a are all closed correctly, so depth is the only reason left to refuse;
// false means the check caps nesting instead of descending through all of it.
TEST(WellFormedXmlLimits, DeepNestingIsRefusedNotFollowed) {
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    EXPECT_FALSE(docxml::IsWellFormedXml(deep));
}

// libxml2's own messages (an encoding converter's, say) stay inside the check.
TEST(WellFormedXmlLimits, WritesNothingToStandardError) {
    // CaptureStderr redirects the process's standard error until GetCapturedStderr, so a message
    // from any of the three calls fails the empty-string comparison; the two Japanese encodings
    // with invalid bytes go through an encoding converter, the third is a plain UTF-8 error.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(docxml::IsWellFormedXml(
        "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><a>\x80\xFF\xFE</a>"));
    EXPECT_FALSE(
        docxml::IsWellFormedXml("<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a>\x8E\xFF</a>"));
    EXPECT_FALSE(docxml::IsWellFormedXml("<a>caf\xC3(</a>"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A warning does not end the check: what follows it is checked as well.
TEST(WellFormedXmlLimits, AWarningIsNoVerdict) {
    // "preserv3" is not a defined xml:space value; the first call shows that alone still gives
    // true, and the next two put a real error after it (an unclosed b, a control byte) that must
    // still give false.
    EXPECT_TRUE(docxml::IsWellFormedXml("<a xml:space=\"preserv3\"><b/></a>"));
    EXPECT_FALSE(docxml::IsWellFormedXml("<a xml:space=\"preserv3\"><b></a>"));
    EXPECT_FALSE(docxml::IsWellFormedXml("<a xml:space=\"preserv3\"><b>\x01</b></a>"));
}

// FirstSyntaxError returns nullopt for sound syntax and otherwise a byte offset near the first
// error.
TEST(FirstSyntaxError, LiesAtOrJustAfterTheFirstWrongByte) {
    EXPECT_EQ(docxml::FirstSyntaxError("<a><b/></a>"), std::nullopt);
    // Unlike IsWellFormedXml, this gives no error for an undeclared prefix, so it judges syntax
    // only.
    EXPECT_EQ(docxml::FirstSyntaxError("<a><p:b/></a>"), std::nullopt); // namespaces aside
    const std::string cut = "<a><b>text</b><c>te";
    // For cut input the offset is the input's length: "<a><b>text</b><c>te" gives 19.
    EXPECT_EQ(docxml::FirstSyntaxError(cut), cut.size());
    const std::string control = "<a><b>text</b><c>t\x01xt</c></a>";
    const auto at = docxml::FirstSyntaxError(control);
    ASSERT_TRUE(at.has_value());
    // Here the control byte is at 18 and "</c>" starts at 21, so any offset from 18 to 21 is
    // accepted, leaving the parser room to report a little after the bad byte.
    EXPECT_GE(*at, control.find('\x01'));
    EXPECT_LE(*at, control.find("</c>"));
}

// The ending is compared without regard to case (".RELS", ".XML"), and a name that is the whole
// ending counts (".rels"), but "word/xml" has no dot before "xml" and is not an XML part.
TEST(XmlPartName, ByTheEndOfTheFileName) {
    EXPECT_TRUE(docxml::IsXmlPartName("_rels/.rels"));
    EXPECT_TRUE(docxml::IsXmlPartName("word/_rels/document.xml.RELS"));
    EXPECT_TRUE(docxml::IsXmlPartName("word/Styles.XML"));
    EXPECT_FALSE(docxml::IsXmlPartName("word/media/image1.png"));
    EXPECT_FALSE(docxml::IsXmlPartName("word/xml"));
}

// Each needle is put at every offset from 0 to 37 of a 37-byte filler of 'x', so matches at the
// very start and the very end are checked as well as in between.
TEST(HoldsBytes, FindsANeedleWhereverItLies) {
    const std::string filler(37, 'x');
    for (std::string_view needle : {"r:", "w:dataBinding", "noteReference", "Q"}) {
        SCOPED_TRACE(std::string(needle));
        for (std::size_t at = 0; at <= filler.size(); ++at) {
            const std::string bytes =
                filler.substr(0, at) + std::string(needle) + filler.substr(at);
            EXPECT_TRUE(docxml::HoldsBytes(bytes, needle)) << at;
            // The needle cut by one byte at either end is not found.
            EXPECT_FALSE(docxml::HoldsBytes(
                filler.substr(0, at) + std::string(needle.substr(1)) + filler.substr(at), needle))
                << at;
            // Cutting the input one byte before the needle's end leaves all but its last byte
            // present, which must not count as found.
            EXPECT_FALSE(docxml::HoldsBytes(bytes.substr(0, at + needle.size() - 1), needle)) << at;
        }
    }
    // An empty input and an input shorter than the needle both give false.
    EXPECT_FALSE(docxml::HoldsBytes("", "r:"));
    EXPECT_FALSE(docxml::HoldsBytes("r", "r:"));
}

// source is the folder of the part that holds the relationship ("" for the package root), target
// the relationship's target as written, and path the expected package path, or nullopt when none
// can be given.
struct TargetCase {
    const char* source;
    const char* target;
    std::optional<std::string> path;
};

class ResolveTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ResolveTarget, GivesThePathInThePackage) {
    EXPECT_EQ(docxml::ResolveTarget(GetParam().source, GetParam().target), GetParam().path)
        << GetParam().source << " + " << GetParam().target;
}

// A leading "/" starts from the package root whatever the source; ".." steps up one folder, so
// "../../outside.xml" from "word" climbs above the root and gives nullopt; "." is dropped, a "#"
// fragment is cut off, a backslash acts as "/", and an empty target gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTarget,
    ::testing::Values(TargetCase{"word", "media/image1.png", "word/media/image1.png"},
                      TargetCase{"word", "/word/media/image1.png", "word/media/image1.png"},
                      TargetCase{"word", "../customXml/item1.xml", "customXml/item1.xml"},
                      TargetCase{"", "./word/document.xml", "word/document.xml"},
                      TargetCase{"word", "footnotes.xml#part", "word/footnotes.xml"},
                      TargetCase{"word", "media\\image1.png", "word/media/image1.png"},
                      TargetCase{"word", "../../outside.xml", std::nullopt},
                      TargetCase{"", "", std::nullopt}));

// "%20" becomes a space and "%2B" a plus; an escape cut short at the end ("%2") or with non-hex
// digits ("%zz") is kept as written, and so is "%00", so decoding yields no zero byte.
TEST(PercentDecoded, ReadsEscapesAndKeepsTheRest) {
    EXPECT_EQ(docxml::PercentDecoded("media/my%20image%2B.png"), "media/my image+.png");
    EXPECT_EQ(docxml::PercentDecoded("a%2"), "a%2");
    EXPECT_EQ(docxml::PercentDecoded("a%zz%00"), "a%zz%00");
}

// copy is a fragment of part XML as it stands, expected what RemoveUndefinedReferences must leave
// of it.
struct ReferenceCase {
    const char* name;
    std::string copy;
    std::string expected;
};
void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class UndefinedReferences : public ::testing::TestWithParam<ReferenceCase> {};

// "r" is the relationships prefix and "o" the office prefix; ids are compared after entities are
// read, so "rId&amp;2" in the XML matches the defined id "rId&2". Each result is wrapped in a w:p
// declaring every prefix used and must be well-formed, so no removal may leave tags unbalanced.
TEST_P(UndefinedReferences, AreTakenOut) {
    docxml::ReferencePrefixes prefixes;
    prefixes.relationships = {"r"};
    prefixes.office = {"o"};
    docxml::DefinedRelationships defined;
    defined.ids = {"rId1", "rId&2"};
    defined.types = {"footnotes"};
    const std::string result =
        docxml::RemoveUndefinedReferences(GetParam().copy, defined, prefixes);
    EXPECT_EQ(result, GetParam().expected);
    EXPECT_TRUE(docxml::IsWellFormedXml(
        "<w:p xmlns:w=\"urn:w\" xmlns:r=\"urn:r\" xmlns:o=\"urn:o\" xmlns:v=\"urn:v\" "
        "xmlns:a=\"urn:a\">" +
        result + "</w:p>"))
        << result;
}

// A hyperlink loses only its r:id and keeps its text; a header reference goes whole; a drawing
// with an undefined picture goes whole with its hyperlink, but one whose picture is defined only
// loses the hyperlink's r:id; an empty r:id stays. A data binding stays only when every prefix in
// its xpath is declared in prefixMappings. Comment marks go while the footnote reference stays,
// because only "footnotes" is a defined type.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndefinedReferences,
    ::testing::Values(
        ReferenceCase{
            "DefinedStay",
            "<w:hyperlink r:id=\"rId1\"><w:r/></w:hyperlink><a:blip r:embed='rId&amp;2'/>",
            "<w:hyperlink r:id=\"rId1\"><w:r/></w:hyperlink><a:blip r:embed='rId&amp;2'/>"},
        ReferenceCase{"HyperlinkKeepsItsText",
                      "<w:hyperlink w:history=\"1\" r:id=\"rId9\"><w:r><w:t>x</w:t></w:r>"
                      "</w:hyperlink>",
                      "<w:hyperlink w:history=\"1\"><w:r><w:t>x</w:t></w:r></w:hyperlink>"},
        ReferenceCase{"HeaderReferenceGoes",
                      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId9\"/><w:pgSz/>"
                      "</w:sectPr>",
                      "<w:sectPr><w:pgSz/></w:sectPr>"},
        ReferenceCase{"DrawingGoesWhole",
                      "<w:r><w:t>a</w:t><w:drawing><wp><a:blip r:embed=\"rId9\"><a:ext/></a:blip>"
                      "<a:hlinkClick r:id=\"rId8\"/></wp></w:drawing><w:t>b</w:t></w:r>",
                      "<w:r><w:t>a</w:t><w:t>b</w:t></w:r>"},
        ReferenceCase{"PictureByItsOfficeId",
                      "<w:r><w:pict><v:imagedata o:relid=\"rId7\"/></w:pict></w:r>", "<w:r></w:r>"},
        ReferenceCase{
            "PictureHyperlinkAloneLosesItsReference",
            "<w:drawing><a:hlinkClick r:id=\"rId8\"/><a:blip r:embed=\"rId1\"/></w:drawing>",
            "<w:drawing><a:hlinkClick/><a:blip r:embed=\"rId1\"/></w:drawing>"},
        ReferenceCase{"EmptyReferenceStays", "<a:hlinkClick r:id=\"\"/>",
                      "<a:hlinkClick r:id=\"\"/>"},
        ReferenceCase{"OtherElementGoes", "<w:r><w:control r:id=\"rId5\"><x/></w:control></w:r>",
                      "<w:r></w:r>"},
        ReferenceCase{"BindingThatCanBeEvaluatedStays",
                      "<w:sdtPr><w:dataBinding w:prefixMappings=\"xmlns:ns0='urn:p' "
                      "xmlns:ns1='urn:q'\" w:xpath=\"/ns0:Properties[1]/ns1:Company[1]\" "
                      "w:storeItemID=\"{1}\"/></w:sdtPr>",
                      "<w:sdtPr><w:dataBinding w:prefixMappings=\"xmlns:ns0='urn:p' "
                      "xmlns:ns1='urn:q'\" w:xpath=\"/ns0:Properties[1]/ns1:Company[1]\" "
                      "w:storeItemID=\"{1}\"/></w:sdtPr>"},
        ReferenceCase{"DamagedBindingGoes",
                      "<w:sdtPr><w:alias w:val=\"C\"/><w:dataBinding "
                      "w:prefixMappings=\"xmlns:ns0='urn:p'\" "
                      "w:xpath=\"/0=':Properties[1]/0=':Company[1]\"/></w:sdtPr>",
                      "<w:sdtPr><w:alias w:val=\"C\"/></w:sdtPr>"},
        ReferenceCase{"BindingWithAnUndeclaredPrefixGoes",
                      "<w:dataBinding w:prefixMappings=\"\" w:xpath=\"/ns0:a[1]\"/>", ""},
        ReferenceCase{"NotesOfARelatedTypeStayCommentsGo",
                      "<w:commentRangeStart w:id=\"0\"/><w:r><w:footnoteReference w:id=\"1\"/>"
                      "<w:commentReference w:id=\"0\"/></w:r><w:commentRangeEnd w:id=\"0\"/>",
                      "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Wraps content in a w:r run; each field character and code is its own run, so a removed one shows
// in the expectations as an empty "<w:r></w:r>".
std::string Run(const std::string& inner) {
    return "<w:r>" + inner + "</w:r>";
}
const std::string kBegin = Run("<w:fldChar w:fldCharType=\"begin\"/>");
const std::string kCode = Run("<w:instrText> TOC </w:instrText>");
// The separator is written with an end tag instead of self-closed, so both forms must be
// recognised as a field character.
const std::string kSeparate = Run("<w:fldChar w:fldCharType=\"separate\"></w:fldChar>");
const std::string kEnd = Run("<w:fldChar w:fldCharType=\"end\"/>");
const std::string kText = Run("<w:t>Result</w:t>");

// BalanceFields takes the paragraphs in order and edits them in place; a field may open in one
// piece and end in a later one, as the outer field of the first piece ends in the second.
TEST(BalanceFields, FieldsThatNeverEndOrNeverBeganLoseTheirFieldCharacters) {
    std::vector<std::string> pieces = {
        // Closed across two paragraphs, one nested in it: all stays.
        "<w:p>" + kBegin + kCode + kSeparate + kBegin + kCode + kSeparate + kText + kEnd + "</w:p>",
        "<w:p>" + kText + kEnd + "</w:p>",
        // An end whose begin was lost, then a field that never ends.
        "<w:p>" + kText + kEnd + kBegin + kCode + kSeparate + kText + "</w:p>",
        "<w:p>" + kText + "</w:p>"};
    // The first two pieces are copied before the call so that their expected result is their own
    // unchanged text.
    const std::vector<std::string> sound(pieces.begin(), pieces.begin() + 2);
    docxml::BalanceFields(pieces);
    EXPECT_EQ(pieces[0], sound[0]);
    EXPECT_EQ(pieces[1], sound[1]);
    // The field that never ends loses its code too: it would show as text.
    EXPECT_EQ(pieces[2],
              "<w:p>" + kText + "<w:r></w:r><w:r></w:r><w:r></w:r><w:r></w:r>" + kText + "</w:p>");
    EXPECT_EQ(pieces[3], "<w:p>" + kText + "</w:p>");
}

// The result of a field nested in another's code, and a deleted field code.
const std::string kNestedResult = Run("<w:instrText>A</w:instrText>");
const std::string kDeletedCode = Run("<w:delInstrText> PAGE </w:delInstrText>");

TEST(BalanceFields, CodeOfNoWholeFieldNeverBecomesText) {
    std::vector<std::string> pieces = {
        // A field nested in another's code: its result is part of that code, kept
        // with the whole field.
        "<w:p>" + kBegin + kCode + kBegin + kCode + kSeparate + kNestedResult + kEnd + kCode +
            kSeparate + kText + kEnd + "</w:p>",
        // Code whose field's begin was lost, before the separator that is left.
        "<w:p>" + kCode + kSeparate + kText + kEnd + "</w:p>",
        // A field cut after its code: its code goes, with the text that a field nested
        // in the code gave it; the nested field stays whole, its own code hidden.
        "<w:p>" + kText + kBegin + kCode + kBegin + kCode + kSeparate + kNestedResult + kEnd +
            "</w:p>",
        // A deleted field code of a field that never ends.
        "<w:p>" + kBegin + kDeletedCode + "</w:p>"};
    const std::string whole = pieces[0];
    docxml::BalanceFields(pieces);
    EXPECT_EQ(pieces[0], whole);
    // The code and separator before the lost begin are emptied, the result text stays, and the now
    // unmatched end is emptied too.
    EXPECT_EQ(pieces[1], "<w:p><w:r></w:r><w:r></w:r>" + kText + "<w:r></w:r></w:p>");
    // The outer begin and code are emptied; the nested field keeps its begin, code, separator and
    // end, but its result, which was part of the outer code, is emptied.
    EXPECT_EQ(pieces[2], "<w:p>" + kText + "<w:r></w:r><w:r></w:r>" + kBegin + kCode + kSeparate +
                             "<w:r></w:r>" + kEnd + "</w:p>");
    // Both the begin and the deleted code of the field that never ends are emptied.
    EXPECT_EQ(pieces[3], "<w:p><w:r></w:r><w:r></w:r></w:p>");
}

} // namespace
