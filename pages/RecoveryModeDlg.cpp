#include "pages/RecoveryModeDlg.h"

#include "app/App.h"
#include "pages/FitToText.h"
#include "resources/images/Images.h"

#include <QRadioButton>

CQuorvelRecoveryModeDlg::CQuorvelRecoveryModeDlg(QWidget* parent) : PageFrame(parent) {
    setObjectName(QStringLiteral("IDD_RECOVERY_MODE_DIALOG"));
    AddBanner();
    AddGroupBox(QString::fromLatin1(kRecoveryModeGroupText), 79, 113, 374, 80);
    m_radioStandardMode = AddRadioButton("IDC_RADIO_STANDARD_MODE",
                                         QString::fromLatin1(kStandardModeText), 87, 129, 65, 10);
    m_btnStandardInfo = AddIconButton("IDC_BTN_STANDARD_INFO", 165, 127, 16, 16);
    m_radioAdvancedMode = AddRadioButton("IDC_RADIO_ADVANCED_MODE",
                                         QString::fromLatin1(kAdvancedModeText), 87, 151, 67, 10);
    m_btnAdvancedInfo = AddIconButton("IDC_BTN_ADVANCED_INFO", 165, 148, 16, 16);
    m_btnHelp = AddMenuButton("IDC_BTN_HELP", QStringLiteral("Help"), 5, 278, 55, 18);
    m_btnBack = AddButton("IDC_BTN_BACK", QStringLiteral("Back"), 340, 278, 55, 18);
    m_btnNext = AddButton("IDC_BTN_NEXT", QStringLiteral("Next"), 400, 278, 55, 18);
    m_btnClose = AddButton("IDCANCEL", QStringLiteral("Close"), 460, 278, 55, 18);
    m_btnMinimize = AddIconButton("IDC_BTN_MINIMIZE", 483, 0, 18, 14);
    m_btnCloseCaption = AddIconButton("IDC_BTN_CLOSE_CAPTION", 501, 0, 18, 14);

    // Up to the information icon beside each radio.
    widenToText(m_radioStandardMode, m_btnStandardInfo->x());
    widenToText(m_radioAdvancedMode, m_btnAdvancedInfo->x());

    ConnectFrameButtons(m_btnHelp, m_btnClose, m_btnMinimize, m_btnCloseCaption);
    connect(m_btnBack, &QAbstractButton::clicked, this, &PageFrame::OnBnClickedBack);
    connect(m_btnNext, &QAbstractButton::clicked, this, &CQuorvelRecoveryModeDlg::OnBnClickedNext);
    connect(m_radioStandardMode, &QAbstractButton::clicked, this,
            &CQuorvelRecoveryModeDlg::OnBnClickedRadioStandard);
    connect(m_radioAdvancedMode, &QAbstractButton::clicked, this,
            &CQuorvelRecoveryModeDlg::OnBnClickedRadioAdvanced);
    connect(m_btnStandardInfo, &QAbstractButton::clicked, this,
            &CQuorvelRecoveryModeDlg::OnBnClickedStandardInfo);
    connect(m_btnAdvancedInfo, &QAbstractButton::clicked, this,
            &CQuorvelRecoveryModeDlg::OnBnClickedAdvancedInfo);
}

// The pages this page made go with its window (its children).
CQuorvelRecoveryModeDlg::~CQuorvelRecoveryModeDlg() = default;

bool CQuorvelRecoveryModeDlg::OnInitDialog() {
    SetUpHelpMenu(m_btnHelp);
    SetUpButton(m_btnHelp, FrameButton::Help);
    SetUpButton(m_btnClose, FrameButton::Close);
    SetUpButton(m_btnNext, FrameButton::Next);
    SetUpButton(m_btnBack, FrameButton::Back);
    SetUpIconButton(m_btnMinimize, FrameButton::Minimize);
    SetUpIconButton(m_btnCloseCaption, FrameButton::CloseCaption);
    // The information icons: one picture in every state, the explanation in
    // the tooltip.
    SetUpIconButton(m_btnStandardInfo, IDI_INFO, 0, QString::fromLatin1(kStandardInfoTooltip));
    SetUpIconButton(m_btnAdvancedInfo, IDI_INFO, 0, QString::fromLatin1(kAdvancedInfoTooltip));

    m_radioStandardMode->setChecked(true);
    m_radioAdvancedMode->setChecked(false);
    GetApp().DeleteTempFolder();
    SetPageText();
    return true;
}

// Each radio is a group of its own, so the page keeps the pair exclusive.
void CQuorvelRecoveryModeDlg::OnBnClickedRadioStandard() {
    m_radioStandardMode->setChecked(true);
    m_radioAdvancedMode->setChecked(false);
}

void CQuorvelRecoveryModeDlg::OnBnClickedRadioAdvanced() {
    m_radioStandardMode->setChecked(false);
    m_radioAdvancedMode->setChecked(true);
}

// A click only sets the same tooltip again: nothing the user sees changes.
void CQuorvelRecoveryModeDlg::OnBnClickedStandardInfo() {
    m_btnStandardInfo->setTooltipText(QString::fromLatin1(kStandardInfoTooltip));
}

void CQuorvelRecoveryModeDlg::OnBnClickedAdvancedInfo() {
    m_btnAdvancedInfo->setTooltipText(QString::fromLatin1(kAdvancedInfoTooltip));
}

// Records the mode, then opens the page for the input kind that the home page
// recorded: the preview for one file, the file list for several; any other
// kind makes no page.
void CQuorvelRecoveryModeDlg::OnBnClickedNext() {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    if (m_radioStandardMode->isChecked())
        app.m_nRecoveryMode = RECOVERY_MODE_STANDARD;
    if (m_radioAdvancedMode->isChecked())
        app.m_nRecoveryMode = RECOVERY_MODE_ADVANCED;
    if (app.m_nInputKind == INPUT_SINGLE_FILE)
        OpenPreviewPage();
    if (app.m_nInputKind == INPUT_MULTIPLE_FILES)
        OpenFileListPage();
}
