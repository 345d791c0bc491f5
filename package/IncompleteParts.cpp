/*
 * Picks, from salvaged files that were read only in part, those now in the package. A file still
 * present in the salvaged folder was not moved and is passed over; any other is looked up in the
 * package under its exact, percent-decoded or case-folded name.
 */
#include "package/IncompleteParts.h"

#include "package/PackageLinks.h"
#include "package/PackageRels.h"

#include <system_error>

namespace fs = std::filesystem;

std::vector<std::string> IncompletePackageParts(const fs::path& salvagedFolder,
                                                const fs::path& packageFolder,
                                                const std::vector<std::string>& notWhole) {
    std::vector<std::string> parts;
    if (notWhole.empty())
        return parts;
    // Built only when there is something to look up, since it walks the whole package folder.
    const docxml::PackageIndex index(packageFolder);
    for (const std::string& path : notWhole) {
        if (docxml::FoldedCase(path) == "word/document.xml")
            continue;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(salvagedFolder / path, ec)))
            continue; // not moved: the package holds the skeleton's part, or none
        std::string found = index.Find(path);
        if (!found.empty())
            parts.push_back(std::move(found));
    }
    return parts;
}
