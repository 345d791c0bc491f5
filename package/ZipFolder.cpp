// Packing a folder tree into one archive: a depth-first walk in name order with one
// entry per file, stored under its path relative to the packed folder ("/" between
// levels). Folders give no entries of their own, so an empty folder leaves no trace.
// Symbolic links and special files are passed over: a link could lead out of the
// folder or round in a circle, and a pipe or device has no bytes to pack.
//
// The result says whether the package was written whole: 0 when the folder is
// missing, the archive cannot be created, the archive could not be written or
// closed, or one of the parts that a package needs ([Content_Types].xml,
// _rels/.rels, word/document.xml, word/_rels/document.xml.rels) is not in the folder
// as a file or could not be added. Any other file that cannot be packed (a name the
// writer refuses, a file that cannot be read) is left out of the archive without
// failing it: a salvaged entry with a junk name must not cost the package.
//
// The package's name decides the type of its main part: before the walk the
// folder's content types are made to declare word/document.xml a document's main
// part when the name ends in ".docx", a template's otherwise.

#include "document/DocXml.h"

#include "package/PackageLinks.h"
#include "package/PackageRels.h"
#include "platform/Folders.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

enum class Kind { Folder, File, Other };

// The parts without which a package does not open, in the order they are named
// when missing.
constexpr std::string_view kNeededParts[] = {"[Content_Types].xml", "_rels/.rels",
                                             "word/document.xml", "word/_rels/document.xml.rels"};

bool IsNeeded(std::string_view storedName) {
    for (std::string_view needed : kNeededParts)
        if (storedName == needed)
            return true;
    return false;
}

// Whether adding the file left the archive whole: added, or left out when the package
// can do without it. A needed part that could not be read is named in `lacking`.
bool Whole(int result, std::string_view storedName, std::string* lacking) {
    if (result == platform::kZipOk)
        return true;
    const bool unreadable =
        result == platform::kZipBadName || result == platform::kZipUnreadableFile;
    if (!IsNeeded(storedName))
        return unreadable;
    if (unreadable && lacking && lacking->empty())
        *lacking = storedName;
    return false;
}

bool IsDocumentName(const fs::path& zipPath) {
    return docxml::FoldedCase(zipPath.extension().string()) == ".docx";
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

int DocXml::ZipFolder(const fs::path& zipPath, const fs::path& folder, std::string* lacking) {
    if (lacking)
        lacking->clear();
    // The packed folder itself is no link either: a link would pack whatever
    // it points to.
    if (!platform::isRealFolder(folder))
        return 0; // nothing to pack, and no archive file
    bool whole = true;
    // A needed part that is not a file of its own (missing, a link, a folder) is not
    // packed: the package would not open.
    for (std::string_view needed : kNeededParts) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(folder / needed, ec))) {
            if (lacking && lacking->empty())
                *lacking = needed;
            whole = false;
        }
    }
    if (!docxml::DeclareMainDocumentType(folder, IsDocumentName(zipPath))) {
        if (lacking && lacking->empty())
            *lacking = kNeededParts[0];
        whole = false;
    }
    platform::ZipArchiveHandle archive = platform::CreateZipArchive(zipPath);
    if (!archive)
        return 0;
    for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
        const std::string name = entry.path.filename().native();
        switch (KindOf(entry)) {
        case Kind::Folder:
            whole = ZipSubfolder(archive.get(), name, entry.path, lacking) != 0 && whole;
            break;
        case Kind::File:
            whole = Whole(platform::AddFileToZipArchive(name, entry.path, archive.get()), name,
                          lacking) &&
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
                         const fs::path& fullPath, std::string* lacking) {
    // No name below this one could be stored, and none is one that a package needs;
    // this also bounds the depth of the walk.
    if (relativeName.size() >= platform::kZipMaxNameBytes)
        return 1;
    bool whole = true;
    for (const platform::FolderEntry& entry : platform::listFolder(fullPath)) {
        const std::string storedName = relativeName + "/" + entry.path.filename().native();
        switch (KindOf(entry)) {
        case Kind::Folder:
            whole = ZipSubfolder(archive, storedName, entry.path, lacking) != 0 && whole;
            break;
        case Kind::File:
            whole = Whole(platform::AddFileToZipArchive(storedName, entry.path, archive),
                          storedName, lacking) &&
                    whole;
            break;
        case Kind::Other:
            break;
        }
    }
    return whole ? 1 : 0;
}
