// What the Standard page makes of a document: nothing of it becomes markup,
// one paragraph element per paragraph, and what the damage cut is kept.

#include "document/DamageScan.h"
#include "document/HtmlText.h"
#include "tests/document/EngineRun.h"
#include "tests/document/HostileTexts.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using doctest::Document;
using doctest::Para;
using doctest::RunningFlag;
using doctest::WRun;

const std::string kTail = "</body> </html>";

std::string PageOf(const std::string& xml) {
    testutil::RecordingProgressTarget progress;
    return doctest::RunEngine(xml, progress).page;
}

// The page between its head and its tail; fails when either is not the writer's.
std::string Body(const std::string& page) {
    EXPECT_TRUE(page.starts_with(doctest::kPageHead)) << page;
    EXPECT_TRUE(page.ends_with(kTail)) << page;
    if (page.size() < doctest::kPageHead.size() + kTail.size())
        return {};
    return page.substr(doctest::kPageHead.size(),
                       page.size() - doctest::kPageHead.size() - kTail.size());
}

// Every tag of a page's body is one the writer makes, with a style of the
// declarations it writes; every "&" begins a reference; no ">" stands alone.
void ExpectOnlyTheWritersMarkup(const std::string& body) {
    static const std::regex tag(
        "<(p|p style=\"text-align:center;\"|/p|br|u|/u|/span|table border=1|/table|tr|/tr|td|/td|"
        "span style=\"(font-family:'[A-Za-z0-9 ,\\-\x80-\xFF]+';)?(color:[0-9A-Fa-f]{6};)?"
        "(font-size:[0-9]+pt;)?(font-weight:Bold;)?(font-style:Italic;)?"
        "(background-color:([A-Za-z]+|[0-9A-Fa-f]{6});)?\")>");
    static const std::regex reference("&(#[0-9]+|#x[0-9A-Fa-f]+|[A-Za-z_:][A-Za-z0-9_.:-]*);");
    std::size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c == '<') {
            const std::size_t end = body.find('>', i);
            ASSERT_NE(end, std::string::npos) << body.substr(i);
            const std::string t = body.substr(i, end + 1 - i);
            ASSERT_TRUE(std::regex_match(t, tag)) << "not the writer's: " << t;
            i = end + 1;
        } else if (c == '&') {
            std::smatch m;
            const std::string rest = body.substr(i, 40);
            ASSERT_TRUE(std::regex_search(rest, m, reference) && m.position(0) == 0)
                << "a bare ampersand: " << rest;
            i += m.length(0);
        } else {
            ASSERT_NE(c, '>') << body.substr(0, i + 1);
            ++i;
        }
    }
}

} // namespace

namespace hostile {
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
} // namespace hostile

namespace {

class Hostile : public testing::TestWithParam<hostile::Case> {};

TEST_P(Hostile, PageHoldsOnlyTheWritersMarkup) {
    RunningFlag running;
    const std::string page = PageOf(Document(GetParam().body));
    ExpectOnlyTheWritersMarkup(Body(page));
    EXPECT_EQ(page.find("url("), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Texts, Hostile, testing::ValuesIn(hostile::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the page shows of the hostile texts, exactly.
TEST(Hostile, TextsAsTheXmlMeansThem) {
    RunningFlag running;
    auto text = [](const std::string& t) { return Body(PageOf(Document(Para(WRun(t))))); };
    auto shown = [](const std::string& t) {
        return "<p><span style=\"font-family:'Default';\">" + t + "</span></p>";
    };
    EXPECT_EQ(text("<!--><script>alert(1)</script>-->"), shown(""));
    EXPECT_EQ(text("a<?pi x?>b"), shown("ab"));
    EXPECT_EQ(text("<![CDATA[<b>&amp;]]>"), shown("&lt;b&gt;&amp;amp;"));
    EXPECT_EQ(text("&lt;&#169;&#xA9;&copy;"), shown("&lt;&#169;&#xA9;&copy;"));
    // A bare "&" is no XML, but no garbage either: it is shown escaped.
    EXPECT_EQ(text("a & b"), shown("a &amp; b"));
}

// Stray "<", ">" and "&" (what damage leaves in a text) are escaped; a comment or
// section without its end is text.
TEST(Hostile, StrayMarkupIsEscaped) {
    auto page = [](std::string_view xml) {
        std::string out;
        docxml::AppendHtmlText(out, xml);
        EXPECT_EQ(out.size(), docxml::HtmlTextSize(xml));
        return out;
    };
    EXPECT_EQ(page("a & b &#; &#x; &1; &x"), "a &amp; b &amp;#; &amp;#x; &amp;1; &amp;x");
    EXPECT_EQ(page("<b>x</b> >"), "&lt;b&gt;x&lt;/b&gt; &gt;");
    EXPECT_EQ(page("<!-- open"), "&lt;!-- open");
    EXPECT_EQ(page("<![CDATA[ open"), "&lt;![CDATA[ open");
    EXPECT_EQ(page("<? open"), "&lt;? open");
    EXPECT_EQ(page("<![CDATA[a&b]]>&amp;"), "a&amp;b&amp;");
    EXPECT_EQ(page("&averyveryveryveryveryverylongname;"),
              "&amp;averyveryveryveryveryverylongname;");
    EXPECT_FALSE(docxml::ShowsText(" <!-- x --> <?y?>\t"));
    EXPECT_TRUE(docxml::ShowsText("<![CDATA[ ]]>&lt;"));
}

TEST(Hostile, FontsAndHighlightsOfASafeFormOnly) {
    RunningFlag running;
    auto style = [](const std::string& props) {
        const std::string body = Body(PageOf(Document(Para(WRun("x", props)))));
        const std::size_t at = body.find("style=\"");
        return body.substr(at + 7, body.find('"', at + 7) - at - 7);
    };
    EXPECT_EQ(style("<w:rFonts w:ascii=\"Times New Roman\"/>"), "font-family:'Times New Roman';");
    EXPECT_EQ(style("<w:rFonts w:ascii=\"MS Mincho, Arial-Bold\"/>"),
              "font-family:'MS Mincho, Arial-Bold';");
    EXPECT_EQ(style("<w:rFonts w:ascii=\"\xE5\xAE\x8B\xE4\xBD\x93\"/>"),
              "font-family:'\xE5\xAE\x8B\xE4\xBD\x93';");
    EXPECT_EQ(style("<w:rFonts w:ascii=\"A;b\"/>"), "");
    EXPECT_EQ(style("<w:rFonts w:ascii=\"A'b\"/>"), "");
    EXPECT_EQ(style("<w:rFonts w:ascii=\"\"/>"), "");
    EXPECT_EQ(style("<w:highlight w:val=\"darkBlue\"/>"),
              "font-family:'Default';background-color:darkBlue;");
    EXPECT_EQ(style("<w:highlight w:val=\"1A2B3C\"/>"),
              "font-family:'Default';background-color:1A2B3C;");
    EXPECT_EQ(style("<w:highlight w:val=\"red;x\"/>"), "font-family:'Default';");
    EXPECT_EQ(style("<w:highlight w:val=\"1A2B3\"/>"), "font-family:'Default';");
}

struct FixtureCase {
    const char* name;
    std::string xml;  // the whole document
    std::string body; // the page between its head and its tail
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.name;
}

class Fixtures : public testing::TestWithParam<FixtureCase> {};

TEST_P(Fixtures, PageBody) {
    RunningFlag running;
    EXPECT_EQ(Body(PageOf(GetParam().xml)), GetParam().body);
}

const std::string kTab = "<span style=\"white-space:pre;padding-left:0.5em\">\t</span>";

std::string Plain(const std::string& text) {
    return "<span style=\"font-family:'Default';\">" + text + "</span>";
}

// The beginning of a document: its head and w:body start tag.
std::string Head() {
    const std::string whole = Document("");
    return whole.substr(0, whole.find("<w:body>") + 8);
}

const std::string kTwoRowTable = "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + Para(WRun("a")) +
                                 "</w:tc><w:tc>" + Para(WRun("b")) +
                                 "</w:tc></w:tr><w:tr w:rsidR=\"2\"><w:tc>" + Para(WRun("c")) +
                                 "</w:tc><w:tc>" + Para(WRun("d") + WRun("e"));

INSTANTIATE_TEST_SUITE_P(
    Documents, Fixtures,
    testing::Values(
        FixtureCase{
            "RunsWithDifferentFormatting",
            Document(Para(WRun("bold ", "<w:b/>") + WRun("italic", "<w:i/>") + WRun(" plain"))),
            "<p><span style=\"font-family:'Default';font-weight:Bold;\">bold </span>"
            "<span style=\"font-family:'Default';font-style:Italic;\">italic</span>" +
                Plain(" plain") + "</p>"},
        FixtureCase{"WordSplitOverTwoRuns", Document(Para(WRun("DOT") + WRun("X"))),
                    "<p>" + Plain("DOT") + Plain("X") + "</p>"},
        FixtureCase{"NumberedParagraphOfThreeRuns",
                    Document(Para("<w:pPr><w:numPr><w:ilvl w:val=\"0\"/></w:numPr></w:pPr>" +
                                  WRun("Back ") + WRun("to") + WRun(" the top"))),
                    "<p>->\t" + Plain("Back ") + Plain("to") + Plain(" the top") + "</p>"},
        FixtureCase{"CentredParagraphOfTwoRuns",
                    Document(Para("<w:pPr><w:jc w:val=\"center\"/></w:pPr>" + WRun("a") +
                                  WRun("b", "<w:sz w:val=\"22\"/>"))),
                    "<p style=\"text-align:center;\">" + Plain("a") +
                        "<span style=\"font-family:'Default';font-size:11pt;\">b</span></p>"},
        FixtureCase{"CellParagraphOfTwoRuns",
                    Document("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + Para(WRun("a") + WRun("b")) +
                             Para("") + "</w:tc></w:tr></w:tbl>"),
                    "<table border=1><tr><td><p>ab</p><p>&nbsp;</p></td></tr></table>"},
        // A line break of the document starts a new line within its paragraph, so
        // the texts around it do not run together; one after the last text, or a
        // tag that merely begins like one, gives none.
        FixtureCase{"LineBreaksWithinAParagraph",
                    Document(Para("<w:r><w:t>Name</w:t><w:br/><w:t>Street</w:t></w:r>"
                                  "<w:r><w:cr/></w:r><w:bookmarkStart w:id=\"0\"/>" +
                                  WRun("City") + "<w:r><w:br w:type=\"page\"/></w:r>") +
                             Para(WRun("a") + "<w:bookmarkStart w:id=\"1\"/>" + WRun("b"))),
                    "<p>" + Plain("Name") + "<br>" + Plain("Street") + "<br>" + Plain("City") +
                        "</p><p>" + Plain("a") + Plain("b") + "</p>"},
        FixtureCase{"LineBreakInACellParagraph",
                    Document("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" +
                             Para("<w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r>") +
                             "</w:tc></w:tr></w:tbl>"),
                    "<table border=1><tr><td><p>a<br>b</p></td></tr></table>"},
        FixtureCase{"EmptyParagraphIsAnEmptyLine",
                    Document(Para(WRun("a")) + Para("") + Para(WRun("b"))),
                    "<p>" + Plain("a") + "</p><p>&nbsp;</p><p>" + Plain("b") + "</p>"},
        // Damage or the end of the document before a paragraph's end: its whole
        // text elements before the cut.
        FixtureCase{"CutInsideAParagraph",
                    Head() + Para(WRun("one")) + "<w:p w:rsidR=\"1\">" + WRun("two") + "<w:r>",
                    "<p>" + Plain("one") + "</p><p>" + Plain("two") + "</p>"},
        FixtureCase{"CutInsideATextElement",
                    Head() + Para(WRun("one")) + "<w:p w:rsidR=\"1\">" + WRun("two") +
                        "<w:r><w:t>thr",
                    "<p>" + Plain("one") + "</p><p>" + Plain("two") + "</p>"},
        // A table without its end: its complete rows, the complete cells of the
        // row the damage runs through, closed on the page.
        FixtureCase{"CutInsideARow", Head() + kTwoRowTable,
                    "<table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                    "<tr><td><p>c</p></td><td><p>de</p></td></tr></table>"},
        // ... and the whole paragraphs of the cell it runs through, then the
        // whole text elements of the paragraph it cuts, in that cell.
        FixtureCase{"CutInsideACellParagraph",
                    Head() + kTwoRowTable + "<w:p w:rsidR=\"1\"><w:r><w:t>f</w:t></w:r>",
                    "<table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                    "<tr><td><p>c</p></td><td><p>de</p><p>f</p></td></tr></table>"},
        FixtureCase{"GarbageInACellsLastParagraph",
                    Head() + kTwoRowTable.substr(0, kTwoRowTable.rfind("<w:p ")) +
                        Para(WRun("b2x")) + "<w:p w:rsidR=\"1\">" + WRun("b2y") +
                        "<w:r><w:t>b2z\x01\x9F</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
                        "</w:body></w:document>",
                    "<table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                    "<tr><td><p>c</p></td><td><p>b2x</p><p>b2y</p></td></tr></table>"},
        // A cut paragraph that kept nothing gives no empty line, in a cell or
        // outside tables.
        FixtureCase{"CellParagraphThatKeptNothing",
                    Head() + kTwoRowTable.substr(0, kTwoRowTable.rfind("<w:p ")) +
                        Para(WRun("b2x")) + "<w:p w:rsidR=\"1\"><w:r><w:t>b2z\x01",
                    "<table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                    "<tr><td><p>c</p></td><td><p>b2x</p></td></tr></table>"},
        FixtureCase{"ParagraphThatKeptNothing",
                    Head() + Para(WRun("one")) + "<w:p w:rsidR=\"1\"><w:r><w:t>tw",
                    "<p>" + Plain("one") + "</p>"},
        // A "<" inside a text element that begins neither its end tag nor a
        // comment, processing instruction or CDATA section is damage that is
        // still text (a garbled end tag): that element is not whole, and its
        // paragraph keeps the whole text elements before it.
        FixtureCase{"TextEndGarbledIntoMarkup",
                    Document(Para(WRun("one")) +
                             Para(WRun("two") +
                                  "<w:r><w:t>Fa31C5245ype=\"dxa\"/></w:tcPr><w:tab/>il</w:t>"
                                  "</w:r>" +
                                  WRun("after")) +
                             Para(WRun("next"))),
                    "<p>" + Plain("one") + "</p><p>" + Plain("two") + "</p><p>" + Plain("next") +
                        "</p>"},
        FixtureCase{"ParagraphWhoseOnlyTextIsGarbled",
                    Document(Para(WRun("one")) + Para(WRun("x<w:r>y")) + Para(WRun("z"))),
                    "<p>" + Plain("one") + "</p><p>" + Plain("z") + "</p>"},
        FixtureCase{"TextHoldingACommentWithoutItsEnd",
                    Document(Para(WRun("ok") + WRun("bad<!-- open")) + Para(WRun("z"))),
                    "<p>" + Plain("ok") + "</p><p>" + Plain("z") + "</p>"},
        FixtureCase{"TextStartInsideAText",
                    Document(Para(WRun("ok") + "<w:r><w:t>a<w:t>b</w:t></w:r>")),
                    "<p>" + Plain("ok") + "</p>"},
        FixtureCase{"GarbledTextInACell",
                    Document("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" +
                             Para(WRun("c1") + WRun("x<w:b/>") + WRun("c2")) + Para(WRun("c3")) +
                             "</w:tc></w:tr></w:tbl>"),
                    "<table border=1><tr><td><p>c1</p><p>c3</p></td></tr></table>"},
        // What XML allows in a text element stays as it was.
        FixtureCase{"TextWithReferencesCommentsAndSections",
                    Document(Para(WRun("a&amp;b<!-- c<d </w:t> --><?pi e<f?><![CDATA[<g>]]>h") +
                                  "<w:r><w:t></w:t><w:t xml:space=\"preserve\"> i</w:t >"
                                  "</w:r>")),
                    "<p>" + Plain("a&amp;b&lt;g&gt;h") + Plain(" i") + "</p>"},
        // A table nested in a cell shows as part of that cell: its paragraphs
        // among the cell's own, in document order, and the outer table whole.
        FixtureCase{"NestedTable",
                    Document(Para(WRun("aa")) + "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" +
                             Para(WRun("c1")) + doctest::Table({{"inner", "x"}, {"y"}}) +
                             Para(WRun("c1b")) + "</w:tc><w:tc>" + Para(WRun("c2")) +
                             "</w:tc></w:tr></w:tbl>" + Para(WRun("zz"))),
                    "<p>" + Plain("aa") +
                        "</p><table border=1><tr><td><p>c1</p><p>inner</p><p>x</p><p>y</p>"
                        "<p>c1b</p></td><td><p>c2</p></td></tr></table><p>" +
                        Plain("zz") + "</p>"},
        FixtureCase{"CutInsideANestedTable",
                    Head() + "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + Para(WRun("c1")) +
                        "<w:tbl><w:tr w:rsidR=\"2\"><w:tc>" + Para(WRun("in")) +
                        "<w:p w:rsidR=\"3\">" + WRun("ne") + "<w:r><w:t>r\x02",
                    "<table border=1><tr><td><p>c1</p><p>in</p><p>ne</p></td></tr></table>"},
        FixtureCase{"CutInsideACell",
                    Head() +
                        kTwoRowTable.substr(0, kTwoRowTable.find("<w:tc>" + Para(WRun("c"))) + 14),
                    "<table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr></table>"},
        // What an inflate restart gives after the damage is no document, whatever
        // tags it happens to hold.
        FixtureCase{"DamageFollowedByGarbage",
                    Head() + Para(WRun("one")) + "<w:p w:rsidR=\"1\">" + WRun("two") +
                        "\xFF\x01<w:r><w:t>bad</w:t></w:r></w:p>\xC0<w:t>worse</w:t>",
                    "<p>" + Plain("one") + "</p><p>" + Plain("two") + "</p>"},
        FixtureCase{"TableCutByGarbage",
                    Head() + kTwoRowTable + "\x02</w:tc></w:tr></w:tbl>" + Para(WRun("after")),
                    "<table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                    "<tr><td><p>c</p></td><td><p>de</p></td></tr></table><p>" +
                        Plain("after") + "</p>"},
        // A paragraph that holds a text box shows its own text, then the box's
        // paragraphs after it.
        FixtureCase{"TextBesideATextBox",
                    Document(Para(WRun("outer") + "<w:r><w:txbxContent>" + Para(WRun("inner")) +
                                  "</w:txbxContent></w:r>") +
                             Para(WRun("last"))),
                    "<p>" + Plain("outer") + "</p><p>" + Plain("inner") + "</p><p>" +
                        Plain("last") + "</p>"},
        FixtureCase{
            "TextOnBothSidesOfATextBoxEndingInAnEmptyParagraph",
            Document("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + WRun("Before") +
                     "<w:r><w:pict><v:textbox><w:txbxContent>" +
                     Para("<w:pPr><w:numPr><w:ilvl w:val=\"0\"/></w:numPr></w:pPr>" + WRun("Box")) +
                     "<w:p w:rsidR=\"3\"/></w:txbxContent></v:textbox></w:pict></w:r>" +
                     WRun("After") + "</w:p>"),
            "<p style=\"text-align:center;\">" + Plain("Before") + Plain("After") + "</p><p>->\t" +
                Plain("Box") + "</p><p>&nbsp;</p>"},
        // Of an alternate content one alternative shows: the Choice that holds
        // text, else the Fallback.
        FixtureCase{
            "AlternateContentShowsOneAlternative",
            Document(Para(WRun("a") +
                          "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
                          "<w:drawing><w:txbxContent>" +
                          Para(WRun("new")) +
                          "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict>"
                          "<w:txbxContent>" +
                          Para(WRun("old")) +
                          "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>") +
                     Para("<w:r><mc:AlternateContent><mc:Choice Requires=\"x\"><w:drawing/>"
                          "</mc:Choice><mc:Fallback><w:t>fb</w:t></mc:Fallback>"
                          "</mc:AlternateContent></w:r>")),
            "<p>" + Plain("a") + "</p><p>" + Plain("new") + "</p><p>" + Plain("fb") + "</p>"},
        // In a cell the same: a paragraph's own text, then its text box's
        // paragraphs (a table in the box flattened into the cell), in that cell.
        FixtureCase{
            "TextBesideATextBoxInACell",
            Document("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" +
                     Para(WRun("before") + "<w:r><w:pict><v:textbox><w:txbxContent>" +
                          Para(WRun("box")) + doctest::Table({{"t1"}}) + "<w:p w:rsidR=\"3\"/>" +
                          "</w:txbxContent></v:textbox></w:pict></w:r>" + WRun("after")) +
                     Para(WRun("c1b")) + "</w:tc><w:tc>" + Para(WRun("c2")) +
                     "</w:tc></w:tr></w:tbl>"),
            "<table border=1><tr><td><p>beforeafter</p>"
            "<p>box</p><p>t1</p><p>&nbsp;</p><p>c1b</p></td><td><p>c2</p></td></tr>"
            "</table>"},
        FixtureCase{"TextBoxInACellOfANestedTable",
                    Document("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + Para(WRun("c1")) +
                             "<w:tbl><w:tr w:rsidR=\"2\"><w:tc>" +
                             Para(WRun("in") + "<w:r><w:txbxContent>" + Para(WRun("box")) +
                                  "</w:txbxContent></w:r>" + WRun("ner")) +
                             "</w:tc></w:tr></w:tbl>" + Para(WRun("c1b")) +
                             "</w:tc></w:tr></w:tbl>"),
                    "<table border=1><tr><td><p>c1</p><p>inner</p><p>box</p><p>c1b</p></td></tr>"
                    "</table>"},
        // A table in a text box of a paragraph outside tables follows the
        // paragraph's own text.
        FixtureCase{"TableInATextBoxInAParagraph",
                    Document(Para(WRun("own") + "<w:r><w:txbxContent>" + Para(WRun("box")) +
                                  doctest::Table({{"t1", "t2"}}) + "</w:txbxContent></w:r>" +
                                  WRun("text")) +
                             Para(WRun("last"))),
                    "<p>" + Plain("own") + Plain("text") + "</p><p>" + Plain("box") +
                        "</p><table border=1><tr><td><p>t1</p></td><td><p>t2</p></td></tr>"
                        "</table><p>" +
                        Plain("last") + "</p>"},
        // Of alternate content in a cell one alternative shows, and the one left
        // out leaves no empty line.
        FixtureCase{
            "AlternateContentInACell",
            Document("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" +
                     Para(WRun("a") +
                          "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
                          "<w:drawing><w:txbxContent>" +
                          Para(WRun("new")) +
                          "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict>"
                          "<w:txbxContent>" +
                          Para(WRun("old")) + "<w:p/>" +
                          "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>") +
                     "</w:tc><w:tc>" +
                     Para("<w:r><mc:AlternateContent><mc:Choice Requires=\"x\"><w:drawing/>"
                          "</mc:Choice><mc:Fallback><w:pict><w:txbxContent>" +
                          Para(WRun("fb")) +
                          "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>") +
                     "</w:tc></w:tr></w:tbl>"),
            "<table border=1><tr><td><p>a</p><p>new</p></td><td><p>&nbsp;</p><p>fb</p></td></tr>"
            "</table>"},
        // A tab of a run is a gap between the texts around it; the tab stops of
        // the paragraph's properties are none.
        FixtureCase{"TabsBetweenTexts",
                    Document(Para("<w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"9000\"/>"
                                  "</w:tabs></w:pPr>" +
                                  WRun("1.1") + "<w:r><w:tab/></w:r>" + WRun("Goal") +
                                  "<w:r><w:ptab w:alignment=\"right\"/><w:t>4</w:t></w:r>")),
                    "<p>" + Plain("1.1") + kTab + Plain("Goal") + kTab + Plain("4") + "</p>"},
        FixtureCase{"TabInACellParagraph",
                    Document("<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" +
                             Para("<w:r><w:t>Name:</w:t><w:tab/><w:tab/><w:t>x</w:t></w:r>") +
                             "</w:tc></w:tr></w:tbl>"),
                    "<table border=1><tr><td><p>Name:" + kTab + "x</p></td></tr></table>"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamageCase {
    const char* name;
    std::string bytes;
    std::size_t at; // npos: none
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class Damage : public testing::TestWithParam<DamageCase> {};

TEST_P(Damage, FirstByteThatNoXmlHolds) {
    const std::string& b = GetParam().bytes;
    const std::size_t want = GetParam().at == std::string::npos ? b.size() : GetParam().at;
    EXPECT_EQ(docxml::FirstNonXmlByte(b, 0, b.size()), want);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Damage,
    testing::Values(
        DamageCase{"Ascii", "<w:t>\tab\r\n</w:t>" + std::string(40, 'x'), std::string::npos},
        DamageCase{"Utf8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", std::string::npos},
        DamageCase{"ControlByte", std::string(20, 'a') + "\x01", 20},
        DamageCase{"ZeroByte", std::string("ab\0", 3), 2}, DamageCase{"LoneLeadByte", "ab\xC3", 2},
        DamageCase{"LoneContinuation", std::string(17, 'a') + "\x80", 17},
        DamageCase{"Overlong", "a\xC0\xAF", 1}, DamageCase{"OverlongThree", "a\xE0\x80\xAF", 1},
        DamageCase{"Surrogate", "a\xED\xA0\x80", 1},
        DamageCase{"PastTheLastCharacter", "a\xF4\x90\x80\x80", 1},
        DamageCase{"ShortSequence", "a\xE2\x82z", 1},
        DamageCase{"Tags",
                   "<?xml version=\"1.0\"?><!-- c --><w:p w:a=\"1\" b = '&amp;>'>"
                   "<w:t xml:space=\"preserve\">x &lt; y</w:t ></w:p><w:p/>",
                   std::string::npos},
        DamageCase{"BareAmpersand", "<w:t>a & b</w:t>", 7},
        DamageCase{"LessThanAndBlank", "<w:t>a < b</w:t>", 7},
        DamageCase{"EndTagCutIntoAnother", "<w:r>x</w:r/w:p>", 6},
        DamageCase{"AttributeWithoutQuotes", "ab<w:x a=1/>", 2},
        DamageCase{"AttributeWithoutBlank", "<w:x a=\"1\"b=\"2\"/>", 0},
        DamageCase{"LessThanInAValue", "<w:x a=\"<\"/>", 0},
        DamageCase{"TagCutByTheEnd", "<w:p/><w:p w:x=\"1", 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Damage, DocumentToldDamagedByItself) {
    RunningFlag running;
    const std::string sound = Document(Para(WRun("a")));
    auto damaged = [](const std::string& xml) {
        doctest::OpenDoc d(xml);
        EXPECT_TRUE(d.opened);
        return d.doc.Damaged();
    };
    EXPECT_FALSE(damaged(sound));
    EXPECT_TRUE(damaged(sound.substr(0, sound.size() - 3)));               // no end
    EXPECT_TRUE(damaged(sound.substr(0, 60) + "\x03" + sound.substr(60))); // garbage inside
}

// Whether a document has text after the extraction, and whether it is damaged
// then: markup inside a text element is damage that the byte scan does not see
// (every tag is whole), found by the extraction.
TEST(Damage, PageWithoutText) {
    RunningFlag running;
    auto extracted = [](const std::string& xml) {
        doctest::OpenDoc d(xml);
        d.doc.ScanMarkers();
        d.doc.RemoveTableInnerMarkers();
        d.doc.ExtractItems();
        return std::make_pair(d.doc.HasText(), d.doc.Damaged());
    };
    auto hasText = [&](const std::string& xml) { return extracted(xml).first; };
    EXPECT_TRUE(hasText(Document(Para(WRun("a")))));
    EXPECT_FALSE(hasText(Document(Para("") + Para(WRun(" \t")) + Para(WRun("<!-- x -->")))));
    EXPECT_TRUE(hasText(Document(Para(WRun("&amp;")))));
    EXPECT_FALSE(hasText(Document("")));
    const std::string garbled = Document(Para(WRun("a</w:rPr><w:b/>")));
    EXPECT_EQ(docxml::FirstNonXmlByte(garbled, 0, garbled.size()), garbled.size());
    EXPECT_EQ(extracted(garbled), std::make_pair(false, true));
    EXPECT_EQ(extracted(Document(Para(WRun("a<!-- b --><![CDATA[<c>]]>")))),
              std::make_pair(true, false));
}

} // namespace
