// The formatting that reaches the page, from document to page bytes: a run shows
// what its own block states and nothing from before it, and nothing that would
// hide its text (no size of 0, no colour unreadable on its background).

#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>

namespace {

using doctest::Para;
using doctest::RunningFlag;
using doctest::WRun;

// One case: the document body, and the exact page bytes expected between the head and the closing
// tags.
struct FormattingCase {
    const char* name;
    std::string body;
    std::string page; // between the page's head and "</body> </html>"
};

void PrintTo(const FormattingCase& c, std::ostream* os) {
    *os << c.name;
}

class Formatting : public testing::TestWithParam<FormattingCase> {};

// The whole page is compared byte for byte, so the order and spelling of every style property
// matter.
TEST_P(Formatting, PageShowsEachRunsOwnReadableFormatting) {
    RunningFlag running;
    testutil::RecordingProgressTarget progress;
    const reference::Run run = doctest::RunEngine(doctest::Document(GetParam().body), progress);
    EXPECT_EQ(run.page, doctest::kPageHead + GetParam().page + "</body> </html>");
}

// A run that states nothing.
std::string Plain(const std::string& text) {
    return "<span style=\"font-family:'Default';\">" + text + "</span>";
}

// A colour is written without "#" and is dropped from the span when the text is white with no
// highlight, but kept when there is a dark highlight. Size 10 gives 5pt. Size 1 halves to 0 and is
// left out. Bold is written as font-weight:Bold.
INSTANTIATE_TEST_SUITE_P(
    Rules, Formatting,
    testing::Values(
        FormattingCase{"RunWithoutBlockBeforeAnyBlock", Para(WRun("a")),
                       "<p>" + Plain("a") + "</p>"},
        FormattingCase{"RunWithoutBlockAfterAColouredRun",
                       Para(WRun("red", "<w:color w:val=\"C00000\"/>") + WRun("plain")),
                       "<p><span style=\"font-family:'Default';color:C00000;\">red</span>" +
                           Plain("plain") + "</p>"},
        FormattingCase{"ParagraphMarkBlock",
                       Para("<w:pPr><w:rPr><w:color w:val=\"1F497D\"/><w:sz w:val=\"10\"/>"
                            "</w:rPr></w:pPr>" +
                            WRun("text")),
                       "<p>" + Plain("text") + "</p>"},
        FormattingCase{
            "BlockWithoutSizeAfterOneWithASize",
            Para(WRun("note", "<w:sz w:val=\"10\"/>")) + Para(WRun("next", "<w:b/>")),
            "<p><span style=\"font-family:'Default';font-size:5pt;\">note</span></p>"
            "<p><span style=\"font-family:'Default';font-weight:Bold;\">next</span></p>"},
        FormattingCase{
            "PaleBulletColourStaysWithTheBullet",
            Para(WRun("\xE2\x80\xA2", "<w:color w:val=\"4F81BD\"/>") + WRun("item")) +
                Para(WRun("later")),
            "<p><span style=\"font-family:'Default';color:4F81BD;\">\xE2\x80\xA2</span>" +
                Plain("item") + "</p><p>" + Plain("later") + "</p>"},
        FormattingCase{"WhiteTextWithoutHighlight",
                       Para(WRun("white", "<w:color w:val=\"FFFFFF\"/>")),
                       "<p>" + Plain("white") + "</p>"},
        FormattingCase{"WhiteTextOnADarkHighlight",
                       Para(WRun("white", "<w:color w:val=\"FFFFFF\"/><w:highlight "
                                          "w:val=\"darkBlue\"/>")),
                       "<p><span style=\"font-family:'Default';color:FFFFFF;background-color:"
                       "darkBlue;\">white</span></p>"},
        FormattingCase{"SizeZeroIsNoSize", Para(WRun("tiny", "<w:sz w:val=\"1\"/>")),
                       "<p>" + Plain("tiny") + "</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
