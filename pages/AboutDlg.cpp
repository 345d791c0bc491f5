/*
 * A fixed-size modal about box: one picture fills the whole dialog and an OK button sits on it.
 * DoModal fills in the button's tooltip and image, then runs the modal loop.
 */
#include "pages/AboutDlg.h"

#include "platform/qt/DialogUnits.h"
#include "resources/images/Images.h"

#include <QLabel>

CQuorvelAboutDlg::CQuorvelAboutDlg() : platform::KitDialog(nullptr, Qt::Dialog) {
    setObjectName(QStringLiteral("IDD_ABOUT_DIALOG"));
    setFixedSize(platform::dluSize(220, 124));
    setClosedByEnterAndEsc(true);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("IDB_ABOUT"));
    // The picture spans the full box; the button, created after it, is stacked above it and stays
    // visible.
    m_picture->setGeometry(platform::dluRect(0, 0, 220, 124));
    m_picture->setPixmap(loadPixmap(IDB_ABOUT));
    m_picture->setScaledContents(true);

    m_btnOK = new platform::KitButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("IDOK"));
    m_btnOK->setGeometry(platform::dluRect(94, 97, 50, 14));
    connect(m_btnOK, &QAbstractButton::clicked, this, &QDialog::accept);
}

CQuorvelAboutDlg::~CQuorvelAboutDlg() = default;

int CQuorvelAboutDlg::DoModal() {
    // The tooltip and image are set here, so they are only in place when the box is shown through
    // DoModal.
    OnInitDialog();
    return exec();
}

bool CQuorvelAboutDlg::OnInitDialog() {
    m_btnOK->setTooltip(QStringLiteral("OK"));
    m_btnOK->setImage(loadPixmap(IDB_PNG_OK));
    return true;
}
