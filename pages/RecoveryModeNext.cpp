// The page-chain steps of the recovery-mode page's Next: one file goes on to
// the preview page (m_pPreviewDlg), several files to the file-list page
// (m_pFileListDlg), each by OpenNextPage on its pointer. The preview and
// file-list pages are added to these steps together with their own code;
// until then Next records the mode and stays on this page.
#include "pages/RecoveryModeDlg.h"

void CQuorvelRecoveryModeDlg::OpenPreviewPage() {}

void CQuorvelRecoveryModeDlg::OpenFileListPage() {}
