#include "pages/ToolsMSWordRepProjDlg.h"

#include "app/App.h"
#include "pages/FitToText.h"
#include "platform/File.h"
#include "platform/qt/FileDialogs.h"
#include "resources/images/Images.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

CQuorvelToolsMSWordRepProjDlg::CQuorvelToolsMSWordRepProjDlg()
    : PageFrame(nullptr), m_hIcon(loadIcon(IDI_MAIN)) {
    setObjectName(QStringLiteral("IDD_MAIN_DIALOG"));
    AddBanner();
    AddGroupBox(QString(), 37, 122, 445, 55);
    m_radioSingleFile = AddRadioButton("IDC_RADIO_SINGLE_FILE",
                                       QString::fromLatin1(kSingleFileText), 43, 130, 67, 10);
    m_editFilePath = AddEdit("IDC_EDIT_FILE_PATH", 52, 146, 388, 16);
    m_btnBrowseFile = AddButton("IDC_BTN_BROWSE_FILE", QStringLiteral("...."), 445, 145, 31, 18);
    AddGroupBox(QString(), 38, 179, 445, 37);
    m_radioMultipleFiles = AddRadioButton("IDC_RADIO_MULTIPLE_FILES",
                                          QString::fromLatin1(kMultipleFilesText), 43, 194, 76, 10);
    m_btnHelp = AddMenuButton("IDC_BTN_MAIN_HELP", QStringLiteral("Help"), 5, 278, 55, 18);
    m_btnNext = AddButton("IDC_BTN_NEXT", QStringLiteral("Next"), 400, 278, 55, 18);
    m_btnClose = AddButton("IDCANCEL", QStringLiteral("Close"), 460, 278, 55, 18);
    m_btnMinimize = AddIconButton("IDC_BTN_MAIN_MINIMIZE", 483, 0, 18, 14);
    m_btnCloseCaption = AddIconButton("IDC_BTN_MAIN_CLOSE_CAPTION", 501, 0, 18, 14);

    // Nothing stands right of the radios within their group boxes.
    widenToText(m_radioSingleFile, platform::dluToPixelsX(37 + 445) - 4);
    widenToText(m_radioMultipleFiles, platform::dluToPixelsX(38 + 445) - 4);

    ConnectFrameButtons(m_btnHelp, m_btnClose, m_btnMinimize, m_btnCloseCaption);
    connect(m_radioSingleFile, &QAbstractButton::clicked, this,
            &CQuorvelToolsMSWordRepProjDlg::OnBnClickedRadioSingleFile);
    connect(m_radioMultipleFiles, &QAbstractButton::clicked, this,
            &CQuorvelToolsMSWordRepProjDlg::OnBnClickedRadioMultipleFiles);
    connect(m_btnBrowseFile, &QAbstractButton::clicked, this,
            &CQuorvelToolsMSWordRepProjDlg::OnBnClickedBrowseFile);
    connect(m_btnNext, &QAbstractButton::clicked, this,
            &CQuorvelToolsMSWordRepProjDlg::OnBnClickedNext);
}

// The recovery-mode page goes with this page's window (its child).
CQuorvelToolsMSWordRepProjDlg::~CQuorvelToolsMSWordRepProjDlg() = default;

bool CQuorvelToolsMSWordRepProjDlg::OnInitDialog() {
    // Only the home page sets a window icon.
    setWindowIcon(m_hIcon);
    SetUpHelpMenu(m_btnHelp);
    SetUpButton(m_btnHelp, FrameButton::Help);
    SetUpButton(m_btnClose, FrameButton::Close);
    SetUpButton(m_btnNext, FrameButton::Next);
    SetUpIconButton(m_btnMinimize, FrameButton::Minimize);
    SetUpIconButton(m_btnCloseCaption, FrameButton::CloseCaption);
    // Browse shows its text, no image.
    m_btnBrowseFile->setTooltip(QString::fromLatin1(kBrowseFileTooltip));

    m_radioSingleFile->setChecked(true);
    m_editFilePath->setEnabled(true);
    m_btnBrowseFile->setEnabled(true);
    m_radioMultipleFiles->setChecked(false);
    SetPageText();
    // The home page keeps the work folder when it opens.
    return true;
}

// Each radio is a group of its own, so the page keeps the pair exclusive. The
// path edit keeps its text while it is disabled.
void CQuorvelToolsMSWordRepProjDlg::OnBnClickedRadioSingleFile() {
    m_radioSingleFile->setChecked(true);
    m_editFilePath->setEnabled(true);
    m_btnBrowseFile->setEnabled(true);
    m_radioMultipleFiles->setChecked(false);
}

void CQuorvelToolsMSWordRepProjDlg::OnBnClickedRadioMultipleFiles() {
    m_radioSingleFile->setChecked(false);
    m_editFilePath->setEnabled(false);
    m_btnBrowseFile->setEnabled(false);
    m_radioMultipleFiles->setChecked(true);
}

// Picks one existing file; the chosen full path replaces the edit's text, and
// Cancel leaves it as it was. The wait cursor shows until the dialog's own
// loop runs.
void CQuorvelToolsMSWordRepProjDlg::OnBnClickedBrowseFile() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer::singleShot(0, qApp, [] { QApplication::restoreOverrideCursor(); });

    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind::OpenFile;
    request.owner = this;
    request.filter = QString::fromLatin1(kDotxFilter);
    request.defaultSuffix = QString::fromLatin1(kDotxExtension);
    request.initialName = QString::fromLatin1(kDotxInitialName);
    request.fileMustExist = true;
    const QString path = platform::openFileDialog(request);
    if (!path.isEmpty())
        m_editFilePath->setText(path);
}

// One file: the path, exactly as typed, must contain ".Dotx" in any letter
// case and name a regular file (opened without blocking: a FIFO named so
// would hold the worker for ever; a folder or a device is no input either). Several files: the edit
// is not looked at. Then the recovery-mode page replaces this one.
void CQuorvelToolsMSWordRepProjDlg::OnBnClickedNext() {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    if (m_radioSingleFile->isChecked()) {
        const QString path = m_editFilePath->text();
        const std::string localPath = QFile::encodeName(path).toStdString();
        const bool valid =
            path.toUpper().contains(QStringLiteral(".DOTX")) && platform::isRegularFile(localPath);
        if (!valid) {
            MessageBox(QString::fromLatin1(kInvalidFilePath));
            return;
        }
        app.m_nInputKind = INPUT_SINGLE_FILE;
        app.m_strInputFile = localPath;
    }
    if (m_radioMultipleFiles->isChecked()) {
        app.m_nInputKind = INPUT_MULTIPLE_FILES;
        app.m_strInputFile.clear();
    }
    OpenNextPage(m_pModeDlg);
}
