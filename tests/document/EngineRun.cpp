/*
 * Turns WordprocessingML written in a test into a run of the DocXml engine and into reference
 * types that tests compare. RunEngine writes the XML into a private temporary folder and opens it.
 * It then scans markers, removes table-inner markers, extracts items and writes the page, keeping
 * the marker list after each of the first two stages. OpenDoc stops after opening, so a test can
 * call the stages itself in that same order. Para, WRun, Table and Document build the input as
 * plain strings, nesting inside each other.
 */
#include "tests/document/EngineRun.h"

namespace doctest {

// The progress target is set before Open, so the messages sent while the document opens are
// recorded too.
OpenDoc::OpenDoc(const std::string& xml) {
    testutil::writeFile(dir.path() / "document.xml", xml);
    doc.m_hProgressWnd = &progress;
    opened = doc.Open(dir.path() / "document.xml");
}

// If Open fails, the default-constructed Run is returned and no later stage runs, since each stage
// works on the opened document.
reference::Run RunEngine(const std::string& xml, testutil::RecordingProgressTarget& target) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "document.xml", xml);
    DocXml doc;
    doc.m_hProgressWnd = &target;
    reference::Run run;
    if (!doc.Open(dir.path() / "document.xml"))
        return run;
    // Markers are copied once after scanning and again after table-inner markers are removed, so a
    // test can compare the two lists.
    doc.ScanMarkers();
    for (const DocMarker& m : doc.m_markers)
        run.scanned.push_back({std::string(m.m_strName.text()), m.m_nPos});
    doc.RemoveTableInnerMarkers();
    for (const DocMarker& m : doc.m_markers)
        run.trimmed.push_back({std::string(m.m_strName.text()), m.m_nPos});
    // Each item is converted while doc is still alive, because its text and formatting are read
    // back through doc.
    for (const DocItem& item : doc.ExtractItems())
        run.items.push_back(ToReference(doc, item));
    doc.WriteHtml(dir.path() / "output.html");
    run.page = testutil::readFile(dir.path() / "output.html");
    // Copies every message the target has received, including those sent while opening.
    run.progress = target.messages;
    return run;
}

reference::Item ToReference(const DocXml& doc, const DocItem& i) {
    // The formatting is looked up through doc.Format rather than read from the item, so runs that
    // share one formatting entry report identical fields.
    const RunProps& f = doc.Format(i);
    reference::Item r;
    r.font = f.m_strFont;
    r.color = f.m_strColor;
    r.themeColor = f.m_strThemeColor;
    r.themeShade = f.m_strThemeShade;
    r.size = f.m_nSize;
    r.highlight = f.m_strHighlight;
    r.underline = f.m_strUnderline;
    r.lang = f.m_strLang;
    r.italic = f.m_bItalic;
    r.bold = f.m_bBold;
    r.underlined = f.m_bUnderline;
    r.text = doc.Text(i);
    r.paraEnd = i.m_bParaEnd;
    r.inTable = i.m_bInTable;
    r.numbered = i.m_bNumbered;
    r.breakBefore = i.m_bBreakBefore;
    r.tabBefore = i.m_bTabBefore;
    r.align = f.m_strAlign;
    r.row = i.m_nRow;
    r.cell = i.m_nCell;
    return r;
}

std::vector<std::string> Names(const std::vector<DocMarker>& markers) {
    std::vector<std::string> out;
    for (const DocMarker& m : markers)
        out.emplace_back(m.m_strName.text());
    return out;
}

// Only WM_PROGRESS_SETPOS messages are kept, with their wParam as the position; range messages and
// all others are skipped.
std::vector<std::uintptr_t> Positions(const std::vector<testutil::ProgressMessage>& messages) {
    std::vector<std::uintptr_t> out;
    for (const auto& m : messages)
        if (m.message == WM_PROGRESS_SETPOS)
            out.push_back(m.wParam);
    return out;
}

std::string Para(const std::string& inner) {
    return "<w:p w:rsidR=\"00AB12CD\" w:rsidRDefault=\"00AB12CD\">" + inner + "</w:p>";
}

std::string WRun(const std::string& text, const std::string& props) {
    std::string r = "<w:r>";
    if (!props.empty())
        r += "<w:rPr>" + props + "</w:rPr>";
    return r + "<w:t>" + text + "</w:t></w:r>";
}

std::string Table(const std::vector<std::vector<std::string>>& rows) {
    // The table width is automatic, and each cell gets a fixed width of 4675 of type dxa. Each row
    // carries the same rsid value that Para uses.
    std::string t = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
    for (const auto& row : rows) {
        t += "<w:tr w:rsidR=\"00AB12CD\">";
        for (const auto& cell : row)
            t += "<w:tc><w:tcPr><w:tcW w:w=\"4675\" w:type=\"dxa\"/></w:tcPr>" + Para(WRun(cell)) +
                 "</w:tc>";
        t += "</w:tr>";
    }
    return t + "</w:tbl>";
}

std::string Document(const std::string& body) {
    // The declaration line ends in CRLF, and an empty sectPr follows the given body content before
    // the body closes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
           "main\"><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

} // namespace doctest
