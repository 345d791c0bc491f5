#pragma once
// Runs the document engine on XML written in a test, and helpers to look at what
// it made.

#include "app/App.h"
#include "document/DocXml.h"
#include "tests/common/RecordingProgressTarget.h"
#include "tests/common/TempDir.h"
#include "tests/document/Reference.h"

#include <string>
#include <vector>

namespace doctest {

// Sets the application's running flag for the life of the object, as a worker does.
class RunningFlag {
public:
    RunningFlag() { GetApp().m_bProcessRunning = 1; }
    ~RunningFlag() { GetApp().m_bProcessRunning = 0; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
};

// A document written into a private folder and opened by a DocXml that reports to
// `progress`.
struct OpenDoc {
    explicit OpenDoc(const std::string& xml);
    testutil::TempDir dir;
    testutil::RecordingProgressTarget progress;
    DocXml doc;
    bool opened = false;
};

// The engine's four stages on xml, in the reference's terms (the page is written
// to a file and read back).
reference::Run RunEngine(const std::string& xml, testutil::RecordingProgressTarget& target);

// An item of doc with its text and formatting spelled out.
reference::Item ToReference(const DocXml& doc, const DocItem& item);
std::vector<std::string> Names(const std::vector<DocMarker>& markers);
// The positions sent with WM_PROGRESS_SETPOS, in order.
std::vector<std::uintptr_t> Positions(const std::vector<testutil::ProgressMessage>& messages);

// The page's head, up to and including "<body>".
inline const std::string kPageHead =
    "<Html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
    "content=\"default-src 'none'; style-src 'unsafe-inline'\"></head><body>";

// <w:p w:rsidR="00AB12CD" w:rsidRDefault="00AB12CD">inner</w:p>
std::string Para(const std::string& inner);
// A run with an optional run-properties block: <w:r><w:rPr>props</w:rPr><w:t>text</w:t></w:r>
std::string WRun(const std::string& text, const std::string& props = "");
// A table of rows of cells, each cell one paragraph of one run.
std::string Table(const std::vector<std::vector<std::string>>& rows);
// The document around body: declaration, w:document and w:body start and end tags.
std::string Document(const std::string& body);

} // namespace doctest
