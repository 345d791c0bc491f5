#include "package/PackageParts.h"

#include "package/PackageRels.h"
#include "package/PartFile.h"
#include "package/XmlCheck.h"
#include "platform/Folders.h"

#include <cstdio>
#include <map>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The entry at path itself, a link not followed; not_found when there is none.
fs::file_type TypeOf(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}

bool Present(fs::file_type type) {
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

// The entries of a target folder by their names folded to lower case: part names
// that differ only in ASCII letter case name one part. The first in byte order
// stands for a name.
std::map<std::string, platform::FolderEntry> FoldedEntries(const fs::path& folder) {
    std::map<std::string, platform::FolderEntry> entries;
    for (platform::FolderEntry& entry : platform::listFolder(folder))
        entries.emplace(docxml::FoldedCase(entry.path.filename().string()), std::move(entry));
    return entries;
}

// Calls visit(entry, counterpart) for every entry of source but links, counterpart
// being target's entry of the same name in any letter case (null when none).
template <typename Visit>
void ForEachWithCounterpart(const fs::path& source, const fs::path& target, Visit visit) {
    const std::map<std::string, platform::FolderEntry> targets = FoldedEntries(target);
    for (const platform::FolderEntry& entry : platform::listFolder(source)) {
        if (entry.isSymlink)
            continue;
        const auto same = targets.find(docxml::FoldedCase(entry.path.filename().string()));
        visit(entry, same == targets.end() ? nullptr : &same->second);
    }
}

} // namespace

void ReplacePart(const fs::path& source, const fs::path& target) {
    if (!Present(TypeOf(source)))
        return;
    std::error_code ec;
    const fs::file_type targetType = TypeOf(target);
    if (targetType == fs::file_type::directory)
        ShellDeleteFolder(target);
    else if (Present(targetType))
        fs::remove(target, ec);
    fs::rename(source, target, ec);
}

void MoveSoundPart(const fs::path& source, const fs::path& target) {
    const fs::file_type sourceType = TypeOf(source);
    const fs::file_type targetType = TypeOf(target);
    // An entry of the other kind than the skeleton's part (a folder that a junk entry
    // named below a part made, a junk file named like a folder) is no part of that
    // name: the skeleton's stays. A link or special file in the target's place is no
    // part and gives way.
    if (sourceType == fs::file_type::regular) {
        if (targetType != fs::file_type::directory && IsSoundPackagePart(source))
            ReplacePart(source, target);
        return;
    }
    if (sourceType != fs::file_type::directory || targetType == fs::file_type::regular)
        return;
    if (targetType != fs::file_type::directory) {
        std::error_code ec;
        if (Present(targetType))
            fs::remove(target, ec);
        if (!platform::createFolder(target))
            return;
    }
    // A salvaged file whose name differs from the target's only in letter case
    // replaces it under the target's name.
    ForEachWithCounterpart(
        source, target, [&](const platform::FolderEntry& entry, const platform::FolderEntry* same) {
            MoveSoundPart(entry.path,
                          same && !same->isSymlink ? same->path : target / entry.path.filename());
        });
}

namespace {

// MoveRemainingParts below `relative` ("" for the package's root, else ending with "/").
void MoveRemaining(const fs::path& source, const fs::path& target, const std::string& relative) {
    ForEachWithCounterpart(
        source, target, [&](const platform::FolderEntry& entry, const platform::FolderEntry* same) {
            const std::string name = entry.path.filename().string();
            if (entry.isFolder) {
                // A folder joins the target's folder of the same name in any letter case.
                const fs::path to = same ? same->path : target / name;
                if (same ? same->isFolder : platform::createFolder(to))
                    MoveRemaining(entry.path, to, relative + to.filename().string() + "/");
                return;
            }
            std::error_code ec;
            if (!same) {
                if (IsSoundPackagePart(entry.path))
                    fs::rename(entry.path, target / name, ec);
                return;
            }
            // The same part under a name in other letter case: the salvaged one replaces
            // the target's and takes its name. The main document is written anew by the
            // rebuild: nothing stands in its place.
            const std::string keptName = same->path.filename().string();
            if (keptName != name && !same->isFolder && !same->isSymlink &&
                relative + keptName != "word/document.xml" && IsSoundPackagePart(entry.path))
                fs::rename(entry.path, same->path, ec);
        });
}

} // namespace

void MoveRemainingParts(const fs::path& source, const fs::path& target) {
    MoveRemaining(source, target, "");
}

bool IsSoundPackagePart(const fs::path& file) {
    std::string bytes;
    if (!docxml::IsSoundPart(file, bytes))
        return false;
    const bool rels = docxml::IsRelationshipsPartName(file);
    const bool types = file.filename() == "[Content_Types].xml";
    if (!rels && !types)
        return true;
    return docxml::ReadPartElements(bytes, rels ? "Relationships" : "Types").has_value();
}

bool ShellDeleteFolder(const fs::path& path) {
    std::error_code ec;
    if (!Present(TypeOf(path))) {
        std::fprintf(stderr, "Cannot delete folder %s: it does not exist\n", path.c_str());
        return false;
    }
    // remove_all deletes a link as the link itself and never descends through one.
    fs::remove_all(path, ec);
    if (ec || Present(TypeOf(path))) {
        const std::string reason = ec ? ec.message() : std::string("it is still there");
        std::fprintf(stderr, "Cannot delete folder %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}
