#pragma once
// The document engine: reads a salvaged word/document.xml by byte patterns (there
// is no XML parser; the package rebuild only checks with libxml2 that what it
// writes is well-formed) into paragraph and table markers, turns them into
// formatted text items and writes those as an HTML page.
//
// One object per document, used on one worker thread. Open reads the document's
// bytes into memory once; every later stage works on those bytes. Positions are
// int, so documents of 2^31 bytes or more are refused by Open. Each loop polls
// GetApp().m_bProcessRunning and ends quietly when it is cleared. Progress goes to
// m_hProgressWnd (null: nothing is sent).
//
// Nothing throws out of the engine: a step that cannot get the memory it needs
// ends there and sets Failed(), and the later steps then leave their work undone
// (ExtractItems adds no item, WriteHtml writes no page).
//
// Calling order: Open, ScanMarkers, RemoveTableInnerMarkers, then ExtractItems,
// WriteHtml and Clear. The package rebuild and zipping work from m_file,
// m_markers and Bytes() and live in sources of their own.

#include "document/DocItem.h"
#include "document/DocMarker.h"
#include "document/FormatTable.h"
#include "document/RangeMark.h"
#include "document/RunProps.h"
#include "platform/File.h"
#include "platform/ProgressTarget.h"
#include "platform/ZipWriter.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DocXml {
public:
    DocXml() = default;
    ~DocXml() = default;
    DocXml(const DocXml&) = delete;
    DocXml& operator=(const DocXml&) = delete;

    // Opens the document for reading and reads its bytes into memory. True when the
    // document is open and read; false (and closed) when it cannot be opened or
    // read, when a symbolic link stands in its place, or when it holds 2^31 bytes
    // or more. Opening again replaces the
    // document and starts afresh (markers, items, formatting, counters).
    bool Open(const std::filesystem::path& path);

    // Records where paragraphs and tables begin and end, in position order, with
    // progress 0..length. Returns 1 in every case, also after a stop.
    int ScanMarkers();

    // Removes the markers between each "TableStart" and the first "TableEnd" after
    // it, so only top-level paragraphs and whole tables remain. The last marker of
    // the list is never removed.
    void RemoveTableInnerMarkers();

    // Turns the markers into text items (m_items, with their formattings in
    // m_formats) and returns them; progress 0..100. Each run is formatted by its
    // own run-properties block alone: nothing carries over from earlier runs,
    // paragraphs or paragraph marks. Every paragraph, top level or in a table
    // cell, ends with a paragraph-end item.
    //
    // A table nested in a cell is read as part of that cell: its paragraphs
    // are the cell's, in document order (the page shows no table in a table).
    //
    // In a damaged document (see Damaged) what the damage cut is kept: a
    // top-level paragraph whose end the damage or the end of the document came
    // before gives its whole text elements before the damage; a table without
    // its end gives its complete rows, the row that the damage runs through
    // its complete cells, and the cell it runs through its complete paragraphs
    // and, as its last paragraph, the whole text elements of the paragraph the
    // damage cuts. A cut paragraph that kept no text element gives nothing, not
    // even its paragraph end. A paragraph or table never reads past garbage
    // inside it (GarbageFrom).
    const std::vector<DocItem>& ExtractItems();

    // Writes m_items as an HTML page to path (created or truncated); progress
    // 0..100. Returns 0 in every case, also when the file cannot be created. The
    // page declares UTF-8 and a policy that lets it run and load nothing; each
    // document paragraph is one paragraph element holding its runs as inline
    // elements, and nothing of the document becomes markup (HtmlText.h). A text
    // colour is written only where it is readable on its background (see
    // ReadableColor.h), a size (in points) only when it is above 0.
    int WriteHtml(const std::filesystem::path& path);
    // How much of the page a preview shows: the page ends before the first item
    // that would take it past maxBytes or maxItems items (text items, paragraph
    // ends and table items alike), its open elements closed, and a page that was
    // cut ends with one paragraph holding cutLine.
    struct PageBound {
        std::size_t maxBytes;
        std::size_t maxItems;
        std::string_view cutLine;
    };
    // The same, bounded for a preview.
    int WriteHtml(const std::filesystem::path& path, const PageBound& bound);

    // Empties the marker and item lists and the formattings; the document stays
    // open and read.
    void Clear();

    // True once a step could not do its whole work since Open: it could not get
    // the memory it needed, or the page could not be created or written whole. A
    // caller that sees it reports the step as failed instead of handing on a
    // missing or cut result. A stop is no failure.
    bool Failed() const { return m_bFailed; }
    // True when Failed() came from a step that could not get the memory it needed.
    bool OutOfMemory() const { return m_bOutOfMemory; }

    // The document's bytes as Open read them; empty before a successful Open.
    std::string_view Bytes() const { return {m_data.get(), m_nLength}; }

    // True when the document that Open read is damaged: its closing
    // "</w:document>" is missing, it holds bytes that are not XML (see
    // DamageFrom), or ExtractItems met markup inside a text element.
    bool Damaged() const { return BytesDamaged() || m_bMarkupInText; }
    // The first byte in [from, to) where the document, read as XML content from
    // `from` (the start of a tag, or 0), stops being XML: a control byte, bytes
    // that are not UTF-8, an "&" that begins no reference, a "<" that begins no
    // whole tag (docxml::FirstNonXmlByte); `to` when there is none. What a
    // damaged archive's decoder gives after an error is such bytes.
    std::size_t DamageFrom(std::size_t from, std::size_t to) const;
    // The same for bytes that are no text at all (control bytes, bytes that are
    // not UTF-8): the garbage that a decoder gives after an error.
    std::size_t GarbageFrom(std::size_t from, std::size_t to) const;

    // True when some text item of m_items shows a character on the page (a
    // text element that holds only white space, comments or processing
    // instructions shows none).
    bool HasText() const;

    // The text of an item: "###" for a paragraph end, else its bytes of the
    // document (empty when they lie outside it).
    std::string_view Text(const DocItem& item) const;
    // The formatting of an item (m_formats[item.m_nFormat]).
    const RunProps& Format(const DocItem& item) const { return m_formats[item.m_nFormat]; }

    // ---- Package rebuild and zipping (package/RebuildPackage.cpp, package/ZipFolder.cpp) ----
    // Moves the sound salvaged package parts over the skeleton's, makes the
    // relationships and content types agree with the parts that are there, writes
    // skeletonFolder/word/document.xml anew from the skeleton's head and the
    // well-formed top-level paragraphs and tables of the open document, and empties
    // m_markers. False when the skeleton's document cannot be read, or the new one
    // cannot be written whole: the package is then no rebuilt package.
    bool RebuildPackage(const std::filesystem::path& salvagedFolder,
                        const std::filesystem::path& skeletonFolder);
    // Packs every file below folder into a new archive at zipPath, one entry per file
    // under its relative name, after making the folder's content types declare the
    // main part a document's when zipPath ends in ".docx", else a template's. 1 when
    // the archive was written whole; 0 when the folder is missing, the archive cannot
    // be created, written or closed, or a part that a package needs
    // ([Content_Types].xml, _rels/.rels, word/document.xml,
    // word/_rels/document.xml.rels) is not a file of the folder or could not be
    // read: `lacking` (when given) then names the first such part (it stays empty
    // for the other failures). Any other file that cannot be packed is left out.
    static int ZipFolder(const std::filesystem::path& zipPath, const std::filesystem::path& folder,
                         std::string* lacking = nullptr);
    // Adds every file below fullPath under relativeName + "/" + its relative path.
    // 1 when every one was added or could be left out (as ZipFolder), 0 otherwise.
    static int ZipSubfolder(platform::ZipArchive* archive, const std::string& relativeName,
                            const std::filesystem::path& fullPath, std::string* lacking = nullptr);
    // ---- end of package rebuild and zipping ----

    platform::File m_file;
    int m_nRow = 0;  // rows of the table being parsed
    int m_nCell = 0; // cells of the row being parsed
    platform::ProgressTarget* m_hProgressWnd = nullptr;
    std::vector<DocMarker> m_markers;
    std::vector<RangeMark> m_rowMarks;
    std::vector<DocItem> m_items;
    std::vector<RangeMark> m_cellMarks;
    std::vector<RangeMark> m_cellParaMarks;
    RunProps m_props; // the formatting of the run being parsed
    DocItem m_item;
    FormatTable m_formats; // the distinct formattings of m_items

private:
    // Item extraction (ExtractItems.cpp). The parts may throw std::bad_alloc;
    // ExtractItems catches it.
    void ExtractAll();
    bool IsNumbered(int start, int end) const;
    // The index in m_formats of the run whose block (its inside) is `block`
    // (empty: a run without one) in the paragraph being parsed; sets m_props to it.
    std::uint32_t RunFormat(std::string_view block);
    // holes: byte ranges, in order, whose tags the walk passes over. Returns 0
    // when markup inside a text element cut the paragraph, else 1.
    int ParseParagraph(int start, int end,
                       const std::vector<std::pair<std::size_t, std::size_t>>* holes = nullptr);
    void AppendParagraphEnd();
    // The paragraph that begins at marker i and ends at the marker after it (top
    // level), with what the damage left of it; false when the damage cut it and
    // none of its text elements was whole (it gives no paragraph end then).
    bool ExtractParagraph(std::size_t i);
    // The table that begins at marker i, its nested tables read as part of their
    // cells, with what the damage left of it; returns the first byte after what
    // it took (the markers before it belong to the table).
    std::size_t ExtractTable(std::size_t i);
    // Where the table whose "<w:tbl>" is at `start` ends: the position of its own
    // "</w:tbl>" as tables nest (npos when none comes first), else where its
    // bytes end (the first garbage after start, or the document's end).
    struct TableEnd {
        std::size_t end;
        std::size_t limit;
    };
    TableEnd FindTableEnd(std::size_t start) const;
    // Appends the whole text elements of the paragraph from start cut at limit;
    // true when there was one.
    bool ParseCut(std::size_t start, std::size_t limit);
    // Paragraph nesting (a text box's paragraphs inside a paragraph): fills
    // m_nestedEnds and m_selfClosing from the markers.
    void PairParagraphs();
    void ExtractOwnText(std::size_t i, std::size_t e);
    std::size_t OwnEnd(std::size_t k) const;
    // The first byte of the tag that marker m stands for.
    static std::size_t TagOf(const DocMarker& m);
    // The bytes the parsers read: the document up to m_nLimit.
    std::string_view Doc() const { return Bytes().substr(0, m_nLimit); }

    // Table parsing (ParseTable.cpp). A table cut by damage (cut set) also gives
    // the complete cells of its last row when that row has no end, and the
    // complete paragraphs of that row's last cell when it has no end.
    void ParseTable(int start, int end, bool cut = false);
    void ParseRows(bool cut);
    void FindCells(int rowStart, int rowEnd);
    void ParseCells(bool cut = false);
    void ParseCellParagraphs(bool cut);
    void PairCellParagraphs();

    // The marker scan (ScanMarkers.cpp); may throw std::bad_alloc.
    void ScanAll();
    // The page writer (WriteHtml.cpp).
    int WritePage(const std::filesystem::path& path, const PageBound& bound);

    // A progress message; one that the target cannot take is dropped.
    void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const {
        if (!m_hProgressWnd)
            return;
        try {
            m_hProgressWnd->sendMessage(message, wParam, lParam);
        } catch (const std::exception&) {
        }
    }

    // The bytes [pos, pos + count) read as the engine reads every piece: up to the
    // first zero byte.
    std::string_view Piece(std::size_t pos, std::size_t count) const;

    std::unique_ptr<char[]> m_data;
    std::size_t m_nLength = 0;
    bool m_bHasNul = false; // the document holds a zero byte somewhere
    // DamageFrom(0, length), read through FirstDamage: the whole document is
    // read for it only when a caller asks whether the document is damaged.
    mutable std::size_t m_nFirstDamage = kUnknown;
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t FirstDamage() const;
    // Damaged by the bytes alone, whatever the extraction met.
    bool BytesDamaged() const { return !m_bClosed || FirstDamage() < m_nLength; }
    // A text element held markup other than its end tag, a comment, a
    // processing instruction or a CDATA section (set by ExtractItems).
    bool m_bMarkupInText = false;
    std::size_t m_nFirstGarbage = 0; // GarbageFrom(0, length), set by Open
    bool m_bClosed = false;          // the document holds "</w:document>"
    std::size_t m_nLimit = 0;        // what the parsers read (Doc)
    std::size_t m_nParaStarts = 0;   // paragraph start tags the scan passed
    std::size_t m_nTextEnds = 0;     // "</w:t>" tags the scan passed
    // The positions of the "TableStart" markers that RemoveTableInnerMarkers
    // kept with another "TableStart" removed after them (tables that hold a
    // nested table), in ascending order: only those look for their own end.
    std::vector<int> m_nestingTables;
    bool m_bNestingUnknown = false; // m_nestingTables could not be filled
    // The first "<mc:AlternateContent" the scan passed (kNone: none), so that
    // ExtractItems looks for alternatives only where there are some.
    std::size_t m_nFirstAlternate = static_cast<std::size_t>(-1);
    bool m_bParaEnds = false; // the scan passed a "</w:p>": paragraphs may nest
    // Blocks met lately with the alignment of their paragraph, and the format
    // they gave: a block that comes again is not read again (ExtractItems.cpp).
    struct BlockFormat {
        std::string_view block;
        std::string_view align;
        std::uint32_t format;
    };
    std::vector<BlockFormat> m_blockFormats;
    // The alternatives of alternate content that the page leaves out (Alternatives.h).
    std::vector<std::pair<std::size_t, std::size_t>> m_leftOut;
    // (marker of a paragraph start, marker of its own end) where that end is not
    // the next marker, in order; and the self-closing paragraph starts that another
    // paragraph's end follows (PairParagraphs).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_nestedEnds;
    std::vector<std::uint32_t> m_selfClosing;
    std::vector<std::pair<std::size_t, std::size_t>> m_holes; // ExtractOwnText's
    // The own end of each paragraph start of the cell being parsed
    // (PairCellParagraphs), and the paragraphs still open while they pair.
    std::vector<std::size_t> m_cellParaEnds;
    std::vector<std::size_t> m_openParas;
    static constexpr std::size_t kSelfClosedInside = static_cast<std::size_t>(-2);
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    bool m_bFailed = false;      // see Failed()
    bool m_bOutOfMemory = false; // see OutOfMemory()
};
