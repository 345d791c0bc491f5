// The HTML rendition: a plain page (no doctype) whose head declares UTF-8 and a
// content security policy that lets the page run nothing and load nothing.
// Every document paragraph outside tables is one paragraph element (centred
// once, its numbering arrow once at its start) holding one inline element per
// text item with the item's own formatting, a line break or a tab of the
// document before the item that follows it; every run of in-table items is a
// bordered table with one paragraph element per paragraph of a cell. An empty
// paragraph is an empty line.
//
// Nothing of the document becomes markup: texts go out as the XML means them
// (HtmlText.h), a font or highlight only when it is of a safe form, a colour
// only as six hexadecimal digits. The page carries the document's own bytes
// (UTF-8).
//
// The style leaves out what would hide the text: a size of 0 or less, and a
// colour that is not readable on the text's background (ReadableColor.h).
//
// A bounded page (the preview's) stops before the first item that would take it
// past its limits; every item is checked against the most bytes it can take with
// the closing tags that the page may then need, so the page never goes past them.

#include "document/DocXml.h"
#include "document/HtmlText.h"
#include "document/PagePolicy.h"
#include "document/ReadableColor.h"
#include "document/TagScan.h"

#include <exception>
#include <limits>
#include <string>

namespace {

constexpr std::string_view kNull = "NULL";
constexpr std::string_view kParaEnd = "###";
constexpr int kNoSize = 9999;

bool Given(std::string_view value) {
    return value != kNull && value != kParaEnd;
}

constexpr std::string_view kHead =
    "<Html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
    "content=\"default-src 'none'; style-src 'unsafe-inline'\"></head><body>";
static_assert(kHead.find(kPagePolicy) != std::string_view::npos);
constexpr std::string_view kEmptyParagraph = "<p>&nbsp;</p>";
// A tab of the document: a tab character that the page keeps, so it shows as a
// gap up to the next tab position, after a little room of its own so that a
// text ending just before a tab position keeps a gap too.
constexpr std::string_view kTabGap = "<span style=\"white-space:pre;padding-left:0.5em\">\t</span>";

// Collects the page in memory and writes it in large pieces. After a failed
// write it writes nothing more and says so through failed().
class PageOut {
public:
    explicit PageOut(platform::File& file) : m_file(file) { m_buffer.reserve(kFlushBytes); }
    ~PageOut() { flush(); }
    PageOut(const PageOut&) = delete;
    PageOut& operator=(const PageOut&) = delete;

    PageOut& operator<<(std::string_view text) {
        m_total += text.size();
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
    void flush() {
        write(m_buffer);
        m_buffer.clear();
    }
    bool failed() const { return m_failed; }
    // Bytes handed to the page so far.
    std::size_t total() const { return m_total; }

private:
    static constexpr std::size_t kFlushBytes = 64 * 1024;
    void write(std::string_view bytes) {
        if (!m_failed && !bytes.empty() && m_file.write(bytes.data(), bytes.size()) != bytes.size())
            m_failed = true;
    }
    platform::File& m_file;
    std::string m_buffer;
    std::size_t m_total = 0;
    bool m_failed = false;
};

// The most bytes that the pieces around a text item's text and values can take:
// its paragraph's opening and closing (or an empty line), a line break and its
// inline element.
constexpr std::size_t kTextItemFrame = 256 + kTabGap.size();
// The same for an item of a table: a paragraph's opening and closing (or an
// empty line), a line break, a tab and the closing tags of its cell, row and table, with the
// opening ones of a new cell, row and table.
constexpr std::size_t kTableItemFrame = 96 + kTabGap.size();

class PageWriter {
public:
    PageWriter(const DocXml& doc, PageOut& out, const DocXml::PageBound& bound)
        : m_doc(doc), m_out(out), m_bound(bound), m_made(doc.m_formats.size()) {}

    // Whether one more item, `text` with `frame` bytes around it, still fits the
    // page; counts it when it does.
    bool Fits(std::string_view text, std::size_t frame) {
        const std::size_t total = m_out.total();
        if (m_items >= m_bound.maxItems || total > m_bound.maxBytes ||
            m_bound.maxBytes - total < frame || m_bound.maxBytes - total - frame < text.size())
            return false;
        ++m_items;
        return true;
    }

    // Whether an item outside tables still fits the page, with its paragraph's
    // pieces.
    bool FitsItem(const DocItem& item) {
        if (item.m_bParaEnd)
            return Fits({}, kTextItemFrame);
        const RunProps& f = m_doc.Format(item);
        return Fits({}, kTextItemFrame + docxml::HtmlTextSize(m_doc.Text(item)) +
                            f.m_strFont.size() + f.m_strColor.size() + f.m_strHighlight.size());
    }
    // Whether an item of a table still fits the page.
    bool FitsTableItem(const DocItem& item) {
        return Fits({}, kTableItemFrame +
                            (item.m_bParaEnd ? 0 : docxml::HtmlTextSize(m_doc.Text(item))));
    }

    // The opening of a paragraph outside tables whose first text item is item:
    // its alignment and numbering arrow.
    void OpenParagraph(const DocItem& item) {
        m_out << (m_doc.Format(item).m_strAlign == "center" ? "<p style=\"text-align:center;\">"
                                                            : "<p>");
        if (item.m_bNumbered)
            m_out << "->\t";
    }

    // A text item outside tables: its format's opening pieces, the text, the
    // closing pieces.
    void WriteTextItem(const DocItem& item) {
        const Pieces pieces = PiecesOf(item.m_nFormat);
        WriteBreak(item);
        m_out << pieces.opening;
        WriteText(item);
        m_out << pieces.closing;
    }

    // The line break and the tab that come before an item.
    void WriteBreak(const DocItem& item) {
        if (item.m_bBreakBefore)
            m_out << "<br>";
        if (item.m_bTabBefore)
            m_out << kTabGap;
    }

    // The page text of an item.
    void WriteText(const DocItem& item) {
        m_text.clear();
        docxml::AppendHtmlText(m_text, m_doc.Text(item));
        m_out << m_text;
    }

private:
    struct Pieces {
        std::string_view opening; // "<span style=...>" and "<u>"
        std::string_view closing; // "</u>" and "</span>"
    };
    // Where the pieces of a format lie in m_pieces.
    struct Made {
        std::uint32_t at = kNotMade;
        std::uint16_t opening = 0;
        std::uint16_t closing = 0;
    };
    static constexpr std::uint32_t kNotMade = std::numeric_limits<std::uint32_t>::max();
    // The pieces of every format are made once, up to this many bytes of them
    // (a document of countless formats gets the pieces of the others made anew
    // for each item).
    static constexpr std::size_t kMaxPieceBytes = 4u << 20;

    Pieces PiecesOf(std::uint32_t index) {
        Made& made = m_made[index];
        if (made.at == kNotMade) {
            m_scratch.clear();
            const std::size_t opening = AppendPieces(m_doc.m_formats[index], m_scratch);
            if (m_pieces.size() + m_scratch.size() > kMaxPieceBytes)
                return {std::string_view(m_scratch).substr(0, opening),
                        std::string_view(m_scratch).substr(opening)};
            made.at = static_cast<std::uint32_t>(m_pieces.size());
            made.opening = static_cast<std::uint16_t>(opening);
            made.closing = static_cast<std::uint16_t>(m_scratch.size() - opening);
            m_pieces += m_scratch;
        }
        const std::string_view pieces = std::string_view(m_pieces).substr(made.at);
        return {pieces.substr(0, made.opening), pieces.substr(made.opening, made.closing)};
    }

    // Appends the opening and the closing pieces of format f to out; returns the
    // size of the opening ones.
    static std::size_t AppendPieces(const RunProps& f, std::string& out) {
        auto add = [&out](std::string_view piece) { out.append(piece); };
        const bool highlight = Given(f.m_strHighlight) && docxml::IsSafeHighlight(f.m_strHighlight);
        add("<span style=\"");
        if (Given(f.m_strFont) && docxml::IsSafeFontName(f.m_strFont)) {
            add("font-family:'");
            add(f.m_strFont);
            add("';");
        }
        if (Given(f.m_strColor) &&
            docxml::IsReadableColor(f.m_strColor,
                                    highlight ? std::optional(f.m_strHighlight) : std::nullopt)) {
            add("color:");
            add(f.m_strColor);
            add(";");
        }
        if (f.m_nSize > 0 && f.m_nSize != kNoSize)
            out += "font-size:" + std::to_string(f.m_nSize) + "pt;";
        if (f.m_bBold)
            add("font-weight:Bold;");
        if (f.m_bItalic)
            add("font-style:Italic;");
        if (highlight) {
            add("background-color:");
            add(f.m_strHighlight);
            add(";");
        }
        add("\">");
        if (f.m_bUnderline)
            add("<u>");
        const std::size_t opening = out.size();
        if (f.m_bUnderline)
            add("</u>");
        add("</span>");
        return opening;
    }

    const DocXml& m_doc;
    PageOut& m_out;
    const DocXml::PageBound& m_bound;
    std::size_t m_items = 0; // items on the page so far
    std::vector<Made> m_made;
    std::string m_pieces;
    std::string m_scratch;
    std::string m_text;
};

// Writes the run of in-table items that begins at items[i], row by row and cell by
// cell, each paragraph of a cell as a paragraph element without formatting;
// returns the index after the run. Sets cut when the page's bound ended it
// before its last item.
std::size_t WriteTable(PageWriter& writer, PageOut& out, const std::vector<DocItem>& items,
                       std::size_t i, bool& cut) {
    const std::size_t n = items.size();
    // Whether items[i] goes on the page; asked again for the same item (before
    // its table, row and cell), the first answer holds.
    std::size_t checked = i;
    bool fitted = writer.FitsTableItem(items[i]);
    auto fits = [&] {
        if (checked != i) {
            checked = i;
            fitted = writer.FitsTableItem(items[i]);
        }
        cut = !fitted;
        return fitted;
    };
    if (!fits())
        return i;
    out << "<table border="
        << "1>";
    while (i < n && items[i].m_bInTable && docxml::Running() && !out.failed() && fits()) {
        out << "<tr>";
        const int row = items[i].m_nRow;
        while (i < n && items[i].m_bInTable && items[i].m_nRow == row && docxml::Running() &&
               !out.failed() && fits()) {
            out << "<td>";
            const int cell = items[i].m_nCell;
            bool open = false; // a paragraph element of the cell not yet closed
            do {
                const DocItem& item = items[i];
                if (item.m_bParaEnd) {
                    out << (open ? std::string_view("</p>") : kEmptyParagraph);
                    open = false;
                } else {
                    if (!open)
                        out << "<p>";
                    open = true;
                    writer.WriteBreak(item);
                    writer.WriteText(item);
                }
                ++i;
            } while (i < n && items[i].m_bInTable && items[i].m_nRow == row &&
                     items[i].m_nCell == cell && fits());
            if (open)
                out << "</p>";
            out << "</td>";
        }
        out << "</tr>";
    }
    out << "</table>";
    return i;
}

} // namespace

int DocXml::WriteHtml(const std::filesystem::path& path) {
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    return WriteHtml(path, PageBound{kAll, kAll, {}});
}

int DocXml::WriteHtml(const std::filesystem::path& path, const PageBound& bound) {
    Send(WM_PROGRESS_SETRANGE, 0, 100);
    Send(WM_PROGRESS_SETPOS, 0, 0);
    // A list that an earlier step could not finish makes no page.
    if (m_bFailed)
        return 0;
    try {
        return WritePage(path, bound);
    } catch (const std::exception&) {
        m_bFailed = m_bOutOfMemory = true;
        return 0;
    }
}

int DocXml::WritePage(const std::filesystem::path& path, const PageBound& bound) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::CreateReadWrite)) {
        m_bFailed = true;
        return 0;
    }
    {
        PageOut out(file);
        out << kHead;
        PageWriter writer(*this, out, bound);
        const std::vector<DocItem>& items = m_items;
        const std::size_t n = items.size();
        std::size_t i = 0;
        bool cut = false;
        bool paragraphOpen = false; // a paragraph's "<p ...>" not yet closed
        while (i < n && docxml::Running() && !out.failed()) {
            Send(WM_PROGRESS_SETPOS, static_cast<std::uintptr_t>(std::uint64_t(i) * 100 / n), 0);
            const DocItem& item = items[i];
            if (item.m_bInTable) {
                if (paragraphOpen) // a paragraph whose end item the stop or the bound left out
                    out << "</p>";
                paragraphOpen = false;
                i = WriteTable(writer, out, items, i, cut);
                if (cut)
                    break;
                continue;
            }
            if (!writer.FitsItem(item)) {
                cut = true;
                break;
            }
            if (item.m_bParaEnd) {
                // A paragraph end closes its paragraph; one without text is an
                // empty line.
                out << (paragraphOpen ? std::string_view("</p>") : kEmptyParagraph);
                paragraphOpen = false;
            } else {
                if (!paragraphOpen)
                    writer.OpenParagraph(item);
                paragraphOpen = true;
                writer.WriteTextItem(item);
            }
            ++i;
        }
        Send(WM_PROGRESS_SETPOS, 100, 0);
        if (paragraphOpen)
            out << "</p>";
        if (cut)
            out << "<hr><p><i>" << bound.cutLine << "</i></p>";
        out << "</body> </html>";
        out.flush();
        if (out.failed())
            m_bFailed = true;
    }
    file.close();
    return 0;
}
