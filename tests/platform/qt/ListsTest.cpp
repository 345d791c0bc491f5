// The report list and the thumbnail list: their operations from the UI
// thread and from workers, and the thumbnails themselves.
#include "platform/qt/ReportList.h"
#include "platform/qt/ThumbnailList.h"
#include "tests/common/TempDir.h"
#include "tests/qt/QtTestUtil.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include <atomic>
#include <thread>

namespace {

TEST(ReportList, HasOneColumnAndTheOperationsOfThePages) {
    platform::ReportList list;
    list.setColumn(QStringLiteral("File Name"), 700);
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("File Name"));
    EXPECT_EQ(list.header()->sectionSize(0), 700);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);

    EXPECT_EQ(list.count(), 0);
    // With no argument, nextSelected searches from the top; it returns -1 when no row is selected.
    EXPECT_EQ(list.nextSelected(), -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.insertAtEnd(QStringLiteral("/in/f%1.dotx").arg(i)), i);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.text(3), QStringLiteral("/in/f3.dotx"));
    EXPECT_EQ(list.topLevelItem(3)->toolTip(0), QStringLiteral("/in/f3.dotx"));
    // A row past the end gives empty text instead of failing.
    EXPECT_TRUE(list.text(9).isEmpty());

    // Remove the selected rows one by one from the top, as Remove files does.
    for (int row : {1, 2, 4})
        list.topLevelItem(row)->setSelected(true);
    list.resize(500, 200);
    qttest::saveScreenshot(&list, QStringLiteral("report-list"));
    EXPECT_EQ(list.nextSelected(), 1);
    // With an argument, the search starts after that row.
    EXPECT_EQ(list.nextSelected(1), 2);
    // The search restarts from the top each time because deleting shifts the rows up. Selected
    // rows 1, 2 and 4 go as row 1 (f1), row 1 again (f2), then row 2 (f4), leaving f0 and f3.
    for (int row = list.nextSelected(); row != -1; row = list.nextSelected())
        ASSERT_TRUE(list.deleteRow(row));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.text(0), QStringLiteral("/in/f0.dotx"));
    EXPECT_EQ(list.text(1), QStringLiteral("/in/f3.dotx"));
    // Row 2 no longer exists once two rows remain, so the delete reports failure.
    EXPECT_FALSE(list.deleteRow(2));

    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
}

TEST(ReportList, AWorkerReadsAndWritesRowsThroughTheUiThread) {
    platform::ReportList list;
    list.insertAtEnd(QStringLiteral("/first.dotx"));
    std::atomic<bool> done{false};
    int count = 0;
    QString text;
    // The worker's calls are carried out on the UI thread, so the main thread must keep handling
    // events in waitUntil while the worker runs; only then can the worker's calls finish.
    std::thread worker([&] {
        list.insertAtEnd(QStringLiteral("/second.dotx"));
        list.ensureVisible(1);
        count = list.count();
        text = list.text(1);
        done = true;
    });
    ASSERT_TRUE(qttest::waitUntil([&] { return done.load(); }));
    // Joining makes the worker's writes to count and text visible before they are read.
    worker.join();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(text, QStringLiteral("/second.dotx"));
}

TEST(Thumbnail, IsTheScaledPictureOnWhiteInABlackFrame) {
    testutil::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "picture.png").string());
    // A non-square 50 by 30 picture, to show it is stretched rather than letterboxed.
    QImage picture(50, 30, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0, 255));
    ASSERT_TRUE(picture.save(path));

    const QImage thumb = platform::makeThumbnail(path);
    ASSERT_EQ(thumb.size(), QSize(200, 200));
    // The frame is one pixel wide, black on all four edges.
    for (int i = 0; i < 200; ++i) {
        for (QPoint p : {QPoint(i, 0), QPoint(i, 199), QPoint(0, i), QPoint(199, i)})
            ASSERT_EQ(thumb.pixel(p), qRgba(0, 0, 0, 255)) << p.x() << "," << p.y();
    }
    // Scaled to fill the square, whatever its shape.
    EXPECT_EQ(thumb.pixel(100, 100), qRgba(255, 0, 0, 255));
    // Pixels just inside the frame at both corners are red, so the picture fills the whole square
    // with no white margin despite its 5:3 shape.
    EXPECT_EQ(thumb.pixel(2, 2), qRgba(255, 0, 0, 255));
    EXPECT_EQ(thumb.pixel(197, 197), qRgba(255, 0, 0, 255));
}

TEST(Thumbnail, AnUndecodableFileGetsAPlaceholderOfTheSameSize) {
    testutil::TempDir dir;
    const auto path = dir.path() / "image1.emf";
    testutil::writeFile(path, "\x01\x02\x03\x04 not a picture");
    const QImage thumb = platform::makeThumbnail(QString::fromStdString(path.string()));
    ASSERT_EQ(thumb.size(), QSize(200, 200));
    EXPECT_EQ(thumb.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(thumb.pixel(199, 100), qRgba(0, 0, 0, 255));
    // The placeholder has the same black frame around a white inside.
    EXPECT_EQ(thumb.pixel(10, 100), qRgba(255, 255, 255, 255));
    // A missing file too.
    EXPECT_EQ(platform::makeThumbnail(QStringLiteral("/no/such/file.png")).size(), QSize(200, 200));
}

TEST(ThumbnailList, ShowsItemsInIconViewWithTheirTexts) {
    platform::ThumbnailList list;
    EXPECT_EQ(list.viewMode(), QListView::IconMode);
    EXPECT_EQ(list.iconSize(), QSize(200, 200));
    QImage thumb(200, 200, QImage::Format_ARGB32);
    thumb.fill(Qt::white);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int k = 0; k < 3; ++k)
            list.insertAtEnd(QStringLiteral("Image%1").arg(k + 1), thumb);
        done = true;
    });
    ASSERT_TRUE(qttest::waitUntil([&] { return done.load(); }));
    worker.join();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("Image3"));
    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
}

} // namespace
