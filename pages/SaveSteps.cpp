#include "pages/SaveSteps.h"

#include "app/App.h"
#include "document/DocXml.h"
#include "pages/UnpackPackages.h"
#include "platform/Folders.h"

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Frees the page's engine on every way out of a step, an exception included.
struct EngineRelease {
    std::unique_ptr<DocXml>& engine;
    ~EngineRelease() { engine.reset(); }
};

} // namespace

SaveSteps::SaveSteps() = default;
SaveSteps::~SaveSteps() = default;

SaveSteps::Start SaveSteps::CommonStart(const std::string& inputFile,
                                        const std::string& outputFolder, std::string& inputFolder,
                                        std::string& skeletonFolder) {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    const std::string work = app.GetTempFolder();
    // Without a private work folder there is nowhere to salvage to: the
    // missing-folder case (nothing is made relative to the current folder).
    if (work.empty())
        return Start::MissingFolder;
    const std::string name = app.GetFileName(inputFile);

    inputFolder = work + name;
    platform::createFolder(inputFolder);
    inputFolder = withSlash(inputFolder);
    skeletonFolder = work + "Sample Dotx";
    platform::createFolder(skeletonFolder);
    skeletonFolder = withSlash(skeletonFolder);

    std::string skeletonPackage;
    app.ExtractSkeletonPackage(skeletonPackage);
    UnpackPackages(inputFile, skeletonPackage, inputFolder, skeletonFolder, ProgressWindow());

    // Only when the subfolder could not be made: no images, no engine, no text.
    if (!platform::exists(inputFolder))
        return Start::MissingFolder;

    if (IsSaveImagesChecked()) {
        SetStatusText(kSavingImagesText);
        const std::string imagesFolder = outputFolder + "Images";
        platform::createFolder(imagesFolder);
        app.m_strImagesFolder = imagesFolder;
        app.CopyImageFiles(inputFolder.substr(0, inputFolder.size() - 1), imagesFolder);
    }

    m_pDocXml.reset();
    m_pDocXml = std::make_unique<DocXml>();
    m_pDocXml->m_hProgressWnd = ProgressWindow();
    if (!m_pDocXml->Open(inputFolder + "word/document.xml")) {
        m_pDocXml.reset();
        return Start::CannotOpen;
    }
    return Start::Opened;
}

bool SaveSteps::SaveStandard(const std::string& inputFile, const std::string& outputFolder) {
    EngineRelease release{m_pDocXml};
    std::string inputFolder, skeletonFolder;
    switch (CommonStart(inputFile, outputFolder, inputFolder, skeletonFolder)) {
    case Start::MissingFolder:
        return true;
    case Start::CannotOpen:
        SetStatusText(kAbortedText);
        return false;
    case Start::Opened:
        break;
    }
    DocXml& doc = *m_pDocXml;
    SetStatusText(kScanningText);
    doc.ScanMarkers();
    SetStatusText(kAnalyzingText);
    SetStatusText(kPreparingText);
    doc.RemoveTableInnerMarkers();
    SetStatusText(kExtractingText);
    doc.ExtractItems(); // the writer reads the engine's own list
    SetStatusText(kWritingText);
    SetStatusText(kVerifyingText);
    SetStatusText(kCreatingOutputText);
    doc.WriteHtml(outputFolder + "output.html");
    if (doc.Failed()) {
        // The page could not be made whole: as for a document that cannot be opened.
        SetStatusText(kAbortedText);
        return false;
    }
    doc.Clear();
    if (doc.m_file.isOpen())
        doc.m_file.close();
    GetApp().DeleteTempFolder();
    m_pDocXml.reset();
    return true;
}

bool SaveSteps::SaveAdvanced(const std::string& inputFile, const std::string& outputFolder) {
    EngineRelease release{m_pDocXml};
    std::string inputFolder, skeletonFolder;
    switch (CommonStart(inputFile, outputFolder, inputFolder, skeletonFolder)) {
    case Start::MissingFolder:
        return true;
    case Start::CannotOpen:
        return false; // the status line stays as it was
    case Start::Opened:
        break;
    }
    DocXml& doc = *m_pDocXml;
    SetStatusText(kScanningText);
    doc.ScanMarkers();
    SetStatusText(kAnalyzingText);
    SetStatusText(kPreparingText);
    doc.RemoveTableInnerMarkers();
    doc.RebuildPackage(inputFolder, skeletonFolder);
    SetStatusText(kExtractingText);
    if (doc.m_file.isOpen())
        doc.m_file.close();
    SetStatusText(kWritingText);
    const int zipped =
        DocXml::ZipFolder(outputFolder + GetApp().GetFileName(inputFile), skeletonFolder);
    SetStatusText(kVerifyingText);
    SetStatusText(kCreatingOutputText);
    GetApp().DeleteTempFolder();
    m_pDocXml.reset();
    return zipped != 0;
}
