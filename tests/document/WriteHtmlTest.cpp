// The exact bytes and progress of the HTML page.

#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace {

using doctest::RunningFlag;
using reference::Item;

Item Text(std::string_view text) {
    Item i;
    i.font = "Default";
    i.color = i.themeColor = i.themeShade = i.highlight = i.underline = i.align = "NULL";
    i.lang = "Default";
    i.size = 11;
    i.text = text;
    return i;
}

Item End() {
    Item i;
    i.font = i.color = i.themeColor = i.themeShade = i.highlight = i.underline = i.lang = i.text =
        i.align = "###";
    i.size = 9999;
    i.paraEnd = true;
    return i;
}

Item Cell(std::string_view text, int row, int cell) {
    Item i = Text(text);
    i.bold = true; // formatting is not written in tables
    i.inTable = true;
    i.row = row;
    i.cell = cell;
    return i;
}

// The end of a paragraph of a cell.
Item CellEnd(int row, int cell) {
    Item i = End();
    i.inTable = true;
    i.row = row;
    i.cell = cell;
    return i;
}

// Opens a document that holds the items' texts and formatting values and fills
// the engine's item list with them, as the extraction would.
class LoadedItems {
public:
    explicit LoadedItems(const std::vector<Item>& items) {
        std::string bytes;
        std::vector<std::size_t> at;
        for (const Item& i : items) {
            for (const std::string* value :
                 {&i.text, &i.font, &i.color, &i.themeColor, &i.themeShade, &i.highlight,
                  &i.underline, &i.lang, &i.align}) {
                at.push_back(bytes.size());
                bytes += *value;
            }
        }
        testutil::writeFile(dir.path() / "document.xml", bytes);
        EXPECT_TRUE(doc.Open(dir.path() / "document.xml"));
        const std::string_view b = doc.Bytes();
        std::size_t k = 0;
        auto view = [&](const std::string& value) { return b.substr(at[k++], value.size()); };
        for (const Item& i : items) {
            DocItem item;
            const std::string_view text = view(i.text);
            item.m_nTextPos = static_cast<std::uint32_t>(text.data() - b.data());
            item.m_nTextLen = static_cast<std::uint32_t>(text.size());
            RunProps f;
            f.m_strFont = view(i.font);
            f.m_strColor = view(i.color);
            f.m_strThemeColor = view(i.themeColor);
            f.m_strThemeShade = view(i.themeShade);
            f.m_strHighlight = view(i.highlight);
            f.m_strUnderline = view(i.underline);
            f.m_strLang = view(i.lang);
            f.m_strAlign = view(i.align);
            f.m_nSize = i.size;
            f.m_bItalic = i.italic;
            f.m_bBold = i.bold;
            f.m_bUnderline = i.underlined;
            item.m_nFormat = i.paraEnd ? FormatTable::kParaEndFormat : doc.m_formats.Add(f);
            item.m_bParaEnd = i.paraEnd;
            item.m_bInTable = i.inTable;
            item.m_bNumbered = i.numbered;
            item.m_bBreakBefore = i.breakBefore;
            item.m_bTabBefore = i.tabBefore;
            item.m_nRow = i.row;
            item.m_nCell = i.cell;
            doc.m_items.push_back(item);
        }
    }
    testutil::TempDir dir;
    DocXml doc;
};

struct Page {
    std::string html;
    std::vector<std::uintptr_t> positions;
    int result = -1;
};

// The page of items; bounded to maxBytes and maxItems when given.
Page Write(const std::vector<Item>& items,
           std::function<void(const testutil::ProgressMessage&)> onMessage = {},
           std::optional<std::size_t> maxBytes = std::nullopt,
           std::size_t maxItems = std::numeric_limits<std::size_t>::max()) {
    LoadedItems loaded(items);
    testutil::RecordingProgressTarget progress;
    progress.onMessage = std::move(onMessage);
    loaded.doc.m_hProgressWnd = &progress;
    Page page;
    const auto path = loaded.dir.path() / "output.html";
    page.result = maxBytes ? loaded.doc.WriteHtml(path, {*maxBytes, maxItems, "Cut here."})
                           : loaded.doc.WriteHtml(path);
    page.html = testutil::readFile(path);
    EXPECT_EQ(progress.messages.front(), (testutil::ProgressMessage{WM_PROGRESS_SETRANGE, 0, 100}));
    EXPECT_FALSE(loaded.doc.Failed());
    page.positions = doctest::Positions(progress.messages);
    return page;
}

const std::string kHead = doctest::kPageHead;
const std::string kTail = "</body> </html>";
// The inline element of a Text item.
std::string RunOf(const std::string& text) {
    return "<span style=\"font-family:'Default';font-size:11pt;\">" + text + "</span>";
}
// A paragraph of Text items.
std::string Para(const std::string& texts) {
    return "<p>" + texts + "</p>";
}

struct PageCase {
    const char* name;
    std::vector<Item> items;
    std::string body;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class PageBytes : public testing::TestWithParam<PageCase> {};

TEST_P(PageBytes, Exactly) {
    RunningFlag running;
    const Page page = Write(GetParam().items);
    EXPECT_EQ(page.html, kHead + GetParam().body + kTail);
    EXPECT_EQ(page.result, 0);
    EXPECT_EQ(page.positions.back(), 100u);
}

Item Styled() {
    Item i = Text("Hi");
    i.font = "Calibri";
    i.color = "FF0000";
    i.size = 12;
    i.bold = true;
    return i;
}

Item Everything() {
    Item i = Text("x");
    i.italic = i.underlined = i.numbered = true;
    i.highlight = "darkBlue";
    i.align = "center";
    return i;
}

Item EmptyTexts() {
    Item i;
    i.text = "t";
    return i;
}

Item WithAlign(std::string_view align, bool numbered) {
    Item i = Text("n");
    i.align = align;
    i.numbered = numbered;
    return i;
}

Item Sized(int size) {
    Item i = Text("s");
    i.size = size;
    return i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageBytes,
    testing::Values(
        PageCase{"Empty", {}, ""},
        PageCase{"ParagraphEndClosesTheParagraph", {Text("a"), End()}, Para(RunOf("a"))},
        // A paragraph whose end is not in the list is closed with the page.
        PageCase{"OpenParagraphClosedAtTheEnd", {Text("a")}, Para(RunOf("a"))},
        PageCase{"ParagraphThenAnother",
                 {Text("a"), End(), Text("b"), End()},
                 Para(RunOf("a")) + Para(RunOf("b"))},
        PageCase{"EmptyParagraphBetweenTwo",
                 {Text("a"), End(), End(), Text("b"), End()},
                 Para(RunOf("a")) + "<p>&nbsp;</p>" + Para(RunOf("b"))},
        PageCase{
            "EmptyParagraphFirst", {End(), Text("b"), End()}, "<p>&nbsp;</p>" + Para(RunOf("b"))},
        // The runs of one paragraph are inline elements of one paragraph element,
        // each with its own formatting, nothing added between them.
        PageCase{"RunsOfOneParagraph",
                 {Text("DOT"), Styled(), Text("X"), End()},
                 Para(RunOf("DOT") +
                      "<span style=\"font-family:'Calibri';color:FF0000;font-size:12pt;"
                      "font-weight:Bold;\">Hi</span>" +
                      RunOf("X"))},
        PageCase{"BoldCalibriRed",
                 {Styled()},
                 "<p><span style=\"font-family:'Calibri';color:FF0000;font-size:12pt;"
                 "font-weight:Bold;\">Hi</span></p>"},
        PageCase{"EveryWrapperInOrder",
                 {Everything(), Everything()},
                 "<p style=\"text-align:center;\">->\t<span style=\"font-family:'Default';"
                 "font-size:11pt;font-style:Italic;background-color:darkBlue;\"><u>x</u></span>"
                 "<span style=\"font-family:'Default';font-size:11pt;font-style:Italic;"
                 "background-color:darkBlue;\"><u>x</u></span></p>"},
        // An empty font, colour or highlight is none; a size of 0 is none.
        PageCase{"EmptyFormattingTexts", {EmptyTexts()}, "<p><span style=\"\">t</span></p>"},
        PageCase{
            "AlignmentCaseMatters", {WithAlign("Center", true)}, "<p>->\t" + RunOf("n") + "</p>"},
        PageCase{"OnlySizesAboveZeroAndNot9999",
                 {Sized(0), Sized(9999), Sized(-3), Sized(1)},
                 "<p><span style=\"font-family:'Default';\">s</span>"
                 "<span style=\"font-family:'Default';\">s</span>"
                 "<span style=\"font-family:'Default';\">s</span>"
                 "<span style=\"font-family:'Default';font-size:1pt;\">s</span></p>"},
        PageCase{"TextAsTheXmlMeansIt",
                 {Text("&amp; \xC3\xA9 <b>")},
                 Para(RunOf("&amp; \xC3\xA9 &lt;b&gt;"))},
        PageCase{"TableOfTwoByTwo",
                 {Cell("a", 1, 1), Cell("b", 1, 2), Cell("c", 2, 1), Cell("d", 2, 2)},
                 "<table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                 "<tr><td><p>c</p></td><td><p>d</p></td></tr></table>"},
        // One block per paragraph of a cell, its runs joined; an empty one is an
        // empty line.
        PageCase{"CellParagraphs",
                 {Cell("a", 1, 1), Cell("b", 1, 1), CellEnd(1, 1), CellEnd(1, 1), Cell("c", 1, 1),
                  CellEnd(1, 1), CellEnd(1, 2), Text("p"), End()},
                 "<table border=1><tr><td><p>ab</p><p>&nbsp;</p><p>c</p></td>"
                 "<td><p>&nbsp;</p></td></tr></table>" +
                     Para(RunOf("p"))},
        PageCase{"TwoTablesBackToBackAreOne",
                 {Cell("a", 1, 1), CellEnd(1, 1), Cell("b", 1, 1), CellEnd(1, 1)},
                 "<table border=1><tr><td><p>a</p><p>b</p></td></tr></table>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteHtml, ProgressPerItemAndTableAsOneStep) {
    RunningFlag running;
    const Page page = Write({Text("a"), End(), Cell("b", 1, 1), Cell("c", 1, 2), Text("d")});
    EXPECT_EQ(page.positions, (std::vector<std::uintptr_t>{0, 0, 20, 40, 80, 100}));
}

TEST(WriteHtml, StopAtATableClosesIt) {
    RunningFlag running;
    const Page page = Write({Text("a"), End(), Cell("b", 1, 1), Text("c")},
                            [](const testutil::ProgressMessage& m) {
                                if (m.message == WM_PROGRESS_SETPOS && m.wParam == 50)
                                    GetApp().m_bProcessRunning = 0;
                            });
    EXPECT_EQ(page.html, kHead + Para(RunOf("a")) + "<table border=1></table>" + kTail);
    EXPECT_EQ(page.positions, (std::vector<std::uintptr_t>{0, 0, 25, 50, 100}));
}

TEST(WriteHtml, PathInAMissingFolderWritesNothing) {
    RunningFlag running;
    LoadedItems loaded({Text("a")});
    testutil::RecordingProgressTarget progress;
    loaded.doc.m_hProgressWnd = &progress;
    EXPECT_EQ(loaded.doc.WriteHtml(loaded.dir.path() / "missing" / "output.html"), 0);
    EXPECT_FALSE(std::filesystem::exists(loaded.dir.path() / "missing"));
    EXPECT_TRUE(loaded.doc.Failed());
    EXPECT_EQ(progress.messages, (std::vector<testutil::ProgressMessage>{
                                     {WM_PROGRESS_SETRANGE, 0, 100}, {WM_PROGRESS_SETPOS, 0, 0}}));
}

TEST(WriteHtml, ReplacesAnOldPage) {
    RunningFlag running;
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "output.html", std::string(5000, 'z'));
    DocXml doc;
    doc.WriteHtml(dir.path() / "output.html");
    EXPECT_EQ(testutil::readFile(dir.path() / "output.html"), kHead + kTail);
    EXPECT_FALSE(doc.Failed());
}

// A page that cannot be written whole (a full device) is a failure, not a cut
// page handed on as the result.
TEST(WriteHtml, AWriteThatFailsIsReported) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    RunningFlag running;
    LoadedItems loaded({Text("a"), End(), Text("b")});
    EXPECT_EQ(loaded.doc.WriteHtml("/dev/full"), 0);
    EXPECT_TRUE(loaded.doc.Failed());
}

// A step before that failed leaves the page unwritten: no cut page is handed on.
TEST(WriteHtml, AfterAFailedStepNoPageIsWritten) {
    RunningFlag running;
    LoadedItems loaded({Text("a")});
    ASSERT_EQ(loaded.doc.WriteHtml("/dev/full"), 0);
    ASSERT_TRUE(loaded.doc.Failed());
    EXPECT_EQ(loaded.doc.WriteHtml(loaded.dir.path() / "output.html"), 0);
    EXPECT_FALSE(std::filesystem::exists(loaded.dir.path() / "output.html"));
}

struct ColourCase {
    const char* name;
    std::string colour;
    std::string highlight; // "NULL": none
    bool written;
    bool highlightWritten = true; // when not "NULL"
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class Colours : public testing::TestWithParam<ColourCase> {};

// A colour is written only where its text is readable: 3:1 or more against the
// highlight the page writes, else against the white page.
TEST_P(Colours, WrittenOnlyWhenReadable) {
    RunningFlag running;
    Item i = Text("x");
    i.color = GetParam().colour;
    i.highlight = GetParam().highlight;
    const Page page = Write({i});
    EXPECT_EQ(page.html.find("color:" + GetParam().colour + ";") != std::string::npos,
              GetParam().written)
        << page.html;
    // The highlight is written whatever the colour, when it is of a safe form.
    EXPECT_EQ(page.html.find("background-color:") != std::string::npos,
              GetParam().highlight != "NULL" && GetParam().highlightWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Colours,
    testing::Values(ColourCase{"RedOnWhite", "FF0000", "NULL", true},
                    ColourCase{"WhiteOnWhite", "FFFFFF", "NULL", false},
                    ColourCase{"PaleGreyOnWhite", "B9BEC7", "NULL", false},
                    ColourCase{"MidGreyOnWhite", "767676", "NULL", true},
                    ColourCase{"WhiteOnDarkBlue", "FFFFFF", "darkBlue", true},
                    ColourCase{"LowerCaseWhiteOnBlack", "ffffff", "black", true},
                    ColourCase{"WhiteOnYellow", "FFFFFF", "yellow", false},
                    ColourCase{"BlackOnBlack", "000000", "black", false},
                    ColourCase{"BlackOnYellow", "000000", "yellow", true},
                    // Highlights the browser does not read leave the page white.
                    ColourCase{"WhiteOnNone", "FFFFFF", "none", false},
                    ColourCase{"WhiteOnDarkYellow", "FFFFFF", "darkYellow", false},
                    ColourCase{"BlackOnDarkYellow", "000000", "darkYellow", true},
                    ColourCase{"WhiteOnHexNavy", "FFFFFF", "000080", true},
                    // A highlight that is neither a highlight name nor six hex
                    // digits is left out: the text is on the white page.
                    ColourCase{"WhiteOnShortHexIsOnWhite", "FFFFFF", "000", false, false},
                    ColourCase{"BlackOnUnknownNameIsOnWhite", "000000", "navyish", true, false},
                    // Not six hex digits: the browser reads no colour anyway.
                    ColourCase{"Auto", "auto", "NULL", false},
                    ColourCase{"ShortHex", "000", "NULL", false},
                    ColourCase{"NotHex", "00000G", "NULL", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A bounded page (the preview's) at every limit: it never holds more than the
// limit before its closing line, it is the whole page's beginning followed only
// by the closing tags of what was open, it grows with the limit, and it is the
// whole page once that fits.
TEST(WriteHtml, BoundedPageIsTheBeginningWithinItsLimit) {
    RunningFlag running;
    Item big = Text(std::string(300, 'b'));
    big.color = "FF0000";
    big.highlight = "yellow";
    const std::vector<Item> items = {Text("first"),
                                     End(),
                                     End(),
                                     big,
                                     End(),
                                     Cell("c11", 1, 1),
                                     Cell("c12", 1, 1),
                                     Cell("c21", 2, 1),
                                     Cell("c22", 2, 2),
                                     Text("after"),
                                     End(),
                                     Text("last")};
    const std::string whole = Write(items).html;
    const std::string tail = "<hr><p><i>Cut here.</i></p>" + kTail;
    std::size_t previous = 0;
    std::size_t limit = 0;
    for (; limit <= whole.size() + 400; ++limit) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string page = Write(items, {}, limit).html;
        if (page == whole)
            break;
        ASSERT_TRUE(page.ends_with(tail)) << page;
        const std::string_view body = std::string_view(page).substr(0, page.size() - tail.size());
        EXPECT_LE(body.size(), std::max(limit, kHead.size()));
        std::size_t common = 0;
        while (common < body.size() && common < whole.size() && body[common] == whole[common])
            ++common;
        if (common < body.size()) // back to the start of the tag where they part
            common = body.rfind('<', common);
        std::string_view rest = body.substr(common);
        while (!rest.empty()) {
            const char* closed = nullptr;
            for (const char* close : {"</p>", "</td>", "</tr>", "</table>"})
                if (rest.starts_with(close))
                    closed = close;
            ASSERT_NE(closed, nullptr) << "not a closing tag: " << rest;
            rest.remove_prefix(std::string_view(closed).size());
        }
        EXPECT_GE(common, previous);
        previous = common;
    }
    EXPECT_LE(limit, whole.size() + 400) << "the whole page never came";
    EXPECT_GT(previous, whole.size() / 2);
}

TEST(WriteHtml, BoundedPageClosesACutTable) {
    RunningFlag running;
    const std::vector<Item> items = {Cell("one", 1, 1), Cell("two", 1, 2), Cell("three", 2, 1)};
    // Room for the first cell's item with the closing tags, not for the second's.
    const std::string page = Write(items, {}, kHead.size() + 160).html;
    EXPECT_EQ(page, kHead + "<table border=1><tr><td><p>one</p></td></tr></table>" +
                        "<hr><p><i>Cut here.</i></p>" + kTail);
}

// A page of many small items ends after the most items it may hold, whatever
// their bytes: text items, paragraph ends and table items each count.
TEST(WriteHtml, BoundedPageHoldsAtMostItsItems) {
    RunningFlag running;
    const std::vector<Item> items = {Text("a"),       End(),     End(), Cell("b", 1, 1),
                                     Cell("c", 1, 2), Text("d"), End()};
    const std::string line = "<hr><p><i>Cut here.</i></p>";
    auto body = [&](std::size_t maxItems) {
        const std::string page = Write(items, {}, std::size_t(1) << 20, maxItems).html;
        return page.substr(kHead.size(), page.size() - kHead.size() - kTail.size());
    };
    EXPECT_EQ(body(0), line);
    EXPECT_EQ(body(1), Para(RunOf("a")) + line);
    EXPECT_EQ(body(3), Para(RunOf("a")) + "<p>&nbsp;</p>" + line);
    EXPECT_EQ(body(4), Para(RunOf("a")) +
                           "<p>&nbsp;</p><table border=1><tr><td><p>b</p></td></tr></table>" +
                           line);
    EXPECT_EQ(body(7).find(line), std::string::npos);
}

// Empty paragraphs write bytes of their own: they count against the limit too.
TEST(WriteHtml, BoundedPageOfEmptyParagraphs) {
    RunningFlag running;
    const std::vector<Item> items(20000, End());
    const std::string page = Write(items, {}, 4096).html;
    EXPECT_LE(page.size(), 4096 + 64u);
    EXPECT_GT(page.size(), kHead.size());
    EXPECT_NE(page.find("Cut here."), std::string::npos);
}

} // namespace
