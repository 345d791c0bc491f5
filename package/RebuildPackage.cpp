// The package rebuild: the salvaged package parts that are sound are moved over
// the skeleton's (eleven named parts replace the skeleton's, every other salvaged
// part joins them where the skeleton has none of that name), the relationships and
// content types are made to agree with the parts that arrived, and the skeleton's
// word/document.xml is written anew from the skeleton's own head and the top-level
// paragraphs and tables of the salvaged document, copied byte for byte.
//
// What keeps the package one that opens:
// - Only sound parts arrive (PackageParts.h): an empty, cut or ill-formed part
//   leaves the skeleton's part of that name, or nothing, in its place.
// - The head declares what the copied elements use: the namespace declarations of
//   the salvaged document's own start tag are added to it (RebuildScan.h).
// - Only what is well-formed in the rebuilt document is written (RebuildCopies.h):
//   bytes that are not XML, unbalanced tags or undeclared prefixes leave out the
//   paragraph, table, row, cell or run that holds them, and no more; of the element
//   that damage cut off, what was whole before the damage (CutElement.h).
// - The body ends with section properties, the salvaged document's own when they
//   are whole (their header and footer references lead to parts that arrived, as
//   every reference does, below), else the skeleton's.
// - Every relationship id that the document and the other parts use is defined
//   (RebuildRefs.h). When the document's own relationships did not arrive, the
//   skeleton's are kept, and no id of the salvaged document means anything there:
//   every reference by id is taken out.
// - Relationships and content types name only parts that are there, the parts a
//   package has one of are named, and the package names word/document.xml as its
//   main document (PackageLinks.h).

#include "document/DocXml.h"

#include "document/TagScan.h"
#include "package/BodyChecker.h"
#include "package/PackageLinks.h"
#include "package/PackageParts.h"
#include "package/RebuildCopies.h"
#include "package/RebuildRefs.h"
#include "package/RebuildScan.h"
#include "platform/Folders.h"

#include <limits>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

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

// Collects output and hands it to the file in large writes; remembers a short write.
class BufferedWriter {
public:
    explicit BufferedWriter(platform::File& file) : m_file(file) {}
    ~BufferedWriter() { Flush(); }
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    void Put(std::string_view bytes) {
        if (bytes.size() < kDirectBytes) {
            if (m_buffer.size() + bytes.size() > kFlushBytes)
                Flush();
            try {
                m_buffer.append(bytes);
                return;
            } catch (const std::bad_alloc&) {
                // written directly below
            }
        }
        Flush();
        Write(bytes);
    }
    void Flush() {
        if (!m_buffer.empty())
            Write(m_buffer);
        m_buffer.clear();
    }
    bool Failed() const { return m_failed; }

private:
    void Write(std::string_view bytes) {
        if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
            m_failed = true;
    }

    static constexpr std::size_t kFlushBytes = 1 << 20;
    static constexpr std::size_t kDirectBytes = 64 << 10; // written without the buffer
    platform::File& m_file;
    std::string m_buffer;
    bool m_failed = false;
};

// The skeleton document's head: every byte before its first "<w:body>", and its
// body's final section properties (empty when it has none). Nothing when the file
// cannot be read or holds no "<w:body>".
bool ReadHead(const fs::path& path, std::string& head, std::string& sections) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::ReadNoFollow))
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
    if (const auto own = docxml::FinalSectionProperties(text.substr(body)))
        sections = *own;
    bytes.resize(body);
    head = std::move(bytes);
    return true;
}

// The body of the rebuilt document: the copies that may stand there (RebuildCopies.h),
// with every relationship they use defined.
std::vector<std::string> Body(std::string_view head, std::string_view doc,
                              const std::vector<DocMarker>& markers,
                              const docxml::DefinedRelationships& defined,
                              std::string_view skeletonSections) {
    std::vector<std::string> pieces = docxml::BodyPieces(head, doc, markers);
    // The body ends with its section properties (page set-up, headers and footers):
    // the salvaged document's own where they are whole, else the skeleton's.
    const std::optional<std::string_view> own = docxml::FinalSectionProperties(doc);
    if (own && docxml::BodyChecker(head, 2 * own->size() + (1u << 20)).Stands(*own))
        pieces.emplace_back(*own);
    else if (!skeletonSections.empty())
        pieces.emplace_back(skeletonSections);
    // Both passes below only take bytes out: a piece whose size stays is unchanged.
    std::vector<std::size_t> sizes;
    for (const std::string& piece : pieces)
        sizes.push_back(piece.size());
    // The pieces are made of the document's bytes: what the document does not hold,
    // no piece holds, and the document is looked through once.
    const docxml::ReferencePrefixes prefixes = docxml::FindReferencePrefixes(head);
    if (docxml::MayHoldReferences(doc, defined, prefixes))
        for (std::string& piece : pieces)
            if (docxml::MayHoldReferences(piece, defined, prefixes))
                piece = docxml::RemoveUndefinedReferences(piece, defined, prefixes);
    if (docxml::MayHoldFields(doc))
        docxml::BalanceFields(pieces);
    // Taking references and fields out keeps a piece well-formed; this only
    // confirms it, for the pieces that changed.
    std::vector<std::size_t> changed;
    std::vector<std::string> again;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].size() != sizes[i]) {
            changed.push_back(i);
            again.push_back(pieces[i]);
        }
    std::vector<bool> ok(pieces.size(), true);
    if (!again.empty()) {
        std::size_t size = 0;
        for (const std::string& piece : again)
            size += piece.size();
        docxml::BodyChecker checker(head, 2 * size + (64u << 20));
        const std::vector<bool> fine = checker.Check(again);
        for (std::size_t k = 0; k < changed.size(); ++k)
            ok[changed[k]] = fine[k];
    }
    std::vector<std::string> body;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (ok[i])
            body.push_back(std::move(pieces[i]));
    return body;
}

// Writes the rebuilt document: the head, "<w:body>", the pieces and
// "</w:body></w:document>". False when it cannot be created or written whole.
bool WriteDocument(const fs::path& path, std::string_view head,
                   const std::vector<std::string>& pieces) {
    std::error_code ec;
    fs::remove(path, ec);
    platform::File out;
    if (!out.open(path, platform::File::Mode::CreateReadWrite))
        return false;
    BufferedWriter writer(out);
    writer.Put(head);
    writer.Put("<w:body>");
    for (const std::string& piece : pieces)
        writer.Put(piece);
    writer.Put("</w:body></w:document>");
    writer.Flush();
    return !writer.Failed();
}

} // namespace

bool DocXml::RebuildPackage(const fs::path& salvagedFolder, const fs::path& skeletonFolder) {
    const fs::path skeletonDocument = skeletonFolder / "word" / "document.xml";
    // Parts are moved and deleted by path: never below a link in either folder's place.
    if (!platform::isRealFolder(salvagedFolder) || !platform::isRealFolder(skeletonFolder))
        return false;
    std::string head;
    std::string skeletonSections;
    if (!ReadHead(skeletonDocument, head, skeletonSections))
        return false;
    const bool rewrite = platform::exists(salvagedFolder / "word" / "document.xml") &&
                         platform::exists(skeletonDocument);

    // The parts first: which references the document may keep depends on them.
    const bool ownRelationships =
        IsSoundPackagePart(salvagedFolder / "word" / "_rels" / "document.xml.rels");
    for (const char* part : kMovedParts)
        MoveSoundPart(salvagedFolder / part, skeletonFolder / part);
    // The moved content types and relationships name the salvaged package's other
    // parts (headers, footnotes, comments, embedded fonts...); those follow, where
    // the skeleton has nothing of the same name.
    MoveRemainingParts(salvagedFolder, skeletonFolder);
    const docxml::PackageLinks links = docxml::HoldRelationshipsTogether(skeletonFolder);
    docxml::HoldPartReferencesTogether(skeletonFolder, links);
    docxml::HoldContentTypesTogether(skeletonFolder, links);
    docxml::DefinedRelationships defined;
    defined.types = links.documentTypes;
    if (ownRelationships)
        defined.ids = links.documentIds;

    bool written = true;
    if (rewrite) {
        const std::string_view doc = Bytes();
        std::string fullHead;
        try {
            fullHead = docxml::DeclareSalvagedNamespaces(head, doc);
        } catch (const std::bad_alloc&) {
            fullHead = head;
        }
        try {
            written = WriteDocument(skeletonDocument, fullHead,
                                    Body(fullHead, doc, m_markers, defined, skeletonSections));
        } catch (const std::bad_alloc&) {
            written = false;
        }
    }
    m_markers.clear();
    return written;
}
