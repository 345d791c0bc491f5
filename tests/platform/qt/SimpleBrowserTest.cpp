// The preview's browser: ready on "about:blank", shows local files, tells when
// a page is in, has no context menu, and sends nothing over the network.
#include "platform/qt/SimpleBrowser.h"
#include "tests/common/TempDir.h"
#include "tests/qt/QtTestUtil.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEngineView>

namespace {

// The page points an image at a local server that only listens and a stylesheet at a remote host;
// a fetch of the image would show as a pending connection on that server.
TEST(SimpleBrowser, ShowsLocalFilesOfflineWithoutAContextMenu) {
    testutil::TempDir dir;
    QTcpServer server;
    // Listening without a port picks a free one, which the page then embeds through serverPort().
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const auto page = dir.path() / "output.html";
    testutil::writeFile(page,
                        "<html><body><p>Recovered text</p><img src=\"http://127.0.0.1:" +
                            std::to_string(server.serverPort()) +
                            "/x.png\"><link rel=stylesheet href=\"https://example.com/a.css\">"
                            "</body></html>");

    QWidget parent;
    parent.resize(800, 500);
    platform::SimpleBrowser browser(&parent);
    parent.show();
    ASSERT_TRUE(browser.create(QRect(12, 150, 753, 480 - 150)));
    EXPECT_EQ(browser.geometry(), QRect(12, 150, 753, 330));
    // Before any navigation the browser stands on the blank page.
    EXPECT_EQ(browser.url(), QUrl(QStringLiteral("about:blank")));
    EXPECT_EQ(browser.view()->contextMenuPolicy(), Qt::NoContextMenu);

    // The spy exists before navigate is called, so a loadFinished emitted during the call is still
    // counted.
    QSignalSpy finished(&browser, &platform::SimpleBrowser::loadFinished);
    browser.navigate(QString::fromStdString(page.string()));
    ASSERT_TRUE(qttest::waitUntil([&] { return finished.count() > 0; }, 30000));
    // The first argument of the first emission is the load's success flag.
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(browser.url(), QUrl::fromLocalFile(QString::fromStdString(page.string())));
    // The pause lets a late subresource request reach the server before its queue is checked.
    QTest::qWait(200);
    EXPECT_FALSE(server.hasPendingConnections());

    // Even a page asked for by its network address is never fetched.
    finished.clear();
    // Here the page itself names the listening server, so the load is expected to fail, with at
    // least one request counted as blocked and still no connection.
    browser.navigateUrl(
        QUrl(QStringLiteral("http://127.0.0.1:%1/page.html").arg(server.serverPort())));
    ASSERT_TRUE(qttest::waitUntil([&] { return finished.count() > 0; }, 30000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_GE(browser.blockedRequests(), 1);
    QTest::qWait(200);
    EXPECT_FALSE(server.hasPendingConnections());
}

} // namespace
