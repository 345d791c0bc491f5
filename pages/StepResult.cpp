#include "pages/StepResult.h"

#include "app/App.h"
#include "platform/File.h"
#include "platform/Folders.h"

#include <sys/stat.h>

std::string CannotWriteTo(const std::string& folder) {
    std::string shown = folder;
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return "could not write to \"" + shown + "\"";
}

bool IsSameFile(const std::string& inputFile, const std::string& result) {
    // The result's own name is looked at, never followed: a link there is
    // replaced, not written through, unless it is the input's own name.
    struct stat out {};
    if (::lstat(result.c_str(), &out) != 0)
        return false;
    const auto same = [&out](const struct stat& in) {
        return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
    };
    struct stat in {};
    return (::lstat(inputFile.c_str(), &in) == 0 && same(in)) ||
           (::stat(inputFile.c_str(), &in) == 0 && same(in));
}

std::string LackingPartReason(const std::string& part) {
    return std::string(kReasonLackingPart) + ": \"" + part + "\"";
}

std::string IncompletePartsList(const std::vector<std::string>& parts) {
    constexpr std::size_t kNamed = 10;
    std::string list;
    for (std::size_t i = 0; i < parts.size() && i < kNamed; ++i)
        list += (i ? ", " : "") + parts[i];
    if (parts.size() > kNamed)
        list += " and " + std::to_string(parts.size() - kNamed) + " more";
    return list;
}

std::string IncompletePartsReason(const std::vector<std::string>& parts) {
    return std::string(kReasonIncompleteParts) + ": " + IncompletePartsList(parts);
}

StepResult StepResult::Written(bool fromDamaged, std::vector<std::string> parts) {
    StepResult result = Written(fromDamaged);
    if (!parts.empty()) {
        result.reason = IncompletePartsReason(parts);
        result.incompleteParts = std::move(parts);
    }
    return result;
}

StepResult InputFolderMissing(const std::string& inputFolder) {
    return StepResult::Failed(inputFolder.empty() ? std::string(kReasonNoWorkFolder)
                                                  : CannotWriteTo(inputFolder));
}

StepResult DocumentNotOpened(const std::string& inputFile, const std::string& inputFolder) {
    if (GetApp().m_bProcessRunning == 0)
        return StepResult::Stopped();
    // The salvage reads the input as a file; what cannot be opened so gave it
    // nothing to scan (a missing file, no permission, or no regular file:
    // a folder, a FIFO, a device, which the open refuses without waiting).
    platform::File input;
    if (!input.open(inputFile, platform::File::Mode::Read)) {
        struct stat st {};
        if (::stat(inputFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return StepResult::Failed(kReasonNotAFile);
        return StepResult::Failed(kReasonCannotRead);
    }
    input.close();
    // Every entry the salvage found left a file or folder below the input's
    // subfolder: an empty one means the bytes held no ZIP entry at all.
    if (platform::listFolder(inputFolder).empty())
        return StepResult::Failed(kReasonNotZip);
    struct stat st {};
    if (::lstat((inputFolder + "word/document.xml").c_str(), &st) != 0)
        return StepResult::Failed(kReasonNoDocument);
    return StepResult::Failed(kReasonUnreadableDocument);
}
