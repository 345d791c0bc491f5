#include "package/PackageParts.h"

#include "package/PackageRels.h"
#include "package/PartFile.h"
#include "package/XmlCheck.h"
#include "platform/Folders.h"

#include <cstdio>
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
    if (sourceType == fs::file_type::regular) {
        if (IsSoundPackagePart(source))
            ReplacePart(source, target);
        return;
    }
    if (sourceType != fs::file_type::directory)
        return;
    const fs::file_type targetType = TypeOf(target);
    if (targetType != fs::file_type::directory) {
        std::error_code ec;
        if (Present(targetType))
            fs::remove(target, ec);
        if (!platform::createFolder(target))
            return;
    }
    for (const platform::FolderEntry& entry : platform::listFolder(source))
        if (!entry.isSymlink)
            MoveSoundPart(entry.path, target / entry.path.filename());
}

void MoveRemainingParts(const fs::path& source, const fs::path& target) {
    for (const platform::FolderEntry& entry : platform::listFolder(source)) {
        if (entry.isSymlink)
            continue;
        const fs::path to = target / entry.path.filename();
        const fs::file_type toType = TypeOf(to);
        if (entry.isFolder) {
            if (toType == fs::file_type::directory ||
                (!Present(toType) && platform::createFolder(to)))
                MoveRemainingParts(entry.path, to);
        } else if (!Present(toType) && IsSoundPackagePart(entry.path)) {
            std::error_code ec;
            fs::rename(entry.path, to, ec);
        }
    }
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
