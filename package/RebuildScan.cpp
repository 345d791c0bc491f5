// The w:document start tag is read only as far as its attributes go: name, "=",
// a quoted value. Only attributes whose names and values are safe to copy into
// another start tag are taken over, so the head stays well-formed whatever bytes
// the salvaged document holds.

#include "package/RebuildScan.h"

#include "document/TagScan.h"
#include "package/XmlCheck.h"
#include "package/XmlTags.h"

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace docxml {
namespace {

// A name character of the ASCII names that are copied into the head.
bool IsAsciiNameChar(char c) {
    return static_cast<unsigned char>(c) < 0x80 && IsNameChar(c);
}

// The first w:document start tag in doc.
std::optional<StartTag> FindDocumentTag(std::string_view doc) {
    constexpr std::string_view kOpen = "<w:document";
    for (std::size_t at = doc.find(kOpen); at != std::string_view::npos;
         at = doc.find(kOpen, at + 1)) {
        const std::size_t next = at + kOpen.size();
        if (next < doc.size() && (IsXmlSpace(doc[next]) || doc[next] == '>' || doc[next] == '/'))
            return ReadStartTag(doc, at);
    }
    return std::nullopt;
}

// A value copied as it stands: printable ASCII without markup or references.
bool SafeValue(std::string_view value) {
    for (char c : value)
        if (c < 0x20 || c > 0x7e || c == '<' || c == '&')
            return false;
    return true;
}

// A prefix that may be declared: an ASCII name without ":" that is not reserved.
bool SafePrefix(std::string_view prefix) {
    if (prefix.empty() || prefix.find(':') != std::string_view::npos ||
        !((prefix[0] >= 'a' && prefix[0] <= 'z') || (prefix[0] >= 'A' && prefix[0] <= 'Z') ||
          prefix[0] == '_'))
        return false;
    for (char c : prefix)
        if (!IsAsciiNameChar(c))
            return false;
    if (prefix.size() >= 3) {
        const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
        if (lower(prefix[0]) == 'x' && lower(prefix[1]) == 'm' && lower(prefix[2]) == 'l')
            return false;
    }
    return true;
}

// "xmlns" declares the prefix "" (the default namespace), "xmlns:p" the prefix p.
std::optional<std::string_view> DeclaredPrefix(std::string_view name) {
    if (name == "xmlns")
        return std::string_view{};
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:")
        return name.substr(6);
    return std::nullopt;
}

// The namespaces declared so far, by prefix ("" for the default namespace).
using Declarations = std::map<std::string, std::string, std::less<>>;

const std::string* Find(const Declarations& declared, std::string_view prefix) {
    const auto found = declared.find(prefix);
    return found == declared.end() ? nullptr : &found->second;
}

// The namespace that an attribute's prefix is bound to, when it is bound.
const std::string* PrefixOf(const Declarations& declared, std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? nullptr : Find(declared, name.substr(0, colon));
}

bool IsIgnorable(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon != std::string_view::npos && name.substr(colon + 1) == "Ignorable";
}

constexpr std::string_view kMarkupCompatibility =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Declared when the salvaged document's start tag is not there to say what it uses.
constexpr Attribute kCommonDeclarations[] = {
    {"xmlns:mc", kMarkupCompatibility},
    {"xmlns:wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"},
    {"xmlns:cx", "http://schemas.microsoft.com/office/drawing/2014/chartex"},
    {"xmlns:aink", "http://schemas.microsoft.com/office/drawing/2016/ink"},
    {"xmlns:am3d", "http://schemas.microsoft.com/office/drawing/2017/model3d"},
    {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"xmlns:a14", "http://schemas.microsoft.com/office/drawing/2010/main"},
    {"xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"xmlns:oel", "http://schemas.microsoft.com/office/2019/extlst"},
    {"xmlns:w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
    {"xmlns:w15", "http://schemas.microsoft.com/office/word/2012/wordml"},
    {"xmlns:w16cex", "http://schemas.microsoft.com/office/word/2018/wordml/cex"},
    {"xmlns:w16cid", "http://schemas.microsoft.com/office/word/2016/wordml/cid"},
    {"xmlns:w16", "http://schemas.microsoft.com/office/word/2018/wordml"},
    {"xmlns:w16du", "http://schemas.microsoft.com/office/word/2023/wordml/word16du"},
    {"xmlns:w16sdtdh", "http://schemas.microsoft.com/office/word/2020/wordml/sdtdatahash"},
    {"xmlns:w16se", "http://schemas.microsoft.com/office/word/2015/wordml/symex"},
    {"xmlns:wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
    {"xmlns:wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
    {"xmlns:wpi", "http://schemas.microsoft.com/office/word/2010/wordprocessingInk"},
    {"xmlns:wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    {"mc:Ignorable", "w14 w15 w16se w16cid w16 w16cex w16sdtdh w16du wp14"},
};

} // namespace

std::string DeclareSalvagedNamespaces(std::string_view head, std::string_view salvaged) {
    const std::optional<StartTag> headTag = FindDocumentTag(head);
    if (!headTag)
        return std::string(head);

    Declarations declared;
    std::set<std::string, std::less<>> ignorableUris; // of the head's Ignorable attributes
    for (const Attribute& a : headTag->attributes)
        if (const auto prefix = DeclaredPrefix(a.name))
            declared.emplace(std::string(*prefix), std::string(a.value));
    for (const Attribute& a : headTag->attributes)
        if (IsIgnorable(a.name))
            if (const std::string* uri = PrefixOf(declared, a.name))
                ignorableUris.insert(*uri);

    std::vector<Attribute> source;
    if (const std::optional<StartTag> own = FindDocumentTag(salvaged))
        source = own->attributes;
    else
        source.assign(std::begin(kCommonDeclarations), std::end(kCommonDeclarations));

    std::vector<Attribute> additions;
    for (const Attribute& a : source) {
        const auto prefix = DeclaredPrefix(a.name);
        if (!prefix || !SafeValue(a.value) || Find(declared, *prefix))
            continue;
        if (!prefix->empty() && (!SafePrefix(*prefix) || a.value.empty()))
            continue;
        declared.emplace(std::string(*prefix), std::string(a.value));
        additions.push_back(a);
    }
    for (const Attribute& a : source) {
        if (!IsIgnorable(a.name) || !SafeValue(a.value))
            continue;
        const std::string* uri = PrefixOf(declared, a.name);
        if (!uri || uri->empty() || !ignorableUris.insert(*uri).second)
            continue;
        additions.push_back(a);
    }

    const auto withAdded = [&](const std::vector<const Attribute*>& list) {
        std::string result;
        result.reserve(head.size() + 64 * list.size());
        result.append(head.substr(0, headTag->close));
        for (const Attribute* a : list) {
            result += ' ';
            result += a->name;
            result += '=';
            result += a->quote;
            result += a->value;
            result += a->quote;
        }
        result.append(head.substr(headTag->close));
        return result;
    };
    constexpr std::string_view kEmptyBody = "<w:body/></w:document>";
    std::vector<const Attribute*> kept;
    for (const Attribute& a : additions)
        kept.push_back(&a);
    std::string result = withAdded(kept);
    if (IsWellFormedXml(result + std::string(kEmptyBody)))
        return result;
    // A declaration that the check refuses (a namespace name that is no URI, or one
    // that binds a prefix to the XML namespace) would leave no copy standing: each
    // is tried beside the head's own alone, so the time stays in proportion to the
    // declarations, and an Ignorable attribute goes when it names a prefix whose
    // declaration went.
    kept.clear();
    std::set<std::string_view> refused;
    for (const Attribute& a : additions) {
        if (const auto prefix = DeclaredPrefix(a.name))
            if (!IsWellFormedXml(withAdded({&a}) + std::string(kEmptyBody))) {
                refused.insert(*prefix);
                continue;
            }
        kept.push_back(&a);
    }
    std::vector<const Attribute*> final;
    for (const Attribute* a : kept) {
        if (IsIgnorable(a->name)) {
            bool names = false;
            std::string_view value = a->value;
            while (!names && !value.empty()) {
                std::size_t start = 0;
                while (start < value.size() && IsXmlSpace(value[start]))
                    ++start;
                std::size_t end = start;
                while (end < value.size() && !IsXmlSpace(value[end]))
                    ++end;
                names = end > start && refused.count(value.substr(start, end - start)) != 0;
                value = value.substr(end);
            }
            if (names)
                continue;
        }
        final.push_back(a);
    }
    result = withAdded(final);
    // Declarations that pass one by one but not together (never seen): the head's own.
    return IsWellFormedXml(result + std::string(kEmptyBody)) ? result : std::string(head);
}

std::optional<std::string_view> FinalSectionProperties(std::string_view doc) {
    const std::size_t bodyEnd = doc.rfind("</w:body>");
    if (bodyEnd == std::string_view::npos)
        return std::nullopt;
    std::size_t end = bodyEnd;
    while (end > 0 && IsXmlSpace(doc[end - 1]))
        --end;
    if (end == 0 || doc[end - 1] != '>')
        return std::nullopt;
    // Section properties are small: only so far back, and only a few start tags, are
    // looked at for their start. A revision of them holds an earlier w:sectPr of
    // its own, which ends sooner.
    constexpr std::size_t kLongest = 1 << 20;
    constexpr int kTries = 16;
    const std::size_t limit = end > kLongest ? end - kLongest : 0;
    const std::string_view near = doc.substr(limit, end - limit);
    constexpr std::string_view kStart = "<w:sectPr";
    int tries = 0;
    for (std::size_t at = near.rfind(kStart); at != std::string_view::npos && tries < kTries;
         at = at == 0 ? std::string_view::npos : near.rfind(kStart, at - 1)) {
        const char next = at + kStart.size() < near.size() ? near[at + kStart.size()] : '<';
        if (next != '>' && next != '/' && !IsXmlSpace(next))
            continue;
        ++tries;
        if (ElementEnd(near, at) == near.size())
            return near.substr(at);
    }
    return std::nullopt;
}

std::size_t MatchingTableEnd(std::string_view doc, std::size_t start) {
    std::size_t depth = 0;
    for (std::size_t i = start; i < doc.size();) {
        const void* lt = std::memchr(doc.data() + i, '<', doc.size() - i);
        if (!lt)
            break;
        i = static_cast<std::size_t>(static_cast<const char*>(lt) - doc.data());
        if (At(doc, i, "<w:tbl>")) {
            ++depth;
        } else if (At(doc, i, "</w:tbl>")) {
            if (depth <= 1)
                return depth == 1 ? i : std::string_view::npos;
            --depth;
        }
        ++i;
    }
    return std::string_view::npos;
}

bool IsWholeParagraph(std::string_view doc, std::size_t from, std::size_t to) {
    if (from > to || to > doc.size())
        return false;
    const std::string_view range = doc.substr(0, to);
    // Skips past the end of a construct; false when the range ends before it.
    const auto skipPast = [&](std::size_t& i, std::string_view end) {
        const std::size_t at = range.find(end, i);
        if (at == std::string_view::npos)
            return false;
        i = at + end.size();
        return true;
    };
    std::vector<std::string_view> open; // names of the elements open at i
    for (std::size_t i = from; i < to;) {
        const void* lt = std::memchr(range.data() + i, '<', to - i);
        if (!lt)
            break;
        i = static_cast<std::size_t>(static_cast<const char*>(lt) - range.data());
        if (At(range, i, "<!--")) {
            if (!skipPast(i, "-->"))
                return false;
        } else if (At(range, i, "<![CDATA[")) {
            if (!skipPast(i, "]]>"))
                return false;
        } else if (At(range, i, "<?")) {
            if (!skipPast(i, "?>"))
                return false;
        } else if (At(range, i, "</")) {
            const auto end = ReadEndTag(range, i, to);
            if (!end || open.empty() || open.back() != end->first)
                return false;
            open.pop_back();
            i = end->second + 1;
        } else {
            std::size_t j = i + 1;
            while (j < to && IsNameChar(range[j]))
                ++j;
            const std::string_view name = range.substr(i + 1, j - i - 1);
            if (name.empty())
                return false;
            // To the tag's ">", passing over quoted attribute values.
            char quote = 0;
            for (; j < to && (quote || range[j] != '>'); ++j)
                if (quote ? range[j] == quote : (range[j] == '"' || range[j] == '\''))
                    quote = quote ? 0 : range[j];
            if (j >= to)
                return false;
            if (range[j - 1] != '/') {
                if (open.size() >= kMaxCopyDepth)
                    return false;
                open.push_back(name);
            }
            i = j + 1;
        }
    }
    return open.size() == 1 && open.front() == "w:p";
}

} // namespace docxml
