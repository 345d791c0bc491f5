#include "document/DocXml.h"

#include "document/DamageScan.h"
#include "document/HtmlText.h"
#include "document/TagScan.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

bool DocXml::Open(const std::filesystem::path& path) {
    // The formatting and the item being built may hold views of the old bytes.
    m_markers.clear();
    m_items.clear();
    m_formats.Clear();
    m_blockFormats = {};
    m_props = RunProps();
    m_item = DocItem();
    m_nRow = m_nCell = 0;
    m_data.reset();
    m_nLength = 0;
    m_bHasNul = false;
    m_nFirstDamage = kUnknown;
    m_nFirstGarbage = 0;
    m_bClosed = false;
    m_bMarkupInText = false;
    m_nLimit = 0;
    m_nTextEnds = 0;
    m_nParaStarts = 0;
    m_nestingTables.clear();
    m_bNestingUnknown = false;
    m_nFirstAlternate = kNone;
    m_bParaEnds = false;
    m_bFailed = false;
    m_bOutOfMemory = false;
    // The document lies in the work folder as the salvage wrote it: a link
    // standing in its place (a leftover, or planted) is not followed.
    try {
        if (!m_file.open(path, platform::File::Mode::ReadNoFollow))
            return false;
    } catch (const std::exception&) {
        return false; // the path could not be converted for the system
    }
    // Positions are int: a document of 2^31 bytes or more cannot be addressed.
    const std::uint64_t length = m_file.length();
    if (length >= (std::uint64_t{1} << 31)) {
        m_file.close();
        return false;
    }
    std::unique_ptr<char[]> data(new (std::nothrow) char[length + 1]);
    if (!data || !m_file.seek(0) || m_file.read(data.get(), length) != length) {
        m_file.close();
        return false;
    }
    data[length] = '\0';
    m_data = std::move(data);
    m_nLength = static_cast<std::size_t>(length);
    m_bHasNul = std::memchr(m_data.get(), 0, m_nLength) != nullptr;
    m_nLimit = m_nLength;
    m_nFirstDamage = kUnknown;
    m_nFirstGarbage = docxml::FirstNonXmlByte(Bytes(), 0, m_nLength, false);
    m_bClosed = Bytes().rfind("</w:document>") != std::string_view::npos;
    return true;
}

std::size_t DocXml::FirstDamage() const {
    if (m_nFirstDamage == kUnknown)
        m_nFirstDamage = docxml::FirstNonXmlByte(Bytes(), 0, m_nLength);
    return m_nFirstDamage;
}

std::size_t DocXml::DamageFrom(std::size_t from, std::size_t to) const {
    to = std::min(to, m_nLength);
    // Read from a tag's start before the first damage, the document is read
    // as from its beginning: the first damage is the same.
    if (m_nFirstDamage != kUnknown && from <= m_nFirstDamage)
        return std::min(m_nFirstDamage, to);
    return from < to ? docxml::FirstNonXmlByte(Bytes(), from, to) : to;
}

std::size_t DocXml::GarbageFrom(std::size_t from, std::size_t to) const {
    to = std::min(to, m_nLength);
    if (from <= m_nFirstGarbage)
        return std::min(m_nFirstGarbage, to);
    return from < to ? docxml::FirstNonXmlByte(Bytes(), from, to, false) : to;
}

bool DocXml::HasText() const {
    for (const DocItem& item : m_items)
        if (!item.m_bParaEnd && docxml::ShowsText(Text(item)))
            return true;
    return false;
}

std::string_view DocXml::Piece(std::size_t pos, std::size_t count) const {
    const std::string_view piece = Bytes().substr(pos, count);
    return m_bHasNul ? docxml::CutAtNul(piece) : piece;
}

std::string_view DocXml::Text(const DocItem& item) const {
    if (item.m_bParaEnd)
        return "###";
    const std::string_view bytes = Bytes();
    return item.m_nTextPos <= bytes.size() ? bytes.substr(item.m_nTextPos, item.m_nTextLen)
                                           : std::string_view();
}

void DocXml::Clear() {
    m_markers.clear();
    m_items.clear();
    m_formats.Clear();
    m_blockFormats = {};
    m_nestingTables.clear();
    m_bNestingUnknown = false;
}
