/*
 * Unpacks a damaged package and a skeleton package with one Zip object, then reports whether the
 * disk ran out of room, whether the input's word/document.xml was read whole, and which input
 * files were written from incomplete data. MakeSalvageFolders runs first: it names the input's
 * subfolder through InputFolderName, makes both subfolders with a trailing slash and empties them,
 * for UnpackPackages to fill.
 */
#include "pages/UnpackPackages.h"

#include "app/App.h"
#include "platform/Folders.h"
#include "salvage/Zip.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

bool UnpackPackages(const std::string& damagedFile, const std::string& skeletonPackage,
                    const std::string& damagedFolder, const std::string& skeletonFolder,
                    platform::ProgressTarget* page, bool* noSpace, bool* documentWhole,
                    std::vector<std::string>* notWhole) {
    Zip zip; // one object for both archives; each Extract scans only its own
    zip.m_hProgressWnd = page;
    const bool damagedOk = static_cast<bool>(zip.Extract(damagedFile, damagedFolder));
    // Read before the skeleton's Extract, which runs on the same object; the two readings are
    // joined with || below.
    bool full = zip.noSpace();
    if (documentWhole)
        *documentWhole = zip.ReadWhole("word/document.xml").value_or(true);
    if (notWhole) {
        // A file is as whole as the last entry written to it.
        notWhole->clear();
        // Walking backwards, the first sight of a path is its last write, so only that outcome
        // counts. For example, outcomes [a not whole, b, a whole] list nothing, while [a whole, a
        // not whole] list a.
        std::set<std::string_view> seen;
        const std::vector<Zip::EntryOutcome>& outcomes = zip.outcomes();
        for (auto it = outcomes.rbegin(); it != outcomes.rend(); ++it)
            if (seen.insert(it->path).second && !it->whole)
                notWhole->push_back(it->path);
        std::reverse(notWhole->begin(), notWhole->end());
    }
    // Runs even when the first extraction failed.
    const bool skeletonOk = static_cast<bool>(zip.Extract(skeletonPackage, skeletonFolder));
    full = full || zip.noSpace();
    if (noSpace)
        *noSpace = full;
    return damagedOk && skeletonOk;
}

std::string InputFolderName(const std::string& inputFile) {
    static constexpr std::string_view kTaken[] = {"Sample Dotx", "Sample.Dotx", "temp.mht",
                                                  "tmpWord.htm", "Rec_Dotx"};
    const std::string name = GetApp().GetFileName(inputFile);
    auto same = [&name](std::string_view taken) {
        // The four-iterator std::equal also demands equal lengths, so "sample dotx" matches but
        // "Sample Dotx 2" does not.
        return std::equal(name.begin(), name.end(), taken.begin(), taken.end(),
                          [](char a, char b) { return asciiLower(a) == asciiLower(b); });
    };
    if (name.empty() || std::any_of(std::begin(kTaken), std::end(kTaken), same))
        return name + " (input)";
    return name;
}

SalvageFolders MakeSalvageFolders(const std::string& workFolder, const std::string& inputFile) {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    SalvageFolders folders;
    folders.input = workFolder + InputFolderName(inputFile);
    platform::makeOwnFolder(folders.input);
    folders.input = withSlash(folders.input);
    folders.skeleton = workFolder + "Sample Dotx";
    platform::makeOwnFolder(folders.skeleton);
    folders.skeleton = withSlash(folders.skeleton);
    app.DeleteFolderContents(folders.input);
    app.DeleteFolderContents(folders.skeleton);
    return folders;
}
