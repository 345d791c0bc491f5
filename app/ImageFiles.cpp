// The image walks: find or copy every image file of an unpacked package,
// wherever it lies in the tree.
#include "app/App.h"
#include "platform/File.h"
#include "platform/Folders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 7> kImageExtensions = {"jpg", "bmp",  "png", "gif",
                                                              "emf", "jpeg", "wmf"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The extension is the text after the last "." of the file's own name; a name
// without "." has none.
bool isImageFileName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    for (const std::string_view known : kImageExtensions)
        if (equalsIgnoringCase(extension, known))
            return true;
    return false;
}

// Walks `folder` depth first in name order and calls visit(full path, file
// name) for every regular image file. Symbolic links are neither followed nor
// reported: the salvage never makes them, and a link could lead out of the tree.
// False when this folder's own walk was cut short (out of memory); a subfolder's
// failure only ends that subfolder.
template <class Visit> bool walkImageFiles(const std::string& folder, Visit& visit) noexcept {
    try {
        const std::string prefix =
            (!folder.empty() && folder.back() == '/') ? folder : folder + "/";
        for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
            if (entry.isSymlink)
                continue;
            const std::string name = entry.path.filename().string();
            if (entry.isFolder) {
                walkImageFiles(prefix + name, visit);
                continue;
            }
            if (!isImageFileName(name))
                continue;
            std::error_code ec;
            if (!fs::is_regular_file(fs::symlink_status(entry.path, ec)))
                continue; // a pipe or device named like an image would block a reader
            visit(prefix + name, name);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// An open folder, closed again by the destructor.
struct FolderHandle {
    int fd = -1;
    ~FolderHandle() {
        if (fd >= 0)
            ::close(fd);
    }
};

// "name (n).ext" for the n-th file of one name; the first keeps its own.
std::string numberedName(const std::string& name, unsigned n) {
    if (n < 2)
        return name;
    const auto dot = name.rfind('.'); // an image name always has one
    return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

// Creates a new file `name` in the open folder `dir` and fills it with the
// bytes of `source`; never through a link and never over a file that is
// there (O_EXCL). Returns 1 when copied whole, 0 when the name is taken, -1
// on any other failure (what was written of the copy is removed again).
int copyInto(platform::File& source, int dir, const std::string& name) {
    int fd;
    do {
        fd =
            ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;
    std::vector<char> buffer(64 * 1024);
    bool whole = source.seek(0);
    while (whole) {
        const std::size_t n = source.read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        std::size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, buffer.data() + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                whole = false;
                break;
            }
            done += static_cast<std::size_t>(w);
        }
    }
    whole = whole && source.position() == source.length();
    if (::close(fd) != 0)
        whole = false;
    if (!whole)
        ::unlinkat(dir, name.c_str(), 0);
    return whole ? 1 : -1;
}

} // namespace

bool CQuorvelToolsMSWordRepProjApp::FindImageFiles(const std::string& folder) {
    auto append = [this](const std::string& path, const std::string&) {
        m_arrImageFiles.push_back(path);
    };
    return walkImageFiles(folder, append);
}

bool CQuorvelToolsMSWordRepProjApp::CopyImageFiles(const std::string& sourceFolder,
                                                   const std::string& /*imagesFolder*/,
                                                   std::size_t* copied) {
    if (copied)
        *copied = 0;
    // The copies go to m_strImagesFolder, which the callers set to the same
    // folder they pass. It is opened once, without following a link at its
    // own name, and every copy is made inside that open folder, so nothing
    // planted there later can send a picture elsewhere. No images folder
    // set: never "/" + name.
    FolderHandle images;
    if (!m_strImagesFolder.empty())
        images.fd =
            ::open(m_strImagesFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The next number to try for each name: a name met again starts where
    // the last one of its kind ended, so many pictures of one name cost no
    // more than one try each.
    std::unordered_map<std::string, unsigned> nextNumber;
    std::size_t count = 0;
    auto copy = [&](const std::string& path, const std::string& name) {
        if (images.fd < 0)
            return;
        platform::File source;
        if (!source.open(path, platform::File::Mode::ReadNoFollow))
            return;
        unsigned& n = nextNumber[name];
        for (n = std::max(n, 1u); n < UINT_MAX; ++n) {
            const int done = copyInto(source, images.fd, numberedName(name, n));
            if (done == 0)
                continue; // taken: the next number
            if (done > 0) {
                ++count;
                ++n;
            }
            return;
        }
    };
    const bool result = walkImageFiles(sourceFolder, copy);
    if (copied)
        *copied = count;
    return result;
}
