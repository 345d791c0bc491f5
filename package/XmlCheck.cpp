#include "package/XmlCheck.h"

#include "package/PartFile.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace docxml {
namespace {

// What the parse found beside libxml2's own verdict.
struct CheckState {
    bool doctype = false;
    bool syntaxError = false;
    bool anyError = false;
    bool pastNamespaceErrors = false;
    std::optional<std::size_t> firstError; // bytes consumed at the first error, namespaces aside
    // With `ends`: where the elements at `endDepth` closed before the first error.
    std::vector<std::size_t>* ends = nullptr;
    int endDepth = 0;
    int depth = 0;
    // With `textLeaves`: the depth of the text element open, 0 when none is.
    bool textLeaves = false;
    int textDepth = 0;
};

// A WordprocessingML text element: it holds characters only.
bool IsTextElement(const xmlChar* localName, const xmlChar* uri) {
    static constexpr std::string_view kNames[] = {"t", "delText", "instrText", "delInstrText"};
    static constexpr std::string_view kNamespaces[] = {
        "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
        "http://purl.oclc.org/ooxml/wordprocessingml/main"};
    if (!localName || !uri)
        return false;
    const std::string_view name(reinterpret_cast<const char*>(localName));
    const std::string_view space(reinterpret_cast<const char*>(uri));
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames) &&
           std::find(std::begin(kNamespaces), std::end(kNamespaces), space) !=
               std::end(kNamespaces);
}

void OnStartElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* uri,
                    int, const xmlChar**, int, int, const xmlChar**) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* state = static_cast<CheckState*>(ctxt->_private);
    ++state->depth;
    if (!state->textLeaves)
        return;
    if (state->textDepth != 0) {
        // An element inside a text element: the first error, where the parse is.
        state->anyError = true;
        if (!state->firstError) {
            const long consumed = xmlByteConsumed(ctxt);
            state->firstError = consumed > 0 ? static_cast<std::size_t>(consumed) : 0;
        }
        xmlStopParser(ctxt);
    } else if (IsTextElement(localName, uri)) {
        state->textDepth = state->depth;
    }
}

void OnEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* state = static_cast<CheckState*>(ctxt->_private);
    if (state->depth == state->textDepth)
        state->textDepth = 0;
    if (--state->depth == state->endDepth && state->ends && !state->anyError) {
        const long consumed = xmlByteConsumed(ctxt);
        if (consumed >= 0)
            state->ends->push_back(static_cast<std::size_t>(consumed));
    }
}

// A document type declaration ends the parse: the part is not taken.
void OnInternalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    static_cast<CheckState*>(ctxt->_private)->doctype = true;
    xmlStopParser(ctxt);
}

// libxml2 reports every error of the parse here; the verdict is read from the
// context, and the position of the first error is kept.
void OnError(void* context, xmlErrorPtr error) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (!ctxt || !ctxt->_private)
        return;
    // A warning (an unknown xml:space value, say) is no error: the parse goes on.
    if (error && error->level == XML_ERR_WARNING)
        return;
    auto* state = static_cast<CheckState*>(ctxt->_private);
    state->anyError = true;
    // The verdict is known at the first error; only the search for a syntax error
    // goes on past namespace errors.
    if (error && error->domain == XML_FROM_NAMESPACE) {
        if (!state->pastNamespaceErrors)
            xmlStopParser(ctxt);
        return;
    }
    if (!state->firstError) {
        const long consumed = xmlByteConsumed(ctxt);
        state->firstError = consumed > 0 ? static_cast<std::size_t>(consumed) : 0;
    }
    xmlStopParser(ctxt); // after the position is read: stopping drops the input
}

// Messages that libxml2 sends past the parse context (an encoding converter's, say).
void Quiet(void*, const char*, ...) {}
void QuietStructured(void*, xmlErrorPtr) {}

// Sends the messages of this thread's libxml2 calls nowhere while it lives.
class QuietErrors {
public:
    QuietErrors()
        : m_generic(xmlGenericError), m_genericContext(xmlGenericErrorContext),
          m_structured(xmlStructuredError), m_structuredContext(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, Quiet);
        xmlSetStructuredErrorFunc(nullptr, QuietStructured);
    }
    ~QuietErrors() {
        xmlSetGenericErrorFunc(m_genericContext, m_generic);
        xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    xmlGenericErrorFunc m_generic;
    void* m_genericContext;
    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
};

struct ContextFree {
    void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Parses bytes for the check: true when they are well-formed; otherwise the
// position of the first error, when the parse got that far, is in state.
bool Check(std::string_view bytes, CheckState& state) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        state.syntaxError = true;
        return false;
    }
    InitOnce();
    const QuietErrors quiet;
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt) {
        state.syntaxError = true;
        return false;
    }
    // Only the checks: no callback builds anything. SAX2, so namespaces are checked.
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.internalSubset = OnInternalSubset;
    handler.serror = OnError;
    if (state.ends || state.textLeaves) {
        handler.startElementNs = OnStartElement;
        handler.endElementNs = OnEndElement;
    }
    std::memcpy(ctxt->sax, &handler, sizeof handler);
    ctxt->userData = ctxt.get();
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(ctxt.get());
    // A parse that stopped at an error is never taken for a verdict of well-formed.
    const bool wellFormed =
        ctxt->wellFormed != 0 && ctxt->nsWellFormed != 0 && !state.doctype && !state.anyError;
    state.syntaxError = ctxt->wellFormed == 0 || state.doctype;
    if (state.syntaxError && !state.firstError && !ctxt->disableSAX) {
        const long consumed = xmlByteConsumed(ctxt.get());
        state.firstError = consumed > 0 ? static_cast<std::size_t>(consumed) : 0;
    }
    return wellFormed;
}

} // namespace

bool IsWellFormedXml(std::string_view bytes) {
    CheckState state;
    return Check(bytes, state);
}

bool IsWellFormedXml(std::string_view bytes, int depth, std::vector<std::size_t>& ends) {
    CheckState state;
    state.ends = &ends;
    state.endDepth = depth - 1;
    return Check(bytes, state);
}

bool IsSoundBodyXml(std::string_view bytes) {
    CheckState state;
    state.textLeaves = true;
    return Check(bytes, state);
}

bool IsSoundBodyXml(std::string_view bytes, int depth, std::vector<std::size_t>& ends) {
    CheckState state;
    state.ends = &ends;
    state.endDepth = depth - 1;
    state.textLeaves = true;
    return Check(bytes, state);
}

std::optional<std::size_t> FirstSyntaxError(std::string_view bytes) {
    CheckState state;
    state.pastNamespaceErrors = true;
    if (Check(bytes, state) || !state.syntaxError)
        return std::nullopt;
    return std::min(state.firstError.value_or(0), bytes.size());
}

namespace {

// Whether the file name ends in `end` (lower case), letter case aside.
bool NameEndsWith(const fs::path& name, std::string_view end) {
    const std::string file = name.filename().string();
    if (file.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(file[file.size() - end.size() + i])) != end[i])
            return false;
    return true;
}

} // namespace

// By the end of the file name: "_rels/.rels" has no extension to path's mind.
bool IsXmlPartName(const fs::path& name) {
    return NameEndsWith(name, ".xml") || NameEndsWith(name, ".rels");
}

bool IsRelationshipsPartName(const fs::path& name) {
    return NameEndsWith(name, ".rels");
}

bool IsSoundPart(const fs::path& file) {
    std::string bytes;
    return IsSoundPart(file, bytes);
}

bool IsSoundPart(const fs::path& file, std::string& bytes) {
    bytes.clear();
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(status))
        return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0)
        return false;
    if (!IsXmlPartName(file.filename()))
        return true;
    return ReadPart(file, bytes) && IsWellFormedXml(bytes);
}

} // namespace docxml
