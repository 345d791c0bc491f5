// The package rebuild: the skeleton's word/document.xml is written anew from the
// skeleton's own head and the top-level paragraphs and tables of the salvaged
// document, copied byte for byte, and the salvaged package parts are moved over the
// skeleton's: eleven named parts replace the skeleton's, and every other salvaged
// part joins them where the skeleton has none of that name.
//
// Two things keep the rebuilt document well-formed where a plain copy would not:
// - The head declares what the copied elements use: the namespace declarations of
//   the salvaged document's own start tag are added to it (RebuildScan.h).
// - A paragraph is copied only when its bytes with the end tag form whole elements.
//   A self-closing paragraph directly followed by a "ParaEnd" is copied through that
//   end; when the self-closing paragraph sits in a text box of another paragraph,
//   that end closes the outer paragraph and the copy would break the document.
// - A table is copied up to its own "</w:tbl>". After the table trim a table that
//   holds a table is paired with the inner table's end; copying only up to there
//   would leave the outer row and cell open. The markers inside a copied table are
//   passed over so nothing arrives twice, and a table whose end is not in the
//   salvaged bytes (a cut document) is left out with everything after it.

#include "document/DocXml.h"

#include "document/PackageParts.h"
#include "document/RebuildScan.h"
#include "document/TagScan.h"
#include "platform/Folders.h"

#include <limits>
#include <new>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Window offsets of the scan: a marker's tag begins this many bytes after its position.
constexpr std::size_t kParaEndOffset = 12;
constexpr std::size_t kTableStartOffset = 18;
constexpr std::size_t kTableEndOffset = 25;

// The parts moved from the salvaged package over the skeleton's, in this order.
constexpr const char* kMovedParts[] = {
    "[Content_Types].xml",
    "_rels",
    "docProps",
    "word/settings.xml",
    "word/styles.xml",
    "word/_rels",
    "word/media",
    "word/fontTable.xml",
    "word/theme",
    "word/numbering.xml",
    "word/webSettings.xml",
};

std::size_t TagOf(const DocMarker& m) {
    const std::size_t pos = static_cast<std::size_t>(m.m_nPos);
    if (m.m_strName == "ParaEnd")
        return pos + kParaEndOffset;
    if (m.m_strName == "TableStart")
        return pos + kTableStartOffset;
    if (m.m_strName == "TableEnd")
        return pos + kTableEndOffset;
    return pos;
}

// Collects output and hands it to the file in large writes.
class BufferedWriter {
public:
    explicit BufferedWriter(platform::File& file) : m_file(file) {}
    ~BufferedWriter() { Flush(); }
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    void Put(std::string_view bytes) {
        if (m_buffer.size() + bytes.size() > kFlushBytes)
            Flush();
        if (bytes.size() < kFlushBytes) {
            try {
                m_buffer.append(bytes);
                return;
            } catch (const std::bad_alloc&) {
                Flush(); // and write these bytes directly
            }
        }
        m_file.write(bytes.data(), bytes.size());
    }
    void Flush() {
        if (!m_buffer.empty())
            m_file.write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kFlushBytes = 1 << 20;
    platform::File& m_file;
    std::string m_buffer;
};

// The skeleton document's head: every byte before its first "<w:body>". Nothing when
// the file cannot be read or holds no "<w:body>".
bool ReadHead(const fs::path& path, std::string& head) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::Read))
        return false;
    const std::uint64_t length = file.length();
    if (length > std::numeric_limits<std::size_t>::max() / 2)
        return false;
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    bytes.resize(file.read(bytes.data(), bytes.size()));
    file.close();
    // The document is searched as text: up to its first zero byte.
    const std::string_view text = docxml::CutAtNul(bytes);
    const std::size_t body = text.find("<w:body>");
    if (body == std::string_view::npos)
        return false;
    bytes.resize(body);
    head = std::move(bytes);
    return true;
}

} // namespace

bool DocXml::RebuildPackage(const fs::path& salvagedFolder, const fs::path& skeletonFolder) {
    const fs::path skeletonDocument = skeletonFolder / "word" / "document.xml";
    std::string head;
    if (!ReadHead(skeletonDocument, head))
        return false;

    if (platform::exists(salvagedFolder / "word" / "document.xml") &&
        platform::exists(skeletonDocument)) {
        std::error_code ec;
        fs::remove(skeletonDocument, ec);
        platform::File out;
        if (!out.open(skeletonDocument, platform::File::Mode::CreateReadWrite))
            return false;
        const std::string_view doc = Bytes();
        BufferedWriter writer(out);
        try {
            writer.Put(docxml::DeclareSalvagedNamespaces(head, doc));
        } catch (const std::bad_alloc&) {
            writer.Put(head);
        }
        writer.Put("<w:body>");

        // Markers whose tags begin before this lie inside a table already copied.
        std::size_t copiedUpTo = 0;
        for (std::size_t i = 0; i + 1 < m_markers.size(); ++i) {
            const DocMarker& marker = m_markers[i];
            const DocMarker& next = m_markers[i + 1];
            if (TagOf(marker) < copiedUpTo)
                continue;
            if (marker.m_strName == "ParaStart" && next.m_strName == "ParaEnd") {
                const std::size_t from = static_cast<std::size_t>(marker.m_nPos);
                const std::size_t to = TagOf(next);
                if (docxml::IsWholeParagraph(doc, from, to)) {
                    writer.Put(doc.substr(from, to - from));
                    writer.Put(" </w:p>");
                }
            } else if (marker.m_strName == "TableStart" && next.m_strName == "TableEnd") {
                const std::size_t from = TagOf(marker);
                const std::size_t to = docxml::MatchingTableEnd(doc, from);
                if (to == std::string_view::npos) {
                    copiedUpTo = std::numeric_limits<std::size_t>::max();
                    continue;
                }
                writer.Put(doc.substr(from, to - from));
                writer.Put("</w:tbl>");
                copiedUpTo = to + 8;
            }
        }
        writer.Put("</w:body></w:document>");
        writer.Flush();
        out.close();
    }

    m_markers.clear();
    for (const char* part : kMovedParts)
        ReplacePart(salvagedFolder / part, skeletonFolder / part);
    // The moved content types and relationships name the salvaged package's other
    // parts (headers, footnotes, comments, embedded fonts...); a package whose
    // relationships lead nowhere does not open. Those parts follow, where the
    // skeleton has nothing of the same name.
    MoveRemainingParts(salvagedFolder, skeletonFolder);
    return true;
}
