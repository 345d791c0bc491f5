#pragma once
// The report-view list of the file-list page: one column over a QTreeWidget,
// grid lines, full-row selection, several rows selectable, a tooltip with the
// full text of each row, no sorting and no editing. The operations below are
// the few the pages use; each may be called from any thread (a worker's call
// runs on the user-interface thread while the worker waits).

#include <QIcon>
#include <QTreeWidget>

namespace platform {

class ReportList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);

    // The one column: header text, width in pixels, left-aligned.
    void setColumn(const QString& header, int width);
    // The icon every row shows.
    void setRowIcon(const QIcon& icon);

    int count() const;
    // Appends a row and returns its index.
    int insertAtEnd(const QString& text);
    // Text of row `row`; empty for a row that does not exist.
    QString text(int row) const;
    // The first selected row after `after` (-1: from the top); -1 when none.
    int nextSelected(int after = -1) const;
    // Deletes one row; false when it does not exist.
    bool deleteRow(int row);
    void deleteAll();
    // Scrolls until row `row` is wholly in view.
    void ensureVisible(int row);

private:
    QIcon m_rowIcon;
};

} // namespace platform
