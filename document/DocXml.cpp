#include "document/DocXml.h"

#include <new>

bool DocXml::Open(const std::filesystem::path& path) {
    m_markers.clear();
    m_items.clear();
    m_data.reset();
    m_nLength = 0;
    if (!m_file.open(path, platform::File::Mode::Read))
        return false;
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
    return true;
}

void DocXml::Clear() {
    m_markers.clear();
    m_items.clear();
}
