// The page-chain steps of the recovery-mode page's Next: one file goes on to
// the preview page (m_pPreviewDlg), several files to the file-list page
// (m_pFileListDlg), each by OpenNextPage on its pointer.
#include "pages/AddMultipleFilesDlg.h"
#include "pages/FilePreviewDlg.h"
#include "pages/RecoveryModeDlg.h"

void CQuorvelRecoveryModeDlg::OpenPreviewPage() {
    OpenNextPage(m_pPreviewDlg);
}

void CQuorvelRecoveryModeDlg::OpenFileListPage() {
    OpenNextPage(m_pFileListDlg);
}
