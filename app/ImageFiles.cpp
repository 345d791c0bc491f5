// The image walks: find or copy every image file of an unpacked package,
// wherever it lies in the tree.
#include "app/App.h"
#include "platform/Folders.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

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

} // namespace

bool CQuorvelToolsMSWordRepProjApp::FindImageFiles(const std::string& folder) {
    auto append = [this](const std::string& path, const std::string&) {
        m_arrImageFiles.push_back(path);
    };
    return walkImageFiles(folder, append);
}

bool CQuorvelToolsMSWordRepProjApp::CopyImageFiles(const std::string& sourceFolder,
                                                   const std::string& /*imagesFolder*/) {
    // The copies go to m_strImagesFolder, which the callers set to the same
    // folder they pass; a later file of the same name overwrites an earlier one.
    auto copy = [this](const std::string& path, const std::string& name) {
        if (m_strImagesFolder.empty())
            return; // never "/" + name: no images folder was set
        std::error_code ec;
        fs::copy_file(path, m_strImagesFolder + "/" + name, fs::copy_options::overwrite_existing,
                      ec);
    };
    return walkImageFiles(sourceFolder, copy);
}
