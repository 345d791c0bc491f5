#pragma once
// The application object: the wizard state that every page and worker shares,
// and the helpers they call (work folder, resource files, image walks).
// Qt-free, so the salvage and the document engine can read the running flag.
// Start-up, help and about touch the user interface; they are declared here
// and defined in the wizard's own translation unit.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ReportList; // the report-view list of the Qt layer
} // namespace platform

// What the home page chose (m_nInputKind); 0 means nothing chosen yet.
inline constexpr int INPUT_SINGLE_FILE = 1;
inline constexpr int INPUT_MULTIPLE_FILES = 2;

// What the recovery-mode page chose (m_nRecoveryMode); 0 means nothing chosen yet.
inline constexpr int RECOVERY_MODE_STANDARD = 1;
inline constexpr int RECOVERY_MODE_ADVANCED = 2;

// The registry key name that start-up hands to the framework; nothing is stored.
inline constexpr std::string_view kRegistryKeyName = "QuorvelDotxRepFullv2.0";

class CQuorvelToolsMSWordRepProjApp {
public:
    // --- Shared wizard state ------------------------------------------------

    // 1 while a preview or save worker runs; cleared to ask every loop to stop.
    std::atomic<int> m_bProcessRunning{0};
    // The file-list page's list, borrowed; the batch save reads the input paths
    // from it. Null until that page has been set up.
    platform::ReportList* m_pFileListCtrl = nullptr;
    // INPUT_SINGLE_FILE or INPUT_MULTIPLE_FILES, set by Next on the home page.
    int m_nInputKind = 0;
    // RECOVERY_MODE_STANDARD or RECOVERY_MODE_ADVANCED, set by the recovery-mode page.
    int m_nRecoveryMode = 0;
    // The single input path; empty for a file list.
    std::string m_strInputFile;
    // Full paths of the image files found in the unpacked input, for thumbnails.
    std::vector<std::string> m_arrImageFiles;
    // The folder that receives copies of the salvaged images.
    std::string m_strImagesFolder;

    // --- Start-up and the Help menu (user interface, defined with the wizard) --

    // Runs after the Qt application object exists: the look, the single-instance
    // test (g_instanceGuard.m_dwCreateError) and the home page's modal loop.
    // Always false, like a framework start-up that never enters its own loop.
    bool InitInstance();
    // Cleans up after InitInstance; the result is the process exit code.
    int ExitInstance();
    // "Help": opens the help page "QuorvelTools Dotx Repair.html" beside the
    // program in the desktop's browser, or says it is missing, or that no
    // program set to open web pages could show it (naming the file's path).
    void ShowHelp();
    // "About": runs the about box modally.
    void ShowAbout();

    // --- Work folder and resource files -----------------------------------------

    // The work folder "sRecDotxTmp/" in the private per-user root, ending with "/";
    // creates that one level on every call. Empty when no private root can be had.
    std::string GetTempFolder();
    // Deletes every file and subfolder below `folder` (with or without a trailing
    // "/"), deepest first; the folder itself stays. Acts only on a folder that
    // lies below the private root; symbolic links are removed, never followed.
    // What cannot be deleted stays, and so does every folder above it.
    void DeleteFolderContents(const std::string& folder);
    // Deletes the work folder and everything in it (creating it first if missing).
    void DeleteTempFolder();
    // Write the waiting page "temp.mht" / the skeleton package "Sample.Dotx" into
    // the work folder, replacing an old copy. True with the full path in `path`;
    // false with `path` empty when the resource is missing or cannot be written.
    bool ExtractWaitPage(std::string& path);
    bool ExtractSkeletonPackage(std::string& path);
    // The text after the last "/" of `path`; empty when there is none.
    std::string GetFileName(const std::string& path);
    // Writes `text` as UTF-16 little-endian into "tmpWord.htm" in the work folder
    // and returns its full path; empty when the file cannot be written.
    std::string WriteMessagePage(std::u16string_view text);

    // --- Image walks ----------------------------------------------------------

    // Appends to m_arrImageFiles the full path of every image file below
    // `folder`, depth first in name order. False only when the walk of `folder`
    // itself was cut short.
    bool FindImageFiles(const std::string& folder);
    // Copies every image file below `sourceFolder` flat into m_strImagesFolder
    // (callers pass that same folder as `imagesFolder`), in the walk's order.
    // Nothing is written through a link or over a file that is there: a name
    // that is taken gets the first free one of "name (2).ext", "name (3).ext"
    // and so on, so no picture is lost; an images folder that is a link takes
    // nothing. A file that cannot be copied whole is passed over (and what
    // was written of it removed). `copied`, when given, receives the number
    // of images copied. Result as FindImageFiles.
    bool CopyImageFiles(const std::string& sourceFolder, const std::string& imagesFolder,
                        std::size_t* copied = nullptr);
};

// The one application object of the process.
CQuorvelToolsMSWordRepProjApp& GetApp();
