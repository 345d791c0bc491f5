// Opening a document, the marker scan, the removal of table interiors and Clear.

#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using doctest::OpenDoc;
using doctest::Positions;
using doctest::RunningFlag;
using reference::Marker;

// Filler of 'x' bytes moves each tag to a known offset; 'x' starts no tag, so only the tags placed
// after it can yield markers.
std::string Pad(std::size_t n) {
    return std::string(n, 'x');
}

// Runs only the scan and copies each marker into reference::Marker, so the expected lists compare
// by name and position. The caller must hold a RunningFlag, because the scan stops when
// GetApp().m_bProcessRunning is zero.
std::vector<Marker> Scan(const std::string& xml) {
    OpenDoc d(xml);
    EXPECT_TRUE(d.opened);
    EXPECT_EQ(d.doc.ScanMarkers(), 1);
    std::vector<Marker> out;
    for (const DocMarker& m : d.doc.m_markers)
        out.push_back({std::string(m.m_strName.text()), m.m_nPos});
    return out;
}

// One named scan input. The name is used both by PrintTo and as the generated test name.
struct ScanCase {
    const char* name;
    std::string xml;
    std::vector<Marker> markers;
};

// Without this overload, gtest would print the whole XML of a failing case; here it prints only
// the case name.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class ScanPositions : public testing::TestWithParam<ScanCase> {};

// The stages stop once GetApp().m_bProcessRunning is zero, as the stop tests below show, so each
// test that expects work done holds a RunningFlag for its scope.
TEST_P(ScanPositions, RecordsTheWindowStart) {
    RunningFlag running;
    EXPECT_EQ(Scan(GetParam().xml), GetParam().markers);
}

// "<w:p w:rsidR="1">" is 17 bytes: from 100 it ends at 117; 27 bytes of text put
// "</w:p>" at 144.
const std::string kPara100 = Pad(100) + "<w:p w:rsidR=\"1\">" + Pad(27) + "</w:p>";

// A marker's position is where its fixed window starts, not where its tag starts. A ParaStart is
// recorded at its "<w:p" itself, a ParaEnd 12 bytes before "</w:p>", a TableStart 18 before
// "<w:tbl>" and a TableEnd 25 before "</w:tbl>". For example, Pad(20)+"<w:p>abc</w:p>" puts
// "</w:p>" at 28, so ParaEnd 16 is listed before ParaStart 20. An end tag too near the start would
// need a negative window start and gives no marker.
INSTANTIATE_TEST_SUITE_P(
    Tags, ScanPositions,
    testing::Values(
        ScanCase{"ParagraphAt100", kPara100, {{"ParaStart", 100}, {"ParaEnd", 132}}},
        ScanCase{"ParaEndAndTableStartShareAPosition",
                 Pad(20) + "</w:p><w:tbl>",
                 {{"ParaEnd", 8}, {"TableStart", 8}}},
        ScanCase{"TableEndAtTheVeryEnd", Pad(30) + "</w:tbl>", {{"TableEnd", 5}}},
        ScanCase{"TableEndCutOff", Pad(30) + "</w:tbl", {}},
        ScanCase{"EndTagsTooNearTheStart", "</w:p><w:tbl></w:tbl>" + Pad(40), {}},
        ScanCase{"TableWithParagraphs",
                 Pad(20) + "<w:tbl><w:tr><w:tc><w:p w:rsidR=\"2\">x</w:p></w:tc></w:tr></w:tbl>" +
                     Pad(30),
                 {{"TableStart", 2}, {"ParaStart", 39}, {"ParaEnd", 45}, {"TableEnd", 52}}},
        // Paragraph start tags with any attributes, or none.
        ScanCase{"ParaIdFirst",
                 "<w:p w14:paraId=\"1A2B\" w:rsidR=\"00AB\">x</w:p>",
                 {{"ParaStart", 0}, {"ParaEnd", 27}}},
        ScanCase{"BareStartTag", Pad(20) + "<w:p>abc</w:p>", {{"ParaEnd", 16}, {"ParaStart", 20}}},
        ScanCase{"NewlineAfterName",
                 Pad(20) + "<w:p\n>abcdefghijk</w:p>",
                 {{"ParaStart", 20}, {"ParaEnd", 25}}},
        ScanCase{"SelfClosingGivesNoParaEnd", "<w:p/>" + Pad(20), {{"ParaStart", 0}}},
        ScanCase{"LongerNamesAreNotParagraphs",
                 "<w:pPr><w:proofErr/><w:pStyle w:val=\"a\"/></w:pPr>" + Pad(20),
                 {}},
        ScanCase{"StartTagInTheLast11BytesIsCut", Pad(20) + "<w:p>1234", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Positions lists the reported positions. A 250-byte scan reports 0, then 1, then every 100 bytes
// after that (101 and 201), and it never reports 250 itself.
TEST(ScanMarkers, ProgressOfA250ByteDocument) {
    RunningFlag running;
    OpenDoc d(Pad(250));
    ASSERT_TRUE(d.opened);
    d.doc.ScanMarkers();
    ASSERT_FALSE(d.progress.messages.empty());
    EXPECT_EQ(d.progress.messages.front(),
              (testutil::ProgressMessage{WM_PROGRESS_SETRANGE, 0, 250}));
    EXPECT_EQ(Positions(d.progress.messages), (std::vector<std::uintptr_t>{0, 1, 101, 201}));
}

// An empty document still counts as a successful scan. It sends range 0..0 and one position 0.
TEST(ScanMarkers, EmptyDocumentSendsRangeZeroAndFindsNothing) {
    RunningFlag running;
    OpenDoc d("");
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.doc.ScanMarkers(), 1);
    EXPECT_TRUE(d.doc.m_markers.empty());
    EXPECT_EQ(d.progress.messages, (std::vector<testutil::ProgressMessage>{
                                       {WM_PROGRESS_SETRANGE, 0, 0}, {WM_PROGRESS_SETPOS, 0, 0}}));
}

// The marker at 102 comes from the tag at 114. Stopping after position 101 is reported drops that
// marker, even though its tag lies before later positions.
TEST(ScanMarkers, StopKeepsTheMarkersOfThePositionsExamined) {
    // ParaStart at 50, 101 and 150; "</w:p>" at 114 gives a ParaEnd at 102.
    const std::string xml =
        Pad(50) + "<w:p>" + Pad(46) + "<w:p>" + Pad(8) + "</w:p>" + Pad(30) + "<w:p>" + Pad(20);
    RunningFlag running;
    OpenDoc d(xml);
    // Stop while position 101 is reported: its markers are still recorded.
    d.progress.onMessage = [](const testutil::ProgressMessage& m) {
        // Clearing the flag inside the progress callback stops the scan. The markers for the
        // position just reported are still kept, and no further position is sent.
        if (m.message == WM_PROGRESS_SETPOS && m.wParam == 101)
            GetApp().m_bProcessRunning = 0;
    };
    EXPECT_EQ(d.doc.ScanMarkers(), 1);
    EXPECT_EQ(doctest::Names(d.doc.m_markers),
              (std::vector<std::string>{"ParaStart", "ParaStart"}));
    EXPECT_EQ(Positions(d.progress.messages), (std::vector<std::uintptr_t>{0, 1, 101}));

    // This instance has no RunningFlag, so the flag stays zero. The scan returns 1 but records
    // nothing.
    GetApp().m_bProcessRunning = 0;
    OpenDoc stopped(xml);
    EXPECT_EQ(stopped.doc.ScanMarkers(), 1);
    EXPECT_TRUE(stopped.doc.m_markers.empty());
}

TEST(Open, FailsOnMissingFileFolderLinkAndHugeDocument) {
    testutil::TempDir dir;
    DocXml doc;
    EXPECT_FALSE(doc.Open(dir.path() / "missing.xml"));
    EXPECT_FALSE(doc.Open(dir.path()));
    // A link in the document's place is not followed.
    testutil::writeFile(dir.path() / "elsewhere.xml", "<w:p>");
    // A symlink to a readable file is still refused. The failed Open leaves m_file closed.
    ASSERT_EQ(::symlink((dir.path() / "elsewhere.xml").c_str(), (dir.path() / "link.xml").c_str()),
              0);
    EXPECT_FALSE(doc.Open(dir.path() / "link.xml"));
    EXPECT_FALSE(doc.m_file.isOpen());
    // A sparse file of 2^31 bytes takes no room on disk.
    const auto huge = dir.path() / "huge.xml";
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate to 2^31 bytes makes a sparse file of that size. Open refuses it and leaves
        // m_file closed.
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 31), 0);
        ::close(fd);
    }
    EXPECT_FALSE(doc.Open(huge));
    EXPECT_FALSE(doc.m_file.isOpen());
    // The same DocXml, after three failed Opens, still opens a small file and reads its bytes.
    testutil::writeFile(dir.path() / "small.xml", "<w:p>");
    EXPECT_TRUE(doc.Open(dir.path() / "small.xml"));
    EXPECT_TRUE(doc.m_file.isOpen());
    EXPECT_EQ(doc.Bytes(), "<w:p>");
}

// Marker names in list order, before and after trimming.
struct TrimCase {
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> out;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

class RemoveTableInner : public testing::TestWithParam<TrimCase> {};

// Markers get positions 0, 1, 2, … in input order. The check below then proves that trimming only
// deletes markers and never reorders them.
TEST_P(RemoveTableInner, KeepsTopLevelParagraphsAndWholeTables) {
    RunningFlag running;
    testutil::RecordingProgressTarget progress;
    DocXml doc;
    doc.m_hProgressWnd = &progress;
    for (std::size_t i = 0; i < GetParam().in.size(); ++i)
        doc.m_markers.push_back({MarkerName(GetParam().in[i]), static_cast<int>(i)});
    doc.RemoveTableInnerMarkers();
    EXPECT_EQ(doctest::Names(doc.m_markers), GetParam().out);
    for (std::size_t i = 1; i < doc.m_markers.size(); ++i)
        EXPECT_LT(doc.m_markers[i - 1].m_nPos, doc.m_markers[i].m_nPos);
    // Whatever the list length, trimming sends range 0..100 and a single position 0.
    EXPECT_EQ(progress.messages, (std::vector<testutil::ProgressMessage>{
                                     {WM_PROGRESS_SETRANGE, 0, 100}, {WM_PROGRESS_SETPOS, 0, 0}}));
}

// A TableStart pairs with the next TableEnd, and the ParaStart/ParaEnd markers between them are
// removed. If no TableEnd follows, the list's last marker is kept.
INSTANTIATE_TEST_SUITE_P(
    Lists, RemoveTableInner,
    testing::Values(
        TrimCase{"TableBetweenParagraphs",
                 {"ParaStart", "ParaEnd", "TableStart", "ParaStart", "ParaEnd", "TableEnd",
                  "ParaStart", "ParaEnd"},
                 {"ParaStart", "ParaEnd", "TableStart", "TableEnd", "ParaStart", "ParaEnd"}},
        TrimCase{"UnclosedTableKeepsTheLastMarker",
                 {"TableStart", "ParaStart", "ParaEnd"},
                 {"TableStart", "ParaEnd"}},
        TrimCase{"LastMarkerIsATableStart",
                 {"ParaStart", "ParaEnd", "TableStart"},
                 {"ParaStart", "ParaEnd", "TableStart"}},
        TrimCase{"TwoTablesInARow",
                 {"TableStart", "ParaStart", "ParaEnd", "TableEnd", "TableStart", "ParaStart",
                  "ParaEnd", "TableEnd"},
                 {"TableStart", "TableEnd", "TableStart", "TableEnd"}},
        // The outer start pairs with the inner end; the rest of the outer cell stays.
        TrimCase{
            "NestedTable",
            {"TableStart", "ParaStart", "ParaEnd", "TableStart", "ParaStart", "ParaEnd", "TableEnd",
             "ParaStart", "ParaEnd", "TableEnd", "ParaStart", "ParaEnd"},
            {"TableStart", "TableEnd", "ParaStart", "ParaEnd", "TableEnd", "ParaStart", "ParaEnd"}},
        TrimCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag is cleared before the call, so the trimming is skipped and the four markers stay.
TEST(RemoveTableInnerMarkers, StopLeavesTheListUnchanged) {
    DocXml doc;
    for (const char* name : {"TableStart", "ParaStart", "ParaEnd", "TableEnd"})
        doc.m_markers.push_back({name, 0});
    GetApp().m_bProcessRunning = 0;
    doc.RemoveTableInnerMarkers();
    EXPECT_EQ(doc.m_markers.size(), 4u);
}

// Clear resets only the stage results, markers and items. The open file and its bytes stay, so the
// stages can run again on the same document.
TEST(Clear, EmptiesTheListsAndKeepsTheDocumentOpen) {
    RunningFlag running;
    OpenDoc d(doctest::Document(doctest::Para(doctest::WRun("a"))));
    d.doc.ScanMarkers();
    d.doc.RemoveTableInnerMarkers();
    EXPECT_FALSE(d.doc.ExtractItems().empty());
    d.doc.WriteHtml(d.dir.path() / "output.html");
    d.doc.Clear();
    EXPECT_TRUE(d.doc.m_markers.empty());
    EXPECT_TRUE(d.doc.m_items.empty());
    EXPECT_TRUE(d.doc.m_file.isOpen());
    EXPECT_FALSE(d.doc.Bytes().empty());
}

} // namespace
