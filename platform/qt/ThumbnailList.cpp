/*
 * Fills a wrapping icon-view list with fixed-size thumbnails and makes those thumbnails from image
 * files. Each list operation is wrapped in callOnUiThread, so a worker blocks until the widget
 * change has run on the user-interface thread. makeThumbnail only paints into a QImage and runs on
 * the calling thread.
 */
#include "platform/qt/ThumbnailList.h"

#include "platform/qt/UiThread.h"

#include <QImageReader>
#include <QPainter>

namespace platform {

ThumbnailList::ThumbnailList(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSpacing(4);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Items are chosen with the mouse as in every list: click, Ctrl+click, Shift+click.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

int ThumbnailList::count() const {
    return callOnUiThread([this] { return QListWidget::count(); });
}

int ThumbnailList::insertAtEnd(const QString& itemText, const QImage& thumbnail) {
    // Capturing the arguments by reference is sound because callOnUiThread keeps the caller
    // waiting until the lambda has run. The pixmap is made inside the lambda, on the
    // user-interface thread, where Qt allows pixmaps.
    return callOnUiThread([this, &itemText, &thumbnail] {
        return insertAtEnd(itemText, QIcon(QPixmap::fromImage(thumbnail)));
    });
}

int ThumbnailList::insertAtEnd(const QString& itemText, const QIcon& thumbnail) {
    return callOnUiThread([this, &itemText, &thumbnail] {
        auto* item = new QListWidgetItem(thumbnail, itemText);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        addItem(item);
        // The index of the item just added; on an empty list this is 0.
        return QListWidget::count() - 1;
    });
}

void ThumbnailList::deleteAll() {
    callOnUiThread([this] { clear(); });
}

QImage makeThumbnail(const QString& path) {
    QImage thumbnail(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::white);
    QPainter painter(&thumbnail);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Decoding a huge picture only to shrink it wastes memory: ask the reader
    // for the thumbnail's size where the format allows it.
    const QSize full = reader.size();
    // Only pictures over 800 pixels on a side are reduced, to fit 800 x 800 while keeping their
    // shape: a 4000 x 3000 picture is read as 800 x 600, then stretched into the 200 x 200 square
    // below.
    if (full.isValid() && (full.width() > 4 * kThumbnailSize || full.height() > 4 * kThumbnailSize))
        reader.setScaledSize(
            full.scaled(4 * kThumbnailSize, 4 * kThumbnailSize, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(thumbnail.rect(), picture);
    } else {
        // Placeholder: a grey cross over the square.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 3));
        painter.drawLine(40, 40, kThumbnailSize - 40, kThumbnailSize - 40);
        painter.drawLine(kThumbnailSize - 40, 40, 40, kThumbnailSize - 40);
    }
    // Antialiasing is off so the one-pixel frame at 0 and 199 covers whole edge pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, kThumbnailSize - 1, kThumbnailSize - 1);
    painter.end();
    return thumbnail;
}

} // namespace platform
