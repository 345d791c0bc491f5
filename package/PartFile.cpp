/*
 * Reads a part whole into a string and writes one back through platform::File. ReadPart checks the
 * link status before it opens the file without following links. It refuses parts over
 * kMaxPartBytes and turns a failed allocation into false.
 */
#include "package/PartFile.h"

#include "platform/File.h"

#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace docxml {

bool ReadPart(const fs::path& path, std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return false;
    platform::File file;
    if (!file.open(path, platform::File::Mode::ReadNoFollow))
        return false;
    const std::uint64_t length = file.length();
    if (length > kMaxPartBytes)
        return false;
    try {
        bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A short read gives false, and bytes may then hold only part of the file.
    return file.read(bytes.data(), bytes.size()) == bytes.size();
}

bool WritePart(const fs::path& path, std::string_view bytes) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::CreateReadWrite))
        return false;
    return file.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace docxml
