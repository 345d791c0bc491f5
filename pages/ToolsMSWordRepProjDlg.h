#pragma once
// The home page, the first page of the wizard and the program's main window:
// the user chooses one damaged file (typed, or picked with the file dialog) or
// several files (collected later on the file-list page). Next checks the
// choice, records it in the application object and opens the recovery-mode
// page. Its loop (DoModal) is the program's message loop: Close ends it.

#include "pages/PageFrame.h"
#include "pages/RecoveryModeDlg.h"

#include <QIcon>

inline constexpr int IDD_MAIN_DIALOG = 102;

// The page's own texts.
inline constexpr char kSingleFileText[] = "Select single file";
inline constexpr char kMultipleFilesText[] = "Select multiple files";
inline constexpr char kBrowseFileTooltip[] = "Browse Dotx file for recovery.";
inline constexpr char kInvalidFilePath[] =
    "Please select valid file path to continue the recovery process.";
// The file dialog of Browse.
inline constexpr char kDotxFilter[] = ".Dotx Files (*.dotx)|*dotx||";
inline constexpr char kDotxExtension[] = "dotx";
inline constexpr char kDotxInitialName[] = "*.dotx";

class CQuorvelToolsMSWordRepProjDlg : public PageFrame {
    Q_OBJECT
public:
    // A page without a parent; clears the application's running flag.
    CQuorvelToolsMSWordRepProjDlg();
    ~CQuorvelToolsMSWordRepProjDlg() override;

    // Handlers.
    void OnBnClickedRadioSingleFile();
    void OnBnClickedRadioMultipleFiles();
    void OnBnClickedBrowseFile();
    void OnBnClickedNext();

    // The recovery-mode page made by the last Next; null until the first.
    QPointer<CQuorvelRecoveryModeDlg> m_pModeDlg;

protected:
    bool OnInitDialog() override;

private:
    QIcon m_hIcon;
    platform::MenuButton* m_btnHelp = nullptr;
    QRadioButton* m_radioMultipleFiles = nullptr;
    QRadioButton* m_radioSingleFile = nullptr;
    QLineEdit* m_editFilePath = nullptr;
    platform::KitButton* m_btnBrowseFile = nullptr;
    platform::KitButton* m_btnClose = nullptr;
    platform::KitButton* m_btnNext = nullptr;
    platform::IconButton* m_btnMinimize = nullptr;
    platform::IconButton* m_btnCloseCaption = nullptr;
};
