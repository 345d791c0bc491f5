// Damaged or hostile documents: the work and the page stay linear in the
// document's size.

#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>

namespace {

using doctest::RunningFlag;

std::size_t PageSize(const std::string& xml, std::vector<reference::Item>* items = nullptr) {
    doctest::OpenDoc d(xml);
    EXPECT_TRUE(d.opened);
    d.doc.ScanMarkers();
    d.doc.RemoveTableInnerMarkers();
    d.doc.ExtractItems();
    if (items) // copied out: the items' texts are views of the engine's bytes
        for (const DocItem& item : d.doc.m_items)
            items->push_back(doctest::ToReference(d.doc, item));
    d.doc.WriteHtml(d.dir.path() / "output.html");
    return std::filesystem::file_size(d.dir.path() / "output.html");
}

// End tags of text elements and run-properties blocks with no start tag before
// them in their paragraph would each take everything from the document's start:
// a page quadratic in the document's size. They take nothing.
TEST(HostileInput, EndTagsWithoutStartTagsTakeNothing) {
    RunningFlag running;
    std::string xml(1 << 20, 'x');
    for (int i = 0; i < 2000; ++i)
        xml += "<w:p>a</w:t>b</w:rPr></w:p>";
    std::vector<reference::Item> items;
    EXPECT_LT(PageSize(xml, &items), xml.size());
    for (const reference::Item& item : items)
        EXPECT_TRUE(item.paraEnd);
}

// A formatting value is written into the style of every following item; a huge
// one would make the page quadratic. Values are cut to 128 bytes.
TEST(HostileInput, HugeFormattingValueIsCut) {
    RunningFlag running;
    std::string xml = "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"" + std::string(1 << 20, 'F') +
                      "\"/><w:color w:val=\"" + std::string(1 << 20, 'C') + "\"/></w:rPr>";
    for (int i = 0; i < 100000; ++i)
        xml += "<w:t>x</w:t>";
    xml += "</w:r></w:p>";
    std::vector<reference::Item> items;
    EXPECT_LT(PageSize(xml, &items), 32 * xml.size());
    ASSERT_EQ(items.size(), 100001u);
    EXPECT_EQ(items[0].font, std::string(128, 'F'));
    EXPECT_EQ(items[0].color, std::string(128, 'C'));
}

// Thousands of unclosed tables, rows and cells nested in one another.
TEST(HostileInput, UnclosedStructures) {
    RunningFlag running;
    std::string xml(40, ' ');
    for (int i = 0; i < 20000; ++i)
        xml += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r>";
    for (int i = 0; i < 20000; ++i)
        xml += "</w:p></w:tc></w:tr></w:tbl>";
    EXPECT_LT(PageSize(xml), 8 * xml.size());
}

// Paragraphs without their ends after damage: each looks for damage only up to
// the next paragraph, so the work stays linear.
TEST(HostileInput, ParagraphsWithoutEndsAfterDamage) {
    RunningFlag running;
    std::string xml = "<w:p><w:r><w:t>a</w:t></w:r>\x01";
    for (int i = 0; i < 400000; ++i)
        xml += i % 2 ? "<w:p>" : "<w:p>x &amp; y";
    std::vector<reference::Item> items;
    EXPECT_LT(PageSize(xml, &items), 8 * xml.size());
    // The last "<w:p>" is too short for a paragraph start; the one before it, cut
    // by the document's end with no text element, gives nothing.
    ASSERT_EQ(items.size(), 400000u);
    EXPECT_EQ(items[0].text, "a");
}

// Tables that do not nest whole, in a document without damage: a table without
// its own end is read as a cut table, up to the document's end, once, so the
// work stays linear.
TEST(HostileInput, TablesThatDoNotNestWhole) {
    RunningFlag running;
    std::string body;
    for (int i = 0; i < 200000; ++i)
        body += "<w:tbl><w:tbl><w:tr w:rsidR=\"1\"><w:tc><w:p w:rsidR=\"1\"><w:r><w:t>x</w:t>"
                "</w:r></w:p></w:tc></w:tr></w:tbl>";
    const std::string xml = doctest::Document(body);
    EXPECT_LT(PageSize(xml), xml.size());
}

// Tables nested 10,000 deep, one paragraph before and one after each nested
// table: every text shows, in the one outer cell, in document order; whole, and
// cut in the middle.
TEST(HostileInput, DeeplyNestedTables) {
    RunningFlag running;
    constexpr int kLevels = 10000;
    std::string xml = doctest::Document("");
    const std::string tail = xml.substr(xml.find("</w:body>"));
    xml.resize(xml.find("</w:body>"));
    std::string closing;
    for (int i = 0; i < kLevels; ++i) {
        xml += "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + doctest::Para(doctest::WRun("a"));
        closing += doctest::Para(doctest::WRun("b")) + "</w:tc></w:tr></w:tbl>";
    }
    xml += doctest::Para(doctest::WRun("inner"));
    const std::string whole = xml + closing + tail;
    std::vector<reference::Item> items;
    EXPECT_LT(PageSize(whole, &items), 2 * whole.size());
    ASSERT_EQ(items.size(), 2u * (2 * kLevels + 1));
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_TRUE(items[i].inTable) << i;
        ASSERT_EQ(std::make_pair(items[i].row, items[i].cell), std::make_pair(1, 1)) << i;
    }
    EXPECT_EQ(items[2 * kLevels].text, "inner");
    EXPECT_EQ(items.back().text, "###");
    EXPECT_EQ(items[items.size() - 2].text, "b");
    // Cut by garbage halfway out: the texts before the cut, all in the cell.
    const std::string cut = xml + closing.substr(0, closing.size() / 2) + "\x01\x02";
    items.clear();
    EXPECT_LT(PageSize(cut, &items), 2 * cut.size());
    ASSERT_GT(items.size(), 2u * kLevels);
    for (const reference::Item& item : items)
        ASSERT_TRUE(item.inTable);
}

constexpr int kBoxLevels = 20000;
const std::string kBoxOpen = "<w:p><w:r><w:t>o</w:t></w:r><w:r><w:tab/><w:txbxContent>";
const std::string kBoxClose = "</w:txbxContent><w:t>a</w:t></w:r></w:p>";

std::string Repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The items of kBoxLevels boxes nested around the paragraph "in": "o", "a" and
// the paragraph's end at each level, in the table or outside it.
void ExpectBoxLevels(const std::vector<reference::Item>& items, bool inTable) {
    ASSERT_EQ(items.size(), 3u * kBoxLevels + 2);
    for (int i = 0; i < kBoxLevels; ++i) {
        ASSERT_EQ(items[3 * i].text, "o");
        ASSERT_EQ(items[3 * i + 1].text, "a");
        ASSERT_TRUE(items[3 * i + 1].tabBefore);
        ASSERT_TRUE(items[3 * i + 2].paraEnd);
        ASSERT_EQ(items[3 * i].inTable, inTable);
    }
    EXPECT_EQ(items[3 * kBoxLevels].text, "in");
}

// Text boxes nested in text boxes, many levels deep: each paragraph gives its
// own text once, its boxes' paragraphs after it, and the walk passes over each
// nested paragraph instead of reading it again at every level.
TEST(HostileInput, DeeplyNestedTextBoxes) {
    RunningFlag running;
    const std::string xml = Repeated(kBoxOpen, kBoxLevels) + "<w:p><w:r><w:t>in</w:t></w:r></w:p>" +
                            Repeated(kBoxClose, kBoxLevels);
    std::vector<reference::Item> items;
    EXPECT_LT(PageSize(xml, &items), 8 * xml.size());
    ExpectBoxLevels(items, false);
}

// The same in a table cell, whole and cut by garbage in the innermost box: the
// cell pairs its paragraphs as they nest, and each gives its own text once.
TEST(HostileInput, DeeplyNestedTextBoxesInACell) {
    RunningFlag running;
    std::string xml = doctest::Document("");
    const std::string tail = xml.substr(xml.find("</w:body>"));
    xml.resize(xml.find("</w:body>"));
    const std::string open =
        xml + "<w:tbl><w:tr w:rsidR=\"1\"><w:tc>" + Repeated(kBoxOpen, kBoxLevels);
    xml = open + "<w:p><w:r><w:t>in</w:t></w:r></w:p>" + Repeated(kBoxClose, kBoxLevels) +
          "</w:tc></w:tr></w:tbl>" + tail;
    std::vector<reference::Item> items;
    EXPECT_LT(PageSize(xml, &items), 8 * xml.size());
    ExpectBoxLevels(items, true);
    // Cut: no paragraph has its end; the cut one keeps its whole text element.
    const std::string cut = open + "<w:p><w:r><w:t>in</w:t></w:r><w:r><w:t>x\x01";
    items.clear();
    EXPECT_LT(PageSize(cut, &items), 8 * cut.size());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "in");
    EXPECT_TRUE(items[0].inTable);
}

// Alternate content nested in the Choices of alternate content, many levels
// deep: one pass finds that every Choice holds text, so no Fallback shows.
TEST(HostileInput, DeeplyNestedAlternateContent) {
    RunningFlag running;
    constexpr int kLevels = 20000;
    std::string xml = "<w:p><w:r>";
    for (int i = 0; i < kLevels; ++i)
        xml += "<mc:AlternateContent><mc:Choice Requires=\"a\">";
    xml += "<w:t>in</w:t>";
    for (int i = 0; i < kLevels; ++i)
        xml += "</mc:Choice><mc:Fallback><w:t>fb</w:t></mc:Fallback></mc:AlternateContent>";
    xml += "</w:r></w:p>";
    std::vector<reference::Item> items;
    EXPECT_LT(PageSize(xml, &items), 8 * xml.size());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "in");
}

} // namespace
