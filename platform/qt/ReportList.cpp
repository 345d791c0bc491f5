/*
 * Every operation on rows goes through callOnUiThread and returns its result to the caller.
 * setColumn and setRowIcon run directly on the calling thread.
 */
#include "platform/qt/ReportList.h"

#include "platform/qt/UiThread.h"

#include <QHeaderView>

namespace platform {

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ReportList::setColumn(const QString& headerText, int width) {
    setHeaderLabels({headerText});
    header()->resizeSection(0, width);
}

void ReportList::setRowIcon(const QIcon& icon) {
    // The icon is read when a row is added, so rows already present keep the icon they got.
    m_rowIcon = icon;
}

int ReportList::count() const {
    return callOnUiThread([this] { return topLevelItemCount(); });
}

int ReportList::insertAtEnd(const QString& rowText) {
    return callOnUiThread([this, &rowText] {
        auto* item = new QTreeWidgetItem(QStringList{rowText});
        item->setIcon(0, m_rowIcon);
        item->setToolTip(0, rowText);
        addTopLevelItem(item);
        // Rows are only ever appended here, so the new row is the last one: with 3 rows before the
        // call, it returns 3.
        return topLevelItemCount() - 1;
    });
}

QString ReportList::text(int row) const {
    return callOnUiThread([this, row] {
        const QTreeWidgetItem* item = topLevelItem(row);
        return item ? item->text(0) : QString();
    });
}

int ReportList::nextSelected(int after) const {
    return callOnUiThread([this, after] {
        // std::max turns any negative after into a scan from row 0. Rows are checked in order, so
        // repeated calls fed the last result visit each selected row once.
        for (int row = std::max(after + 1, 0); row < topLevelItemCount(); ++row)
            if (topLevelItem(row)->isSelected())
                return row;
        return -1;
    });
}

bool ReportList::deleteRow(int row) {
    return callOnUiThread([this, row] {
        if (row < 0 || row >= topLevelItemCount())
            return false;
        // takeTopLevelItem detaches the row and returns its item, which this delete then frees.
        delete takeTopLevelItem(row);
        return true;
    });
}

void ReportList::deleteAll() {
    callOnUiThread([this] { clear(); });
}

void ReportList::ensureVisible(int row) {
    callOnUiThread([this, row] {
        // topLevelItem returns null for an index out of range, so a missing row scrolls nothing.
        if (QTreeWidgetItem* item = topLevelItem(row))
            scrollToItem(item, QAbstractItemView::EnsureVisible);
    });
}

} // namespace platform
