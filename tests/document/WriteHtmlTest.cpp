// The exact bytes and progress of the HTML page.

#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using doctest::RunningFlag;

DocItem Text(std::string_view text) {
    DocItem i;
    i.m_strFont = "Default";
    i.m_strColor = i.m_strThemeColor = i.m_strThemeShade = i.m_strHighlight = "NULL";
    i.m_strUnderline = i.m_strAlign = "NULL";
    i.m_strLang = "Default";
    i.m_nSize = 11;
    i.m_strText = text;
    return i;
}

DocItem End() {
    DocItem i;
    i.m_strFont = i.m_strColor = i.m_strThemeColor = i.m_strThemeShade = i.m_strHighlight =
        i.m_strUnderline = i.m_strLang = i.m_strText = i.m_strAlign = "###";
    i.m_nSize = 9999;
    i.m_bParaEnd = true;
    return i;
}

DocItem Cell(std::string_view text, int row, int cell) {
    DocItem i = Text(text);
    i.m_bBold = true; // formatting is not written in tables
    i.m_bInTable = true;
    i.m_nRow = row;
    i.m_nCell = cell;
    return i;
}

struct Page {
    std::string html;
    std::vector<std::uintptr_t> positions;
    int result = -1;
};

Page Write(std::vector<DocItem> items,
           std::function<void(const testutil::ProgressMessage&)> onMessage = {}) {
    testutil::TempDir dir;
    testutil::RecordingProgressTarget progress;
    progress.onMessage = std::move(onMessage);
    DocXml doc;
    doc.m_hProgressWnd = &progress;
    doc.m_items = std::move(items);
    Page page;
    page.result = doc.WriteHtml(dir.path() / "output.html");
    page.html = testutil::readFile(dir.path() / "output.html");
    EXPECT_EQ(progress.messages.front(), (testutil::ProgressMessage{WM_PROGRESS_SETRANGE, 0, 100}));
    page.positions = doctest::Positions(progress.messages);
    return page;
}

const std::string kHead = "<Html><body>";
const std::string kTail = "</body> </html>";
const std::string kPlain = "<p style=\"font-family:Default;font-size:11;\">";

struct PageCase {
    const char* name;
    std::vector<DocItem> items;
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

DocItem Styled() {
    DocItem i = Text("Hi");
    i.m_strFont = "Calibri";
    i.m_strColor = "FF0000";
    i.m_nSize = 12;
    i.m_bBold = true;
    return i;
}

DocItem Everything() {
    DocItem i = Text("x");
    i.m_bItalic = i.m_bUnderline = i.m_bNumbered = true;
    i.m_strHighlight = "darkBlue";
    i.m_strAlign = "center";
    return i;
}

DocItem BeforeAnyBlock() {
    DocItem i;
    i.m_strText = "t";
    return i;
}

DocItem WithAlign(std::string_view align, bool numbered) {
    DocItem i = Text("n");
    i.m_strAlign = align;
    i.m_bNumbered = numbered;
    return i;
}

DocItem Sized(int size) {
    DocItem i = Text("s");
    i.m_nSize = size;
    return i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageBytes,
    testing::Values(
        PageCase{"Empty", {}, ""},
        PageCase{"ParagraphEndLastWritesNothing", {Text("a"), End()}, kPlain + "a"},
        PageCase{"ParagraphThenAnother",
                 {Text("a"), End(), Text("b"), End()},
                 kPlain + "a</p>" + kPlain + "b"},
        PageCase{"EmptyParagraphBetweenTwo",
                 {Text("a"), End(), End(), Text("b"), End()},
                 kPlain + "a<p>&nbsp;</p></p>" + kPlain + "b"},
        PageCase{"BoldCalibriRed",
                 {Styled()},
                 "<p style=\"font-family:Calibri;color:FF0000;font-size:12;font-weight:Bold;\">Hi"},
        PageCase{"EveryWrapperInOrder",
                 {Everything()},
                 "<p style=\"font-family:Default;font-size:11;font-style:Italic;\"><span "
                 "style=\"background-color:darkBlue;\"><u><center>->\tx</center></u></span>"},
        PageCase{"EmptyFormattingTexts",
                 {BeforeAnyBlock()},
                 "<p style=\"font-family:;color:;font-size:0;\"><span "
                 "style=\"background-color:;\">t</span>"},
        PageCase{"AlignmentCaseMatters", {WithAlign("Center", true)}, kPlain + "->\tn"},
        PageCase{"SizeZeroWrittenAnd9999Not",
                 {Sized(0), Sized(9999), Sized(-3)},
                 "<p style=\"font-family:Default;font-size:0;\">s"
                 "<p style=\"font-family:Default;\">s"
                 "<p style=\"font-family:Default;font-size:-3;\">s"},
        PageCase{"BytesAsTheyStand", {Text("&amp; \xC3\xA9 <b>")}, kPlain + "&amp; \xC3\xA9 <b>"},
        PageCase{"TableOfTwoByTwo",
                 {Cell("a", 1, 1), Cell("b", 1, 2), Cell("c", 2, 1), Cell("d", 2, 2)},
                 "<table border=1><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                 "<tr><td><p>c</p></td><td><p>d</p></td></tr></table>"},
        PageCase{"CellWithTwoItemsAndParagraphAfter",
                 {Cell("a", 1, 1), Cell("###", 1, 1), Text("p"), End()},
                 "<table border=1><tr><td><p>a</p><p>###</p></td></tr></table>" + kPlain + "p"},
        PageCase{"TwoTablesBackToBackAreOne",
                 {Cell("a", 1, 1), Cell("b", 1, 1), Cell("c", 1, 1)},
                 "<table border=1><tr><td><p>a</p><p>b</p><p>c</p></td></tr></table>"}),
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
    EXPECT_EQ(page.html, kHead + kPlain + "a</p><table border=1></table>" + kTail);
    EXPECT_EQ(page.positions, (std::vector<std::uintptr_t>{0, 0, 25, 50, 100}));
}

TEST(WriteHtml, PathInAMissingFolderWritesNothing) {
    RunningFlag running;
    testutil::TempDir dir;
    testutil::RecordingProgressTarget progress;
    DocXml doc;
    doc.m_hProgressWnd = &progress;
    doc.m_items = {Text("a")};
    EXPECT_EQ(doc.WriteHtml(dir.path() / "missing" / "output.html"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    EXPECT_TRUE(doc.Failed());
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
    DocXml doc;
    doc.m_items = {Text("a"), End(), Text("b")};
    EXPECT_EQ(doc.WriteHtml("/dev/full"), 0);
    EXPECT_TRUE(doc.Failed());
}

} // namespace
