// The work folder and the files written into it: the waiting page, the
// skeleton package and the preview's failure page.
#include "app/App.h"
#include "app/PrivateTempRoot.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "resources/Resources.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kWorkFolderName = "sRecDotxTmp";

// True when `folder` is a real folder strictly below `root`, reached without
// passing through a symbolic link. Only such folders are emptied.
bool isDeletableFolder(const fs::path& root, const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    const fs::path rel = normal.lexically_relative(root.lexically_normal());
    if (rel.empty() || rel == "." || *rel.begin() == "..")
        return false;
    fs::path walked = root;
    for (const fs::path& part : rel) {
        if (part.empty())
            continue; // the trailing "/"
        if (part == "." || part == "..")
            return false;
        walked /= part;
        struct stat st {};
        if (::lstat(walked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

// Empties `folder`, deepest first. Links are removed as links; a real folder is
// emptied, then removed. Failures are passed over: what cannot go stays.
void deleteContents(const fs::path& folder) {
    for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
        std::error_code ec;
        if (entry.isFolder)
            deleteContents(entry.path);
        fs::remove(entry.path, ec);
    }
}

// Writes a raw-data resource into the work folder under `name`, replacing an
// old file (or link) of that name.
bool extractResource(CQuorvelToolsMSWordRepProjApp& app, int id, const char* name,
                     std::string& path) {
    path.clear();
    try {
        const std::string_view bytes = GetRawResource(id);
        if (bytes.empty())
            return false; // no such resource in this build
        const std::string folder = app.GetTempFolder();
        if (folder.empty())
            return false;
        const std::string target = folder + name;
        std::error_code ec;
        // An old copy (or link) goes; a missing one is no error. A folder of
        // that name stays, like any folder a file delete meets, and the
        // creation below fails on it.
        if (!fs::is_directory(fs::symlink_status(target, ec)))
            fs::remove(target, ec);
        platform::File file;
        if (!file.open(target, platform::File::Mode::CreateReadWrite))
            return false;
        // A short write (disk full) is a failure: a truncated package or page
        // must not be handed on as if it were whole.
        if (file.write(bytes.data(), bytes.size()) != bytes.size())
            return false;
        path = target;
        return true;
    } catch (...) {
        path.clear();
        return false;
    }
}

} // namespace

std::string CQuorvelToolsMSWordRepProjApp::GetTempFolder() {
    const std::string root = PrivateTempRoot();
    if (root.empty())
        return {};
    const std::string folder = root + kWorkFolderName;
    // A symbolic link in the work folder's place is removed, never followed,
    // and a fresh folder made: what lies below it is read, written and deleted
    // by path. Without a real folder there is no work folder at all.
    if (!platform::makeOwnFolder(folder))
        return {};
    return folder + "/";
}

void CQuorvelToolsMSWordRepProjApp::DeleteFolderContents(const std::string& folder) {
    try {
        const std::string root = PrivateTempRoot();
        if (root.empty() || folder.empty() || !isDeletableFolder(root, folder))
            return;
        deleteContents(fs::path(folder).lexically_normal());
    } catch (...) {
        // Out of memory while listing: what was not reached stays.
    }
}

void CQuorvelToolsMSWordRepProjApp::DeleteTempFolder() {
    const std::string folder = GetTempFolder();
    if (folder.empty() || !platform::exists(folder))
        return;
    DeleteFolderContents(folder);
    std::error_code ec;
    fs::remove(fs::path(folder).parent_path(), ec); // the path without its trailing "/"
}

bool CQuorvelToolsMSWordRepProjApp::ExtractWaitPage(std::string& path) {
    return extractResource(*this, IDR_WAIT_PAGE, "temp.mht", path);
}

bool CQuorvelToolsMSWordRepProjApp::ExtractSkeletonPackage(std::string& path) {
    return extractResource(*this, IDR_SKELETON_PACKAGE, "Sample.Dotx", path);
}

std::string CQuorvelToolsMSWordRepProjApp::GetFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

std::string CQuorvelToolsMSWordRepProjApp::WriteMessagePage(std::u16string_view text) {
    const std::string folder = GetTempFolder();
    if (folder.empty())
        return {};
    const std::string path = folder + "tmpWord.htm";
    platform::File file;
    if (!platform::removeLink(path) || !file.open(path, platform::File::Mode::CreateReadWrite))
        return {};
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size())
        return {};
    return path;
}
