#pragma once
// The about box: the about picture with an OK button, modal, run by the
// "About" command of the Help menu. It shares the frame's look and drag, but
// closes with Enter and with Esc as well as with OK, and has no banner, icon
// buttons, Help menu or page text.

#include "platform/qt/KitButton.h"
#include "platform/qt/KitDialog.h"

class QLabel;

inline constexpr int IDD_ABOUT_DIALOG = 134;

class CQuorvelAboutDlg : public platform::KitDialog {
    Q_OBJECT
public:
    // A 220 x 124 dialog-unit box without a parent window.
    CQuorvelAboutDlg();
    ~CQuorvelAboutDlg() override;

    // Set-up, then the modal loop; the result is QDialog::Accepted (IDOK) when
    // OK closed the box.
    int DoModal();

protected:
    bool OnInitDialog();

private:
    QLabel* m_picture = nullptr;
    platform::KitButton* m_btnOK = nullptr;
};
