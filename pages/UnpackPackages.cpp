#include "pages/UnpackPackages.h"

#include "app/App.h"
#include "platform/Folders.h"
#include "salvage/Zip.h"

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

bool UnpackPackages(const std::string& damagedFile, const std::string& skeletonPackage,
                    const std::string& damagedFolder, const std::string& skeletonFolder,
                    platform::ProgressTarget* page, bool* documentWhole) {
    Zip zip; // one object for both archives; each Extract scans only its own
    zip.m_hProgressWnd = page;
    const bool damagedOk = static_cast<bool>(zip.Extract(damagedFile, damagedFolder));
    if (documentWhole)
        *documentWhole = zip.ReadWhole("word/document.xml").value_or(true);
    const bool skeletonOk = static_cast<bool>(zip.Extract(skeletonPackage, skeletonFolder));
    return damagedOk && skeletonOk;
}

SalvageFolders MakeSalvageFolders(const std::string& workFolder, const std::string& inputFile) {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    SalvageFolders folders;
    folders.input = workFolder + app.GetFileName(inputFile);
    platform::createFolder(folders.input);
    folders.input = withSlash(folders.input);
    folders.skeleton = workFolder + "Sample Dotx";
    platform::createFolder(folders.skeleton);
    folders.skeleton = withSlash(folders.skeleton);
    app.DeleteFolderContents(folders.input);
    app.DeleteFolderContents(folders.skeleton);
    return folders;
}
