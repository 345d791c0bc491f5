#include "pages/SaveSteps.h"

#include "app/App.h"
#include "document/DocXml.h"
#include "package/IncompleteParts.h"
#include "pages/DocumentText.h"
#include "pages/OutputFile.h"
#include "pages/UnpackPackages.h"
#include "platform/Folders.h"

#include <filesystem>
#include <system_error>

namespace {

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
    m_nImagesSaved = 0;
    const std::string work = app.GetTempFolder();
    // Without a private work folder there is nowhere to salvage to: the
    // missing-folder case (nothing is made relative to the current folder).
    if (work.empty())
        return Start::MissingFolder;
    const SalvageFolders folders = MakeSalvageFolders(work, inputFile);
    inputFolder = folders.input;
    skeletonFolder = folders.skeleton;

    std::string skeletonPackage;
    app.ExtractSkeletonPackage(skeletonPackage);
    StageStarted(0);
    bool noSpace = false;
    m_bDocumentWhole = true;
    UnpackPackages(inputFile, skeletonPackage, inputFolder, skeletonFolder, ProgressWindow(),
                   &noSpace, &m_bDocumentWhole, &m_notWhole);

    // Only when the subfolder could not be made: no images, no engine, no text.
    if (!platform::isRealFolder(inputFolder))
        return Start::MissingFolder;
    // A salvage that ran out of room left a part cut short: nothing is made of it.
    if (noSpace)
        return Start::NoSpace;

    StageStarted(1);
    if (IsSaveImagesChecked()) {
        SetStatusText(kSavingImagesText);
        const std::string imagesFolder = outputFolder + "Images";
        platform::createFolder(imagesFolder);
        app.m_strImagesFolder = imagesFolder;
        app.CopyImageFiles(inputFolder.substr(0, inputFolder.size() - 1), imagesFolder,
                           &m_nImagesSaved);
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

// A step that fails leaves no salvaged data in the work folder: the salvage's
// two folders are emptied once the failure has been judged from what they hold.
StepResult SaveSteps::FailedStart(Start start, const std::string& inputFile,
                                  const std::string& inputFolder,
                                  const std::string& skeletonFolder) {
    StepResult result;
    switch (start) {
    case Start::MissingFolder:
        result = InputFolderMissing(inputFolder);
        break;
    case Start::NoSpace:
        result = StepResult::Failed(kReasonNoSpace);
        break;
    case Start::CannotOpen:
    case Start::Opened:
        result = DocumentNotOpened(inputFile, inputFolder);
        break;
    }
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    if (!inputFolder.empty())
        app.DeleteFolderContents(inputFolder);
    if (!skeletonFolder.empty())
        app.DeleteFolderContents(skeletonFolder);
    return result;
}

StepResult SaveSteps::SaveStandard(const std::string& inputFile, const std::string& outputFolder) {
    m_nImagesSaved = 0;
    if (IsSameFile(inputFile, outputFolder + "output.html"))
        return StepResult::Failed(kReasonWouldReplaceInput);
    EngineRelease release{m_pDocXml};
    std::string inputFolder, skeletonFolder;
    const Start start = CommonStart(inputFile, outputFolder, inputFolder, skeletonFolder);
    if (start == Start::CannotOpen)
        SetStatusText(kAbortedText);
    if (start != Start::Opened)
        return FailedStart(start, inputFile, inputFolder, skeletonFolder);
    DocXml& doc = *m_pDocXml;
    StageStarted(2);
    SetStatusText(kScanningText);
    doc.ScanMarkers();
    SetStatusText(kAnalyzingText);
    SetStatusText(kPreparingText);
    StageStarted(3);
    doc.RemoveTableInnerMarkers();
    SetStatusText(kExtractingText);
    StageStarted(4);
    doc.ExtractItems(); // the writer reads the engine's own list
    // A damaged document of which no text is left makes no page: a page
    // without text would pass for a recovered document. (After a Stop the
    // page holds what was found by then.)
    const bool noText =
        GetApp().m_bProcessRunning && !doc.Failed() && !doc.HasText() && doc.Damaged();
    SetStatusText(kWritingText);
    SetStatusText(kVerifyingText);
    SetStatusText(kCreatingOutputText);
    StageStarted(5);
    // The page takes the place of an earlier one only once it is whole.
    OutputFile page(outputFolder + "output.html");
    if (!noText && !page.path().empty())
        doc.WriteHtml(page.path());
    // The engine says when the page could not be written whole, and whether
    // memory was wanting.
    const bool written = !noText && !page.path().empty() && !doc.Failed() && page.Commit();
    const bool noMemory = doc.OutOfMemory();
    doc.Clear();
    if (doc.m_file.isOpen())
        doc.m_file.close();
    GetApp().DeleteTempFolder();
    m_pDocXml.reset();
    if (noText)
        return StepResult::Failed(kReasonNoText);
    if (written)
        return StepResult::Written(!m_bDocumentWhole);
    return StepResult::Failed(noMemory ? kReasonNoMemory : CannotWriteTo(outputFolder));
}

StepResult SaveSteps::SaveAdvanced(const std::string& inputFile, const std::string& outputFolder) {
    m_nImagesSaved = 0;
    if (IsSameFile(inputFile, outputFolder + GetApp().GetFileName(inputFile)))
        return StepResult::Failed(kReasonWouldReplaceInput);
    EngineRelease release{m_pDocXml};
    std::string inputFolder, skeletonFolder;
    const Start start = CommonStart(inputFile, outputFolder, inputFolder, skeletonFolder);
    if (start != Start::Opened) // the status line stays as it was
        return FailedStart(start, inputFile, inputFolder, skeletonFolder);
    DocXml& doc = *m_pDocXml;
    StageStarted(2);
    SetStatusText(kScanningText);
    doc.ScanMarkers();
    SetStatusText(kAnalyzingText);
    SetStatusText(kPreparingText);
    StageStarted(3);
    doc.RemoveTableInnerMarkers();
    // A scan that ran out of memory found only some of the paragraphs: no
    // package is made of them.
    if (doc.Failed()) {
        if (doc.m_file.isOpen())
            doc.m_file.close();
        GetApp().DeleteTempFolder();
        m_pDocXml.reset();
        return StepResult::Failed(kReasonNoMemory);
    }
    StageStarted(4);
    const bool rebuilt = doc.RebuildPackage(inputFolder, skeletonFolder);
    SetStatusText(kExtractingText);
    if (doc.m_file.isOpen())
        doc.m_file.close();
    // A damaged document (by the salvage's account or by the engine's own) of
    // which the rebuild kept no text at all is no result: no package is made
    // of it. (After a Stop the package holds what was found by then.)
    if (rebuilt && (!m_bDocumentWhole || doc.Damaged()) && GetApp().m_bProcessRunning &&
        !DocumentHoldsText(skeletonFolder + "word/document.xml")) {
        GetApp().DeleteTempFolder();
        m_pDocXml.reset();
        return StepResult::Failed(kReasonNoText);
    }
    // The parts that came from data the salvage could not read whole are
    // named in the result.
    std::vector<std::string> incomplete =
        IncompletePackageParts(inputFolder, skeletonFolder, m_notWhole);
    SetStatusText(kWritingText);
    StageStarted(5);
    // The package takes the place of an earlier one only once it is whole.
    OutputFile package(outputFolder + GetApp().GetFileName(inputFile));
    std::string lacking;
    const int zipped =
        package.path().empty() ? 0 : DocXml::ZipFolder(package.path(), skeletonFolder, &lacking);
    SetStatusText(kVerifyingText);
    SetStatusText(kCreatingOutputText);
    GetApp().DeleteTempFolder();
    m_pDocXml.reset();
    // A package that was not rebuilt (the skeleton's document could not be
    // read or written in the work folder) is no result, nor one that lacks a
    // part without which it does not open.
    if (!rebuilt)
        return StepResult::Failed(kReasonNoWorkFolder);
    if (!lacking.empty())
        return StepResult::Failed(LackingPartReason(lacking));
    // The packing says when the package was not written whole.
    const bool written = zipped != 0 && package.Commit();
    return written ? StepResult::Written(!m_bDocumentWhole, std::move(incomplete))
                   : StepResult::Failed(CannotWriteTo(outputFolder));
}
