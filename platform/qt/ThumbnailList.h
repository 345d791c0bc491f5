#pragma once
// The icon-view list of the preview page: 200 x 200 thumbnails, each with its
// text under it, laid out left to right and wrapped. Its operations may be
// called from any thread (they run on the user-interface thread).

#include <QIcon>
#include <QImage>
#include <QListWidget>

namespace platform {

inline constexpr int kThumbnailSize = 200;

class ThumbnailList : public QListWidget {
    Q_OBJECT
public:
    explicit ThumbnailList(QWidget* parent = nullptr);

    int count() const;
    // Appends an item with the thumbnail and the text; returns its index.
    int insertAtEnd(const QString& text, const QImage& thumbnail);
    // The same with a ready icon, which items may share (one copy of its
    // pixels however many items show it).
    int insertAtEnd(const QString& text, const QIcon& thumbnail);
    void deleteAll();
};

// The thumbnail of an image file: the picture scaled to exactly 200 x 200
// (as the list shows every image in the same square), composed on white, with a
// one-pixel opaque black frame. A file that cannot be decoded (EMF, WMF, a
// damaged picture) gets a placeholder of the same size and frame, so that item
// k always shows image k. Any thread.
QImage makeThumbnail(const QString& path);

} // namespace platform
