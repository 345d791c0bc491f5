#pragma once
// The recovery-mode page, the second page of the wizard: the user chooses
// Standard Mode (text, tables and images as an HTML page, with a preview) or
// Advanced Mode (a rebuilt package); an information icon beside each mode
// explains it in its tooltip. Next records the mode and opens the preview page
// for one file or the file-list page for several. Opening the page deletes
// the work folder.

#include "pages/FilePreviewDlg.h"
#include "pages/PageFrame.h"

inline constexpr int IDD_RECOVERY_MODE_DIALOG = 132;

// The page's own texts.
inline constexpr char kRecoveryModeGroupText[] = "Select Recovery mode";
inline constexpr char kStandardModeText[] = "Standard Mode";
inline constexpr char kAdvancedModeText[] = "Advanced Mode";
inline constexpr char kStandardInfoTooltip[] = "Select this option to extract data and images from "
                                               "corrupt Dotx file(Preview is available).";
inline constexpr char kAdvancedInfoTooltip[] =
    "Select this option to scan corrupt Dotx file and create new repaired Dotx "
    "file(Preview shows the recovery log).";

class CQuorvelAddMultipleFilesDlg;

class CQuorvelRecoveryModeDlg : public PageFrame {
    Q_OBJECT
public:
    // A page under `parent` (the home page); clears the application's running flag.
    explicit CQuorvelRecoveryModeDlg(QWidget* parent);
    ~CQuorvelRecoveryModeDlg() override;

    // Handlers.
    void OnBnClickedRadioStandard();
    void OnBnClickedRadioAdvanced();
    void OnBnClickedStandardInfo();
    void OnBnClickedAdvancedInfo();
    void OnBnClickedNext();

    // The preview page made by the last Next for one file, and the file-list
    // page made by the last Next for several; null until then.
    QPointer<CQuorvelFilePreviewDlg> m_pPreviewDlg;
    QPointer<CQuorvelAddMultipleFilesDlg> m_pFileListDlg;

protected:
    bool OnInitDialog() override;

private:
    // The page-chain steps of Next for one file and for several
    // (RecoveryModeNext.cpp).
    void OpenPreviewPage();
    void OpenFileListPage();

    QRadioButton* m_radioStandardMode = nullptr;
    QRadioButton* m_radioAdvancedMode = nullptr;
    platform::MenuButton* m_btnHelp = nullptr;
    platform::KitButton* m_btnClose = nullptr;
    platform::KitButton* m_btnNext = nullptr;
    platform::KitButton* m_btnBack = nullptr;
    platform::IconButton* m_btnMinimize = nullptr;
    platform::IconButton* m_btnStandardInfo = nullptr;
    platform::IconButton* m_btnAdvancedInfo = nullptr;
    platform::IconButton* m_btnCloseCaption = nullptr;
};
