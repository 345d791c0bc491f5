// The HTML rendition: a plain page (no doctype, no head) in which every text item
// outside tables is a paragraph element with an inline style, and every run of
// in-table items is a bordered table. Texts go out byte for byte as the document
// holds them, unescaped, so the page carries the document's own encoding and
// its entity references.

#include "document/DocXml.h"
#include "document/TagScan.h"

#include <charconv>
#include <string>

namespace {

constexpr std::string_view kNull = "NULL";
constexpr std::string_view kParaEnd = "###";

bool Given(std::string_view value) {
    return value != kNull && value != kParaEnd;
}

// Collects the page in memory and writes it in large pieces. After a failed
// write it writes nothing more and says so through failed().
class PageOut {
public:
    explicit PageOut(platform::File& file) : m_file(file) { m_buffer.reserve(kFlushBytes); }
    ~PageOut() { flush(); }
    PageOut(const PageOut&) = delete;
    PageOut& operator=(const PageOut&) = delete;

    PageOut& operator<<(std::string_view text) {
        if (m_buffer.size() + text.size() > kFlushBytes) {
            flush();
            if (text.size() > kFlushBytes) {
                write(text);
                return *this;
            }
        }
        m_buffer.append(text);
        return *this;
    }
    PageOut& operator<<(int number) {
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }
    void flush() {
        write(m_buffer);
        m_buffer.clear();
    }
    bool failed() const { return m_failed; }

private:
    static constexpr std::size_t kFlushBytes = 64 * 1024;
    void write(std::string_view bytes) {
        if (!m_failed && !bytes.empty() && m_file.write(bytes.data(), bytes.size()) != bytes.size())
            m_failed = true;
    }
    platform::File& m_file;
    std::string m_buffer;
    bool m_failed = false;
};

void WriteTextItem(PageOut& out, const DocItem& item) {
    out << "<p style=\"";
    if (Given(item.m_strFont))
        out << "font-family:" << item.m_strFont << ";";
    if (Given(item.m_strColor))
        out << "color:" << item.m_strColor << ";";
    if (item.m_nSize != 9999)
        out << "font-size:" << item.m_nSize << ";";
    if (item.m_bBold)
        out << "font-weight:Bold;";
    if (item.m_bItalic)
        out << "font-style:Italic;";
    out << "\">";
    const bool highlight = Given(item.m_strHighlight);
    const bool center = item.m_strAlign == "center";
    if (highlight)
        out << "<span style=\"background-color:" << item.m_strHighlight << ";\">";
    if (item.m_bUnderline)
        out << "<u>";
    if (center)
        out << "<center>";
    if (item.m_bNumbered)
        out << "->\t";
    out << item.m_strText;
    if (center)
        out << "</center>";
    if (item.m_bUnderline)
        out << "</u>";
    if (highlight)
        out << "</span>";
}

// Writes the run of in-table items that begins at items[i], row by row and cell by
// cell, each item once and without formatting; returns the index after the run.
std::size_t WriteTable(PageOut& out, const std::vector<DocItem>& items, std::size_t i) {
    const std::size_t n = items.size();
    out << "<table border="
        << "1>";
    while (i < n && items[i].m_bInTable && docxml::Running() && !out.failed()) {
        out << "<tr>";
        const int row = items[i].m_nRow;
        while (i < n && items[i].m_bInTable && items[i].m_nRow == row && docxml::Running() &&
               !out.failed()) {
            out << "<td>";
            const int cell = items[i].m_nCell;
            do {
                out << "<p>" << items[i].m_strText << "</p>";
                ++i;
            } while (i < n && items[i].m_bInTable && items[i].m_nRow == row &&
                     items[i].m_nCell == cell);
            out << "</td>";
        }
        out << "</tr>";
    }
    out << "</table>";
    return i;
}

} // namespace

int DocXml::WriteHtml(const std::filesystem::path& path) {
    Send(WM_PROGRESS_SETRANGE, 0, 100);
    Send(WM_PROGRESS_SETPOS, 0, 0);
    platform::File file;
    if (!file.open(path, platform::File::Mode::CreateReadWrite)) {
        m_bFailed = true;
        return 0;
    }
    {
        PageOut out(file);
        out << "<Html><body>";
        const std::vector<DocItem>& items = m_items;
        const std::size_t n = items.size();
        std::size_t i = 0;
        while (i < n && docxml::Running() && !out.failed()) {
            Send(WM_PROGRESS_SETPOS, static_cast<std::uintptr_t>(std::uint64_t(i) * 100 / n), 0);
            const DocItem& item = items[i];
            if (item.m_bInTable) {
                i = WriteTable(out, items, i);
                continue;
            }
            if (item.m_strText != kParaEnd)
                WriteTextItem(out, item);
            // The close step: an empty paragraph between two paragraph ends gets a
            // blank line; a paragraph end closes its paragraph. The last item of the
            // list gets none.
            if (i + 1 < n) {
                if (item.m_strText == kParaEnd && items[i + 1].m_strText == kParaEnd)
                    out << "<p>&nbsp;</p>";
                else if (item.m_bParaEnd)
                    out << "</p>";
            }
            ++i;
        }
        Send(WM_PROGRESS_SETPOS, 100, 0);
        out << "</body> </html>";
        out.flush();
        if (out.failed())
            m_bFailed = true;
    }
    file.close();
    return 0;
}
