// Packing a folder tree into one archive: a depth-first walk in name order with one
// entry per file, stored under its path relative to the packed folder ("/" between
// levels). Folders give no entries of their own, so an empty folder leaves no trace.
// Symbolic links and special files are passed over: a link could lead out of the
// folder or round in a circle, and a pipe or device has no bytes to pack.
//
// The result says whether the package was written whole: 0 when the folder is
// missing, the archive cannot be created, the archive could not be written or
// closed, or one of the parts that a package needs (word/document.xml,
// [Content_Types].xml, _rels/.rels) could not be added. Any other file that cannot be
// packed (a name the writer refuses, a file that cannot be read) is left out of the
// archive without failing it: a salvaged entry with a junk name must not cost the
// package.

#include "document/DocXml.h"

#include "platform/Folders.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

enum class Kind { Folder, File, Other };

// Whether adding the file left the archive whole: added, or left out when the package
// can do without it.
bool Whole(int result, std::string_view storedName) {
    if (result == platform::kZipOk)
        return true;
    const bool needed = storedName == "word/document.xml" || storedName == "[Content_Types].xml" ||
                        storedName == "_rels/.rels";
    return !needed && (result == platform::kZipBadName || result == platform::kZipUnreadableFile);
}

Kind KindOf(const platform::FolderEntry& entry) {
    if (entry.isSymlink)
        return Kind::Other;
    if (entry.isFolder)
        return Kind::Folder;
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(entry.path, ec)) ? Kind::File : Kind::Other;
}

} // namespace

int DocXml::ZipFolder(const fs::path& zipPath, const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return 0; // nothing to pack, and no archive file
    platform::ZipArchiveHandle archive = platform::CreateZipArchive(zipPath);
    if (!archive)
        return 0;
    bool whole = true;
    for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
        const std::string name = entry.path.filename().native();
        switch (KindOf(entry)) {
        case Kind::Folder:
            whole = ZipSubfolder(archive.get(), name, entry.path) != 0 && whole;
            break;
        case Kind::File:
            whole = Whole(platform::AddFileToZipArchive(name, entry.path, archive.get()), name) &&
                    whole;
            break;
        case Kind::Other:
            break;
        }
    }
    whole = platform::CloseZipArchive(std::move(archive)) == platform::kZipOk && whole;
    return whole ? 1 : 0;
}

int DocXml::ZipSubfolder(platform::ZipArchive* archive, const std::string& relativeName,
                         const fs::path& fullPath) {
    // No name below this one could be stored, and none is one that a package needs;
    // this also bounds the depth of the walk.
    if (relativeName.size() >= platform::kZipMaxNameBytes)
        return 1;
    bool whole = true;
    for (const platform::FolderEntry& entry : platform::listFolder(fullPath)) {
        const std::string storedName = relativeName + "/" + entry.path.filename().native();
        switch (KindOf(entry)) {
        case Kind::Folder:
            whole = ZipSubfolder(archive, storedName, entry.path) != 0 && whole;
            break;
        case Kind::File:
            whole =
                Whole(platform::AddFileToZipArchive(storedName, entry.path, archive), storedName) &&
                whole;
            break;
        case Kind::Other:
            break;
        }
    }
    return whole ? 1 : 0;
}
