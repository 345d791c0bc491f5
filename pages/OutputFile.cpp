#include "pages/OutputFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

OutputFile::OutputFile(std::string finalPath) : m_final(std::move(finalPath)) {
    const std::size_t slash = m_final.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = m_final.substr(nameStart);
    // A hidden name made from the final one, short enough that the longest name a
    // file system takes leaves room for the rest, and ending in the final name's
    // extension, which may decide what is written (a package's main part type).
    constexpr std::size_t kMostKept = 200;
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 || name.size() - dot > 16
                                      ? std::string()
                                      : name.substr(dot);
    const std::string pattern =
        m_final.substr(0, nameStart) + "." + name.substr(0, kMostKept) + ".part-XXXXXX" + extension;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkstemps reserves a name that nothing holds; the file goes again at once, so
    // that the writer creates it with the permissions it gives every result.
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        return;
    ::close(fd);
    m_temporary = buffer.data();
    ::unlink(m_temporary.c_str());
}

OutputFile::~OutputFile() {
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

bool OutputFile::Commit() {
    if (m_temporary.empty() || m_committed)
        return m_committed;
    struct stat st {};
    if (::lstat(m_temporary.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    m_committed = ::rename(m_temporary.c_str(), m_final.c_str()) == 0;
    return m_committed;
}
