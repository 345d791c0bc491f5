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
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace docxml {
namespace {

// What the parse found beside libxml2's own verdict.
struct CheckState {
    bool doctype = false;
};

// A document type declaration ends the parse: the part is not taken.
void OnInternalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    static_cast<CheckState*>(ctxt->_private)->doctype = true;
    xmlStopParser(ctxt);
}

// libxml2 reports every error here as well; the verdict is read from the context.
void OnError(void*, xmlErrorPtr) {}

struct ContextFree {
    void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

} // namespace

bool IsWellFormedXml(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    InitOnce();
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt)
        return false;
    // Only the checks: no callback builds anything. SAX2, so namespaces are checked.
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.internalSubset = OnInternalSubset;
    handler.serror = OnError;
    std::memcpy(ctxt->sax, &handler, sizeof handler);
    ctxt->userData = ctxt.get();
    CheckState state;
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(ctxt.get());
    return ctxt->wellFormed != 0 && ctxt->nsWellFormed != 0 && !state.doctype;
}

bool IsXmlPartName(const fs::path& name) {
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xml" || extension == ".rels";
}

bool IsSoundPart(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(status))
        return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0)
        return false;
    if (!IsXmlPartName(file.filename()))
        return true;
    std::string bytes;
    return ReadPart(file, bytes) && IsWellFormedXml(bytes);
}

} // namespace docxml
