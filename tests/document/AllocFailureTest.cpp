// Out of memory inside the engine: each allocation that the Standard Mode stages
// make is failed in turn. Nothing may throw out of the engine, and a run either
// gives the whole page or says that it failed: never a cut page as a success.
//
// A test program of its own: it replaces the global allocation functions.

#include "tests/document/EngineRun.h"
#include "tests/document/FailingAllocator.h"

#include <gtest/gtest.h>

namespace {

using doctest::Document;
using doctest::Para;
using doctest::RunningFlag;
using doctest::Table;
using doctest::WRun;

struct Outcome {
    bool failed = false;
    std::string page;
};

// The Standard Mode stages on the document at path, with allocation number
// `failAt` of the stages failing (-1: none); counts the stages' allocations.
Outcome RunStages(const std::filesystem::path& path, const std::filesystem::path& output,
                  long failAt, long* allocations = nullptr) {
    std::filesystem::remove(output);
    DocXml doc;
    allocfail::Start(failAt);
    bool opened = false;
    EXPECT_NO_THROW({
        opened = doc.Open(path);
        if (opened) {
            doc.ScanMarkers();
            doc.RemoveTableInnerMarkers();
            doc.ExtractItems();
            doc.WriteHtml(output);
        }
    });
    const long counted = allocfail::Stop();
    if (allocations)
        *allocations = counted;
    Outcome outcome;
    outcome.failed = !opened || doc.Failed();
    // A step that failed here failed for want of memory, and says so.
    EXPECT_EQ(doc.Failed(), doc.OutOfMemory());
    if (std::filesystem::exists(output))
        outcome.page = testutil::readFile(output);
    doc.Clear();
    return outcome;
}

TEST(AllocFailure, EveryFailedAllocationEndsTheStepAsFailed) {
    RunningFlag running;
    std::string body;
    for (int i = 0; i < 40; ++i)
        body +=
            Para("<w:pPr><w:numPr><w:ilvl w:val=\"0\"/></w:numPr></w:pPr>" +
                 WRun("bold " + std::to_string(i), "<w:b/><w:sz w:val=\"28\"/>") + WRun("plain") +
                 WRun("red", "<w:color w:val=\"C00000\"/><w:highlight w:val=\"yellow\"/>")) +
            (i % 8 == 7 ? Table({{"a", "b"}, {"c", "d"}}) : "");
    testutil::TempDir dir;
    const auto path = dir.path() / "document.xml";
    const auto output = dir.path() / "output.html";
    testutil::writeFile(path, Document(body));

    long allocations = 0;
    const Outcome whole = RunStages(path, output, -1, &allocations);
    ASSERT_FALSE(whole.failed);
    ASSERT_GT(allocations, 10);
    int failures = 0;
    for (long k = 0; k < allocations; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(allocations));
        const Outcome outcome = RunStages(path, output, k);
        if (outcome.failed)
            ++failures;
        else
            ASSERT_EQ(outcome.page, whole.page) << "a page not whole, not reported as failed";
    }
    // Most allocations are needed: their failure is reported.
    EXPECT_GT(failures, allocations / 2);
}

// The Advanced Mode stages before the rebuild: the marker list the rebuild
// copies from is either whole or reported as failed.
TEST(AllocFailure, AFailedScanIsReportedBeforeTheRebuild) {
    RunningFlag running;
    std::string body;
    for (int i = 0; i < 60; ++i)
        body += Para(WRun("text " + std::to_string(i))) + (i % 10 == 9 ? Table({{"a", "b"}}) : "");
    testutil::TempDir dir;
    const auto path = dir.path() / "document.xml";
    testutil::writeFile(path, Document(body));

    auto scan = [&](long failAt, std::vector<DocMarker>& markers, long* allocations = nullptr) {
        DocXml doc;
        EXPECT_TRUE(doc.Open(path));
        allocfail::Start(failAt);
        EXPECT_NO_THROW({
            doc.ScanMarkers();
            doc.RemoveTableInnerMarkers();
        });
        const long counted = allocfail::Stop();
        if (allocations)
            *allocations = counted;
        markers = doc.m_markers;
        return doc.Failed();
    };
    std::vector<DocMarker> whole;
    long allocations = 0;
    ASSERT_FALSE(scan(-1, whole, &allocations));
    ASSERT_GT(allocations, 0);
    for (long k = 0; k < allocations; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        std::vector<DocMarker> markers;
        if (!scan(k, markers)) {
            EXPECT_TRUE(markers == whole) << "markers not whole, not reported as failed";
        }
    }
}

} // namespace
