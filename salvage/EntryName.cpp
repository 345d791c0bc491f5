#include "salvage/EntryName.h"

namespace salvage {

namespace {

bool isDrive(std::string_view part) {
    return part.size() >= 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

bool isDropped(std::string_view part) {
    return part.empty() || part == "." || part == ".." || (part.size() == 2 && isDrive(part));
}

} // namespace

std::vector<std::string> safeEntryPath(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    // A drive prefix is meaningful only at the start of the name.
    for (auto& part : parts) {
        if (part.empty())
            continue;
        if (isDrive(part))
            part.remove_prefix(2);
        break;
    }

    if (isDropped(parts.back()))
        return {};
    std::vector<std::string> path;
    for (const auto part : parts)
        if (!isDropped(part))
            path.emplace_back(part);
    return path;
}

} // namespace salvage
