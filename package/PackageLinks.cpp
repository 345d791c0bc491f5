/*
 * Repairs a rebuilt package's bookkeeping: its relationships parts, the relationship ids that
 * other XML parts refer to, and the content types. HoldRelationshipsTogether goes over every
 * relationships part. It drops relationships whose targets are gone or whose ids repeat, spells
 * targets again as the files have them, and names known parts that lost their relationship. It
 * fills a PackageLinks with the ids each part defines and the relationship type that names each
 * file. HoldPartReferencesTogether and HoldContentTypesTogether take that PackageLinks. Each pass
 * builds its own PackageIndex of the folder and writes a part only when something in it changed.
 */
#include "package/PackageLinks.h"

#include "package/PackageRels.h"
#include "package/PartFile.h"
#include "package/RebuildRefs.h"
#include "package/XmlCheck.h"
#include "package/XmlTags.h"
#include "platform/Folders.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace docxml {
namespace {

constexpr std::string_view kMainDocument = "word/document.xml";
constexpr std::string_view kDocumentRels = "word/_rels/document.xml.rels";
constexpr std::string_view kPackageRels = "_rels/.rels";
constexpr std::string_view kContentTypes = "[Content_Types].xml";
// The main document relationship is accepted in both its transitional and strict form (see
// IsOfficeDocument).
constexpr std::string_view kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view kStrictOfficeDocument =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
// Given to word/document.xml by HoldContentTypesTogether when no override names it yet;
// DeclareMainDocumentType chooses between this type and the document type.
constexpr std::string_view kTemplateMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr std::string_view kDocumentMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
// Prefixed to a relationships or content types part that ReadElements makes from nothing.
constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

std::string Folded(std::string_view text) {
    return FoldedCase(text);
}

// Adds each regular file under `folder` as a path from the package root with "/" between levels,
// e.g. "word/media/image1.png". Links are neither followed nor listed, and folders nested more
// than 64 levels deep are not entered.
void IndexFolder(const fs::path& folder, const std::string& prefix, std::set<std::string>& files,
                 int depth) {
    if (depth > 64)
        return;
    for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
        if (entry.isSymlink)
            continue;
        const std::string name = prefix + entry.path.filename().string();
        std::error_code ec;
        if (entry.isFolder)
            IndexFolder(entry.path, name + "/", files, depth + 1);
        else if (fs::is_regular_file(fs::symlink_status(entry.path, ec)))
            files.insert(name);
    }
}

// The content type of an XML part named by a relationship of this type (the last
// level of the type's name); empty when it is not one of these.
std::string_view TypeForRelationship(std::string_view relationshipType) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"styles", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
        {"settings", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"},
        {"webSettings",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml"},
        {"fontTable",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"},
        {"numbering",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"},
        {"footnotes",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"},
        {"endnotes", "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml"},
        {"comments", "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"},
        {"commentsExtended",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml"},
        {"commentsIds",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsIds+xml"},
        {"commentsExtensible",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtensible+xml"},
        {"people", "application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml"},
        {"header", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"},
        {"footer", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"},
        {"glossaryDocument",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml"},
        {"stylesWithEffects", "application/vnd.ms-word.stylesWithEffects+xml"},
        {"theme", "application/vnd.openxmlformats-officedocument.theme+xml"},
        {"chart", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
        {"core-properties", "application/vnd.openxmlformats-package.core-properties+xml"},
        {"extended-properties",
         "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
        {"custom-properties",
         "application/vnd.openxmlformats-officedocument.custom-properties+xml"},
        {"customXmlProps", "application/vnd.openxmlformats-officedocument.customXmlProperties+xml"},
    };
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole type is matched;
    // ".../relationships/footnotes" matches "footnotes".
    const std::string_view last = relationshipType.substr(relationshipType.rfind('/') + 1);
    for (const auto& [name, type] : kTypes)
        if (name == last)
            return type;
    return {};
}

// The default content type of an extension (lower case).
std::string_view TypeForExtension(std::string_view extension) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"rels", kRelationshipsContentType},
        {"xml", "application/xml"},
        {"png", "image/png"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"jpe", "image/jpeg"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"emf", "image/x-emf"},
        {"wmf", "image/x-wmf"},
        {"svg", "image/svg+xml"},
        {"wdp", "image/vnd.ms-photo"},
        {"bin", "application/vnd.openxmlformats-officedocument.oleObject"},
        {"odttf", "application/vnd.openxmlformats-officedocument.obfuscatedFont"},
        {"ttf", "application/x-font-ttf"},
        {"vml", "application/vnd.openxmlformats-officedocument.vmlDrawing"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"xls", "application/vnd.ms-excel"},
        {"doc", "application/msword"},
        {"pdf", "application/pdf"},
        {"psmdcp", "application/vnd.openxmlformats-package.core-properties+xml"},
    };
    for (const auto& [name, type] : kTypes)
        if (name == extension)
            return type;
    // Any extension not in the table is declared as generic binary data.
    return "application/octet-stream";
}

// The extension of a part's name in lower case; empty when it has none.
std::string ExtensionOf(std::string_view path) {
    // Only the last level is looked at, so a dot in a folder name never counts:
    // "word/media/Image1.PNG" gives "png", and "_rels/.rels" gives "rels".
    const std::size_t slash = path.rfind('/');
    const std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : Folded(name.substr(dot + 1));
}

bool IsOfficeDocument(std::string_view type) {
    return type == kOfficeDocument || type == kStrictOfficeDocument;
}

// True when `found` (a file of the package) is what `name` names only when letter
// case is set aside: the name is then written again as the file has it.
bool DiffersInCase(std::string_view name, const std::string& found) {
    // A name that matches only after percent-decoding is not a difference. "word/my%20a.xml"
    // naming "word/my a.xml" gives false, while "word/Styles.xml" naming "word/styles.xml" gives
    // true.
    return found != name && found != PercentDecoded(name);
}

// A part name as a URI: the bytes that a URI path does not take as they are go as
// %XX escapes.
std::string PercentEncoded(std::string_view name) {
    // Letters, digits and these marks stay as they are. Every other byte becomes an upper-case
    // %XX, a space "%20" and each byte of a multi-byte UTF-8 character on its own.
    static constexpr std::string_view kAsIs = "-._~!$&'()*+,;=:@/";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kAsIs.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// The target that names the package path `path` from a part in `sourceFolder`, as
// `target` named it: from the package's root when it began with "/", else relative.
std::string TargetFor(std::string_view sourceFolder, std::string_view target,
                      const std::string& path) {
    // A leading backslash counts as rooted too.
    if (!target.empty() && (target[0] == '/' || target[0] == '\\'))
        return "/" + PercentEncoded(path);
    // Climbs from sourceFolder one level at a time, adding "../" each time, until `path` lies
    // under what is left. Source "word" with path "media/a.png" gives "../media/a.png"; source
    // "word" with path "word/media/a.png" gives "media/a.png".
    std::string prefix(sourceFolder);
    std::string up;
    while (!prefix.empty() && path.compare(0, prefix.size() + 1, prefix + "/") != 0) {
        const std::size_t slash = prefix.rfind('/');
        prefix.resize(slash == std::string::npos ? 0 : slash);
        up += "../";
    }
    return up + PercentEncoded(path.substr(prefix.empty() ? 0 : prefix.size() + 1));
}

// An element of a relationships part or of the content types written again with
// one attribute's value replaced.
std::string WithValue(const PartElement& element, std::string_view attribute,
                      std::string_view value) {
    // Attributes keep their order and are escaped again, and the result always ends with "/>", so
    // any children of the element are not carried over.
    std::string out = "<" + std::string(element.name);
    for (const auto& [name, old] : element.values)
        out += " " + std::string(name) + "=\"" + EscapeXmlValue(name == attribute ? value : old) +
               "\"";
    return out + "/>";
}

// An id that no element of the part uses yet, made from `stem`.
std::string UnusedId(const std::set<std::string>& used, std::string_view stem) {
    // Tries the stem alone, then stem2, stem3 and so on: with "rIdPart" taken, "rIdPart2" comes
    // back. Callers that make several ids insert each one into `used` themselves.
    for (int n = 1;; ++n) {
        const std::string id = std::string(stem) + (n == 1 ? std::string() : std::to_string(n));
        if (!used.count(id))
            return id;
    }
}

// The parts that a package has at most one of, by the names that producers give
// them, and the relationship that names each from its source part. When the
// relationships part of the source was lost, these are named again, so that what
// the body points at by number (footnotes, endnotes, comments, numbering) and the
// parts of the document's look are not left without a relationship; a word
// processor refuses a body that refers to notes or comments it cannot find.
struct KnownPart {
    std::string_view source; // the relationships part that names it
    std::string_view target; // relative to the source's folder
    std::string_view type;
};
constexpr std::string_view kOfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Targets are relative to the source part's folder: "word" for document.xml.rels and the root for
// _rels/.rels. A type without ':' is the last level of an office relationship type, which FullType
// completes.
constexpr KnownPart kKnownParts[] = {
    {kDocumentRels, "styles.xml", "styles"},
    {kDocumentRels, "settings.xml", "settings"},
    {kDocumentRels, "webSettings.xml", "webSettings"},
    {kDocumentRels, "fontTable.xml", "fontTable"},
    {kDocumentRels, "theme/theme1.xml", "theme"},
    {kDocumentRels, "numbering.xml", "numbering"},
    {kDocumentRels, "footnotes.xml", "footnotes"},
    {kDocumentRels, "endnotes.xml", "endnotes"},
    {kDocumentRels, "comments.xml", "comments"},
    {kDocumentRels, "glossary/document.xml", "glossaryDocument"},
    {kDocumentRels, "stylesWithEffects.xml",
     "http://schemas.microsoft.com/office/2007/relationships/stylesWithEffects"},
    {kDocumentRels, "commentsExtended.xml",
     "http://schemas.microsoft.com/office/2011/relationships/commentsExtended"},
    {kDocumentRels, "people.xml", "http://schemas.microsoft.com/office/2011/relationships/people"},
    {kDocumentRels, "commentsIds.xml",
     "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds"},
    {kDocumentRels, "commentsExtensible.xml",
     "http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible"},
    {kPackageRels, "docProps/core.xml",
     "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"},
    {kPackageRels, "docProps/app.xml", "extended-properties"},
    {kPackageRels, "docProps/custom.xml", "custom-properties"},
};

// The full name of a known part's relationship type.
std::string FullType(std::string_view type) {
    // "styles" becomes kOfficeRelationships followed by "styles"; a type that holds ':' is already
    // a full URI and is kept as it is.
    return type.find(':') == std::string_view::npos
               ? std::string(kOfficeRelationships) + std::string(type)
               : std::string(type);
}

// The last level of a relationship type's name ("footnotes"), which is the same in
// the transitional and the strict form.
std::string_view LastLevel(std::string_view type) {
    return type.substr(type.rfind('/') + 1);
}

// Reads a relationships part or the content types into bytes, and its elements. A
// part that is missing or cannot be read is nothing, or, with `replace`, an empty one
// (root `root` in the namespace `ns`) in bytes.
std::optional<PartElements> ReadElements(const fs::path& file, std::string& bytes,
                                         std::string_view root, std::string_view ns, bool replace) {
    // `bytes` keeps the text that was read or made, because EditPart later splices into it. When
    // even the made-up part fails to parse, the result is still nothing.
    std::optional<PartElements> elements;
    if (ReadPart(file, bytes))
        elements = ReadPartElements(bytes, root);
    if (!elements && replace) {
        bytes = std::string(kDeclaration) + "<" + std::string(root) + " xmlns=\"" +
                std::string(ns) + "\"></" + std::string(root) + ">";
        elements = ReadPartElements(bytes, root);
    }
    return elements;
}

// Makes one relationships part hold together; its source part lies in sourceFolder.
void HoldPart(const fs::path& file, std::string_view sourcePart, std::string_view sourceFolder,
              bool packageRoot, const PackageIndex& index, PackageLinks& links, bool documentRels) {
    // A package must name its main document: a root part that cannot be read gives
    // way to an empty one.
    std::string bytes;
    // Only the package's root relationships part is made from nothing when it cannot be read; any
    // other unreadable part is left as it stands.
    const std::optional<PartElements> elements =
        ReadElements(file, bytes, "Relationships", kRelationshipsNamespace, packageRoot);
    if (!elements)
        return;
    std::vector<std::size_t> removed;
    std::vector<bool> isRemoved(elements->children.size(), false);
    // `removed` lists each index once, in the order it was dropped, and isRemoved answers lookups,
    // so removing twice does no harm.
    const auto remove = [&](std::size_t i) {
        if (!isRemoved[i])
            removed.push_back(i);
        isRemoved[i] = true;
    };
    std::vector<std::size_t> mains;
    std::set<std::string> ids;
    std::string added;
    std::vector<std::size_t> renamed; // written again in `added`
    for (std::size_t i = 0; i < elements->children.size(); ++i) {
        const PartElement& rel = elements->children[i];
        if (rel.name != "Relationship")
            continue;
        // A repeated Id keeps only its first relationship. `ids` holds every Id seen, so ids made
        // below also avoid those of relationships dropped for a missing target.
        const std::string id = rel.Value("Id");
        if (!ids.insert(id).second) {
            remove(i);
            continue;
        }
        // External targets are not package files; they are kept without a check.
        if (rel.Value("TargetMode") == "External")
            continue;
        // The root's main document relationships are settled after the loop, all together.
        if (packageRoot && IsOfficeDocument(rel.Value("Type"))) {
            mains.push_back(i);
            continue;
        }
        // A target that does not resolve, or that names no file in any letter case or percent
        // encoding, loses its relationship.
        const std::optional<std::string> target = ResolveTarget(sourceFolder, rel.Value("Target"));
        const std::string found = target ? index.Find(*target) : std::string();
        if (found.empty()) {
            remove(i);
            continue;
        }
        // Records the relationship type that named the file; HoldContentTypesTogether derives the
        // file's content type from it.
        links.typeOfPart.emplace(found, rel.Value("Type"));
        if (DiffersInCase(*target, found)) {
            // Named again as the part's file has it: a reader may compare names as
            // they stand.
            remove(i);
            renamed.push_back(i);
            // TargetFor keeps the old target's form, rooted or relative.
            added += WithValue(rel, "Target", TargetFor(sourceFolder, rel.Value("Target"), found));
        }
    }
    if (packageRoot) {
        // The one main document is word/document.xml.
        std::optional<std::size_t> kept;
        // Only the first main relationship whose target resolves from the root to exactly
        // word/document.xml is kept; every other main relationship is removed.
        for (std::size_t i : mains)
            if (!kept && ResolveTarget("", elements->children[i].Value("Target")) ==
                             std::optional<std::string>(kMainDocument))
                kept = i;
        for (std::size_t i : mains)
            if (i != kept)
                remove(i);
        if (!kept) {
            // With none kept, a new one points at word/document.xml. It reuses the first main
            // relationship's Id and Type (that one is removed just above), or takes a new
            // "rIdMain" id and the transitional type when there was none.
            const PartElement* first = mains.empty() ? nullptr : &elements->children[mains[0]];
            const std::string id = first ? first->Value("Id") : UnusedId(ids, "rIdMain");
            const std::string type = first ? first->Value("Type") : std::string(kOfficeDocument);
            added = "<Relationship Id=\"" + EscapeXmlValue(id) + "\" Type=\"" +
                    EscapeXmlValue(type) + "\" Target=\"" + std::string(kMainDocument) + "\"/>";
        }
    }
    // The ids this part defines, for HoldPartReferencesTogether; the entry is made even when no
    // relationship is left.
    std::set<std::string>& partIds = links.idsOfPart[std::string(sourcePart)];
    for (std::size_t i : renamed)
        isRemoved[i] = false; // still there, under the name of its part's file
    for (std::size_t i = 0; i < elements->children.size(); ++i) {
        const PartElement& rel = elements->children[i];
        if (rel.name != "Relationship" || isRemoved[i])
            continue;
        partIds.insert(rel.Value("Id"));
        if (!documentRels)
            continue;
        // For the main document's relationships, the ids and the last levels of the types are also
        // gathered in their own sets of PackageLinks.
        links.documentIds.insert(rel.Value("Id"));
        links.documentTypes.emplace(LastLevel(rel.Value("Type")));
    }
    // The source whose known parts this relationships part must name. For any other part `self` is
    // empty, no entry of kKnownParts matches, and nothing is added.
    const std::string_view self = packageRoot ? kPackageRels : documentRels ? kDocumentRels : "";
    std::set<std::string> namedTypes; // the last levels of the types still named
    // A type counts as named by its last level, so a strict footnotes relationship keeps a
    // transitional one from being added.
    for (std::size_t i = 0; i < elements->children.size(); ++i)
        if (elements->children[i].name == "Relationship" && !isRemoved[i])
            namedTypes.emplace(LastLevel(elements->children[i].Value("Type")));
    for (const KnownPart& known : kKnownParts) {
        if (known.source != self)
            continue;
        const std::string type = FullType(known.type);
        const bool named = namedTypes.count(std::string(LastLevel(type))) != 0;
        const std::optional<std::string> path = ResolveTarget(sourceFolder, known.target);
        const std::string found = path ? index.Find(*path) : std::string();
        // A known part is named again only when its file is at the usual place and no relationship
        // of its type is left.
        if (named || found.empty())
            continue;
        const std::string id = UnusedId(ids, "rIdPart");
        ids.insert(id);
        // The target is written as the table has it, relative to the source's folder.
        added += "<Relationship Id=\"" + id + "\" Type=\"" + EscapeXmlValue(type) + "\" Target=\"" +
                 std::string(known.target) + "\"/>";
        links.typeOfPart.emplace(found, type);
        if (documentRels)
            links.documentTypes.emplace(LastLevel(type));
    }
    // When every relationship stood and none was added, the part keeps its bytes.
    if (removed.empty() && added.empty())
        return;
    WritePart(file, EditPart(bytes, *elements, removed, added, "Relationships"));
}

} // namespace

// m_folded maps each name in folded case to a file, so lookups can set letter case aside.
PackageIndex::PackageIndex(const fs::path& folder) {
    IndexFolder(folder, "", m_files, 0);
    for (const std::string& file : m_files)
        m_folded.emplace(Folded(file), file);
}

std::string PackageIndex::Find(std::string_view name) const {
    // Tries the name as given, then percent-decoded; for each, an exact match comes before a match
    // that differs only in case. "word/Media/a%20b.png" finds "word/media/a b.png" on the second
    // round. Nothing matching gives an empty string.
    for (const std::string& candidate : {std::string(name), PercentDecoded(name)}) {
        if (m_files.count(candidate))
            return candidate;
        const auto folded = m_folded.find(Folded(candidate));
        if (folded != m_folded.end())
            return folded->second;
    }
    return {};
}

PackageLinks HoldRelationshipsTogether(const fs::path& folder) {
    const PackageIndex index(folder);
    PackageLinks links;
    bool packageRels = false;
    for (const std::string& file : index.Files()) {
        // A relationships part: <folder>/_rels/<source name>.rels.
        const std::size_t rels = file.rfind("_rels/");
        if (rels == std::string::npos || (rels > 0 && file[rels - 1] != '/') ||
            file.find('/', rels + 6) != std::string::npos || ExtensionOf(file) != "rels")
            continue;
        const std::string_view source = std::string_view(file).substr(0, rels ? rels - 1 : 0);
        const std::string part = (rels ? std::string(source) + "/" : std::string()) +
                                 file.substr(rels + 6, file.size() - rels - 6 - 5);
        // The root part has no file of its own as a source, so it is never removed for a missing
        // source.
        const bool root = file == kPackageRels;
        // The relationships of a part that is not in the package (it did not arrive,
        // or arrived cut) go with it.
        if (!root && index.Find(part).empty()) {
            std::error_code ec;
            fs::remove(folder / file, ec);
            continue;
        }
        packageRels = packageRels || root;
        HoldPart(folder / file, part, source, root, index, links, file == kDocumentRels);
    }
    // With no root relationships part, an empty one is written. HoldPart then adds a main document
    // relationship to it, and relationships for the docProps parts that exist.
    if (!packageRels) {
        platform::makeOwnFolder(folder / "_rels"); // never through a link
        WritePart(folder / kPackageRels, "");
        HoldPart(folder / kPackageRels, "", "", true, index, links, false);
    }
    return links;
}

void HoldPartReferencesTogether(const fs::path& folder, const PackageLinks& links) {
    // Parts that hold none of these namespace strings are passed over without being parsed.
    constexpr std::string_view kMarks[] = {"/officeDocument/2006/relationships\"",
                                           "/officeDocument/relationships\"",
                                           "urn:schemas-microsoft-com:office:office\""};
    const PackageIndex index(folder);
    for (const std::string& part : index.Files()) {
        // The main document and the content types are not edited here.
        if (part == kMainDocument || part == kContentTypes || ExtensionOf(part) != "xml")
            continue;
        std::string bytes;
        if (!ReadPart(folder / part, bytes))
            continue;
        bool marked = false;
        for (std::string_view mark : kMarks)
            marked = marked || bytes.find(mark) != std::string::npos;
        if (!marked)
            continue;
        // The defined ids are those that HoldRelationshipsTogether left in the part's own
        // relationships part; a part without one gets an empty set.
        DefinedRelationships defined;
        defined.numbered = false;
        const auto ids = links.idsOfPart.find(part);
        if (ids != links.idsOfPart.end())
            defined.ids = ids->second;
        const std::string held =
            RemoveUndefinedReferences(bytes, defined, FindReferencePrefixes(bytes));
        // An edit is kept only when it changed something and still parses; otherwise the part
        // stays as it was.
        if (held != bytes && IsWellFormedXml(held))
            WritePart(folder / part, held);
    }
}

void HoldContentTypesTogether(const fs::path& folder, const PackageLinks& links) {
    const PackageIndex index(folder);
    const fs::path file = folder / kContentTypes;
    std::string bytes;
    // The content types part is made from nothing when it cannot be read, since a package must
    // have one.
    const std::optional<PartElements> elements =
        ReadElements(file, bytes, "Types", kContentTypesNamespace, true);
    if (!elements)
        return;

    std::vector<std::size_t> removed;
    std::vector<std::string> renamed; // overrides written again
    std::set<std::string> overridden; // parts by their paths in the folder
    std::set<std::string> defaults;   // extensions in lower case
    for (std::size_t i = 0; i < elements->children.size(); ++i) {
        const PartElement& element = elements->children[i];
        if (element.name == "Default") {
            // Defaults are compared in lower case, as ExtensionOf gives extensions.
            defaults.insert(Folded(element.Value("Extension")));
        } else if (element.name == "Override") {
            // PartName resolves from the root. An override whose file is gone is dropped, and so
            // is a second one for the same file.
            const std::optional<std::string> part = ResolveTarget("", element.Value("PartName"));
            const std::string found = part ? index.Find(*part) : std::string();
            if (found.empty() || !overridden.insert(found).second) {
                removed.push_back(i);
            } else if (DiffersInCase(*part, found)) {
                // Named again as the part's file has it.
                removed.push_back(i);
                // Rooted and percent-encoded, as a part name is written.
                renamed.push_back(WithValue(element, "PartName", "/" + PercentEncoded(found)));
            }
        }
    }

    std::string added;
    for (const std::string& element : renamed)
        added += element;
    const auto addDefault = [&](const std::string& extension) {
        added += "<Default Extension=\"" + EscapeXmlValue(extension) + "\" ContentType=\"" +
                 std::string(TypeForExtension(extension)) + "\"/>";
        defaults.insert(extension);
    };
    const auto addOverride = [&](const std::string& part, std::string_view type) {
        added += "<Override PartName=\"/" + EscapeXmlValue(part) + "\" ContentType=\"" +
                 std::string(type) + "\"/>";
        overridden.insert(part);
    };
    // After this, Defaults for rels and xml are always present.
    for (const char* extension : {"rels", "xml"})
        if (!defaults.count(extension))
            addDefault(extension);
    // Each file left without an override gets a type. The main document gets an override; an XML
    // or extensionless part gets the type of the relationship that names it, when that type is
    // known. Any other extensionless part gets an octet-stream override, and any other part a
    // Default for its extension unless one exists, so unnamed XML parts fall back to the xml
    // Default.
    for (const std::string& part : index.Files()) {
        if (part == kContentTypes || overridden.count(part))
            continue;
        const std::string extension = ExtensionOf(part);
        std::string_view type;
        if (part == kMainDocument) {
            // DeclareMainDocumentType can replace this with the wanted main type.
            type = kTemplateMainType;
        } else if (extension == "xml" || extension.empty()) {
            const auto named = links.typeOfPart.find(part);
            if (named != links.typeOfPart.end())
                type = TypeForRelationship(named->second);
        }
        if (!type.empty())
            addOverride(part, type);
        else if (extension.empty())
            addOverride(part, "application/octet-stream");
        else if (!defaults.count(extension))
            addDefault(extension);
    }
    // Nothing is written when no override was dropped and nothing was added.
    if (removed.empty() && added.empty())
        return;
    WritePart(file, EditPart(bytes, *elements, removed, added, "Types"));
}

// Makes the content types declare word/document.xml by exactly one override with the document or
// template main type. Returns false when the part cannot be read or parsed, true when it already
// held just that override, and otherwise what WritePart reports.
bool DeclareMainDocumentType(const fs::path& folder, bool document) {
    const std::string_view wanted = document ? kDocumentMainType : kTemplateMainType;
    const fs::path file = folder / kContentTypes;
    std::string bytes;
    const std::optional<PartElements> elements =
        ReadElements(file, bytes, "Types", kContentTypesNamespace, false);
    if (!elements)
        return false;
    std::vector<std::size_t> removed;
    bool declared = false;
    for (std::size_t i = 0; i < elements->children.size(); ++i) {
        const PartElement& element = elements->children[i];
        if (element.name != "Override")
            continue;
        // Overrides naming the main document in any case or percent encoding are all looked at.
        // Only the first with the wanted type and the exact name stays; the rest are removed, and
        // an exact override is added when none stayed.
        const std::optional<std::string> part = ResolveTarget("", element.Value("PartName"));
        if (!part || Folded(PercentDecoded(*part)) != kMainDocument)
            continue;
        if (!declared && element.Value("ContentType") == wanted && *part == kMainDocument)
            declared = true;
        else
            removed.push_back(i);
    }
    if (declared && removed.empty())
        return true;
    const std::string added = declared ? std::string()
                                       : "<Override PartName=\"/" + std::string(kMainDocument) +
                                             "\" ContentType=\"" + std::string(wanted) + "\"/>";
    return WritePart(file, EditPart(bytes, *elements, removed, added, "Types"));
}

} // namespace docxml
