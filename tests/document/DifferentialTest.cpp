// The engine against the plain reference walk, on documents made at random from
// the tags and fragments that the rules look at, whole and cut short, with and
// without a stop at each possible progress message.

#include "tests/document/EngineRun.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using doctest::RunningFlag;

const char* const kPieces[] = {
    "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\">",
    "<w:p>",
    "<w:p/>",
    "<w:p w14:paraId=\"1A\">",
    "<w:p\n>",
    "</w:p>",
    "<w:pPr>",
    "</w:pPr>",
    "<w:proofErr/>",
    "<w:jc w:val=\"center\"/>",
    "<w:jc w:val=\"left\"/>",
    "<w:r>",
    "</w:r>",
    "<w:rPr>",
    "</w:rPr>",
    "<w:b/>",
    "<w:i/>",
    "<w:sz w:val=\"24\"/>",
    "<w:sz w:val=\"x\"/>",
    "<w:szCs w:val=\"9\"/>",
    "<w:color w:val=\"FF0000\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/>",
    "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>",
    "<w:u w:val=\"single\"/>",
    " <w:lang w:val=\"en-US\"/>",
    "<w:lang w:val=\"de\"/>",
    "<w:highlight w:val=\"yellow\"/>",
    "<w:t>",
    "<w:t xml:space=\"preserve\">",
    "</w:t>",
    "<w:tab/>",
    "Hello",
    " a",
    "&amp;",
    "\xC3\xA9",
    "<w:tbl>",
    "</w:tbl>",
    "<w:tblPr/>",
    "<w:tr>",
    "<w:tr w:rsidR=\"00B2\">",
    "<w:trPr/>",
    "</w:tr>",
    "<w:tc>",
    "<w:tc w:x=\"1\">",
    "</w:tc>",
    "<w:numPr>",
    "<w:ilvl w:val=\"0\"/>",
    "</w:numPr>",
    "\"",
    "<",
    ">",
    "w:",
    "NUL",
    "xx",
    "                    "};

std::string RandomDocument(std::mt19937& rng, int pieces) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string doc;
    for (int i = 0; i < pieces; ++i) {
        const std::string_view piece = kPieces[pick(rng)];
        // A zero byte cannot travel in a C string.
        doc += piece == "NUL" ? std::string_view("\0", 1) : piece;
    }
    return doc;
}

void ExpectSame(const std::string& doc, std::size_t stopAt, const std::string& what) {
    auto stopper = [stopAt](testutil::RecordingProgressTarget& t) {
        t.onMessage = [&t, stopAt](const testutil::ProgressMessage&) {
            if (t.messages.size() == stopAt)
                GetApp().m_bProcessRunning = 0;
        };
    };
    testutil::RecordingProgressTarget refTarget;
    stopper(refTarget);
    GetApp().m_bProcessRunning = 1;
    const reference::Run want = reference::RunAll(doc, refTarget);
    testutil::RecordingProgressTarget engineTarget;
    stopper(engineTarget);
    GetApp().m_bProcessRunning = 1;
    const reference::Run got = doctest::RunEngine(doc, engineTarget);
    SCOPED_TRACE(what + " stop at message " + std::to_string(stopAt));
    ASSERT_EQ(got.scanned, want.scanned);
    ASSERT_EQ(got.trimmed, want.trimmed);
    ASSERT_EQ(got.items.size(), want.items.size());
    for (std::size_t i = 0; i < want.items.size(); ++i)
        ASSERT_EQ(got.items[i], want.items[i]) << "item " << i;
    ASSERT_EQ(got.progress, want.progress);
    ASSERT_EQ(got.page, want.page);
}

TEST(Differential, RandomDocumentsMatchThePlainWalk) {
    RunningFlag running;
    std::mt19937 rng(20261212);
    for (int round = 0; round < 400; ++round) {
        const std::string doc = RandomDocument(rng, 1 + round % 120);
        ExpectSame(doc, 0, "round " + std::to_string(round));
        // Cut short at a random byte.
        ExpectSame(doc.substr(0, rng() % (doc.size() + 1)), 0,
                   "cut round " + std::to_string(round));
        if (HasFailure())
            return;
    }
}

TEST(Differential, StopAtEveryProgressMessage) {
    RunningFlag running;
    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        const std::string doc = RandomDocument(rng, 60);
        testutil::RecordingProgressTarget count;
        reference::RunAll(doc, count);
        for (std::size_t stop = 1; stop <= count.messages.size(); ++stop) {
            ExpectSame(doc, stop, "round " + std::to_string(round));
            if (HasFailure())
                return;
        }
    }
}

TEST(Differential, LargeDocumentAcrossChunksWithStops) {
    RunningFlag running;
    std::mt19937 rng(99);
    const std::string doc = RandomDocument(rng, 60000); // several hundred KB
    testutil::RecordingProgressTarget count;
    reference::RunAll(doc, count);
    ExpectSame(doc, 0, "large");
    std::uniform_int_distribution<std::size_t> pick(1, count.messages.size());
    for (int i = 0; i < 6 && !HasFailure(); ++i)
        ExpectSame(doc, pick(rng), "large");
}

} // namespace
