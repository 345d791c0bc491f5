// Item extraction: each run formatted by its own block, size and value rules,
// text elements, numbering, tables, progress.

#include "document/RunPropsBlock.h"
#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>

namespace {

using doctest::Document;
using doctest::Para;
using doctest::RunningFlag;
using doctest::Table;
using doctest::WRun;
using reference::Item;

// Runs all four stages on body wrapped by Document; the progress messages are recorded and then
// dropped.
std::vector<Item> Items(const std::string& body) {
    testutil::RecordingProgressTarget progress;
    return doctest::RunEngine(Document(body), progress).items;
}

// Drops paragraph-end items, so each remaining item corresponds to one text element.
std::vector<Item> TextItems(const std::string& body) {
    std::vector<Item> out;
    for (const Item& i : Items(body))
        if (!i.paraEnd)
            out.push_back(i);
    return out;
}

// One paragraph holding one run gives exactly two items: the run's text, then the paragraph end.
TEST(ExtractItems, ParagraphGivesTextItemThenParagraphEnd) {
    RunningFlag running;
    const auto items = Items(Para(WRun("Hello")));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Hello");
    EXPECT_FALSE(items[0].paraEnd);
    // A run without a block states nothing.
    EXPECT_EQ(items[0].font, "Default");
    EXPECT_EQ(items[0].lang, "Default");
    EXPECT_EQ(items[0].color, "NULL");
    EXPECT_EQ(items[0].highlight, "NULL");
    EXPECT_EQ(items[0].size, 0);
    EXPECT_EQ(items[0].align, "NULL");
    // A paragraph-end item carries "###" in every string field and 9999 as its size, with only
    // paraEnd set. The whole Item is compared, so any other field that differs fails the test.
    Item end;
    end.font = end.color = end.themeColor = end.themeShade = end.highlight = end.underline =
        end.lang = end.text = end.align = "###";
    end.size = 9999;
    end.paraEnd = true;
    EXPECT_EQ(items[1], end);
}

// Formatting does not travel: each run has what its own block states and
// nothing else, whatever came before it.
TEST(ExtractItems, EachRunHasItsOwnBlockOnly) {
    // Run "one" states bold, size 24 and a colour; the run "two" after it, and the runs in later
    // paragraphs, must come back with the defaults. Size 24 is read as 12.
    RunningFlag running;
    const auto items = TextItems(
        Para(WRun("one", "<w:b/><w:sz w:val=\"24\"/><w:color w:val=\"B9BEC7\"/>") + WRun("two")) +
        Para(WRun("three")) + Para(WRun("four", "<w:i/>")));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].bold);
    EXPECT_EQ(items[0].size, 12);
    EXPECT_EQ(items[0].color, "B9BEC7");
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(items[i].bold) << i;
        EXPECT_EQ(items[i].size, 0) << i;
        EXPECT_EQ(items[i].color, "NULL") << i;
    }
    // A block holding only <w:i/>: italic, nothing else.
    EXPECT_TRUE(items[3].italic);
    EXPECT_EQ(items[3].font, "Default");
    EXPECT_EQ(items[3].lang, "Default");
    EXPECT_EQ(items[3].highlight, "NULL");
    EXPECT_EQ(items[3].underline, "NULL");
    EXPECT_FALSE(items[3].underlined);
}

// The paragraph mark's block (in the paragraph properties) formats no run; the
// alignment still comes from the paragraph properties.
TEST(ExtractItems, ParagraphMarkBlockFormatsNothing) {
    // The rPr inside pPr formats the paragraph mark, so neither run takes its colour or size. Both
    // runs still get the paragraph's center alignment.
    RunningFlag running;
    const auto items =
        TextItems(Para("<w:pPr><w:jc w:val=\"center\"/><w:rPr><w:color w:val=\"00FF00\"/><w:sz "
                       "w:val=\"10\"/></w:rPr></w:pPr>" +
                       WRun("a") + WRun("b", "<w:b/>")));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].color, "NULL");
    EXPECT_EQ(items[0].size, 0);
    EXPECT_EQ(items[0].align, "center");
    EXPECT_EQ(items[1].color, "NULL");
    EXPECT_TRUE(items[1].bold);
    EXPECT_EQ(items[1].align, "center");
}

// One parameterised case: a paragraph's inner XML, and the expected text and bold flag of each
// non-end item in order.
struct RunCase {
    const char* name;
    std::string paragraph;
    std::vector<std::pair<std::string, bool>> textAndBold;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class Runs : public testing::TestWithParam<RunCase> {};

// Which text elements a block formats: those of the run it lies in.
TEST_P(Runs, BlockFormatsItsOwnRun) {
    RunningFlag running;
    std::vector<std::pair<std::string, bool>> got;
    for (const Item& i : TextItems(Para(GetParam().paragraph)))
        got.emplace_back(i.text, i.bold);
    EXPECT_EQ(got, GetParam().textAndBold);
}

// The cases pin down run boundaries. A run start tag counts even with attributes. A self-closing
// w:r ends the formatted run. w:t outside any run is unformatted. A block before the first run
// formats nothing. Property elements such as w:rStyle do not open a run.
INSTANTIATE_TEST_SUITE_P(
    Rules, Runs,
    testing::Values(
        RunCase{"EveryTextOfTheRun",
                "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>",
                {{"a", true}, {"b", true}}},
        RunCase{"RunStartTagWithAttributes",
                "<w:r w:rsidRPr=\"00F1\"><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:r "
                "w:rsidRPr=\"00F1\"><w:t>b</w:t></w:r>",
                {{"a", true}, {"b", false}}},
        RunCase{"RunInsideAHyperlink",
                "<w:hyperlink r:id=\"rId4\"><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r>"
                "</w:hyperlink><w:r><w:t>b</w:t></w:r>",
                {{"a", true}, {"b", false}}},
        RunCase{"TextAfterTheRunEnds",
                "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:t>b</w:t><w:proofErr/>",
                {{"a", true}, {"b", false}}},
        RunCase{"EmptyRunBetween",
                "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:r/><w:t>b</w:t></w:r>",
                {{"a", true}, {"b", false}}},
        RunCase{
            "BlockBeforeAnyRun", "<w:rPr><w:b/></w:rPr><w:r><w:t>a</w:t></w:r>", {{"a", false}}},
        RunCase{"RunPropertyElementsAreNoRuns",
                "<w:r><w:rPr><w:rStyle w:val=\"S\"/><w:b/></w:rPr><w:t>a</w:t></w:r>",
                {{"a", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each distinct formatting is kept once, however many runs share it.
TEST(ExtractItems, RunsThatShareAFormattingShareItsEntry) {
    // 300 paragraphs of three runs give 300 × (3 text + 1 end) = 1200 items.
    RunningFlag running;
    std::string body;
    for (int i = 0; i < 300; ++i)
        body += Para(WRun("a", "<w:b/>") + WRun("b") + WRun("c", "<w:b/>"));
    // The stages are called by hand so that m_formats and m_items can be read afterwards.
    doctest::OpenDoc d(Document(body));
    d.doc.ScanMarkers();
    d.doc.RemoveTableInnerMarkers();
    ASSERT_EQ(d.doc.ExtractItems().size(), 1200u);
    // The paragraph end's, bold and nothing stated.
    EXPECT_EQ(d.doc.m_formats.size(), 3u);
    // Runs "a" and "c" both state only bold, so they point at one entry; "b" states nothing and
    // points at another.
    EXPECT_EQ(d.doc.m_items[0].m_nFormat, d.doc.m_items[2].m_nFormat);
    EXPECT_NE(d.doc.m_items[0].m_nFormat, d.doc.m_items[1].m_nFormat);
}

// The blank before w:lang is needed for the language to be found, as the LangWithoutBlankNotFound
// case shows. The font comes from w:ascii. Size 23 halves to 11. szCs does not change the size.
TEST(ExtractItems, EveryFieldOfABlock) {
    RunningFlag running;
    const auto items = TextItems(
        Para(WRun("x", "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/><w:b/><w:i/>"
                       "<w:color w:val=\"FF0000\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/>"
                       "<w:sz w:val=\"23\"/><w:szCs w:val=\"40\"/><w:highlight w:val=\"yellow\"/>"
                       "<w:u w:val=\"none\"/> <w:lang w:val=\"de-DE\"/>")));
    ASSERT_EQ(items.size(), 1u);
    const Item& i = items[0];
    EXPECT_EQ(i.font, "Calibri");
    EXPECT_EQ(i.color, "FF0000");
    EXPECT_EQ(i.themeColor, "accent1");
    EXPECT_EQ(i.themeShade, "BF");
    EXPECT_EQ(i.size, 11);
    EXPECT_EQ(i.highlight, "yellow");
    EXPECT_EQ(i.underline, "none");
    EXPECT_TRUE(i.underlined); // whatever the value
    EXPECT_EQ(i.lang, "de-DE");
    EXPECT_TRUE(i.bold);
    EXPECT_TRUE(i.italic);
}

// One case: a block's inner XML, and the size and language expected for its run.
struct ValueCase {
    const char* name;
    std::string block;
    int size;
    std::string lang;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class BlockValues : public testing::TestWithParam<ValueCase> {};

TEST_P(BlockValues, SizeAndLanguage) {
    RunningFlag running;
    const auto items = TextItems(Para(WRun("x", GetParam().block)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, GetParam().size);
    EXPECT_EQ(items[0].lang, GetParam().lang);
}

// Sizes are half-points divided by 2, truncating toward zero: 23 gives 11, and " -21pt" gives
// -21/2 = -10 after the leading blank, with the tail ignored. A value with no digits gives 0. The
// huge value gives 1073741823, which is 2147483647 halved. szCs alone sets no size. Language is
// found only after a blank.
INSTANTIATE_TEST_SUITE_P(
    Rules, BlockValues,
    testing::Values(ValueCase{"Even", "<w:sz w:val=\"24\"/>", 12, "Default"},
                    ValueCase{"OddTruncates", "<w:sz w:val=\"23\"/>", 11, "Default"},
                    ValueCase{"Empty", "<w:sz w:val=\"\"/>", 0, "Default"},
                    ValueCase{"NotANumber", "<w:sz w:val=\"big\"/>", 0, "Default"},
                    ValueCase{"BlanksSignAndTail", "<w:sz w:val=\" -21pt\"/>", -10, "Default"},
                    ValueCase{"Saturates", "<w:sz w:val=\"99999999999\"/>", 1073741823, "Default"},
                    ValueCase{"ComplexScriptSizeOnly", "<w:szCs w:val=\"30\"/>", 0, "Default"},
                    ValueCase{"LangAfterBlank", "<w:b/> <w:lang w:val=\"fr\"/>", 0, "fr"},
                    ValueCase{"LangWithoutBlankNotFound", "<w:b/><w:lang w:val=\"fr\"/>", 0,
                              "Default"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values that only damage can write (in a document they are damage that cuts
// their paragraph): no closing quote gives an empty value; no quote after the
// pattern, the block up to its first quote.
TEST(BlockValues, ValuesCutShort) {
    const std::string unclosed = " <w:lang w:val=\"fr";
    EXPECT_EQ(docxml::ValueAfter(unclosed, 0), "");
    const std::string noQuote = "<w:x a=\"1\"/> <w:lang w:val=fr/>";
    // The second argument is the offset where the search for the pattern begins.
    EXPECT_EQ(docxml::ValueAfter(noQuote, noQuote.find(" <w:lang")), "<w:x a=");
}

struct TextCase {
    const char* name;
    std::string run;
    std::vector<std::string> texts;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextElements : public testing::TestWithParam<TextCase> {};

// Collects the raw text of each text item, in order, from a single paragraph.
TEST_P(TextElements, RawTextOfEachElement) {
    RunningFlag running;
    std::vector<std::string> texts;
    for (const Item& i : TextItems(Para(GetParam().run)))
        texts.push_back(i.text);
    EXPECT_EQ(texts, GetParam().texts);
}

// Text is kept raw: entities and multibyte characters are not decoded. Only the start tag's
// attributes are dropped, wherever a quoted ">" or the attribute's name appears. An empty element
// gives an item only when it is marked preserve. A damaged element gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextElements,
    testing::Values(
        TextCase{
            "PreserveKeepsTheBlank", "<w:r><w:t xml:space=\"preserve\"> a</w:t></w:r>", {" a"}},
        TextCase{
            "EmptyPreserveGivesEmptyItem", "<w:r><w:t xml:space=\"preserve\"></w:t></w:r>", {""}},
        TextCase{"EmptyBareElementGivesNone", "<w:r><w:t></w:t></w:r>", {}},
        // A text that shows markup naming the attribute keeps all its characters.
        TextCase{
            "TextNamingTheAttributeKeepsItsCharacters",
            "<w:r><w:t>\xC2\xA0 \xC2\xA0 &lt;w:instrText xml:space=\"preserve\"&gt;</w:t></w:r>",
            {"\xC2\xA0 \xC2\xA0 &lt;w:instrText xml:space=\"preserve\"&gt;"}},
        TextCase{"EntitiesAndUtf8BytesStay",
                 "<w:r><w:t>a &amp; \xC3\xA9</w:t></w:r>",
                 {"a &amp; \xC3\xA9"}},
        TextCase{"TabIsNoText", "<w:r><w:tab/><w:t>b</w:t></w:r>", {"b"}},
        // The start tag's attributes are no text, whatever they are; the text's
        // own characters all stay, also where they read like an attribute.
        TextCase{"OtherAttributeIsNoText", "<w:r><w:t id=\"1\">c</w:t></w:r>", {"c"}},
        TextCase{"TextThatBeginsLikeTheAttribute",
                 "<w:r><w:t>xml:space=\"x\" is an attribute</w:t></w:r>",
                 {"xml:space=\"x\" is an attribute"}},
        TextCase{"QuotedBracketInAttribute",
                 "<w:r><w:t xml:space='preserve' id=\"a>b\">c</w:t></w:r>",
                 {"c"}},
        TextCase{"AttributesAndTextBothNameIt",
                 "<w:r><w:t xml:space=\"preserve\">xml:space=\"preserve\"></w:t></w:r>",
                 {"xml:space=\"preserve\">"}},
        // A zero byte is damage: the text element it cuts gives nothing.
        TextCase{"ZeroByteIsDamage", std::string("<w:r><w:t>ab\0cd</w:t></w:r>", 27), {}},
        // An end tag with no start tag since the last element gives nothing.
        TextCase{"EndTagWithoutStartTag", "<w:r><w:t>d</w:t>e</w:t></w:r>", {"d"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The second run has a closing rPr tag with no opening one, so its w:i is not read as formatting.
// Bold from the first paragraph's run does not carry over either.
TEST(ExtractItems, EndOfBlockWithoutStartIsNoBlock) {
    RunningFlag running;
    const auto items =
        TextItems(Para(WRun("a", "<w:b/>")) + Para("<w:r><w:i/></w:rPr><w:t>b</w:t></w:r>"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[1].bold);
    EXPECT_FALSE(items[1].italic);
}

// Paragraph start tags with other attributes, with none, and with a pPr after them must all be
// recognised, or their runs would be missed.
TEST(ExtractItems, ParagraphStartTagsWithAnyAttributes) {
    RunningFlag running;
    const auto items =
        TextItems("<w:p w14:paraId=\"1A2B3C4D\" w14:textId=\"77\" w:rsidR=\"00AB\">" + WRun("a") +
                  "</w:p><w:p>" + WRun("b") + "</w:p><w:p><w:pPr><w:pStyle w:val=\"T\"/></w:pPr>" +
                  WRun("c") + "</w:p>");
    std::vector<std::string> texts;
    for (const Item& i : items)
        texts.push_back(i.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
}

// A self-closing paragraph has no runs, so it gives only a paragraph-end item, ahead of the next
// paragraph's items.
TEST(ExtractItems, SelfClosingParagraphGivesOnlyTheParagraphEnd) {
    RunningFlag running;
    const auto items = Items("<w:p w:rsidR=\"1\"/>" + Para(WRun("a")));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].paraEnd);
    EXPECT_EQ(items[1].text, "a");
    EXPECT_TRUE(items[2].paraEnd);
}

// Numbering needs a numPr holding content in the paragraph's own pPr. It applies to every run of
// that paragraph and to none of the next.
TEST(ExtractItems, NumberingTest) {
    RunningFlag running;
    const std::string numbered =
        "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>";
    const auto items =
        TextItems(Para(numbered + WRun("a") + WRun("b")) + Para(WRun("c")) +
                  Para("<w:pPr><w:numPr></w:numPr></w:pPr>" + WRun("d")) + Table({{"e"}}));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[0].numbered);
    EXPECT_TRUE(items[1].numbered);
    EXPECT_FALSE(items[2].numbered); // the next paragraph has no block
    EXPECT_FALSE(items[3].numbered); // an empty block does not count
    EXPECT_FALSE(items[4].numbered); // never inside tables
}

// 14 items: 4 cells × (text + end) = 8, then the paragraph's 2, then 2 cells × 2 = 4 for the
// second table.
TEST(ExtractItems, TableOfTwoRowsOfTwoCells) {
    RunningFlag running;
    const auto items =
        Items(Table({{"a", "b"}, {"c", "d"}}) + Para(WRun("p")) + Table({{"e"}, {"f"}}));
    ASSERT_EQ(items.size(), 14u);
    // Each cell paragraph gives its text, then its paragraph end in the same cell.
    const std::vector<std::pair<int, int>> cells = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
        const Item& text = items[2 * i];
        const Item& end = items[2 * i + 1];
        EXPECT_EQ(text.text, std::string(1, char('a' + i)));
        EXPECT_TRUE(text.inTable);
        EXPECT_FALSE(text.paraEnd);
        EXPECT_FALSE(text.numbered);
        EXPECT_EQ(std::make_pair(text.row, text.cell), cells[i]) << i;
        EXPECT_TRUE(end.paraEnd);
        EXPECT_TRUE(end.inTable);
        EXPECT_EQ(std::make_pair(end.row, end.cell), cells[i]) << i;
    }
    EXPECT_EQ(items[8].text, "p");
    EXPECT_FALSE(items[8].inTable);
    // Outside a table, row and cell are both 0.
    EXPECT_EQ(items[8].row, 0);
    EXPECT_EQ(items[8].cell, 0);
    EXPECT_TRUE(items[9].paraEnd);
    EXPECT_FALSE(items[9].inTable);
    // A second table numbers its rows from 1 again.
    EXPECT_EQ(std::make_pair(items[10].row, items[10].cell), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(items[12].row, items[12].cell), std::make_pair(2, 1));
}

// The counting depends on the exact start tags. The cell with attributes is not counted, so "y"
// produces no item and the third cell is numbered 2.
TEST(ExtractItems, RowAndCellStartTags) {
    RunningFlag running;
    const std::string cell = "<w:tc>" + Para(WRun("x")) + "</w:tc>";
    // A row start tag without attributes counts; a cell start tag with attributes
    // does not; a row property element is no row.
    const auto items = TextItems("<w:tbl><w:tr><w:trPr/>" + cell + "<w:tc w:id=\"1\">" +
                                 Para(WRun("y")) + "</w:tc>" + cell + "</w:tr></w:tbl>");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].cell, 1);
    EXPECT_EQ(items[1].cell, 2);
    EXPECT_EQ(items[1].row, 1);
}

// The inner table's rows are not counted. Everything inside the outer row 2 cell keeps that
// position, so the nested table and the paragraph after it both report row 2, cell 1.
TEST(ExtractItems, NestedTable) {
    RunningFlag running;
    const std::string inner = Table({{"i1"}, {"i2"}});
    const std::string outer = "<w:tbl>"
                              "<w:tr w:rsidR=\"1\"><w:tc>" +
                              Para(WRun("o1")) +
                              "</w:tc></w:tr>"
                              "<w:tr w:rsidR=\"2\"><w:tc>" +
                              inner + Para(WRun("after")) + "</w:tc></w:tr></w:tbl>";
    const auto items = Items(outer);
    std::vector<std::tuple<std::string, bool, int, int>> got;
    for (const Item& i : items)
        got.emplace_back(i.text, i.inTable, i.row, i.cell);
    // The nested table is part of its outer cell: its paragraphs, and the one
    // after it, are paragraphs of row 2 cell 1; the outer rows alone count.
    EXPECT_EQ(got,
              (std::vector<std::tuple<std::string, bool, int, int>>{{"o1", true, 1, 1},
                                                                    {"###", true, 1, 1},
                                                                    {"i1", true, 2, 1},
                                                                    {"###", true, 2, 1},
                                                                    {"i2", true, 2, 1},
                                                                    {"###", true, 2, 1},
                                                                    {"after", true, 2, 1},
                                                                    {"###", true, 2, 1}}));
}

TEST(ExtractItems, ProgressCountsStartMarkers) {
    RunningFlag running;
    doctest::OpenDoc d(Document(Para(WRun("a")) + Table({{"b"}}) + Para(WRun("c"))));
    ASSERT_TRUE(d.opened);
    d.doc.ScanMarkers();
    d.doc.RemoveTableInnerMarkers();
    ASSERT_EQ(doctest::Names(d.doc.m_markers),
              (std::vector<std::string>{"ParaStart", "ParaEnd", "TableStart", "TableEnd",
                                        "ParaStart", "ParaEnd"}));
    // Messages from Open and the marker stages are cleared, so only ExtractItems' messages are
    // checked.
    d.progress.messages.clear();
    d.doc.ExtractItems();
    EXPECT_EQ(d.progress.messages.front(),
              (testutil::ProgressMessage{WM_PROGRESS_SETRANGE, 0, 100}));
    // With six markers, the expected positions are consistent with steps of 100/6 in integer
    // arithmetic: 0 before any work, then 16, 33 and 50 for the three start markers.
    EXPECT_EQ(doctest::Positions(d.progress.messages),
              (std::vector<std::uintptr_t>{0, 16, 33, 50}));
}

TEST(ExtractItems, StopAtAParagraphStillEndsIt) {
    RunningFlag running;
    doctest::OpenDoc d(Document(Para(WRun("a")) + Para(WRun("b"))));
    d.doc.ScanMarkers();
    d.doc.RemoveTableInnerMarkers();
    // The first position above 0 clears the application's running flag from inside the progress
    // callback, as a cancel during extraction would.
    d.progress.onMessage = [](const testutil::ProgressMessage& m) {
        if (m.message == WM_PROGRESS_SETPOS && m.wParam > 0)
            GetApp().m_bProcessRunning = 0;
    };
    const auto& items = d.doc.ExtractItems();
    // Only one item is expected, and it must be a paragraph end, so the paragraph under way is
    // closed rather than left open.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].m_bParaEnd);
}

} // namespace

namespace {

// One DocXml opens two files in turn. After the second, only that document's items and formats may
// remain.
TEST(ExtractItems, OpeningAgainStartsAfresh) {
    RunningFlag running;
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "a.xml",
                        Document(Para(WRun("a", "<w:b/><w:rFonts w:ascii=\"X\"/>"))));
    testutil::writeFile(dir.path() / "b.xml", Document(Para(WRun("b"))));
    DocXml doc;
    for (const char* name : {"a.xml", "b.xml"}) {
        ASSERT_TRUE(doc.Open(dir.path() / name));
        doc.ScanMarkers();
        doc.RemoveTableInnerMarkers();
        doc.ExtractItems();
    }
    ASSERT_EQ(doc.m_items.size(), 2u);
    EXPECT_EQ(doc.Text(doc.m_items[0]), "b");
    EXPECT_EQ(doc.Format(doc.m_items[0]).m_strFont, "Default");
    EXPECT_FALSE(doc.Format(doc.m_items[0]).m_bBold);
    // The two left are the paragraph end's entry and the nothing-stated one; the bold entry with
    // font X from a.xml is gone.
    EXPECT_EQ(doc.m_formats.size(), 2u); // the first document's are gone
}

} // namespace
